/*
 * Lets the database drop repeated years and sort them, then copies the rows in that order; a
 * result with no rows gives an empty list.
 */
#include "reports/ano_meses_dados.h"

#include "reports/valores_listagem.h"
#include "util/consulta.h"

#include <QSqlQuery>

namespace AnoMeses {

QStringList anos(const QSqlDatabase &db)
{
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql("Select Distinct MovViagens_CCustos.Ano from MovViagens_CCustos order by MovViagens_CCustos.Ano"));
    QStringList r;
    while (Consulta::proxima(q))
        r << ValoresListagem::textoOuVazio(q.value(0));
    return r;
}

} // namespace AnoMeses
