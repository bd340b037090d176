#pragma once
// An amount: a 64-bit count of ten-thousandths, exact, as the stored numeric(19,4) columns.
// Never passes through double.

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>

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
    constexpr Moeda operator-() const { return deBruto(-m_v); }
    constexpr Moeda operator+(Moeda o) const { return deBruto(m_v + o.m_v); }
    constexpr Moeda operator-(Moeda o) const { return deBruto(m_v - o.m_v); }
    Moeda &operator+=(Moeda o) { m_v += o.m_v; return *this; }
    Moeda &operator-=(Moeda o) { m_v -= o.m_v; return *this; }

private:
    qint64 m_v = 0;
};
