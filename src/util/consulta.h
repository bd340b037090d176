#pragma once
// The one way statements reach the server: prepared, values bound, numbers exact
// (QSql::HighPrecision), forward-only. A failure raises RuntimeError(ErroBaseDados(...)).

#include "util/fragmento_sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace Consulta {

// Runs `sql` and returns the query positioned before its first row.
QSqlQuery executa(const QSqlDatabase &db, const FragmentoSql &sql);

// Runs `sql` on a query the caller made (its connection, its forward-only choice), so that
// the rows can be counted or read while another statement runs on the same connection.
void executa(QSqlQuery &q, const FragmentoSql &sql);

// The first row of `sql`, or nothing when it returns none.
std::optional<QSqlRecord> primeiraLinha(const QSqlDatabase &db, const FragmentoSql &sql);

// The first column of the first row, or an invalid QVariant when there is no row.
QVariant primeiroValor(const QSqlDatabase &db, const FragmentoSql &sql);

} // namespace Consulta
