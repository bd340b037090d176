#pragma once
// An amount: a 64-bit count of ten-thousandths, exact, as the stored numeric(19,4) columns.
// Never passes through double.

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

class Moeda {
public:
    static constexpr qint64 Escala = 10000;

    constexpr Moeda() = default;
    static constexpr Moeda deBruto(qint64 decimosMilesimos) { Moeda m; m.m_v = decimosMilesimos; return m; }
    static constexpr Moeda deInteiro(qint64 unidades) { return deBruto(unidades * Escala); }

    constexpr qint64 bruto() const { return m_v; }

    // Reads the database's exact text ("-1234.5678", at most four decimals, no exponent).
    static std::optional<Moeda> deTextoExacto(QStringView texto);
    // "-1234.5678" with the trailing zeros of the fraction dropped ("12.5", "-3").
    QString textoPonto() const;

    constexpr auto operator<=>(const Moeda &) const = default;
    constexpr Moeda operator-() const { return deBruto(-m_v); }
    constexpr Moeda operator+(Moeda o) const { return deBruto(m_v + o.m_v); }
    constexpr Moeda operator-(Moeda o) const { return deBruto(m_v - o.m_v); }
    Moeda &operator+=(Moeda o) { m_v += o.m_v; return *this; }
    Moeda &operator-=(Moeda o) { m_v -= o.m_v; return *this; }

private:
    qint64 m_v = 0;
};
