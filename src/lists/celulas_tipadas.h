#pragma once
// The grid manager's typed cells: what a value shows and what it sorts on, by column type
// (0 and 2 text, 1 amount, 3 date, 4 option list, 5 time, 6 time with seconds).

#include "util/moeda.h"

#include <QString>
#include <QVariant>

struct CelulaTipada {
    QString mostrada;     // the text shown
    QString ordem;        // the sort value kept beside the row (types 1 and 3 to 6)
    bool escrita = true;  // false for a type outside 0..6: nothing is written
};

namespace CelulasTipadas {

// A value written by a screen: Null counts as "" (0 for an amount); an option list's empty
// key shows nothing. Conversion errors (a malformed option list) reach the caller.
CelulaTipada escreve(qint32 tipo, const QVariant &valor, int decimais, const QString &lista);

// An amount shown with the column's decimals and the regional separators.
QString mostraValor(Moeda valor, int decimais);
// An amount's sort text: four decimals after ".", no thousands, left-filled with "0" to 20
// (1234.5 -> "000000000001234.5000").
QString ordemValor(Moeda valor);

// A value as an amount: amounts, whole numbers, exact decimal texts; other texts read as
// typed amounts; 0 for Null or anything unreadable.
Moeda moedaDe(const QVariant &valor);
// A value as text: amounts in the plain regional form, Null and Empty "".
QString textoDe(const QVariant &valor);

} // namespace CelulasTipadas
