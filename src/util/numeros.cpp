/*
 * Turns text into amounts without passing through floating point. Both readers feed digits to an
 * Acumulador, which holds a 128-bit mantissa and a power of ten and rounds once to
 * ten-thousandths; comSinal then applies the sign and the range. The lenient reader first copies
 * the text into a normalised buffer and ignores what it cannot use, while the strict one walks the
 * trimmed text and throws unless all of it is consumed. Both take the regional settings anew at
 * each call.
 */
#include "util/numeros.h"

#include "util/regionais.h"
#include "util/runtime_error.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

__extension__ typedef unsigned __int128 u128;

// Digits gathered into mantissa x 10^expoente, exactly up to 38 significant digits.
class Acumulador {
public:
    void digito(int d, bool naFraccao)
    {
        m_algum = true;
        // Leading zeros use up none of the 38 digits; in a fraction they only move the exponent.
        // "0.05" ends as mantissa 5, exponent -2.
        if (m_mantissa == 0 && d == 0) {
            if (naFraccao)
                --m_expoente;
            return;
        }
        // 38 digits stay below 10^38, which fits in 128 bits; a 39th could wrap.
        if (m_significativos < 38) {
            m_mantissa = m_mantissa * 10 + unsigned(d);
            ++m_significativos;
            if (naFraccao)
                --m_expoente;
        } else if (!naFraccao) {
            // A whole digit that is dropped still makes the number ten times larger.
            ++m_expoente;
        }
        // Further fraction digits cannot change a rounding to 4 decimals that sends halves up:
        // the kept digits already decide it.
    }
    // Adds an exponent read from the text, kept within bounds that are out of range anyway.
    void escala(long e) { m_expoente += e; }
    // A number in another base: its value is whole and lands in the mantissa directly.
    void inteiro(u128 v) { m_mantissa = v; m_expoente = 0; m_algum = true; }
    // Tells a written zero from no digits at all, since both leave the mantissa at 0.
    bool algum() const { return m_algum; }

    // Ten-thousandths, halves away from zero; nothing when beyond 2^63 in size.
    std::optional<quint64> emDecimosMilesimos() const
    {
        // One more than the highest positive amount: the sign is not known here, and comSinal
        // refuses this size unless it is negative.
        constexpr u128 limite = u128(1) << 63;
        if (m_mantissa == 0)
            return quint64(0);
        // The power of ten that takes the mantissa to ten-thousandths: "12.5" is 125 with exponent
        // -1, so s is 3 and the result 125000.
        const long s = m_expoente + 4;
        if (s >= 0) {
            if (s > 19)
                return std::nullopt;
            u128 v = m_mantissa;
            for (long i = 0; i < s; ++i) {
                v *= 10;
                if (v > limite)
                    return std::nullopt;
            }
            if (v > limite)
                return std::nullopt;
            return quint64(v);
        }
        if (s < -38)
            return quint64(0); // under half of a ten-thousandth
        // At most 10^38 after the check above, so neither the divisor nor twice the remainder
        // overflows.
        u128 div = 1;
        for (long i = 0; i < -s; ++i)
            div *= 10;
        const u128 q = m_mantissa / div, r = m_mantissa % div;
        // Works on the size alone, so halves go away from zero once the sign is applied. 0.00005
        // is mantissa 5 with s = -1: q is 0, r is 5, and 2 x 5 >= 10 gives 1.
        const u128 v = q + (2 * r >= div ? 1 : 0);
        if (v > limite)
            return std::nullopt;
        return quint64(v);
    }

private:
    u128 m_mantissa = 0;
    long m_expoente = 0;
    int m_significativos = 0;
    bool m_algum = false;
};

constexpr long LimiteExpoente = 100000;

[[noreturn]] void overflow(const char *membro)
{
    throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Overflow"), QString::fromLatin1(membro));
}

Moeda comSinal(bool negativo, quint64 mag, const char *membro)
{
    const auto m = Moeda::deMagnitude(negativo, mag);
    if (!m)
        overflow(membro);
    return *m;
}

