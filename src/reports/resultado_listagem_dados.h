#pragma once
// How a listing's data step reads its statement: the whole result comes in one answer, so the
// rows are read without a wait on the server for each, and their number is known before the
// first is read.

#include "util/fragmento_sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstddef>

namespace ResultadoListagem {

// Runs `sql` (values bound, exact numbers) and returns the query before its first row; throws
// RuntimeError on failure.
QSqlQuery executa(const QSqlDatabase &db, const FragmentoSql &sql);

// The rows of a query `executa` returned.
std::size_t linhas(const QSqlQuery &q);

} // namespace ResultadoListagem
