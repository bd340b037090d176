#include "util/arredonda.h"

#include "util/casas_decimais.h"
#include "util/ediv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

Moeda Arredonda_Moeda(Moeda value, int decimals, int mode)
{
    if (mode == 4)
        return value;
    // The digits of x minus its floor are as many as those of its fraction, with the same last
    // digit, so the size's fraction serves every mode.
    const bool negativo = value.bruto() < 0;
    const quint64 mag = value.magnitude();
    const int nf = casas::digitosFraccao(mag);
    const int n = std::min(std::max(decimals, 0), nf);
    if (n == nf)
        return value;

    quint64 r = 0;
    switch (mode) {
    case 1:
        return EDiv::ArredondaVal(value, n, 1);
    case 2: // towards minus infinity
        r = negativo ? casas::subir(mag, n) : casas::truncar(mag, n);
        break;
    case 3: // away from zero; there are digits beyond n, so a unit is always added
        r = casas::truncar(mag, n) + casas::unidade(n);
        break;
    default: // towards zero
        r = casas::truncar(mag, n);
        break;
    }
    return Moeda::deMagnitude(negativo, r).value_or(value);
}

namespace {

// A floating value as its plain text shows it: mantissa x 10^expoente, no trailing zeros.
struct Decimal {
    bool negativo = false;
    quint64 mantissa = 0;
    int expoente = 0;
};

template <typename T>
bool decompor(T value, int significativos, Decimal &out)
{
    if (!std::isfinite(value))
        return false;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significativos - 1);
    if (res.ec != std::errc())
        return false;
    const char *p = buf;
    out = Decimal{};
    if (*p == '-') {
        out.negativo = true;
        ++p;
    }
    int digitos = 0;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            out.mantissa = out.mantissa * 10 + quint64(*p - '0');
            ++digitos;
        }
    }
    int e = 0;
    if (p < res.ptr && *p == 'e')
        std::from_chars(p + 1 + (p[1] == '+'), res.ptr, e);
    out.expoente = e - (digitos - 1);
    if (out.mantissa == 0)
        out.expoente = 0;
    while (out.mantissa && out.mantissa % 10 == 0) {
        out.mantissa /= 10;
        ++out.expoente;
    }
    return true;
}

template <typename T>
T arredondaFlutuante(T value, int significativos, int decimals, int mode)
{
    if (mode == 4)
        return value;
    Decimal x;
    if (!decompor(value, significativos, x))
        return value;
    const int nf = x.expoente < 0 ? -x.expoente : 0;
    const int n = std::min(std::max(decimals, 0), nf);
    if (n == nf)
        return value;

    // Drop k digits of the mantissa, deciding from them whether to add one unit.
    const int k = nf - n;
    quint64 q = 0, resto = x.mantissa;
    bool meioOuMais = false, meioExacto = false;
    if (k < 20) {
        quint64 div = 1;
        for (int i = 0; i < k; ++i)
            div *= 10;
        q = x.mantissa / div;
        resto = x.mantissa % div;
        meioOuMais = 2 * resto >= div; // the mantissa has at most 17 digits: no overflow
        meioExacto = 2 * resto == div;
    }
    bool sobe = false;
    switch (mode) {
    case 1:
        // Exact halves away from zero; at 0 decimals up, so a negative half goes towards zero.
        sobe = meioOuMais && !(meioExacto && n == 0 && x.negativo);
        break;
    case 2:
        sobe = x.negativo && resto != 0;
        break;
    case 3:
        sobe = true;
        break;
    default:
        break;
    }
    q += sobe ? 1 : 0;
    if (q == 0)
        return T(0);
    char buf[48];
    const int len = std::snprintf(buf, sizeof buf, "%s%llue-%d", x.negativo ? "-" : "",
                                  static_cast<unsigned long long>(q), n);
    T r{};
    if (std::from_chars(buf, buf + len, r).ec != std::errc())
        return value;
    return r;
}

template <typename T>
DigitosDecimais digitos(T value, int significativos)
{
    DigitosDecimais d;
    Decimal x;
    if (!decompor(value, significativos, x))
        return d;
    d.valido = true;
    d.negativo = x.negativo && x.mantissa != 0;
    const QString m = QString::number(x.mantissa);
    if (x.expoente >= 0) {
        d.inteiro = x.mantissa ? m + QString(x.expoente, u'0') : QStringLiteral("0");
    } else {
        const int nf = -x.expoente;
        if (m.size() > nf) {
            d.inteiro = m.left(m.size() - nf);
            d.fraccao = m.mid(m.size() - nf);
        } else {
            d.inteiro = QStringLiteral("0");
            d.fraccao = QString(nf - m.size(), u'0') + m;
        }
    }
    return d;
}

} // namespace

double Arredonda_Double(double value, int decimals, int mode)
{
    return arredondaFlutuante(value, 15, decimals, mode);
}

float Arredonda_Single(float value, int decimals, int mode)
{
    return arredondaFlutuante(value, 7, decimals, mode);
}

DigitosDecimais digitosDouble(double value) { return digitos(value, 15); }

DigitosDecimais digitosSingle(float value) { return digitos(value, 7); }

double ArredondaPar(double v)
{
    // Spelled out rather than left to the floating-point environment's rounding mode.
    const double baixo = std::floor(v);
    const double resto = v - baixo;
    if (resto != 0.5)
        return resto < 0.5 ? baixo : baixo + 1;
    return std::fmod(baixo, 2.0) == 0.0 ? baixo : baixo + 1;
}