// ASCII digits only, so that subtracting u'0' yields 0 to 9; QChar::isDigit would accept other
// scripts.
bool ehDigito(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads an optionally signed exponent at `i` of a sequence given by `at(i)` (0 past the end);
// moves `i` past it and returns true, or leaves `i` where it was when no digit follows.
template <typename At>
bool leExpoente(At at, qsizetype &i, long &e)
{
    // Works on a copy, so that a mark or sign without digits leaves the caller's position alone.
    qsizetype j = i;
    bool neg = false;
    if (at(j) == u'+' || at(j) == u'-')
        neg = at(j++) == u'-';
    if (!ehDigito(at(j)))
        return false;
    long v = 0;
    // Capped at each step, so a long run of digits cannot overflow `v`.
    for (; ehDigito(at(j)); ++j)
        v = std::min(v * 10 + (at(j) - u'0'), LimiteExpoente);
    e = neg ? -v : v;
    i = j;
    return true;
}

bool ehMarcaExpoente(char16_t c) { return c == u'E' || c == u'e' || c == u'D' || c == u'd'; }

} // namespace

Moeda TextoParaMoeda(QStringView Texto)
{
    const DefRegionais &reg = DefRegionais::actuais();
    bool negar = false;
    if (!Texto.isEmpty() && reg.SinalNegativo.size() == 1 && Texto.front() == reg.SinalNegativo.front()) {
        negar = true;
        Texto = Texto.mid(1);
    }

    // The text as the lenient reader sees it: blanks skipped anywhere (which also covers a blank
    // or empty thousands separator), thousands separators dropped before the decimal one is
    // looked for, and the decimal separator as ".".
    const char16_t milhar = reg.SeparadorMilhares.size() == 1 ? reg.SeparadorMilhares.front().unicode() : 0;
    // A separator that is not exactly one character becomes 0 and is then never matched.
    const char16_t decimal = reg.SeparadorDecimal.size() == 1 ? reg.SeparadorDecimal.front().unicode() : 0;
    // The surviving characters, on the stack for any text of ordinary length.
    char16_t local[64];
    QString grande;
    const char16_t *s = nullptr;
    qsizetype n = 0;
    {
        char16_t *dst = local;
        if (Texto.size() > qsizetype(std::size(local))) {
            // Filtering only removes characters or swaps one for one, so the text's own length is
            // enough.
            grande.resize(Texto.size());
            dst = reinterpret_cast<char16_t *>(grande.data());
        }
        for (const QChar qc : Texto) {
            const char16_t c = qc.unicode();
            if (c == u' ')
                continue;
            // Tested before the decimal separator: were both the same character, it would be
            // dropped as thousands.
            if (milhar != 0 && c == milhar)
                continue;
            // With "." for thousands and "," for decimals, "1.234,5" becomes "1234.5". A point
            // that is not the thousands separator passes through and also counts as decimal.
            dst[n++] = (c == decimal && decimal != 0) ? u'.' : c;
        }
        s = dst;
    }
    const auto at = [s, n](qsizetype i) -> char16_t { return i < n ? s[i] : 0; };

    Acumulador acc;
    bool negativo = false;
    qsizetype i = 0;
    if (at(0) == u'&') {
        const char16_t b = at(1);
        const int base = (b == u'H' || b == u'h') ? 16 : ((b == u'O' || b == u'o') ? 8 : 0);
        // Any other letter after "&" leaves the accumulator empty, which gives 0.
        if (base) {
            u128 v = 0;
            bool grandeDemais = false;
            for (i = 2;; ++i) {
                const char16_t c = at(i);
                int dv = -1;
                if (ehDigito(c))
                    dv = c - u'0';
                else if (base == 16 && c >= u'a' && c <= u'f')
                    dv = c - u'a' + 10;
                else if (base == 16 && c >= u'A' && c <= u'F')
                    dv = c - u'A' + 10;
                // A digit too large for the base ends the number: "&O78" is 7.
                if (dv < 0 || dv >= base)
                    break;
                v = v * unsigned(base) + unsigned(dv);
                // Held at 2^64 so that further digits cannot wrap the value back into range.
                if (v > (u128(1) << 64))
                    grandeDemais = true, v = u128(1) << 64;
            }
            if (grandeDemais)
                overflow("TextoParaMoeda");
            acc.inteiro(v);
        }
    } else {
        if (at(0) == u'+' || at(0) == u'-')
            negativo = at(i++) == u'-';
        for (; ehDigito(at(i)); ++i)
            acc.digito(at(i) - u'0', false);
        if (at(i) == u'.')
            for (++i; ehDigito(at(i)); ++i)
                acc.digito(at(i) - u'0', true);
        long e = 0;
        // A mark with no digits after it is ignored: "5E" is 5.
        if (acc.algum() && ehMarcaExpoente(at(i))) {
            ++i;
            if (leExpoente(at, i, e))
                acc.escala(e);
        }
    }

    const auto mag = acc.emDecimosMilesimos();
    if (!mag)
        overflow("TextoParaMoeda");
    const Moeda v = comSinal(negativo, *mag, "TextoParaMoeda");
    if (negar) {
        // The lowest amount has no positive counterpart; checking here names this function as the
        // error's source instead of the operator.
        if (v == Moeda::minimo())
            overflow("TextoParaMoeda");
        return -v;
    }
    return v;
}

