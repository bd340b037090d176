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
#include <optional>
#include <type_traits>
#include <utility>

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
    // Who it names (none: "noutra sessão").
    const QList<PresencaServidor::Titular> &titulares() const { return m_titulares; }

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

    // The one way work that writes waits for what other sessions hold. Runs `opera` (its own
    // transactions, each bounding its waits with limitaEspera or taking locks with tomaComLimite)
    // while a VigiaBloqueadores watches the connection: whatever a wait was for (a table locked by
    // hand, a row changed or inserted under the same key and not committed, an advisory lock of
    // the program), past the bound the failure is an EsperaExcedida naming, after `inicio`, who
    // held it, with the sessions holding a lock `bloqueios` selects when given (read after the
    // rollback, for a wait too short to be watched). A statement still waiting a fifth past the
    // bound after it began is cancelled and told the same. An EsperaExcedida raised inside gains the holders seen.
    // Returns what `opera` returns. The transactions must end inside `opera`: the holders are
    // asked on `db` after them.
    template <typename F>
    static auto vigiada(const QSqlDatabase &db, F &&opera, const FragmentoSql &bloqueios = FragmentoSql(),
                        const QString &inicio = QString())
    {
        return chama(db, std::forward<F>(opera), bloqueios, inicio, false);
    }
    // The same for work whose first lock comes with its transaction's begin (Transaccao with a
    // program lock): the session's own waits are bounded by limite() meanwhile, and put back.
    template <typename F>
    static auto limitada(const QSqlDatabase &db, F &&opera, const FragmentoSql &bloqueios = FragmentoSql(),
                         const QString &inicio = QString())
    {
        return chama(db, std::forward<F>(opera), bloqueios, inicio, true);
    }
    // The failure naming the sessions of `pids` and, after the rollback, those holding a lock
    // `bloqueios` selects (none when blank).
    static EsperaExcedida pelos(const QSqlDatabase &db, const QList<int> &pids, const FragmentoSql &bloqueios,
                                const QString &inicio = QString());

    // `consulta` (a SELECT of rows to change) taking its rows for update: the one way a row is
    // locked ahead of its write, inside work that vigiada runs.
    static FragmentoSql paraAlterar(const FragmentoSql &consulta);

private:
    template <typename F>
    static auto chama(const QSqlDatabase &db, F &&opera, const FragmentoSql &bloqueios, const QString &inicio,
                      bool sessao)
    {
        using R = std::invoke_result_t<F &>;
        if constexpr (std::is_void_v<R>) {
            executaVigiada(db, opera, bloqueios, inicio, sessao);
        } else {
            std::optional<R> r;
            executaVigiada(db, [&] { r.emplace(opera()); }, bloqueios, inicio, sessao);
            return std::move(*r);
        }
    }
    static void executaVigiada(const QSqlDatabase &db, const std::function<void()> &opera,
                               const FragmentoSql &bloqueios, const QString &inicio, bool sessao);

    QString m_inicio;
    QList<PresencaServidor::Titular> m_titulares;
};
