#pragma once
// Reading amounts back from text.

#include "util/moeda.h"

#include <QString>
#include <QStringView>

// The amount a text in the regional format stands for, read leniently: a leading negative
// sign, thousands separators dropped, the decimal separator as point, blanks skipped, reading
// stops at the first character that cannot continue the number ("12abc" is 12, "abc" is 0);
// an exponent ("2,5E2") and "&H"/"&O" numbers are read. Rounded to 4 decimals.
// Throws RuntimeError 6 (overflow) when the number lies outside the amount range.
Moeda TextoParaMoeda(QStringView Texto);

// The amount of a text written with "." as decimal point, read strictly (a sign, digits with
// optional regional thousands separators, a fraction, an exponent, surrounding blanks).
// Throws RuntimeError 13 (type mismatch) when it is not a number, 6 when out of range.
Moeda TextoPontoParaMoeda(const QString &Texto);
