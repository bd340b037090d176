#pragma once
// A save that gave up waiting for a record another session keeps locked (an open transaction in
// a database client, a workstation stuck in the middle of a save): it was rolled back, so
// nothing was written, and the screen keeps what the user entered for a later save. The message
// names who holds the record when the server can tell.

#include "services/presenca_servidor.h"
#include "util/fragmento_sql.h"
#include "util/runtime_error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <functional>

class EsperaExcedida final : public RuntimeError {
public:
    static const QString Titulo;

    explicit EsperaExcedida(const QList<PresencaServidor::Titular> &titulares);
    // Another operation than a save: `inicio` says what waited for what, up to the holder
    // ("A cópia esperou demasiado e não foi feita: a tabela X está bloqueada").
    EsperaExcedida(const QString &inicio, const QList<PresencaServidor::Titular> &titulares);

    // The one sentence the user reads.
    static QString texto(const QList<PresencaServidor::Titular> &titulares);
    static QString texto(const QString &inicio, const QList<PresencaServidor::Titular> &titulares);
    // Tells the user, through the prompter, that nothing was saved and who holds the record.
    void avisa() const;

    // Long enough for any other workstation's save to end; short enough that nobody takes the
    // program for hung, and below the sessions' 15 s statement time limit.
    static constexpr std::chrono::milliseconds LimiteNormal{10'000};
    // How long a save waits for a lock before it gives up (never past two thirds of the
    // session's statement time limit).
    static std::chrono::milliseconds limite();
    static void defineLimite(std::chrono::milliseconds limite);
    // Bounds every lock wait of the transaction open on `db` by limite() (SET LOCAL).
    static void limitaEspera(const QSqlDatabase &db);
    // The same for the whole session of `db`, transactions or not, until set otherwise; the
    // setting it had before ("" when it cannot be read).
    static QString limitaEsperaDaSessao(const QSqlDatabase &db);
    // Whether `e` is a lock not granted within the limit.
    static bool causa(const RuntimeError &e);

    // Takes a lock with `toma` within limite(), in the transaction open on `db` (or in a short one
    // of its own, for a lock of the session). Past the limit the transaction stands as it was
    // before the call and the failure names the sessions holding a lock `bloqueios` selects,
    // after `inicio`. The transaction's own lock_timeout is left as it was.
    static void tomaComLimite(const QSqlDatabase &db, const std::function<void()> &toma,
                              const FragmentoSql &bloqueios, const QString &inicio = QString());

    // The failure naming who holds what the rolled-back transaction on `db` waited for: the
    // sessions, other than this one, holding a lock of pg_locks (alias `l`) that `bloqueios`
    // selects. Asked on the same connection after the rollback, while they still hold it.
    static EsperaExcedida pelos(const QSqlDatabase &db, const FragmentoSql &bloqueios,
                                const QString &inicio = QString());
    // A pg_locks condition: the program's advisory lock (ChaveBloqueio, `segunda`) in this
    // database.
    static FragmentoSql bloqueioDoPrograma(int segunda);
    // A pg_locks condition: the lock of the rights inventory of `login` in this database.
    static FragmentoSql bloqueioInventario(const QString &login);
    // A pg_locks condition: the transactions that lock a row whose xmax `linhas` selects.
    static FragmentoSql linhasBloqueadas(const FragmentoSql &linhas);
    // A pg_locks condition: a lock on the table `nome` (any case) of the current schema that
    // keeps out a reader (`leitura`) or a writer.
    static FragmentoSql tabelaBloqueada(const QString &nome, bool leitura);
    // A pg_locks condition: a lock that keeps a reader out of any table of the current schema.
    static FragmentoSql algumaTabelaBloqueada();
};
