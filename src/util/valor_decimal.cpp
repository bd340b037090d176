/*
 * Exact decimal arithmetic on a sign, a whole coefficient and a scale, the value being the
 * coefficient divided by 10 to the scale. Parsing, multiplying and dividing work in Grande, which
 * has room for digits that will not be kept, and then pass through ConstrutorDecimal::faz, which
 * rounds once and brings the result to its shortest form. Results that do not fit come back as
 * nullopt. Moeda amounts enter and leave as magnitudes counted in ten-thousandths, hence the
 * recurring 4 in the scales.
 */
#include "util/valor_decimal.h"

#include <algorithm>
#include <limits>
#include <cstdint>
#include <vector>

namespace {

// A non-negative whole number of any size, in base 10^9 limbs, least significant first.
class Grande {
public:
    static constexpr std::uint32_t Base = 1000000000u;

    static Grande de(unsigned __int128 v)
    {
        Grande g;
        while (v != 0) {
            g.m_l.push_back(static_cast<std::uint32_t>(v % Base));
            v /= Base;
        }
        return g;
    }
    bool zero() const { return m_l.empty(); }
    void vezes(std::uint64_t m)
    {
        // A limb times a 64-bit factor plus the carry stays below 2^94, so 128 bits hold every
        // step.
        unsigned __int128 transporte = 0;
        for (std::uint32_t &l : m_l) {
            const unsigned __int128 t = static_cast<unsigned __int128>(l) * m + transporte;
            l = static_cast<std::uint32_t>(t % Base);
            transporte = t / Base;
        }
        while (transporte != 0) {
            m_l.push_back(static_cast<std::uint32_t>(transporte % Base));
            transporte /= Base;
        }
        // A factor of zero leaves limbs of zero, which must go for zero() and digitos() to hold.
        normaliza();
    }
    void vezesPotencia10(int n)
    {
        // 10^18 fits in 64 bits, so 22 is done as 10^18 and then 10^4. A negative n changes
        // nothing.
        for (; n >= 18; n -= 18)
            vezes(1000000000000000000ull);
        std::uint64_t p = 1;
        for (; n > 0; --n)
            p *= 10;
        vezes(p);
    }
    // Expects d below Base, so that limb plus d fits in 32 bits. Past the first limb d is the
    // carry; on an empty number d itself becomes the first limb.
    void mais(std::uint32_t d)
    {
        for (std::uint32_t &l : m_l) {
            l += d;
            if (l < Base)
                return;
            l -= Base;
            d = 1;
        }
        if (d != 0)
            m_l.push_back(d);
    }
    // Divides in place and returns the remainder.
    std::uint64_t divide(std::uint64_t d)
    {
        // The remainder stays below d, so each quotient fits in one limb. d must not be zero.
        unsigned __int128 resto = 0;
        for (auto it = m_l.rbegin(); it != m_l.rend(); ++it) {
            const unsigned __int128 t = resto * Base + *it;
            *it = static_cast<std::uint32_t>(t / d);
            resto = t % d;
        }
        normaliza();
        return static_cast<std::uint64_t>(resto);
    }
    int digitos() const
    {
        if (m_l.empty())
            return 0;
        // Every limb below the top one counts as 9 digits, leading zeros included; this relies on
        // the top limb being non-zero.
        int n = static_cast<int>(m_l.size() - 1) * 9;
        for (std::uint32_t l = m_l.back(); l != 0; l /= 10)
            ++n;
        return n;
    }
    bool impar() const { return !m_l.empty() && (m_l.front() & 1u); }
    // The value when it has at most 38 digits.
    unsigned __int128 valor() const
    {
        unsigned __int128 v = 0;
        for (auto it = m_l.rbegin(); it != m_l.rend(); ++it)
            v = v * Base + *it;
        return v;
    }

private:
    void normaliza()
    {
        while (!m_l.empty() && m_l.back() == 0)
            m_l.pop_back();
    }
    // Never ends in a zero limb between calls; zero is the empty vector.
    std::vector<std::uint32_t> m_l;
};

// Drops digits until the coefficient has at most `maxDigitos` digits and the scale is at most
// `maxEscala`, rounding once, halves to even; `resto` says a non-zero rest was already cut off
// below the last digit. The scale may end below 0 when the whole part is too long.
void arredonda(Grande &c, int &escala, int maxDigitos, int maxEscala, bool resto)
{
    int cortado = -1; // the most significant digit dropped so far
    while (c.digitos() > maxDigitos || escala > maxEscala) {
        // Only the last digit dropped is compared with 5; earlier non-zero ones merely break a
        // tie. To no decimals, 2.5 stays at 2, 3.5 becomes 4, and 2.51 becomes 3.
        if (cortado > 0)
            resto = true;
        cortado = static_cast<int>(c.divide(10));
        --escala;
        if (c.zero() && escala <= maxEscala)
            break;
    }
    if (cortado < 0)
        return;
    if (cortado > 5 || (cortado == 5 && (resto || c.impar()))) {
        c.mais(1);
        // Rounding up can add a digit, as 999 to 1000; the one cut off here is then a zero, so
        // nothing is lost.
        if (c.digitos() > maxDigitos) {
            c.divide(10);
            --escala;
        }
    }
}

} // namespace

