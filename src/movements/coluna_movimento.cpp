/*
 * Converts between database values and plain texts or amounts: Null reads as zero, and an amount
 * that cannot be held exactly raises an error.
 */
#include "movements/coluna_movimento.h"

#include "util/erros_numeros.h"
#include "util/runtime_error.h"

namespace ColunaMovimento {

// Only a null QString is replaced; an empty one is bound as it is.
QVariant naoNulo(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

namespace {

// Never returns, so the amount readers can end with this call.
[[noreturn]] void ilegivel(const QVariant &v)
{
    throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Valor monetário ilegível: ") + v.toString());
}

} // namespace

Moeda moeda(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (const auto m = Moeda::deTextoExacto(v.toString()))
        return *m;
    ilegivel(v);
}

QuantiaLarga quantiaLarga(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (const auto q = QuantiaLarga::deTextoExacto(v.toString()))
        return *q;
    ilegivel(v);
}

} // namespace ColunaMovimento
