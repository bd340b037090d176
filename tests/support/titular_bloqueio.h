#pragma once
// Another session that holds a lock: a superuser connection of its own to `baseDados`, a
// transaction left open, `sql` run in it (a LOCK, an UPDATE of the row, an advisory lock).
// solta() ends the transaction; the connection goes with the object.

#include "support/test_database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace apoio {

class TitularBloqueio {
public:
    TitularBloqueio(const QString &baseDados, const QString &sql)
    {
        QSqlDatabase db = TestCluster::get().superuserConnection(Nome, baseDados);
        if (!db.open() || !db.transaction()) {
            m_erro = db.lastError().text();
            return;
        }
        QSqlQuery q(db);
        if (!q.exec(sql))
            m_erro = q.lastError().text();
    }
    ~TitularBloqueio()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(Nome, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(Nome);
    }
    TitularBloqueio(const TitularBloqueio &) = delete;
    TitularBloqueio &operator=(const TitularBloqueio &) = delete;

    // Empty when the lock is held.
    const QString &erro() const { return m_erro; }
    // The first value `sql` gives in the holder's own session (still inside its transaction).
    QVariant valor(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(Nome, false));
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    // Rolls back, releasing the lock; false when that failed.
    bool solta() { return QSqlDatabase::database(Nome, false).rollback(); }

private:
    static inline const QString Nome = QStringLiteral("titular");
    QString m_erro;
};

} // namespace apoio
