#pragma once
// Orders two connections without sleeping: returns once another session of `db`'s database
// waits on a lock (true), or once `terminou` says the other side ended without waiting, or the
// bound passes (false).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <functional>

inline bool outraSessaoEspera(const QSqlDatabase &db, const std::function<bool()> &terminou, int limiteMs = 20000)
{
    const QDeadlineTimer limite(limiteMs);
    while (!limite.hasExpired()) {
        QSqlQuery q(db);
        // The activity view is read once per transaction unless its snapshot is dropped.
        q.exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
        if (q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                  "AND pid <> pg_backend_pid() AND wait_event_type = 'Lock'"))
            && q.next() && q.value(0).toInt() > 0)
            return true;
        if (terminou())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return false;
}
