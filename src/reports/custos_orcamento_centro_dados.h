#pragma once
// Travel costs per cost centre against the budget: per centre, one line per passenger, trip
// date and length with the seven categories shared out at the centre's weight; the centre's
// budget for the same months. Amounts are read and summed wide: sums of many trips or months
// beyond the program's amounts stay exact.

#include "reports/ano_meses.h"
#include "util/fragmento_sql.h"
#include "util/moeda.h"
#include "util/quantia_larga.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace CustosOrcamentoCentro {

inline constexpr int NumCategorias = 7;

// The column the tick list's condition tests. The ticked centres are matched on the master
// table's code, equal to the centre rows' code through the join, so the condition is tried on
// the few centres instead of on every trip's centre row.
inline const QString ColunaCentros = QStringLiteral("TabCentroCustos.CentroCusto");

struct Filtros {
    // Codes as typed; blank means every one.
    QString passageiro, motivo, estadoBilhete;
    AnoMeses::Periodo periodo;
    // The tick list's condition on ColunaCentros.
    FragmentoSql centros;
};

struct Linha {
    QString centro;
    QString designacao;
    QString passageiro;
    std::optional<QString> data;
    std::optional<int> dias;
    // Plane, lodging, vehicles, meals, transport, insurance, other; nothing where no merged trip
    // has the cost.
    std::array<std::optional<QuantiaLarga>, NumCategorias> custos;
};

// The line's amounts that are there, added; nothing when none is (or, never in practice, when
// their sum lies beyond the wide range).
std::optional<QuantiaLarga> custoTotal(const Linha &l);

// Sums of a centre or of the whole report. A sum beyond even the wide range is nothing from
// there on, and so is what is made of it.
struct Somas {
    using Custos = std::array<std::optional<QuantiaLarga>, NumCategorias>;
    static Custos zeros()
    {
        Custos c;
        c.fill(QuantiaLarga());
        return c;
    }

    Custos custos = zeros();
    std::optional<QuantiaLarga> orcamento = QuantiaLarga();

    void soma(const Linha &l);
    std::optional<QuantiaLarga> total() const;
    std::optional<QuantiaLarga> plafond() const;
    bool completas() const;
};

// The trip dates the period takes in: the first of the first month to the "31st" of the last
// (a text bound valid for every month).
QString dataInicial(const AnoMeses::Periodo &p);
QString dataFinal(const AnoMeses::Periodo &p);

FragmentoSql consulta(const Filtros &f);

// The rows in one answer, made lines as they are wanted: the first page does not wait for the
// last line to be made.
class Leitura {
public:
    // Runs the statement; throws RuntimeError on failure.
    Leitura(const QSqlDatabase &db, const Filtros &f);
    std::size_t total() const { return m_total; }
    // Line i (below total()), the lines before it made first.
    const Linha &linha(std::size_t i);

private:
    QSqlQuery m_q;
    std::size_t m_total = 0;
    std::vector<Linha> m_linhas;
};

std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f);

FragmentoSql consultaOrcamento(const QString &centro, const AnoMeses::Periodo &p);
// The centre's budget over the period's months (0 when it has none), summed by the server.
QuantiaLarga orcamento(const QSqlDatabase &db, const QString &centro, const AnoMeses::Periodo &p);

} // namespace CustosOrcamentoCentro
