#pragma once
// How the listings read and print their values: amounts exact from the server's text,
// printed with the currency's decimals in the regional form; texts on one line.

#include "util/moeda.h"

#include <QString>
#include <QVariant>

#include <optional>

class cPrinter;

namespace ValoresListagem {

// Nothing for a Null; RuntimeError when the text is no amount.
std::optional<Moeda> moeda(const QVariant &v);
// Nothing for a Null.
std::optional<QString> texto(const QVariant &v);
std::optional<qint16> inteiro(const QVariant &v);
// "" for a Null.
QString textoOuVazio(const QVariant &v);

// "-1.234,50" in Portugal, trimmed.
QString valor(Moeda m);
// Each line break (CR LF, CR or LF) becomes one blank, so a cut cell stays on its row.
QString numaLinha(QString t);

// The closing line: bold "Total" ending at x 170 and the amount at x 190.
void linhaTotal(cPrinter &p, double y, Moeda total);

} // namespace ValoresListagem
