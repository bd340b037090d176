#pragma once
// A company database made as at a first login, by the cluster's superuser on the socket: owned
// by the owner role, with the program's group and the server's login and presence functions.
// Dropped at the end, with whatever sessions are still in it.

#include "app/adatabase.h"
#include "support/logins_empresa.h"
#include "support/test_database.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QThread>

namespace apoio {

class BaseEmpresa {
public:
    explicit BaseEmpresa(const QString &tag)
        : m_nome(QStringLiteral("t_%1_%2").arg(tag).arg(QCoreApplication::applicationPid()))
    {
        const EstadoLogin anterior = EstadoLogin::actual();
        const TestCluster &c = TestCluster::get();
        EstadoLogin &l = EstadoLogin::actual();
        l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
        l.TipoAutenticacao = QStringLiteral("SQL");
        l.UtilizadorActual = c.superuser;
        l.PasswordActual.clear();
        QString erro;
        bool feita = false;
        // Other tests create theirs at the same time: one that waited past the bound for the
        // server's creation lock tries again, as a user told so would.
        for (int tentativa = 1; !feita && tentativa <= 5; ++tentativa) {
            feita = ADataBase::CriaBaseDados(m_nome, &erro);
            if (!erro.contains(QStringLiteral("esperou demasiado")))
                break;
        }
        EstadoLogin::actual() = anterior;
        if (!feita)
            qFatal("cannot make the company database %s: %s", qPrintable(m_nome), qPrintable(erro));
    }
    ~BaseEmpresa() { administra(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_nome)); }
    BaseEmpresa(const BaseEmpresa &) = delete;
    BaseEmpresa &operator=(const BaseEmpresa &) = delete;

    const QString &nome() const { return m_nome; }

    // A new plain login of this company, as the program makes it, with that password.
    void criaLogin(const QString &login, const QString &senha) const
    {
        const QString ligacao = QStringLiteral("apoio_base_empresa");
        {
            QSqlDatabase db = TestCluster::get().superuserConnection(ligacao, QStringLiteral("postgres"));
            if (!db.open())
                qFatal("cannot reach the test cluster: %s", qPrintable(db.lastError().text()));
            QString erro;
            if (!criaLoginDaEmpresa(db, m_nome, login, senha, &erro))
                qFatal("cannot make the login %s: %s", qPrintable(login), qPrintable(erro));
        }
        QSqlDatabase::removeDatabase(ligacao);
    }

    // `login` with his password over TCP, as any SQL client of his would connect; not opened yet.
    QSqlDatabase pelaRede(const QString &ligacao, const QString &login, const QString &senha) const
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), ligacao);
        c.setHostName(QStringLiteral("127.0.0.1"));
        c.setPort(TestCluster::get().port);
        c.setDatabaseName(m_nome);
        c.setUserName(login);
        c.setPassword(senha);
        return c;
    }

    // Runs `sql` as the superuser on the server's maintenance database (roles, the database).
    static void administra(const QString &sql)
    {
        const QString ligacao = QStringLiteral("apoio_base_empresa");
        {
            QSqlDatabase db = TestCluster::get().superuserConnection(ligacao, QStringLiteral("postgres"));
            if (!db.open())
                qFatal("cannot reach the test cluster: %s", qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            // Roles live in the server's shared catalogue: a test beside this one changing a role
            // at the same instant makes the server refuse one of the two; it is run again.
            for (int tentativa = 1; !q.exec(sql); ++tentativa) {
                const QString erro = q.lastError().text();
                if (tentativa >= 20 || !erro.contains(QStringLiteral("tuple concurrently")))
                    qFatal("%s: %s", qPrintable(sql), qPrintable(erro));
                QThread::msleep(50);
            }
        }
        QSqlDatabase::removeDatabase(ligacao);
    }

private:
    QString m_nome;
};

} // namespace apoio
