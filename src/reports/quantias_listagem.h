#pragma once
// Amounts as the listings read them from a result and print them in their cells.

#include "util/moeda.h"
#include "util/quantia_larga.h"

#include <QString>
#include <QVariant>

#include <optional>

// A money column read as the server's exact text; nothing for Null. An unreadable value
// raises RuntimeError: a cell must not quietly go blank.
std::optional<Moeda> quantiaLida(const QVariant &v);
// The same for a column or a sum that may lie beyond the program's amounts (numeric(38,4)).
std::optional<QuantiaLarga> quantiaLargaLida(const QVariant &v);

// The cell text of an amount: DecimaisMoeda decimals, regional separators and sign ("-1.234,50").
QString textoQuantia(Moeda m);
QString textoQuantia(const QuantiaLarga &q);
