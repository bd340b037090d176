/*
 * Turns database values into amounts and amounts into cell text, keeping Null, which gives an
 * empty optional, apart from unreadable text, which throws.
 */
#include "reports/quantias_listagem.h"

#include "util/ediv.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

namespace {

[[noreturn]] void ilegivel(const QVariant &v)
{
    throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Valor monetário ilegível: ") + v.toString());
}

} // namespace

std::optional<Moeda> quantiaLida(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    if (const auto m = Moeda::deTextoExacto(v.toString()))
        return m;
    // Being [[noreturn]], this call lets the function end without a return value.
    ilegivel(v);
}

std::optional<QuantiaLarga> quantiaLargaLida(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    if (const auto q = QuantiaLarga::deTextoExacto(v.toString()))
        return q;
    ilegivel(v);
}

QString textoQuantia(Moeda m)
{
    return EDiv::FDNum(m, DecimaisMoeda).trimmed();
}

QString textoQuantia(const QuantiaLarga &q)
{
    return q.textoRegional(DecimaisMoeda).trimmed();
}
