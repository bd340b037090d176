#pragma once
// A company made as at a first login, with two plain logins of the program's group: one works in
// the program over the shared connection, the other (a clerk) has a database client of his own.
// The masters a trip needs are in it, and the cluster's superuser connection "admin_bd" is open
// on it. The logins go with it.

#include "apoio_viagens.h"

#include "app/apoio_base_empresa.h"
#include "services/ligacao.h"
#include "services/mervo.h"

#include <QCoreApplication>

#include <memory>

namespace apoio_viagens {

class EmpresaDoisLogins {
public:
    // `prefixo` keeps the logins apart from other test programs'; `centros`: the cost centres'
    // VALUES rows (centrocusto, designacao).
    EmpresaDoisLogins(const QString &tag, const QString &prefixo, const QString &centros)
        : m_base(std::make_unique<apoio::BaseEmpresa>(tag)),
          m_login(QStringLiteral("%1%2_ana").arg(prefixo).arg(QCoreApplication::applicationPid())),
          m_clerk(QStringLiteral("%1%2_clerk").arg(prefixo).arg(QCoreApplication::applicationPid()))
    {
        for (const QString &login : {m_login, m_clerk}) {
            apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
            m_base->criaLogin(login, Senha);
        }
        QSqlDatabase a = TestCluster::get().superuserConnection(QStringLiteral("admin_bd"), m_base->nome());
        if (!a.open())
            qFatal("admin_bd: %s", qPrintable(a.lastError().text()));
        executa(a, QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao, maxviagens, "
                                  "maxviagensdatacontrolo) VALUES ('P1', 'Rui Sá', 0, '')"));
        executa(a, QStringLiteral("INSERT INTO tabmotivosviagem (motivoviagem, designacao, controlamaxviagens) "
                                  "VALUES ('REU', 'Reunião', 0)"));
        executa(a, QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ") + centros);
        EstadoLogin &l = EstadoLogin::actual();
        l.BaseDadosActual = m_base->nome();
        l.UtilizadorActual = m_login;
        l.NomeMaquina = QStringLiteral("posto1");
        l.SuperUtilizador = false;
    }
    ~EmpresaDoisLogins()
    {
        admin().close();
        QSqlDatabase::removeDatabase(QStringLiteral("admin_bd"));
        m_base.reset();
        for (const QString &login : {m_login, m_clerk})
            apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
    }
    EmpresaDoisLogins(const EmpresaDoisLogins &) = delete;
    EmpresaDoisLogins &operator=(const EmpresaDoisLogins &) = delete;

    const QString &nome() const { return m_base->nome(); }
    const QString &login() const { return m_login; }
    const QString &clerk() const { return m_clerk; }
    static QSqlDatabase admin() { return QSqlDatabase::database(QStringLiteral("admin_bd")); }

    // The shared connection opened by the program's login, as at a workstation.
    bool abreGeral() const
    {
        Ligacao geral = Ligacao::geral();
        QString tipo = QStringLiteral("SQL"), senha = Senha;
        return Mervo::Abre_Connexao(geral, QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port), nome(),
                                    m_login, senha, QString(), tipo, 120, 60, true);
    }

    // The clerk's own client over TCP, not opened yet.
    QSqlDatabase clienteDoClerk(const QString &ligacao) const { return m_base->pelaRede(ligacao, m_clerk, Senha); }

    inline static const QString Senha = QStringLiteral("Senha-Dois1");

private:
    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_login;
    QString m_clerk;
};

} // namespace apoio_viagens