// The one place here that fills in ValorDecimal's fields from a Grande, after rounding has brought
// the coefficient within MaxDigitos.
class ConstrutorDecimal {
public:
    static std::optional<ValorDecimal> faz(bool negativo, Grande c, int escala, bool resto)
    {
        arredonda(c, escala, ValorDecimal::MaxDigitos, ValorDecimal::MaxDigitos, resto);
        // A scale below 0 means whole-part digits were dropped: the number is too large, unless it
        // is zero.
        if (escala < 0) {
            if (c.zero())
                escala = 0;
            else
                return std::nullopt;
        }
        // Trailing decimal zeros go, so 0.2500 (2500, scale 4) ends as 25, scale 2. The division
        // is tried on a copy because it destroys its operand.
        while (escala > 0 && !c.zero()) {
            Grande copia = c;
            if (copia.divide(10) != 0)
                break;
            c = copia;
            --escala;
        }
        ValorDecimal v;
        v.m_coeficiente = c.valor();
        // Zero has a single form: scale 0 and no minus sign.
        v.m_escala = c.zero() ? 0 : escala;
        v.m_negativo = negativo && !c.zero();
        return v;
    }
    static Grande coeficiente(const ValorDecimal &v) { return Grande::de(v.m_coeficiente); }
};

ValorDecimal ValorDecimal::deInteiro(qint64 valor)
{
    return *ConstrutorDecimal::faz(valor < 0, Grande::de(Moeda::deBruto(valor).magnitude()), 0, false);
}

ValorDecimal ValorDecimal::deMoeda(Moeda valor)
{
    // A magnitude of 12500 at scale 4 is 1.25, kept as 125 with scale 2.
    return *ConstrutorDecimal::faz(valor < Moeda(), Grande::de(valor.magnitude()), 4, false);
}

