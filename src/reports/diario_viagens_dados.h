#pragma once
// The trip journal's read: one row per leg that passes the filters, with its trip's
// designations and amounts, in trip, date and time order; which cells each row prints; and the
// totals, each trip counted once with its full amounts.

#include "services/leitura_fundo.h"
#include "util/fragmento_sql.h"
#include "util/moeda.h"
#include "util/quantia_larga.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <array>
#include <deque>
#include <functional>
#include <memory>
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
// Read wide: a stored cost past a Moeda is still listed.
using Custos = std::array<std::optional<QuantiaLarga>, NumCustos>;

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

// In a deque: a long journal's rows are never moved as more come.
using Linhas = std::deque<Linha>;

FragmentoSql consulta(const Filtros &f);
// The rows of the trips whose code is past `depois` (when given), at most `ate` (when given) and
// at least `desde` (when given).
FragmentoSql consultaEntre(const Filtros &f, const std::optional<QString> &depois, const std::optional<QString> &ate,
                           const std::optional<QString> &desde = std::nullopt);
// The codes of the trips at each count of `cortes` in code order, one column each (Null where
// there are fewer trips).
FragmentoSql consultaLimites(const std::vector<std::size_t> &cortes);
// With a date filter, the lowest code (in lower case, as the trips are ordered) of a trip with a
// leg in the range (Null when none has): no trip below it has a row in the journal. Nothing
// without a date filter.
std::optional<FragmentoSql> consultaPrimeiraViagem(const Filtros &f);
// With a date filter, in one row: the range's first trip (as consultaPrimeiraViagem) and the trip
// of the range's leg at count `pernas` from it in code order (Null when there are fewer).
// Nothing without a date filter.
std::optional<FragmentoSql> consultaInicioIntervalo(const Filtros &f, std::size_t pernas);

// Where the journal is cut, in trip counts; with a date range the first count is of the range's
// legs (its first trips may hold few of them). The first part is read on its own, so that the
// first page does not wait for the server to order every leg, and holds at least as many rows
// as its count: the first read takes that many. Each later part is read on a connection of its
// own, side by side, while the parts before it are drawn; growing parts, so that the next part's
// first rows are ready by the time the ones before are drawn. A date range has one later part:
// the whole range, the rows already given passed over.
inline const std::vector<std::size_t> CortesViagens{100, 2000, 10000, 35000};

// One row as the statements send it; the trip's own cells are taken from `anterior` when it is
// the same trip's row (read once per trip, then shared).
class Conversao {
public:
    Linha operator()(const QSqlQuery &q, const Linha *anterior);

private:
    qint64 m_viagem = 0;
};

// The rows as the server sends them, a batch at a time, marked as they come: a long journal
// starts printing without waiting for its last leg.
class Leitura {
public:
    // Reads the first part and starts the later parts' reads, all at one instant of the
    // database; throws RuntimeError on failure, as acrescenta does when a part's read fails. No
    // cuts: one statement.
    Leitura(const QSqlDatabase &db, const Filtros &f, const std::vector<std::size_t> &cortes = CortesViagens);
    ~Leitura();
    // Appends up to `maximo` more rows; false once the last row was read. While a later part
    // is still being read, `continua` (when given) is called every few milliseconds; its false
    // gives the reading up at once (false here, and for good): the parts still read stop,
    // their statements cancelled, and their rows are dropped.
    bool acrescenta(Linhas &linhas, std::size_t maximo, const std::function<bool()> &continua = {});
    // After acrescenta gave false: the reading was given up before its last row.
    bool interrompida() const { return m_interrompida; }

private:
    bool proxima(Linha &l, const Linha *anterior, const std::function<bool()> &continua);

    std::deque<QSqlQuery> m_aqui; // the statements read on the caller's connection, in order
    Conversao m_conversao;
    std::vector<std::unique_ptr<LeituraFundo<Linha>>> m_partes; // the later parts, in order
    // Workers started and then not needed: they end on their own, and are waited for only when
    // the reading goes, not before its first rows.
    std::vector<std::unique_ptr<LeituraFundo<Linha>>> m_dispensadas;
    std::size_t m_parte = 0;
    std::vector<Linha> m_recebidas;
    std::size_t m_proximaRecebida = 0;
    QString m_dataMostrada;
    // A date range: its last part reads the rows of the parts before it again, passed over here.
    bool m_passaEntregues = false;
    std::size_t m_entregues = 0;
    std::size_t m_aPassar = 0;
    bool m_interrompida = false;
};

// Throws RuntimeError on failure.
Linhas ler(const QSqlDatabase &db, const Filtros &f);
// Marks the trips' first rows and the date changes; ler does it already.
void marca(Linhas &linhas);
// "origin / destination", a missing side blank.
QString lugares(const Linha &l);
// The column totals over the trips of `linhas`, summed wide; a Null amount adds nothing. A total
// beyond even that range is nothing.
std::array<std::optional<QuantiaLarga>, NumCustos> totais(const Linhas &linhas);

} // namespace DiarioViagens
