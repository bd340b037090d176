#pragma once
// The filter conditions the listings add to their statements, every value bound. A blank
// filter (only blanks) adds nothing.

#include "util/fragmento_sql.h"

#include <QString>

namespace CondicoesListagem {

// " and coluna=?" with the code as given.
void codigo(FragmentoSql &sql, const QString &coluna, const QString &codigo);
// " and coluna>=?" and " and coluna<=?" over stored dates (yyyy-MM-dd), each bound alone.
void datas(FragmentoSql &sql, const QString &coluna, const QString &inicial, const QString &final);
// " and coluna=?" with an option key ("0", "1") bound as a number.
void opcao(FragmentoSql &sql, const QString &coluna, const QString &chave);

// A sort key over a case-free column (citext) in that column's own order: its text lowered
// once per row and compared as text, instead of lowered again at every comparison of the sort.
QString ordemSemCaixa(const QString &coluna);

} // namespace CondicoesListagem
