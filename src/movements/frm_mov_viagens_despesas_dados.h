#pragma once
// What the trip cost dialog reads: the insurer's insurance factors.

#include "util/moeda.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

struct FactoresSeguro {
    std::optional<int> Factor_Dias;    // days of one period; Null as nothing
    std::optional<Moeda> Factor_Valor; // amount of one period; Null as nothing
};

// The factors of insurer `seguradora` (its first row; the code right-trimmed, case ignored);
// nothing when it has no row. A failed read raises RuntimeError.
std::optional<FactoresSeguro> LeFactoresSeguro(const QSqlDatabase &db, const QString &seguradora);
