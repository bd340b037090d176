#pragma once
// What the whole save of a trip shares with the store's writers, and the statements that write
// all its legs or centre rows at once: the rows that already hold the values are left alone
// (no dead row versions under the budget sums), the rest go in one statement each. They log
// nothing themselves: they hand back the entries, in the order the one-by-one writers log them.
// The legs and centre rows are written after the header in the same transaction: the header
// row's new version is what tells other workstations that the trip changed.

#include "app/loggeral.h"
#include "util/runtime_error.h"
#include "movements/viagens_dados.h"
#include "movements/viagens_gravacao.h"

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace Viagens::escrita {

// A trip's date (its earliest dated leg, or "") and days, as ActualizaDataDiasViagem sets them.
struct DataDias {
    QString data;
    int dias = 0;
    friend bool operator==(const DataDias &, const DataDias &) = default;
};

// From the earliest and latest dated legs and the number of legs.
DataDias dataDias(const QString &primeira, const QString &ultima, qint64 pernas);
// From the trip's legs as stored.
DataDias dataDiasGuardados(const QSqlDatabase &db, const QString &processo);
// From legs about to be stored, each its own row.
DataDias dataDiasPrevistos(const QList<ViagemLinha> &linhas);

struct CabecalhoEscrito {
    QString processo;
    bool alterado = false; // a stored row changed, else one inserted
    QString versao;        // the header row's version as written
};

// Writes the header as GravaViagem does, without logging; with `dataDias` it also sets the
// trip's date and days. With `versao` (the header's version when a screen read it) a stored
// header of another version is left alone and RegistoAlterado raised; a header gone meanwhile
// is written again all the same. A new trip (NovoRegisto) gets the next number (proximoNumero:
// the caller holds the Locker row). `antesDeInserir`, when given, runs right before a header
// gone meanwhile is looked for once more and inserted again (a save takes its turn there, so
// that no new trip is given the number meanwhile); a number the numbering would not give again
// there (past the highest stored plus one) is not written, and RegistoApagado raised.
CabecalhoEscrito escreveCabecalho(const QSqlDatabase &db, const QString &processo, const ViagemCabecalho &c,
                                  const DataDias *dataDias, const QString &versao = {},
                                  const std::function<void()> &antesDeInserir = {});

struct Escritas {
    QList<EntradaLogGeral> log;
    QList<qint64> mantidas; // the rows the trip keeps: the purge deletes its others
};

// The legs, top to bottom, as GravaViagemLinha one by one would leave them.
Escritas escrevePernas(const QSqlDatabase &db, const QString &processo, const QList<ViagemLinha> &linhas);

// The centre rows, top to bottom, as GravaViagemCCusto one by one would leave them, in the year
// and month given. Nothing when a code is not plain ASCII: only the server then knows which
// codes it takes as equal, and the one-by-one writers must do it.
std::optional<Escritas> escreveCentros(const QSqlDatabase &db, const QString &processo,
                                       const QList<ViagemCCusto> &centros, const QString &ano, const QString &mes);

// A trip written whole as new by escreveNovas: its number, its values, its date and days.
struct ViagemNova {
    QString processo;
    const ViagemDados *dados = nullptr;
    DataDias dataDias;
};

// Whether escreveNovas writes this trip as the one-by-one writers would: every leg new, at
// most one centre and its code plain ASCII (see escreveCentros).
bool escreveSeNova(const ViagemDados &v);

// The numbers among `processos` that a stored header or centre row holds already: a trip of
// such a number is written one by one (the header is updated, the centre row may be).
QSet<QString> numerosOcupados(const QSqlDatabase &db, const QStringList &processos);

// Writes the trips, each under a number no stored header or centre row holds and each as
// escreveSeNova takes it, as the one-by-one writers would: headers with their date and days,
// legs and centre rows (counting to the month of the trip's date), in the order given and so
// numbered, with one statement per table for them all. Returns the log entries in the order
// the one-by-one writers log them.
QList<EntradaLogGeral> escreveNovas(const QSqlDatabase &db, const QList<ViagemNova> &viagens);

// Whether escreveNova can write this new trip: every leg new, and centre codes plain ASCII that
// the one-by-one writers would each give a row of its own.
bool escreveInteira(const ViagemDados &v);

// A new trip as escreveInteira takes it, written in one statement under `processo` (the
// session's provisional key): header with `dataDias` and legs as the one-by-one writers leave
// them. Its centre rows (counting to the month of `dataDias`) are returned for numera, which
// writes them with the number in the savers' turn and takes the trip's new documents in.
// Returns the log entries in the order the one-by-one writers log them (the header's version
// comes with its number, from numera); nothing written and nothing returned when legs or centre rows of that key are stored
// already (they are the one-by-one writers' to update or purge).
struct NovaEscrita {
    QList<EntradaLogGeral> log;
    // The centre rows and the legs, for numera: written with the number.
    QString centros;
    QString pernas;
};
std::optional<NovaEscrita> escreveNova(const QSqlDatabase &db, const QString &processo, const ViagemDados &dados,
                                       const DataDias &dataDias);

// Deletes the trip's legs (centre rows) other than `mantidas`; one "Eliminou" entry each, by
// NumRegisto.
QList<EntradaLogGeral> purgaPernas(const QSqlDatabase &db, const QString &processo, const QList<qint64> &mantidas);
QList<EntradaLogGeral> purgaCentros(const QSqlDatabase &db, const QString &processo, const QList<qint64> &mantidas);
// The same under several numbers at once (rows a client left under the numbers an import gives).
QList<EntradaLogGeral> purgaPernas(const QSqlDatabase &db, const QStringList &processos, const QList<qint64> &mantidas);
QList<EntradaLogGeral> purgaCentros(const QSqlDatabase &db, const QStringList &processos, const QList<qint64> &mantidas);

// Takes the Locker row for the rest of the transaction, with `descricao` as its text, after its
// turn in the savers' queue (an advisory lock, held as long): the last step of a save before its
// log and commit, so that the saves end one after the other. Throws unless exactly one row was
// taken.
void prendeLocker(const QSqlDatabase &db, const QString &descricao);
// The statement that does it, with the text quoted by the driver: for Transaccao::confirmar,
// which sends the commit right behind it.
QString instrucaoLocker(const QSqlDatabase &db, const QString &descricao);

// The key a new trip's rows are written under before the trip has its number: '#' and nine
// letters the server draws for this transaction; rows under it cannot outlive the transaction.
QString chaveProvisoria(const QSqlDatabase &db);

// The next trip number (10 digits, zero-padded), read afresh in the savers' turn (taken by it
// when the caller has not): the trip's only while the turn lasts. Throws when it would run past
// 10 digits, naming the trip that holds the last number. With `quantos`, the first of that many
// in a row (the import's). The server hands them to this transaction: only they, each for one
// header, may be written as new numbers.
QString proximoNumero(const QSqlDatabase &db, int quantos = 1);

// The server's own refusal in Portuguese (the numbering's): its first line, without the
// driver's frame around it ("ERROR:  ...", the context, the state).
RuntimeError semMoldura(const RuntimeError &e);

// A save's duplicate key (the server's unique-index refusal) told in Portuguese, naming the
// table and its index; nothing was written.
RuntimeError chaveDuplicada(const RuntimeError &e);

// The refusal of a number past 10 digits (`seguinte`), naming the stored trip that holds the
// last one and who stored it.
RuntimeError numeracaoEsgotada(const QSqlDatabase &db, qint64 seguinte);

// The end of a new trip's save written under chaveProvisoria: with the Locker row taken (after
// its turn, `descricao` its text) the trip takes the next number, its rows and unsaved documents
// move to it and `log` (descriptions naming the key) is written with it. A number that legs or
// centre rows hold already raises RepetirOperacao with nothing changed: the trip is then to be
// saved one by one under a number taken first. `registado` false: the log refused its lines.
// `versao`: the header's version as stored once numbered.
struct Numeracao {
    QString numero;
    bool registado = true;
    QString versao;
};
Numeracao numera(const QSqlDatabase &db, const QString &descricao, const QString &opcao, const NovaEscrita &nova);
// The statement that does it, for Transaccao::confirmar (which sends the commit right behind),
// and its answer read back.
QString instrucaoNumeracao(const QSqlDatabase &db, const QString &descricao, const QString &opcao,
                           const NovaEscrita &nova);
Numeracao numeracao(const QStringList &linha);
// The new trips' queue let go, however numera's statement ended, after the rollback: as often as
// pg_locks shows this session holding it, tried again while a cancel ends the try (a session
// left holding it idle stops every colleague's new trip). Never fails.
void largaFila(const QSqlDatabase &db);

// The trip tables as a writer of them holds them (MovViagens, then MovViagens_Linhas), for a
// writer that takes lock 8 before it writes them: in the locks' one order the trip tables come
// before lock 8 (docs/desenvolvimento.md), as a stored trip's save reaches them.
void tomaTabelasViagem(const QSqlDatabase &db);

// The numbering, exclusive: the new trips written whole hold it shared from their queue to their
// commit. Taken by every writer that numbers in the turn itself (the import, a new trip written
// one row at a time, a stored trip written again), after the trip tables.
void tomaNumeracao(const QSqlDatabase &db);

// One stored trip's or one import's cost-centre rows at a time: their several statements change
// the budget rows in no common order. After the trip tables (tomaTabelasViagem, or the trip's
// header and legs written).
void bloqueiaCentros(const QSqlDatabase &db);

} // namespace Viagens::escrita
