#pragma once
// Another session in an open transaction holding a lock, as a colleague holds it: his own login
// over TCP with his password (the cluster's superuser on the socket when the login is empty),
// his presence registered on a workstation when `posto` is given (a session of the program, which
// the server then names by login and workstation), `sql` run after BEGIN. solta() rolls back; the
// connection goes with the object.

#include "support/test_database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace apoio {

class TitularSessao {
public:
    TitularSessao(const QString &base, const QString &login, const QString &senha, const QString &posto,
                  const QString &sql)
    {
        QSqlDatabase db;
        if (login.isEmpty()) {
            db = TestCluster::get().superuserConnection(Nome, base);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), Nome);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(TestCluster::get().port);
            db.setDatabaseName(base);
            db.setUserName(login);
            db.setPassword(senha);
        }
        if (!posto.isEmpty())
            m_onde = (login.isEmpty() ? QStringLiteral(" (no próprio servidor, que se identifica como ")
                                      : QStringLiteral(" (no posto 127.0.0.1, que se identifica como "))
                     + posto + u')';
        else if (!login.isEmpty())
            m_onde = QStringLiteral(" (no endereço 127.0.0.1, fora do programa)");
        QSqlQuery q(db);
        if (!db.open())
            m_erro = db.lastError().text();
        else if (!posto.isEmpty()
                 && !q.exec(QStringLiteral("SELECT zelvani_logins.presenca_entra(session_user::text, '%1')").arg(posto)))
            m_erro = q.lastError().text();
        else if (!q.exec(QStringLiteral("BEGIN")) || !q.exec(sql))
            m_erro = q.lastError().text();
    }
    ~TitularSessao()
    {
        QSqlDatabase::database(Nome, false).close();
        QSqlDatabase::removeDatabase(Nome);
    }
    TitularSessao(const TitularSessao &) = delete;
    TitularSessao &operator=(const TitularSessao &) = delete;

    // Empty when the lock is held.
    const QString &erro() const { return m_erro; }
    // What a refusal says after the holder's login: where the server saw him connect from (the
    // socket or TCP), the workstation's name his program gave beside it; a database client over TCP
    // by the address alone, outside the program ("" on the socket).
    const QString &onde() const { return m_onde; }
    bool solta() { return QSqlQuery(QSqlDatabase::database(Nome, false)).exec(QStringLiteral("ROLLBACK")); }

private:
    static inline const QString Nome = QStringLiteral("titular_sessao");
    QString m_erro;
    QString m_onde;
};

} // namespace apoio
