#pragma once
// Who keeps a session waiting for a lock, whatever the lock: a table another session locked by
// hand, a row it changed, a row it inserted under a key this one writes too, one of the program's
// advisory locks. The server alone knows it, and only while the wait lasts (pg_blocking_pids),
// so a thread of its own asks it from a connection of its own while the work on the watched one
// runs past half the bound; work that ends sooner costs a thread and nothing on the server.
// A statement still waiting for a lock a fifth past the bound after it began (its lock_timeout
// unset, or several waits in one statement) is cancelled: the work is bounded however it waits.

#include <QList>
#include <QSqlDatabase>

#include <chrono>
#include <memory>
#include <thread>

class VigiaBloqueadores {
public:
    // Watches the session of `db` (a PostgreSQL connection, open) from now until destroyed,
    // against EsperaExcedida::limite(). Nothing is watched on another kind of connection.
    explicit VigiaBloqueadores(const QSqlDatabase &db);
    explicit VigiaBloqueadores(const QSqlDatabase &db, std::chrono::milliseconds limite);
    ~VigiaBloqueadores();
    VigiaBloqueadores(const VigiaBloqueadores &) = delete;
    VigiaBloqueadores &operator=(const VigiaBloqueadores &) = delete;

    // Stops watching, once the question under way is answered: what follows is final.
    void para();
    // The sessions that held what the watched one waited for, the last time it was seen waiting:
    // at the head of the chain (a session that itself waits for a third is replaced by whoever
    // keeps it waiting), ordered by pid. Empty when no wait was seen.
    QList<int> titulares() const;
    // True when the watcher cancelled a statement that waited past the bound.
    bool cortou() const;

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::jthread m_fio;
};
