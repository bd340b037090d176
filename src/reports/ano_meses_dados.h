#pragma once
// The years the budget reports offer: those in which trips have cost-centre rows.

#include <QSqlDatabase>
#include <QStringList>

namespace AnoMeses {

// Ascending; throws RuntimeError on failure.
QStringList anos(const QSqlDatabase &db);

} // namespace AnoMeses
