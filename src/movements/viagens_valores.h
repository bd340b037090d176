#pragma once
// How the trip store binds and reads values: texts never as NULL, amounts as exact text, codes
// compared with "=" right-trimmed.

#include "movements/coluna_movimento.h"
#include "util/moeda.h"

#include <QString>
#include <QVariant>

namespace Viagens::valores {

using ColunaMovimento::moeda;

inline QVariant txt(const QString &s)
{
    return ColunaMovimento::naoNulo(s);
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

} // namespace Viagens::valores
