#pragma once
// How many statements of the database are asleep in pg_sleep now, other sessions' than `db`'s:
// the tests' stand-in for a server that is slow to give rows.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

inline int sentencasADormir(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep' "
                                 "AND datname = current_database() AND pid <> pg_backend_pid()"))
                   && q.next()
               ? q.value(0).toInt()
               : -1;
}
