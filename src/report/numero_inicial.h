#pragma once
// The number a text begins with, "." as the decimal point, 0 when it begins with none
// (blanks skipped, an optional sign): how report settings and typed page numbers are read.

#include <QString>

double numeroInicial(const QString &texto);
