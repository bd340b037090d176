#pragma once
// Budgets against executed amounts: the monthly budget rows of the ticked centres for one year
// and a range of its months, with the executed share and what is left.

#include "reports/ano_meses.h"
#include "util/fragmento_sql.h"
#include "util/moeda.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace OrcamentosExecutado {

struct Filtros {
    AnoMeses::Periodo periodo;
    // The tick list's condition on MovCentroCustosORC.CentroCusto.
    FragmentoSql centros;
};

struct Linha {
    QString centro;
    QString designacao;
    QString mes;
    std::optional<Moeda> orcamento;
    std::optional<Moeda> executado;
};

// 100 x executed / budget to four decimals; nothing when either is missing or the budget is 0.
std::optional<Moeda> percentagem(std::optional<Moeda> orcamento, std::optional<Moeda> executado);
// Budget less executed; nothing when either is missing.
std::optional<Moeda> plafond(std::optional<Moeda> orcamento, std::optional<Moeda> executado);

// Sums of a centre or of the whole report; a missing amount adds nothing.
struct Somas {
    Moeda orcamento;
    Moeda executado;

    void soma(const Linha &l);
};

FragmentoSql consulta(const Filtros &f);
std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f);

} // namespace OrcamentosExecutado
