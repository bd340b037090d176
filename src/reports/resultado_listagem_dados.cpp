#include "reports/resultado_listagem_dados.h"

#include "util/consulta.h"

#include <algorithm>

namespace ResultadoListagem {

QSqlQuery executa(const QSqlDatabase &db, const FragmentoSql &sql)
{
    // Not forward-only: the driver then takes the result in one piece instead of row by row.
    QSqlQuery q(db);
    q.setForwardOnly(false);
    Consulta::executa(q, sql);
    return q;
}

std::size_t linhas(const QSqlQuery &q)
{
    return std::size_t(std::max(q.size(), 0));
}

} // namespace ResultadoListagem
