#pragma once
// An amount of ten-thousandths on 128 bits, exact: every value a numeric(38,4) column holds (the
// budget's sums) and the sums of many amounts, which a Moeda may not hold. Results that leave
// that range are no value (std::nullopt), never a wrapped number.

#include "util/moeda.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

class QuantiaLarga {
public:
    // At most 38 digits, four of them decimals: numeric(38,4).
    static constexpr int MaxDigitos = 38;

    constexpr QuantiaLarga() = default;
    // Every amount is one: the conversion loses nothing.
    constexpr QuantiaLarga(Moeda m) : m_v(m.bruto()) {}

    // The server's exact text ("-1234.5678", at most four decimals, no exponent, ASCII digits);
    // nothing for any other text or beyond 38 digits.
    static std::optional<QuantiaLarga> deTextoExacto(QStringView texto);

    // The same amount as a Moeda; nothing when it lies beyond the program's amounts.
    std::optional<Moeda> paraMoeda() const;
    bool cabeNaMoeda() const { return paraMoeda().has_value(); }
    bool negativa() const { return m_v < 0; }

    // "-1234.5678" with the trailing zeros of the fraction dropped ("12.5", "-3").
    QString textoPonto() const;
    // The display of EDiv::FDNum: `decimais` decimals (0 to 4), rounded as it rounds, with the
    // regional separators and sign.
    QString textoRegional(int decimais) const;

    std::optional<QuantiaLarga> mais(QuantiaLarga o) const;
    std::optional<QuantiaLarga> menos(QuantiaLarga o) const;
    // 100 x this / todo at four decimals, an exact half to the even neighbour (as
    // Moeda::vezesRazao with Arredondamento::MeioPar); nothing for a zero `todo` or a result
    // beyond the range.
    std::optional<QuantiaLarga> percentagemDe(QuantiaLarga todo) const;

    constexpr auto operator<=>(const QuantiaLarga &) const = default;

private:
    static std::optional<QuantiaLarga> dentro(__int128 v);

    __int128 m_v = 0;
};

// Adds `valor` to a running sum; a sum once beyond the range stays nothing.
inline void acumula(std::optional<QuantiaLarga> &soma, QuantiaLarga valor)
{
    if (soma)
        soma = soma->mais(valor);
}
