#pragma once
// Trip costs per cost centre: for each centre, the trips' costs of the chosen categories, each
// trip's cost shared out at the centre's weight and rounded to cents before it is summed. A
// centre's sums and the totals are wide: sums of many trips beyond the program's amounts stay exact.

#include "util/fragmento_sql.h"
#include "util/quantia_larga.h"

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace CustosViagensCentro {

inline constexpr int NumCategorias = 7;

struct Categoria {
    const char *coluna; // cost column of MovViagens
    const char *titulo; // column title on the page
};

// In their fixed order: boxes on the screen, columns on the page and in the statement.
inline constexpr std::array<Categoria, NumCategorias> Categorias{{
    {"Custo_Aviao", "Avião"},
    {"Custo_Hotel", "Alojam."},
    {"Custo_Viatura", "Viatura"},
    {"Custo_Alimentacao", "Aliment."},
    {"Custo_Transportes", "Transp."},
    {"Custo_Seguros", "Seguros"},
    {"Custo_Outros", "Outros"},
}};

// The column the tick list's condition tests. The ticked centres are matched on the master
// table's code, equal to the centre rows' code through the join, so the condition is tried on
// the few centres instead of on every trip's centre row.
inline const QString ColunaCentros = QStringLiteral("TabCentroCustos.CentroCusto");

struct Filtros {
    // Codes as typed; blank means every one.
    QString passageiro, motivo, estadoBilhete;
    // Stored form (yyyy-MM-dd); blank means no bound.
    QString dataInicial, dataFinal;
    std::array<bool, NumCategorias> categorias{true, true, true, true, true, true, true};
    // The tick list's condition on ColunaCentros.
    FragmentoSql centros;
};

struct Linha {
    QString centro;
    QString designacao;
    // One per chosen category, in order; nothing where no matching trip has the cost.
    std::vector<std::optional<QuantiaLarga>> colunas;
};

// Indexes (into Categorias) of the ticked categories, in order.
std::vector<int> escolhidas(const Filtros &f);

// Needs at least one ticked category.
FragmentoSql consulta(const Filtros &f);
std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f);

// The row's amounts that are there, added; nothing only beyond even the wide range, and so is
// what is made of it.
std::optional<QuantiaLarga> totalLinha(const Linha &l);
// The sum of the rows' totals.
std::optional<QuantiaLarga> totalGeral(const std::vector<Linha> &linhas);

} // namespace CustosViagensCentro
