#pragma once
// A save that waits for a colleague's lock, watched from outside the window's thread: once the
// server shows the save's session waiting, the pointer's shape is noted and a key typed into
// `alvo` reaches the program's queue, as the user's would while the thread is held.

#include "support/test_database.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

namespace apoio {

// The shape in force (Qt::CursorShape), or -1 for the default pointer.
inline int formaDoPonteiro()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    return c ? int(c->shape()) : -1;
}

// Runs `grava` (on the window's thread) while the session `pid` of database `base` (0: any other
// session of it, for a save on a connection of its own) is watched: the shape of the pointer while
// it waited for a lock, -2 when it was never seen waiting. `alvo` may be null: no key typed.
inline int ponteiroNaEspera(const QString &base, int pid, QObject *alvo, const std::function<void()> &grava)
{
    std::atomic<int> forma{-2};
    std::thread vigia([&forma, base, pid, alvo = QPointer<QObject>(alvo)] {
        const QString nome = QStringLiteral("vigia_ponteiro");
        bool viu = false;
        {
            QSqlDatabase db = TestCluster::get().superuserConnection(nome, base);
            db.open();
            QSqlQuery q(db);
            for (int i = 0; i < 250 && !viu; ++i) {
                viu = q.exec(QStringLiteral("SELECT 1 FROM pg_locks l JOIN pg_stat_activity a USING (pid) "
                                            "WHERE NOT l.granted AND a.datname = current_database() AND %1")
                                 .arg(pid ? QStringLiteral("l.pid = %1").arg(pid)
                                          : QStringLiteral("l.pid <> pg_backend_pid()")))
                      && q.next();
                if (!viu)
                    QThread::msleep(20);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
        if (!viu)
            return;
        forma = formaDoPonteiro();
        if (alvo) {
            QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("X")));
            QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("X")));
        }
    });
    grava();
    vigia.join();
    return forma;
}

} // namespace apoio
