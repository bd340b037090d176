#pragma once

#include <QSqlDatabase>

struct pg_conn;

// The libpq connection behind an open QPSQL connection, for the few steps the driver cannot
// take (binary long values, isolated steps, password verifiers); nullptr otherwise.
pg_conn *ligacaoPq(const QSqlDatabase &db);
