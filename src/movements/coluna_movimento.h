#pragma once
// Values between the movement stores' plain structs and their columns.

#include "util/moeda.h"
#include "util/quantia_larga.h"

#include <QString>
#include <QVariant>

namespace ColunaMovimento {

// A text to bind: a null QString would reach the column as NULL, and readers compare with ''.
QVariant naoNulo(const QString &s);

// An amount column as read: Null is 0; a value Moeda cannot hold raises RuntimeError.
Moeda moeda(const QVariant &v);
// The same for a column that may hold more than a Moeda (numeric(19,4) goes past it).
QuantiaLarga quantiaLarga(const QVariant &v);

} // namespace ColunaMovimento
