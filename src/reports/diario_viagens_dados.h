#pragma once
// The trip journal's read: one row per leg that passes the filters, with its trip's
// designations and amounts, in trip, date and time order; which cells each row prints; and the
// totals, each trip counted once with its full amounts.

#include "util/fragmento_sql.h"
#include "util/moeda.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <vector>

namespace DiarioViagens {

struct Filtros {
    // Codes as typed; blank means every one. The first six choose trips, the last three legs.
    QString passageiro, motivo, estadoBilhete, seguradora, viatura, agencia;
    QString hotel, origem, destino;
    // Of the legs, stored form (yyyy-MM-dd); blank means no bound.
    QString dataInicial, dataFinal;
};

// Air, accommodation, vehicles, meals, local transport, insurance, other, total: the order of
// the page's columns.
inline constexpr int NumCustos = 8;
using Custos = std::array<std::optional<Moeda>, NumCustos>;

struct Linha {
    QString idProcesso;
    std::optional<QString> data;
    QVariant hora; // as stored: Null kept for the time display to judge
    QString passageiro;
    QVariant origem, destino; // place designations; Null when the place is unknown
    QString motivo, estadoBilhete;
    Custos custos;
    // The trip's first row: its cells and amounts print here only.
    bool novaViagem = false;
    // The leg's date prints: the trip's first or another day than the leg before.
    bool mostraData = false;
};

FragmentoSql consulta(const Filtros &f);
// The rows of the trips whose code is at most (`antes`), or past, `limite`.
FragmentoSql consultaParte(const Filtros &f, const QString &limite, bool antes);
// The code of the n-th trip in code order (Null when there are fewer).
FragmentoSql consultaLimite(std::size_t viagens);

// Trips whose rows come in a statement of their own, before the others'.
inline constexpr std::size_t PrimeirasViagens = 100;

// The rows as the server sends them, a batch at a time, marked as they come: a long journal
// starts printing without waiting for its last leg.
class Leitura {
public:
    // Runs the statement (the first `primeiras` trips' part, when there are more); throws
    // RuntimeError on failure.
    Leitura(const QSqlDatabase &db, const Filtros &f, std::size_t primeiras = PrimeirasViagens);
    // Appends up to `maximo` more rows; false once the last row was read.
    bool acrescenta(std::vector<Linha> &linhas, std::size_t maximo);

private:
    QSqlQuery m_q;
    Filtros m_filtros;
    std::optional<QString> m_limite; // while the later trips' part is still to run
    qint64 m_viagemLida = 0;
    QString m_dataMostrada;
};

// Throws RuntimeError on failure.
std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f);
// Marks the trips' first rows and the date changes; ler does it already.
void marca(std::vector<Linha> &linhas);
// "origin / destination", a missing side blank.
QString lugares(const Linha &l);
// The column totals over the trips of `linhas`; a Null amount adds nothing.
std::array<Moeda, NumCustos> totais(const std::vector<Linha> &linhas);

} // namespace DiarioViagens
