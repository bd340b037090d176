/*
 * Reads, writes and computes signed amounts counted in ten-thousandths on 128 bits. Reading,
 * percentages and display work on the unsigned magnitude and put the sign back at the end, and
 * dentro turns a magnitude above 10^38 - 1 into no value. Display is left to EDiv::FDNum while the
 * amount fits a Moeda; only larger ones are laid out here from the regional settings.
 */
#include "util/quantia_larga.h"

#include "util/casas_decimais.h"
#include "util/ediv.h"
#include "util/regionais.h"

#include <algorithm>

namespace {

using Magnitude = unsigned __int128;

// C++ has no 128-bit integer literals, so the limit is multiplied up at compile time.
constexpr Magnitude maiorMagnitude()
{
    Magnitude m = 1;
    for (int i = 0; i < QuantiaLarga::MaxDigitos; ++i)
        m *= 10;
    return m - 1;
}

// 10^38 - 1 ten-thousandths: below 2^127, so twice a magnitude still fits the unsigned type.
constexpr Magnitude Maior = maiorMagnitude();

// Negated in the unsigned type, where wrapping is defined; -v would overflow for the lowest
// __int128.
Magnitude magnitude(__int128 v) { return v < 0 ? Magnitude(0) - Magnitude(v) : Magnitude(v); }

QString digitos(Magnitude v)
{
    QString r;
    // The body runs once even for 0, which gives one zero digit and not an empty text.
    do {
        r.prepend(QChar(char16_t(u'0' + int(v % 10))));
        v /= 10;
    } while (v);
    return r;
}

// The integer digits with a separator before every group of the regional size, counted from the
// right (EDiv::FDNum's grouping).
QString agrupado(const QString &d, const QString &separador)
{
    const QString &a = DefRegionais::actuais().AgrupamentoDigitos;
    const char16_t c = a.isEmpty() ? u'0' : a.front().unicode();
    // Only the first character of the setting counts, and only from 1 to 9; anything else means no
    // grouping.
    const int g = (c >= u'1' && c <= u'9') ? c - u'0' : 0;
    if (g == 0 || separador.isEmpty())
        return d;
    QString r;
    for (qsizetype i = 0; i < d.size(); ++i) {
        // With groups of 3, 1234567 gets a separator where 6 and 3 digits remain: 1,234,567.
        if (i > 0 && (d.size() - i) % g == 0)
            r += separador;
        r += d[i];
    }
    return r;
}

} // namespace

std::optional<QuantiaLarga> QuantiaLarga::dentro(__int128 v)
{
    if (magnitude(v) > Maior)
        return std::nullopt;
    QuantiaLarga q;
    q.m_v = v;
    return q;
}

std::optional<QuantiaLarga> QuantiaLarga::deTextoExacto(QStringView texto)
{
    qsizetype i = 0;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == u'-' || texto[i] == u'+'))
        negativo = texto[i++] == u'-';
    const auto digito = [&texto](qsizetype k) { return texto[k] >= u'0' && texto[k] <= u'9'; };
    Magnitude inteiro = 0;
    int lidos = 0, significativos = 0;
    for (; i < texto.size() && digito(i); ++i, ++lidos) {
        // Leading zeros do not count towards the 34 integer digits allowed. The limit is tested
        // before the multiplication, so inteiro cannot overflow.
        if (inteiro != 0 || texto[i] != u'0')
            ++significativos;
        if (significativos > MaxDigitos - 4)
            return std::nullopt;
        inteiro = inteiro * 10 + Magnitude(texto[i].unicode() - u'0');
    }
    Magnitude fraccao = 0;
    // Weight of the next decimal: 1000, 100, 10, 1, then 0. For 1.25 the fraction becomes 2000 +
    // 500 = 2500.
    Magnitude peso = Magnitude(Moeda::Escala / 10);
    if (i < texto.size() && texto[i] == u'.') {
        for (++i; i < texto.size() && digito(i); ++i, ++lidos) {
            if (peso == 0) {
                // Zeros past the fourth decimal change nothing and are accepted, so 1.50000 reads
                // as 1.5.
                if (texto[i] != u'0')
                    return std::nullopt; // more than four decimals would be inexact
                continue;
            }
            fraccao += Magnitude(texto[i].unicode() - u'0') * peso;
            peso /= 10;
        }
    }
    // Refuses a text without digits, such as a lone sign or point, and one with something left
    // over, such as 1e5. One digit on either side is enough: 5. and .5 are read.
    if (lidos == 0 || i != texto.size())
        return std::nullopt;
    // At most 34 nines times 10000 plus 9999, which is exactly Maior, so the conversion to the
    // signed type below cannot overflow.
    const Magnitude m = inteiro * Magnitude(Moeda::Escala) + fraccao;
    return dentro(negativo ? -__int128(m) : __int128(m));
}

