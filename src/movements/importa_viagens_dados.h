#pragma once
// The trip import's work on the database. First, with no transaction open, each sheet row
// becomes a trip: its passenger, reason, places, hotels and cost centre found by bound lookups
// (each distinct key asked once per run). Then every trip of the run is written through the
// trip store inside one transaction that holds the Locker row: all of them or none.

#include "movements/viagens_gravacao.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace ImportaViagens {

// The import's name in the activity log and the trip store (the screen's caption).
inline const QString Opcao = QStringLiteral("Importar de Viagens (Ficheiro de Excel)");

// The texts of one sheet row: column n at index n - 1.
using Celulas = std::array<QString, 26>;

// The cost-centre code at the start of column 10, before it is looked up: its first five
// characters, or when those hold a blank the text up to that blank; trimmed.
QString codigoCentro(const QString &coluna10);

// The lookups of one run.
class Pesquisas {
public:
    explicit Pesquisas(const QSqlDatabase &db) : m_db(db) {}

    // The trip of a sheet row, or nothing when no passenger matches it. An invalid leg date
    // shows EDiv's date message and drops that leg.
    std::optional<ViagemDados> viagem(const Celulas &c);

private:
    // The columns of the first row (by NumRegisto) whose key column equals the key, bound
    // right-trimmed; empty for a blank key or no row. Answers are kept for the run.
    QStringList procura(const QString &consulta, const QString &chave);
    QString codigo(const QString &consulta, const QString &chave);
    ViagemLinha perna(const QString &data, const QString &origem, const QString &destino,
                      const QString &hotel, bool comHotel);

    QSqlDatabase m_db;
    QHash<QString, QStringList> m_respostas;
};

// Called after each trip is written, with its 0-based place in the run (tests fail a run there).
using Observador = std::function<void(int indice)>;

// Writes the trips in one transaction on `db` (the Locker row updated first, exactly one row
// or the run fails), with one "Importou" log entry naming `nomeFicheiro` when any was written,
// and returns how many. Legs and centre rows stored under the numbers it gives are deleted first
// (an "Eliminou" entry each): the trips hold only their own. On any failure everything is rolled
// back and RuntimeError raised.
int grava(const QSqlDatabase &db, const QString &login, const QString &nomeFicheiro,
          const QList<ViagemDados> &viagens, const Observador &observador = {});

} // namespace ImportaViagens
