#include "reports/quantias_listagem.h"

#include "util/ediv.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

std::optional<Moeda> quantiaLida(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    if (const auto m = Moeda::deTextoExacto(v.toString()))
        return m;
    throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Valor monetário ilegível: ") + v.toString());
}

QString textoQuantia(Moeda m)
{
    return EDiv::FDNum(m, DecimaisMoeda).trimmed();
}
