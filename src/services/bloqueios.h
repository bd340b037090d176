#pragma once
// The lock kit: the one way the program waits for what other sessions hold. Every wait is bounded
// by limite() and, past it, ends with an EsperaExcedida naming who held it ("login (posto)"); a
// deadlock the server ended names the other sessions of it. The program's own locks, the rows
// locked ahead of their write and the pg_locks conditions that name holders live here alone:
// tests/util/tst_bloqueios_pelo_kit.cpp finds a lock taken anywhere else in src/. The order of
// the locks: docs/desenvolvimento.md.

#include "services/espera_excedida.h"
#include "util/fragmento_sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace Bloqueios {

// Long enough for any other workstation's save to end; short enough that nobody takes the
// program for hung, and below the sessions' 15 s statement time limit.
inline constexpr std::chrono::milliseconds LimiteNormal{10'000};
// How long work waits for a lock before it gives up (never past two thirds of the session's
// statement time limit).
std::chrono::milliseconds limite();
void defineLimite(std::chrono::milliseconds limite);
// Bounds every lock wait of the transaction open on `db` by limite() (SET LOCAL); inside vigiada,
// by what is left of its work's bound.
void limitaEspera(const QSqlDatabase &db);
// The same for the whole session of `db`, transactions or not, until set otherwise (by limite()
// alone: it outlives any work); the setting it had before ("" when it cannot be read).
QString limitaEsperaDaSessao(const QSqlDatabase &db);

// The program's transaction lock (Esquema::ChaveBloqueio, `chave`) in the transaction open on
// `db`, through the company database's zelvani_bloqueia, inside work this kit bounds (vigiada,
// limitada, tomaComLimite). Raises RuntimeError.
void tomaDoPrograma(const QSqlDatabase &db, qint32 chave);
// The same in a database the schema pass may not have given that function yet (it also takes the
// server's lock functions from the logins): there, the server's own.
void tomaDoProgramaEmQualquerBase(const QSqlDatabase &db, qint32 chave);

// Takes a lock with `toma` within limite(), in the transaction open on `db` (or in a short one
// of its own, for a lock of the session). Past the limit the transaction stands as it was
// before the call and the failure names the sessions holding a lock `bloqueios` selects,
// after `inicio`. The transaction's own lock_timeout is left as it was.
void tomaComLimite(const QSqlDatabase &db, const std::function<void()> &toma, const FragmentoSql &bloqueios,
                   const QString &inicio = QString());

// The failure naming who holds what the rolled-back transaction on `db` waited for: the
// sessions, other than this one, holding a lock of pg_locks (alias `l`) that `bloqueios`
// selects, each one that itself waits replaced by the head of its chain (pg_blocking_pids
// followed to the sessions that wait for nobody): a colleague queued behind the holder holds
// locks of his own, yet keeps nobody waiting. Asked on the same connection after the rollback,
// while they still hold it.
EsperaExcedida pelos(const QSqlDatabase &db, const FragmentoSql &bloqueios, const QString &inicio = QString());
// The same naming the sessions of `pids` first.
EsperaExcedida pelos(const QSqlDatabase &db, const QList<int> &pids, const FragmentoSql &bloqueios,
                     const QString &inicio = QString());

// pg_locks conditions (alias `l`) for pelos, tomaComLimite and vigiada:
// the program's advisory lock (ChaveBloqueio, `segunda`) in this database;
FragmentoSql bloqueioDoPrograma(int segunda);
// the lock of the rights inventory of `login` in this database;
FragmentoSql bloqueioInventario(const QString &login);
// the transactions that lock a row whose xmax `linhas` selects;
FragmentoSql linhasBloqueadas(const FragmentoSql &linhas);
// a lock on the table `nome` (any case) of the current schema that keeps out a reader
// (`leitura`) or a writer;
FragmentoSql tabelaBloqueada(const QString &nome, bool leitura);
// a lock that keeps a reader out of any table of the current schema;
FragmentoSql algumaTabelaBloqueada();
// a transaction that changed a login (a role's row of the server) and is still open.
FragmentoSql papeisAlterados();

// `consulta` (a SELECT of rows to change) taking its rows for update: the one way a row is
// locked ahead of its write, inside work that vigiada runs.
FragmentoSql paraAlterar(const FragmentoSql &consulta);

namespace detalhe {
void executaVigiada(const QSqlDatabase &db, const std::function<void()> &opera, const FragmentoSql &bloqueios,
                    const QString &inicio, bool sessao);

template <typename F>
auto chama(const QSqlDatabase &db, F &&opera, const FragmentoSql &bloqueios, const QString &inicio, bool sessao)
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
} // namespace detalhe

// The one entry for work that writes and waits for what other sessions hold. Runs `opera` (its
// own transactions, each bounding its waits with limitaEspera or taking locks with tomaComLimite)
// while a VigiaBloqueadores watches the connection. The bound is the whole work's: set at the
// outermost call's start (work inside other work keeps the outer one) and gone at its end, so a
// later statement on the connection waits under its own rules (a transaction the work joined
// gets its own wait setting back); a wait still going when it ends is cut however long the
// earlier waits took. Past the bound, whatever the wait was for (a
// table locked by hand, a row changed or inserted under the same key and not committed, an
// advisory lock of the program), the failure is an EsperaExcedida naming, after `inicio`, the
// sessions seen holding what it waited for; when none was seen (a wait too short to be watched),
// those holding a lock `bloqueios` selects, read after the rollback; either way the heads of the
// chains they wait in, never a colleague only queued. An EsperaExcedida raised inside names the
// holders seen instead of its own. A deadlock the server ended is told naming its other
// sessions; when they are all gone by then, `opera` runs again (a few times at most), and saves
// or is told as above. A statement the
// server cut by its time limit is told as a lock wait only when it was waiting for a lock, else
// as a server that did not answer in time. The commits' waits for the disk
// (Transaccao::descargaForaDaVez) run once the watcher has stopped, before this returns.
// Returns what `opera` returns. The transactions must end inside `opera`: the holders are asked
// on `db` after them; run again, `opera` must start afresh (one transaction, or each of its
// transactions undone when a later one fails).
template <typename F>
auto vigiada(const QSqlDatabase &db, F &&opera, const FragmentoSql &bloqueios = FragmentoSql(),
             const QString &inicio = QString())
{
    return detalhe::chama(db, std::forward<F>(opera), bloqueios, inicio, false);
}
// The same for work whose first lock comes with its transaction's begin: the session's own waits
// are bounded by limite() meanwhile, and put back.
template <typename F>
auto limitada(const QSqlDatabase &db, F &&opera, const FragmentoSql &bloqueios = FragmentoSql(),
              const QString &inicio = QString())
{
    return detalhe::chama(db, std::forward<F>(opera), bloqueios, inicio, true);
}

} // namespace Bloqueios
