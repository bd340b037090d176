/*
 * Pure arithmetic on exact amounts, with no widget or database involved. A RuntimeError from a sum
 * or product is caught here and comes back as an empty result.
 */
#include "movements/frm_mov_viagens_despesas_calculo.h"

#include "util/ediv.h"
#include "util/runtime_error.h"

#include <algorithm>

std::optional<TotaisCustos> CalculaTotaisCustos(const Viagens::CustosViagem &c)
{
    try {
        TotaisCustos t;
        t.Total = c.Aviao + c.Hotel + c.Viatura + c.Seguros + c.Alimentacao + c.Transportes + c.Outros;
        // Without an advance the balance stays zero. With an advance of 100, meals of 50 and
        // transport of 20 it is 30.
        if (c.Adiantamento != Moeda())
            t.Saldo = c.Adiantamento - (c.Alimentacao + c.Transportes);
        return t;
    } catch (const RuntimeError &) {
        return std::nullopt;
    }
}

qint64 PeriodosSeguro(int dias, std::optional<int> factorDias)
{
    qint64 periodos = 0;
    // Rounds up in whole numbers: with a factor of 7, 14 days give 2 periods and 15 give 3.
    if (factorDias && *factorDias > 0)
        periodos = dias / *factorDias + (dias % *factorDias != 0 ? 1 : 0);
    return std::max<qint64>(periodos, 1);
}

QString TextoEstimativaSeguro(int dias, std::optional<int> factorDias, std::optional<Moeda> factorValor)
{
    if (dias <= 0 || !factorValor)
        return {};
    try {
        const Moeda estimativa = factorValor->vezes(PeriodosSeguro(dias, factorDias));
        return QStringLiteral("-> Valor estimado: ") + EDiv::FDNum(estimativa, 2).trimmed();
    } catch (const RuntimeError &) {
        return {};
    }
}
