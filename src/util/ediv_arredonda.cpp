#include "util/casas_decimais.h"
#include "util/ediv.h"

#include <algorithm>

namespace {

constexpr quint64 potencia10(int k)
{
    quint64 p = 1;
    while (k-- > 0)
        p *= 10;
    return p;
}

// Whole units rounded to a multiple of `passo`, its half going up.
constexpr quint64 multiploProximo(quint64 unidades, quint64 passo)
{
    const quint64 resto = unidades % passo;
    return unidades - resto + (2 * resto >= passo ? passo : 0);
}

} // namespace

Moeda EDiv::ArredondaVal(Moeda curVal, int lngCasasDec, int lngTipo)
{
    if (lngTipo == 0)
        return curVal;
    if (lngTipo < 0)
        lngTipo = 1;
    else if (lngTipo > 15)
        lngTipo = 5;

    // Every mode works on the size and puts the sign back; for the modes that are meant for
    // amounts of zero and above this is how negative amounts are treated.
    const bool negativo = curVal.bruto() < 0;
    const quint64 mag = curVal.magnitude();
    const int d = std::max(lngCasasDec, 0);
    const int n = std::min(d, casas::digitosFraccao(mag));
    constexpr quint64 E = Moeda::Escala;

    quint64 r = mag;
    switch (lngTipo) {
    case 1:
        r = casas::modo1(mag, negativo, d);
        break;
    case 2: case 3: case 4:
        r = multiploProximo(casas::modo1(mag, false, d) / E, potencia10(lngTipo - 1)) * E;
        break;
    case 5:
        r = casas::truncar(mag, n);
        break;
    case 6: case 7: case 8: {
        const quint64 unidades = mag / E, passo = potencia10(lngTipo - 5);
        r = (unidades - unidades % passo) * E;
        break;
    }
    case 9:
        r = casas::subir(mag, n);
        break;
    case 10: case 11: case 12: {
        const quint64 passo = potencia10(lngTipo - 9) * E;
        r = (casas::subir(mag, n) + passo - 1) / passo * passo;
        break;
    }
    case 13:
        r = casas::meioAcima(mag, 0);
        break;
    case 14:
        r = casas::truncar(mag, 0);
        break;
    case 15:
        r = casas::subir(mag, 0);
        break;
    }
    // A result beyond the amount range cannot be held: the rounding is skipped.
    return Moeda::deMagnitude(negativo, r).value_or(curVal);
}