Moeda TextoPontoParaMoeda(const QString &Texto)
{
    const DefRegionais &reg = DefRegionais::actuais();
    QString t = Texto;
    // From here on the regional separator is the decimal one, so text already written with it is
    // accepted too, and a point is never read as thousands.
    t.replace(u'.', reg.SeparadorDecimal);

    const auto erro = [] {
        throw RuntimeError(ErroNumero::TiposIncompativeis, QStringLiteral("Type mismatch"),
                           QStringLiteral("TextoPontoParaMoeda"));
    };
    qsizetype i = 0, fim = t.size();
    while (i < fim && t[i] == u' ')
        ++i;
    while (fim > i && t[fim - 1] == u' ')
        --fim;
    const QStringView v = QStringView(t).mid(i, fim - i);
    qsizetype p = 0;
    bool negativo = false;
    if (!reg.SinalNegativo.isEmpty() && v.startsWith(reg.SinalNegativo)) {
        negativo = true;
        p = reg.SinalNegativo.size();
    } else if (!v.isEmpty() && (v.front() == u'-' || v.front() == u'+')) {
        negativo = v.front() == u'-';
        p = 1;
    }
    const auto at = [&v](qsizetype k) -> char16_t { return k < v.size() ? v[k].unicode() : 0; };
    const QStringView milhar = reg.SeparadorMilhares;
    const QStringView decimal = reg.SeparadorDecimal;

    Acumulador acc;
    bool digitos = false;
    // Thousands separators count only after a digit, and group sizes are not checked. When both
    // separators are equal the decimal meaning wins, unlike in TextoParaMoeda.
    while (p < v.size()) {
        if (ehDigito(at(p))) {
            acc.digito(at(p++) - u'0', false);
            digitos = true;
        } else if (digitos && !milhar.isEmpty() && v.mid(p).startsWith(milhar)
                   && !(milhar == decimal)) {
            p += milhar.size();
        } else {
            break;
        }
    }
    if (!decimal.isEmpty() && v.mid(p).startsWith(decimal)) {
        p += decimal.size();
        for (; ehDigito(at(p)); ++p) {
            acc.digito(at(p) - u'0', true);
            digitos = true;
        }
    }
    // Digits on either side of the separator suffice: ".5" and "5." are both numbers.
    if (!digitos)
        erro();
    if (p < v.size() && ehMarcaExpoente(at(p))) {
        ++p;
        long e = 0;
        // Unlike the lenient reader, an exponent mark without digits is an error.
        if (!leExpoente(at, p, e))
            erro();
        acc.escala(e);
    }
    if (p != v.size())
        erro();
    const auto mag = acc.emDecimosMilesimos();
    if (!mag)
        overflow("TextoPontoParaMoeda");
    return comSinal(negativo, *mag, "TextoPontoParaMoeda");
}
