#pragma once
// The insurance cost listing's read: the trips that pass the screen's filters, with the
// stored insurance cost of each, by date and passenger.

#include "util/fragmento_sql.h"
#include "util/moeda.h"
#include "util/quantia_larga.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace CustosSeguros {

struct Filtros {
    // Codes as typed; blank means every one.
    QString passageiro, motivo, estadoBilhete, seguradora;
    // Stored form (yyyy-MM-dd); blank means no bound.
    QString dataInicial, dataFinal;
    // "", "0" or "1".
    QString seguro;
};

// A Null column stays empty and is left out of the page and the total.
struct Linha {
    std::optional<QString> data;
    QString passageiro;
    std::optional<qint16> dias;
    std::optional<QuantiaLarga> custo; // read wide: a stored value past a Moeda is still listed
};

FragmentoSql consulta(const Filtros &f);
std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f);
// Summed wide: nothing only beyond even that range.
std::optional<QuantiaLarga> total(const std::vector<Linha> &linhas);

} // namespace CustosSeguros
