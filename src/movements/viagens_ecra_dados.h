#pragma once
// What the trip screen reads and deletes: the trip list with its search and ticket-state
// filter, the ticket states, one trip with its legs, the names of its codes, and the delete of
// a trip with its children and documents. Every failure raises RuntimeError.

#include "movements/viagens_dados.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// One row of the trip list.
struct ViagemListada {
    qint64 NumRegisto = 0;
    QString Data; // DataAMD or ""
    QString IDProcesso;
    QString PassageiroDesignacao;
    QString EstadoDesignacao;
};

struct EstadoBilheteLista {
    QString EstadoBilhete;
    QString Designacao;
};

// A stored trip as the screen shows it.
struct ViagemGuardada {
    QString IDProcesso;
    ViagemCabecalho cabecalho; // PassageiroNome not read
    QString Versao;            // of the header row, read with it: what a save checks
};

// A stored leg with the names of its places and hotel ("" when not found).
struct PernaGuardada {
    ViagemLinha linha;
    QString Origem;
    QString Destino;
    QString HotelDesignacao;
};

// The masters whose code boxes the trip screen shows.
enum class MestreViagem { Passageiro, MotivoViagem, EstadoBilhete, Seguradora, Viatura, Agencia };

namespace Viagens {

// Trips with NumRegisto > 0 whose ticket state is one of `estados` ("" for none set), by date
// then passenger's name. A search text not blank after trimming keeps those whose passenger's
// name or date contains it as typed, or whose process number is the text trimmed and
// zero-padded to ten characters. No state: no rows.
QList<ViagemListada> ListaViagens(const QSqlDatabase &db, const QString &pesquisa, const QStringList &estados);

// Every ticket state by designation.
QList<EstadoBilheteLista> EstadosBilhete(const QSqlDatabase &db);

// The trip whose row is NumRegisto `numRegisto`, if any.
std::optional<ViagemGuardada> LeViagem(const QSqlDatabase &db, qint64 numRegisto);

// The trip's legs by date and time (undated ones first), every leg whether or not its places
// exist.
QList<PernaGuardada> LePernasViagem(const QSqlDatabase &db, const QString &processo);

// The designation of a master's code (right-trimmed), "" when blank or not found.
QString DesignacaoMestre(const QSqlDatabase &db, MestreViagem mestre, const QString &codigo);

// Deletes trip `processo` with its legs, centre rows and documents and logs one "Eliminou"
// entry, in one transaction; nothing is left changed on failure.
void EliminaViagem(const QSqlDatabase &db, const QString &opcao, const QString &processo,
                   const QString &nomePassageiro);

} // namespace Viagens
