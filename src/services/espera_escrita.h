#pragma once
// Who kept a write waiting past the bound, asked after its transaction was rolled back: a session
// holding one of the tables it writes, or a row it writes. A table held whole cannot even be read
// to find the rows, so then only those holding a table whole are named.

#include "services/espera_excedida.h"
#include "util/fragmento_sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace EsperaEscrita {

// The failure naming, after `inicio` (the save's own sentence when empty), the sessions holding one
// of `tabelas` whole when any does; else those holding a lock on them that keeps a writer out, or
// a row whose xmax `linhas` selects.
EsperaExcedida pelos(const QSqlDatabase &db, const QStringList &tabelas, const FragmentoSql &linhas,
                     const QString &inicio = QString());

} // namespace EsperaEscrita
