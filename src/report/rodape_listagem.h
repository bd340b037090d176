#pragma once
// The footer every listing page ends with: a thin rule, the program and version line, and
// the emission date and time.

#include <QString>
#include <QVariant>

class cPrinter;

// Right end and left edge in mm (the right end read as the number its text begins with);
// a blank date text prints the current date and time, then one blank and `trailing`.
void Imprime_RodapeListagem(cPrinter &superficie, const QVariant &direita, const QVariant &esquerda,
                            const QString &data, const QString &trailing);

// "      Zelvani (versão 2.5.13 / Ostrel, Ldª)" from a twelve-digit version stamp.
QString linhaVersaoRodape(const QString &carimbo);
