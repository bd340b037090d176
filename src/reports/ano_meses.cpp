/*
 * Draws the year and the month range, looking each month key up in the list; the final month is
 * printed even when it equals the first.
 */
#include "reports/ano_meses.h"

#include "report/cprinter.h"
#include "services/mervo.h"

namespace AnoMeses {

void linhasCabecalho(cPrinter &p, const Periodo &periodo)
{
    p.PFont({}, 7.0, false);
    p.l(QStringLiteral("Ano: ") + periodo.ano, 20, 10);
    p.l(QStringLiteral("Mês Inicial: ") + Mervo::Descricao_Lista(ListaMeses, periodo.mesInicial) +
            QStringLiteral("   Mês Final: ") + Mervo::Descricao_Lista(ListaMeses, periodo.mesFinal),
        23, 10);
}

} // namespace AnoMeses
