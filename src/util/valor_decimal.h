#pragma once
// A decimal number of at most 28 significant digits with its own scale (0 to 28 decimals), for
// results that keep more decimals than an amount (a converted value at the rate of another
// currency). Exact: a result is computed on wide integers and rounded once, halves to even,
// to 28 significant digits; a result beyond the range is no value (std::nullopt).

#include "util/moeda.h"

#include <QString>
#include <QStringView>

#include <optional>

class ValorDecimal {
public:
    static constexpr int MaxDigitos = 28;

    ValorDecimal() = default;
    static ValorDecimal deInteiro(qint64 valor);
    static ValorDecimal deMoeda(Moeda valor);
    // "-12.345", "1e-3", "+7": a sign, digits with one "." or `separador`, an optional exponent,
    // surrounding blanks. More digits than fit are rounded halves to even; nothing for a text that
    // is not such a number or lies beyond the range.
    static std::optional<ValorDecimal> deTexto(QStringView texto, QChar separador = u'.');

    // value x amount and value / amount, exact then rounded once; nothing beyond the range or for
    // a zero divisor.
    std::optional<ValorDecimal> vezes(Moeda factor) const;
    std::optional<ValorDecimal> divididoPor(Moeda divisor) const;
    // The nearest amount, halves to even; nothing beyond the amount range.
    std::optional<Moeda> paraMoeda() const;

    // "-12.345": no trailing zeros in the fraction, no point for a whole number.
    QString texto() const;
    bool negativo() const { return m_negativo; }
    int escala() const { return m_escala; }

    friend bool operator==(const ValorDecimal &, const ValorDecimal &) = default;

private:
    // Kept normalised: no trailing zero in the coefficient's fraction, zero never negative.
    unsigned __int128 m_coeficiente = 0;
    int m_escala = 0;
    bool m_negativo = false;

    friend class ConstrutorDecimal;
};
