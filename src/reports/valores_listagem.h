#pragma once
// How the listings read and print their values besides amounts (quantias_listagem.h): texts
// and small numbers that may be Null, texts kept on one line, and the closing total.

#include "util/quantia_larga.h"

#include <QString>
#include <QVariant>

#include <optional>

class cPrinter;

namespace ValoresListagem {

// Nothing for a Null.
std::optional<QString> texto(const QVariant &v);
std::optional<qint16> inteiro(const QVariant &v);
// "" for a Null.
QString textoOuVazio(const QVariant &v);

// Each line break (CR LF, CR or LF) becomes one blank, so a cut cell stays on its row.
QString numaLinha(QString t);

// The closing line: bold "Total" ending at x 170 and the amount at x 190. A sum beyond even the
// wide range (nothing) leaves the cell blank and says so on a line of its own.
void linhaTotal(cPrinter &p, double &y, const std::optional<QuantiaLarga> &total);

// The line under a sum beyond even the wide range, in italics from x.
void dizSomaExcedida(cPrinter &p, double &y, double x);

} // namespace ValoresListagem