std::optional<Moeda> QuantiaLarga::paraMoeda() const
{
    // A magnitude wider than 64 bits is passed as the largest quint64; a plain cast would keep
    // only its low bits, which could look like a small amount.
    return Moeda::deMagnitude(m_v < 0, magnitude(m_v) > Magnitude(~quint64(0)) ? ~quint64(0) : quint64(magnitude(m_v)));
}

QString QuantiaLarga::textoPonto() const
{
    const Magnitude m = magnitude(m_v);
    QString r = (m_v < 0 ? QStringLiteral("-") : QString()) + digitos(m / Moeda::Escala);
    Magnitude f = m % Moeda::Escala;
    if (f != 0) {
        // The padding keeps the zeros after the point: 500 ten-thousandths become 0500 and then
        // 05, so 10500 is written 1.05.
        QString d = digitos(f).rightJustified(4, u'0');
        while (d.endsWith(u'0'))
            d.chop(1);
        r += u'.' + d;
    }
    return r;
}

QString QuantiaLarga::textoRegional(int decimais) const
{
    if (const auto m = paraMoeda())
        return EDiv::FDNum(*m, decimais);
    // Beyond a Moeda: the same rounding on the last four digits, a carry taken into the units.
    const DefRegionais &reg = DefRegionais::actuais();
    QString sDec = reg.SeparadorDecimal.isEmpty() ? QStringLiteral(".") : reg.SeparadorDecimal;
    QString sMil = reg.SeparadorMilhares.isEmpty() ? QStringLiteral(",") : reg.SeparadorMilhares;
    // An empty setting has just become a comma, so SSM is the value that leaves the thousands
    // without a separator.
    if (sMil == u"SSM")
        sMil.clear();
    decimais = std::clamp(decimais, 0, 4);
    const bool negativo = m_v < 0;
    const Magnitude mag = magnitude(m_v);
    Magnitude unidades = mag / Moeda::Escala;
    const quint64 resto = quint64(mag % Moeda::Escala);
    quint64 fraccao = casas::modo1(resto, negativo, decimais);
    // A fraction rounded up to 10000 is a whole unit: it adds one to the units and leaves 0.
    if (fraccao >= quint64(Moeda::Escala)) {
        ++unidades;
        fraccao -= quint64(Moeda::Escala);
    }
    QString dec;
    if (resto != 0) {
        dec = digitos(fraccao).rightJustified(4, u'0');
        dec.truncate(casas::digitosFraccao(fraccao));
    }
    // A whole amount has no decimals yet, so at two decimals it gets 00 here.
    if (dec.size() < decimais)
        dec += QString(decimais - dec.size(), u'0');
    QString r = (negativo ? reg.SinalNegativo : QString()) + agrupado(digitos(unidades), sMil);
    if (!dec.isEmpty())
        r += sDec + dec;
    return r;
}

std::optional<QuantiaLarga> QuantiaLarga::mais(QuantiaLarga o) const
{
    // Both magnitudes lie below 2^127: the sum of two cannot wrap the wide type.
    return dentro(m_v + o.m_v);
}

std::optional<QuantiaLarga> QuantiaLarga::menos(QuantiaLarga o) const
{
    return dentro(m_v - o.m_v);
}

std::optional<QuantiaLarga> QuantiaLarga::percentagemDe(QuantiaLarga todo) const
{
    const Magnitude b = magnitude(todo.m_v);
    if (b == 0)
        return std::nullopt;
    // 10^6 x this / todo in ten-thousandths, by long division one decimal digit at a time; each
    // digit by adding the remainder ten times, so nothing above twice the divisor is ever held.
    const Magnitude a = magnitude(m_v);
    Magnitude q = a / b, r = a % b;
    // Six digits make the factor 10^6: 100 for the percentage and 10^4 for the decimals. For 1 of
    // 8, q starts at 0 and ends at 125000, which is 12.5.
    for (int k = 0; k < 6; ++k) {
        // Stops before the next digit could take q past Maior.
        if (q > Maior / 10)
            return std::nullopt;
        Magnitude acc = 0;
        unsigned d = 0;
        // Ten times r could pass 128 bits, so b is taken out as the sum grows. With r = 3 and b =
        // 7, 30 gives digit 4 and remainder 2.
        for (int j = 0; j < 10; ++j) {
            acc += r;
            if (acc >= b) {
                acc -= b;
                ++d;
            }
        }
        q = q * 10 + d;
        r = acc;
    }
    // The remainder decides the last place: above half goes up, an exact half only when q is odd,
    // so 12 stays and 13 becomes 14.
    if (2 * r > b || (2 * r == b && q % 2 == 1))
        ++q;
    // The rounding can add one to a q already at Maior; tested before the conversion to the signed
    // type.
    if (q > Maior)
        return std::nullopt;
    const bool negativo = (m_v < 0) != (todo.m_v < 0);
    return dentro(negativo ? -__int128(q) : __int128(q));
}
