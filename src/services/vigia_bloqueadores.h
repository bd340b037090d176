#pragma once
// Who keeps a session waiting for a lock, whatever the lock: a table another session locked by
// hand, a row it changed, a row it inserted under a key this one writes too, one of the program's
// advisory locks. The server alone knows it, and only while the wait lasts, so a task of the
// application's thread pool asks it from a connection of its own while the work on the watched
// one runs past half the bound; work that ends sooner costs the task's start and nothing on the
// server. Only the sessions at the head of the chain it waits in are named (pg_blocking_pids
// followed to those that wait for nobody), never those merely queued behind them or ahead of it.
// A lock wait still going at the end of the bound, counted from the work's start however many
// waits it had, is cancelled: the work is bounded as a whole however it waits.
//
// Stopping never waits for the watcher's connect nor for a question under way, only for a
// cancel being sent (a moment, at most MilissegundosParaCorte): the watched session's next
// statement, the wait for the disk above all, is never the one a late cancel lands on.

#include <QList>
#include <QSqlDatabase>

#include <chrono>
#include <memory>

class VigiaBloqueadores {
public:
    // How long the watcher's connect may take before it gives up (libpq's connect_timeout).
    static constexpr int SegundosLigacao = 2;
    // How long para() waits for a cancel under way.
    static constexpr int MilissegundosParaCorte = 2000;

    // Watches the session of `db` (a PostgreSQL connection, open) from now until stopped,
    // against Bloqueios::limite() from now. Nothing is watched on another kind of connection.
    explicit VigiaBloqueadores(const QSqlDatabase &db);
    // The same for work whose bound `limite` ends at `prazo` (set once for all its waits).
    VigiaBloqueadores(const QSqlDatabase &db, std::chrono::steady_clock::time_point prazo,
                      std::chrono::milliseconds limite);
    ~VigiaBloqueadores();
    VigiaBloqueadores(const VigiaBloqueadores &) = delete;
    VigiaBloqueadores &operator=(const VigiaBloqueadores &) = delete;

    // Stops watching: what the accessors say is final from here on.
    void para();
    // The sessions that held what the watched one waited for, the last time it was seen waiting:
    // at the head of the chain (a session that itself waits for another is replaced by whoever
    // keeps it waiting, to one waiting for nobody), ordered by pid. Empty when no wait was seen.
    QList<int> titulares() const;
    // True when the last look found the watched session waiting for a lock.
    bool esperava() const;
    // True when the watcher cancelled a lock wait still going at the end of the bound.
    bool cortou() const;

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
};
