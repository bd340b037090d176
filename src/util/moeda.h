#pragma once
// An amount: a 64-bit count of ten-thousandths, exact, as the stored numeric(19,4) columns.
// Never passes through double.
//
// Arithmetic reports a result outside the range by RuntimeError(ErroNumero::Overflow) and a
// zero divisor by RuntimeError(ErroNumero::DivisaoPorZero), as the conversions from text do;
// it never wraps. Products and quotients are computed exactly and rounded once, by the named
// rule, to `decimais` decimals (0 to 4; outside that range the nearer end counts).

#include "util/runtime_error.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>

// How an inexact result goes to the nearest value of the decimals asked.
enum class Arredondamento {
    MeioPar,         // nearest, an exact half to the even neighbour (the classic Round)
    MeioLongeDoZero, // nearest, an exact half away from zero (2.5 -> 3, -2.5 -> -3)
    ParaZero,        // truncation (Fix)
    ParaBaixo,       // towards minus infinity (Int)
    ParaCima,        // towards plus infinity
    LongeDoZero,     // away from zero
};

class Moeda {
public:
    static constexpr qint64 Escala = 10000;

    constexpr Moeda() = default;
    static constexpr Moeda deBruto(qint64 decimosMilesimos) { Moeda m; m.m_v = decimosMilesimos; return m; }
    static constexpr Moeda deInteiro(qint64 unidades) { return deBruto(unidades * Escala); }

    constexpr qint64 bruto() const { return m_v; }
    static constexpr Moeda minimo() { return deBruto(std::numeric_limits<qint64>::min()); }
    static constexpr Moeda maximo() { return deBruto(std::numeric_limits<qint64>::max()); }
    // The size without its sign; unsigned so that the lowest amount has one too.
    constexpr quint64 magnitude() const { return m_v < 0 ? 0 - static_cast<quint64>(m_v) : static_cast<quint64>(m_v); }
    // Builds the amount of a sign and a size; nothing when it lies outside the range.
    static constexpr std::optional<Moeda> deMagnitude(bool negativo, quint64 magnitude)
    {
        constexpr quint64 limite = static_cast<quint64>(std::numeric_limits<qint64>::max());
        if (magnitude <= limite)
            return deBruto(negativo ? -static_cast<qint64>(magnitude) : static_cast<qint64>(magnitude));
        if (negativo && magnitude == limite + 1)
            return minimo();
        return std::nullopt;
    }
    constexpr bool inteiro() const { return m_v % Escala == 0; }

    // Reads the database's exact text ("-1234.5678", at most four decimals, no exponent).
    static std::optional<Moeda> deTextoExacto(QStringView texto);
    // "-1234.5678" with the trailing zeros of the fraction dropped ("12.5", "-3").
    QString textoPonto() const;
    // The plain text: the same with the regional decimal separator ("1234,5" in Portugal).
    QString textoSimples() const;
    // The same with a separator of the caller's.
    QString texto(QStringView separadorDecimal) const;

    constexpr auto operator<=>(const Moeda &) const = default;
    constexpr Moeda operator-() const
    {
        if (m_v == std::numeric_limits<qint64>::min())
            estouro("Moeda::operator-");
        return deBruto(-m_v);
    }
    constexpr Moeda operator+(Moeda o) const
    {
        qint64 r = 0;
        if (__builtin_add_overflow(m_v, o.m_v, &r))
            estouro("Moeda::operator+");
        return deBruto(r);
    }
    constexpr Moeda operator-(Moeda o) const
    {
        qint64 r = 0;
        if (__builtin_sub_overflow(m_v, o.m_v, &r))
            estouro("Moeda::operator-");
        return deBruto(r);
    }
    constexpr Moeda &operator+=(Moeda o) { return *this = *this + o; }
    constexpr Moeda &operator-=(Moeda o) { return *this = *this - o; }

    // The amount times a whole number (exact).
    Moeda vezes(qint64 factor) const;
    // percentagem % of the amount: amount x percentagem / 100.
    Moeda vezesPercentagem(Moeda percentagem, Arredondamento modo, int decimais = 4) const;
    // The amount times the ratio of two amounts: amount x numerador / denominador
    // (100 x executed / budget is Moeda::deInteiro(100).vezesRazao(executado, orcamento, ...)).
    Moeda vezesRazao(Moeda numerador, Moeda denominador, Arredondamento modo, int decimais = 4) const;
    // The amount divided by a whole number.
    Moeda divididoPor(qint64 divisor, Arredondamento modo, int decimais = 4) const;
    // The quotient of two amounts, itself held as an amount (1 / 3 is 0.3333 at four decimals).
    Moeda divididoPor(Moeda divisor, Arredondamento modo, int decimais = 4) const;

    // Raises RuntimeError(ErroNumero::Overflow) naming `membro` as its source.
    [[noreturn]] static void estouro(const char *membro);

private:
    qint64 m_v = 0;
};

// Splits `total` into one part per weight, in proportion to the weights, each part a multiple of
// one unit of the `decimais`-th decimal, adding up to `total` exactly. Every part lies within one
// unit of its exact share (largest remainders): the units left after cutting each share go to the
// parts with the largest cut-off rest, among equal rests to the later part, so 100 over three equal
// weights at two decimals is 33.33 + 33.33 + 33.34. A total with more decimals than asked leaves
// that finer rest on the part next in line for a unit. A negative total splits as its size does,
// with the sign restored. A zero weight gets 0.
// RuntimeError(ErroNumero::ArgumentoInvalido) for a negative weight. When the weights are all zero
// (or there are none) a zero total gives zero parts and any other total
// RuntimeError(ErroNumero::DivisaoPorZero): no parts could add up to it.
QList<Moeda> reparte(Moeda total, const QList<qint64> &pesos, int decimais);
QList<Moeda> reparte(Moeda total, const QList<Moeda> &pesos, int decimais);
