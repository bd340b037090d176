#pragma once

#include <QSqlDatabase>
#include <QString>

struct pg_conn;
class QSqlDriver;

// The libpq connection behind an open QPSQL connection, for the few steps the driver cannot
// take (binary long values, isolated steps, password verifiers); nullptr otherwise.
pg_conn *ligacaoPq(const QSqlDatabase &db);
// The same for the driver of a connection or a query.
pg_conn *ligacaoPq(const QSqlDriver *driver);

// The SCRAM verifier of `password` for `role`, computed by libpq on this side so that the plain
// password never reaches the server; RuntimeError when it cannot be computed.
QString verificadorScram(const QSqlDatabase &db, const QString &role, const QString &password);
