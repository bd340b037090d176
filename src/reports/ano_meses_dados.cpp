#include "reports/ano_meses_dados.h"

#include "util/consulta.h"

#include <QSqlQuery>

namespace AnoMeses {

QStringList anos(const QSqlDatabase &db)
{
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql("Select Distinct MovViagens_CCustos.Ano from MovViagens_CCustos order by MovViagens_CCustos.Ano"));
    QStringList r;
    while (q.next())
        r << (q.value(0).isNull() ? QString() : q.value(0).toString());
    return r;
}

} // namespace AnoMeses
