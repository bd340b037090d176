#pragma once
// Decimal steps on the size of an amount (ten-thousandths, without sign), shared by the
// rounding procedures. Sizes stay far below the unsigned limit (at most 2^63 plus one step).

#include <QtGlobal>

namespace casas {

// Ten-thousandths in one unit of the k-th decimal (k from 0 to 4).
constexpr quint64 unidade(int k)
{
    constexpr quint64 tabela[] = {10000, 1000, 100, 10, 1};
    return tabela[k < 0 ? 0 : (k > 4 ? 4 : k)];
}

// Number of fraction digits, trailing zeros not counted (0 to 4).
constexpr int digitosFraccao(quint64 mag)
{
    quint64 f = mag % 10000;
    if (f == 0)
        return 0;
    int n = 4;
    while (f % 10 == 0) {
        f /= 10;
        --n;
    }
    return n;
}

// Cut at k decimals (towards zero).
constexpr quint64 truncar(quint64 mag, int k) { return mag - mag % unidade(k); }

// At k decimals, an exact half going away from zero.
constexpr quint64 meioAcima(quint64 mag, int k)
{
    const quint64 u = unidade(k), r = mag % u;
    return mag - r + (2 * r >= u ? u : 0);
}

// The smallest size with k decimals that is not below `mag`.
constexpr quint64 subir(quint64 mag, int k)
{
    const quint64 u = unidade(k), r = mag % u;
    return r ? mag - r + u : mag;
}

// Mode 1 of the amount rounding on a size: an exact half goes away from zero at 1 to 3
// decimals; at 0 decimals it goes up, which for a negative amount means towards zero.
// Asking for more decimals than the size has changes nothing; negative decimals count as 0.
constexpr quint64 modo1(quint64 mag, bool negativo, int d)
{
    const int nf = digitosFraccao(mag);
    const int n = d < 0 ? 0 : (d < nf ? d : nf);
    if (n == nf)
        return mag;
    if (n >= 1)
        return meioAcima(mag, n);
    const quint64 r = mag % 10000;
    return (r > 5000 || (r == 5000 && !negativo)) ? mag - r + 10000 : mag - r;
}

} // namespace casas
