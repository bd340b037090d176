#pragma once
// The cost centres the reports' tick list offers, in code order.

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace CentrosCusto {

struct Centro {
    QString codigo;
    QString designacao;
};

// Throws RuntimeError on failure.
std::vector<Centro> ler(const QSqlDatabase &db);

} // namespace CentrosCusto
