#pragma once
// How the trip store binds and reads values: texts never as NULL, amounts as exact text, codes
// compared with "=" right-trimmed.

#include "util/erros_numeros.h"
#include "util/moeda.h"
#include "util/runtime_error.h"

#include <QString>
#include <QVariant>

namespace Viagens::valores {

// A null QString would reach the column as NULL; readers compare with ''.
inline QVariant txt(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

inline QVariant num(Moeda m)
{
    return m.textoPonto();
}

// Codes compared with "=" on citext: trailing blanks would not match as they did.
inline QString aparado(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

inline QVariant chave(const QString &s)
{
    return txt(aparado(s));
}

inline Moeda moeda(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (const auto m = Moeda::deTextoExacto(v.toString()))
        return *m;
    throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Valor monetário ilegível: ") + v.toString());
}

} // namespace Viagens::valores
