/*
 * Copies code and name of each centre in the order the database sorts them; a null name becomes an
 * empty string, so callers need no null check.
 */
#include "reports/centros_custo_dados.h"

#include "util/consulta.h"

#include <QSqlQuery>

namespace CentrosCusto {

std::vector<Centro> ler(const QSqlDatabase &db)
{
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql("Select CentroCusto,Designacao from TabCentroCustos order by CentroCusto"));
    std::vector<Centro> r;
    while (Consulta::proxima(q))
        r.push_back({q.value(0).toString(), q.value(1).isNull() ? QString() : q.value(1).toString()});
    return r;
}

} // namespace CentrosCusto
