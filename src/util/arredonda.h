#pragma once
// Rounding of amounts and floating values by the program's own decimal rules (never the
// platform's halves-to-even). Modes: 1 round (exact halves away from zero; at 0 decimals up),
// 2 down (towards minus infinity), 3 away from zero, 4 unchanged, any other towards zero.
// Asking for more decimals than the value has changes nothing; negative decimals count as 0.

#include "util/moeda.h"

#include <QString>

Moeda Arredonda_Moeda(Moeda value, int decimals, int mode);
// The same on the value's plain text: 15 significant digits for a Double, 7 for a Single.
double Arredonda_Double(double value, int decimals, int mode);
float Arredonda_Single(float value, int decimals, int mode);

// Digits of a floating value as its plain text shows them (15 significant digits for a Double,
// 7 for a Single), written out without exponent; the fraction without trailing zeros.
struct DigitosDecimais {
    bool valido = false; // false for infinities and NaN
    bool negativo = false;
    QString inteiro;     // at least "0"
    QString fraccao;
};
DigitosDecimais digitosDouble(double value);
DigitosDecimais digitosSingle(float value);

// The nearest whole number, halves to the even neighbour: how a measure or a count becomes a
// whole number (pixels, twips, a number of intervals), unlike the amounts above.
double ArredondaPar(double v);
