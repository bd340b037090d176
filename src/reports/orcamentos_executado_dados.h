#pragma once
// Budgets against executed amounts: the monthly budget rows of the ticked centres for one year
// and a range of its months, with the executed share and what is left. The amounts are read and
// summed wide: a month beyond the program's amounts (a database written before its bound) is
// shown and told, and the totals of many months stay exact.

#include "reports/ano_meses.h"
#include "util/fragmento_sql.h"
#include "util/moeda.h"
#include "util/quantia_larga.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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
    std::optional<QuantiaLarga> orcamento;
    std::optional<QuantiaLarga> executado;
    QString ano;
};

// 100 x executed / budget to four decimals; nothing when either is missing or the budget is 0.
std::optional<QuantiaLarga> percentagem(std::optional<QuantiaLarga> orcamento, std::optional<QuantiaLarga> executado);
// Budget less executed; nothing when either is missing.
std::optional<QuantiaLarga> plafond(std::optional<QuantiaLarga> orcamento, std::optional<QuantiaLarga> executado);

// A sentence for each of the month's amounts (budget, then executed) that lies beyond the
// program's amounts, naming the centre, year and month and giving the amount; none when both fit.
QStringList foraDaMoeda(const Linha &l);

// Sums of a centre or of the whole report; a missing amount adds nothing. A sum beyond even the
// wide range is nothing from there on (told by the listing, never wrapped).
struct Somas {
    std::optional<QuantiaLarga> orcamento = QuantiaLarga();
    std::optional<QuantiaLarga> executado = QuantiaLarga();

    void soma(const Linha &l);
    bool completas() const { return orcamento && executado; }
};

FragmentoSql consulta(const Filtros &f);
std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f);

} // namespace OrcamentosExecutado