std::optional<ValorDecimal> ValorDecimal::deTexto(QStringView texto, QChar separador)
{
    const QStringView t = texto.trimmed();
    qsizetype i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negativo = t[i++] == u'-';
    Grande c;
    int escala = 0;
    int digitos = 0;
    bool ponto = false;
    bool resto = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch.isDigit() && ch.unicode() < 128) {
            ++digitos;
            // Digits far beyond what can be kept only decide the rounding.
            if (c.digitos() > 60) {
                resto = resto || ch != u'0';
                // A skipped whole-part digit still makes the number ten times larger, which the
                // lower scale records; a skipped decimal leaves the scale alone.
                if (!ponto)
                    --escala;
                continue;
            }
            c.vezes(10);
            c.mais(static_cast<std::uint32_t>(ch.unicode() - u'0'));
            if (ponto)
                ++escala;
        } else if ((ch == u'.' || ch == separador) && !ponto) {
            ponto = true;
        } else {
            break;
        }
    }
    // A lone sign or point is refused, while ".5" and "5." pass.
    if (digitos == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool expNeg = false;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
            expNeg = t[i++] == u'-';
        int expoente = 0;
        int lidos = 0;
        // The cap keeps a long exponent from overflowing int.
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++lidos)
            expoente = std::min(expoente * 10 + (t[i].unicode() - u'0'), 1000);
        if (lidos == 0)
            return std::nullopt;
        // "1.25e3" has 125 at scale 2, which becomes scale -1 and below is turned into 1250 at
        // scale 0.
        escala += expNeg ? expoente : -expoente;
    }
    if (i != t.size())
        return std::nullopt;
    if (escala < 0) {
        if (c.zero())
            escala = 0;
        else if (c.digitos() - escala > MaxDigitos)
            return std::nullopt;
        else {
            c.vezesPotencia10(-escala);
            escala = 0;
        }
    }
    if (escala > 200) {
        // Far below the smallest kept decimal: zero (halves cannot occur this far down).
        return ValorDecimal();
    }
    return ConstrutorDecimal::faz(negativo, c, escala, resto);
}

std::optional<ValorDecimal> ValorDecimal::vezes(Moeda factor) const
{
    // Scales add up: 2.5 (25, scale 1) times 1.2 (12000, scale 4) is 300000 at scale 5, reduced to
    // 3.
    Grande c = ConstrutorDecimal::coeficiente(*this);
    c.vezes(factor.magnitude());
    return ConstrutorDecimal::faz(m_negativo != (factor < Moeda()), c, m_escala + 4, false);
}

std::optional<ValorDecimal> ValorDecimal::divididoPor(Moeda divisor) const
{
    if (divisor == Moeda())
        return std::nullopt;
    // Enough further digits that the quotient always has digits to round away.
    constexpr int Extra = 60;
    Grande c = ConstrutorDecimal::coeficiente(*this);
    // The 4 cancels the divisor's own scale; the other 60 digits are matched by Extra in the
    // result's scale. The remainder goes along so that an inexact quotient is not taken for an
    // exact half.
    c.vezesPotencia10(4 + Extra);
    const bool resto = c.divide(divisor.magnitude()) != 0;
    return ConstrutorDecimal::faz(m_negativo != (divisor < Moeda()), c, m_escala + Extra, resto);
}

std::optional<Moeda> ValorDecimal::paraMoeda() const
{
    Grande c = ConstrutorDecimal::coeficiente(*this);
    int escala = m_escala;
    // The coefficient comes from 128 bits, at most 39 digits, so the limit of 60 never acts and
    // only the scale is cut: 1.00005 gives 1.0000.
    if (escala > 4)
        arredonda(c, escala, 60, 4, false);
    c.vezesPotencia10(4 - escala);
    // The largest quint64 has 20 digits. This test precedes valor(), which would wrap on a much
    // longer number.
    if (c.digitos() > 20)
        return std::nullopt;
    const unsigned __int128 v = c.valor();
    if (v > std::numeric_limits<quint64>::max())
        return std::nullopt;
    return Moeda::deMagnitude(m_negativo, static_cast<quint64>(v));
}

QString ValorDecimal::texto() const
{
    QString digitos;
    unsigned __int128 c = m_coeficiente;
    // Runs at least once, so zero gives "0".
    do {
        digitos.prepend(QChar(u'0' + static_cast<char16_t>(c % 10)));
        c /= 10;
    } while (c != 0);
    if (m_escala > 0) {
        // Pads so that a digit stands before the point: 5 at scale 2 becomes "005", then "0.05".
        if (digitos.size() <= m_escala)
            digitos.prepend(QString(m_escala - digitos.size() + 1, u'0'));
        digitos.insert(digitos.size() - m_escala, u'.');
    }
    return m_negativo ? u'-' + digitos : digitos;
}
