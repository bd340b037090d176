// The server's own databases (postgres, template1) and the program's logins, on the test cluster.
// A clerk over TCP with his own password gets into neither, so he takes no advisory lock there,
// the database creation's included; the schema pass of the server's administrator closes them
// again on a server that left them open, keeping CONNECT on postgres for a login that may create
// the company database without being a superuser, who still creates it; the reconnection's ping
// needs no login.
#include "apoio_direitos.h"
#include "support/main_teste.h"

#include "app/adatabase.h"
#include "services/mervo.h"
#include "support/logins_empresa.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <libpq-fe.h>

namespace {

QString valor(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<erro> ") + q.lastError().text();
    return q.value(0).toString();
}

QString tcp() { return QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port); }

} // namespace

class TstBasesServidor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void clerkNaoEntra_data();
    void clerkNaoEntra();
    void passagemFechaDeNovo();
    void criadorCriaABase();
    void loginsLidosPelaEmpresa();
    void pingSemLogin();

private:
    QSqlDatabase admin() const;
    bool abre(Ligacao &conn, const QString &login, const QString &senha, const QString &base, QSqlError *e = nullptr) const;
    void entraComo(const QString &login, const QString &senha) const;
    QString clerk() const { return m_prefixo + QStringLiteral("balcao"); }
    QString criador() const { return m_prefixo + QStringLiteral("criador"); }

    QString m_prefixo;
    QString m_bd;
    const QString m_senha = QStringLiteral("Senha-") + QUuid::createUuid().toString(QUuid::Id128);
};

QSqlDatabase TstBasesServidor::admin() const
{
    if (QSqlDatabase::contains(QStringLiteral("admin")))
        return QSqlDatabase::database(QStringLiteral("admin"));
    QSqlDatabase db = TestCluster::get().superuserConnection(QStringLiteral("admin"), QStringLiteral("postgres"));
    db.open();
    return db;
}

bool TstBasesServidor::abre(Ligacao &conn, const QString &login, const QString &senha, const QString &base,
                            QSqlError *e) const
{
    QString pw = senha, tipo = QStringLiteral("SQL");
    return Mervo::Abre_Connexao(conn, tcp(), base, login, pw, QString(), tipo, 120, 60, true, e);
}

void TstBasesServidor::entraComo(const QString &login, const QString &senha) const
{
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = tcp();
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = login;
    l.PasswordActual = senha;
}

void TstBasesServidor::initTestCase()
{
    const qint64 pid = QCoreApplication::applicationPid();
    m_prefixo = QStringLiteral("bs%1_").arg(pid);
    m_bd = QStringLiteral("t_bases_%1").arg(pid);
    QVERIFY(admin().isOpen());

    // The operating-system account makes the company and its clerk, as at a first login.
    RecordingPrompter prompter;
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.TipoAutenticacao = QStringLiteral("WIN");
    l.UtilizadorActual = c.peerUser;
    l.BaseDadosActual = m_bd;
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(m_bd, &erro), qPrintable(erro));
    {
        QSqlDatabase b = TestCluster::get().superuserConnection(QStringLiteral("direitos"), m_bd);
        QVERIFY(b.open());
        QVERIFY(apoio::defineDireitos(b, c.peerUser));
        b.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direitos"));
    qint32 errNo = 0;
    QVERIFY2(ADataBase::CriaLoginServidor(clerk(), m_senha, errNo, erro), qPrintable(erro));
    // An administrator the server's administrator made by hand: he may create databases and
    // roles, and is no superuser.
    QVERIFY2(apoio::executaNosRoles(admin(),
                                    QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB CREATEROLE PASSWORD %2")
                                        .arg(criador(), apoio::literalSql(m_senha)),
                                    &erro),
             qPrintable(erro));

    // The server's administrator passes the structure.
    Ligacao su;
    QString pw, tipo = QStringLiteral("SQL");
    QVERIFY(Mervo::Abre_Connexao(su, l.ServidorActual, m_bd, c.superuser, pw, QString(), tipo, 120, 60, true));
    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(su, true);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
    Mervo::Fecha_Conneccao(su);
    QCOMPARE(prompter.calls.size(), 0);
}

void TstBasesServidor::cleanupTestCase()
{
    for (const QString &n : QSqlDatabase::connectionNames())
        if (n != u"admin")
            QSqlDatabase::database(n, false).close();
    QSqlQuery q(admin());
    for (const QString &base : {m_bd, m_bd + QStringLiteral("_nova"), m_bd + QStringLiteral("_recusada")})
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(base));
    // The grant on postgres holds the role until it goes.
    q.exec(QStringLiteral("REVOKE ALL ON DATABASE postgres FROM %1").arg(criador()));
    for (const QString &r : {clerk(), criador()})
        apoio::executaNosRoles(admin(), QStringLiteral("DROP ROLE IF EXISTS %1").arg(r), nullptr);
}

void TstBasesServidor::clerkNaoEntra_data()
{
    QTest::addColumn<QString>("base");
    QTest::newRow("postgres") << QStringLiteral("postgres");
    QTest::newRow("template1") << QStringLiteral("template1");
}

// From either he could fill the whole server's lock table (every new connection to any database
// then fails) or hold the database creation's lock.
void TstBasesServidor::clerkNaoEntra()
{
    QFETCH(QString, base);
    Ligacao conn;
    QSqlError e;
    QVERIFY(!abre(conn, clerk(), m_senha, base, &e));
    QVERIFY2(e.text().contains(QStringLiteral("permission denied for database \"%1\"").arg(base)), qPrintable(e.text()));
    Mervo::Fecha_Conneccao(conn);
    // Not the password: the same one opens his company.
    QVERIFY(abre(conn, clerk(), m_senha, m_bd));
    QCOMPARE(valor(conn.bd(), QStringLiteral("SELECT session_user")), clerk());
    Mervo::Fecha_Conneccao(conn);
    // Nor does a temporary table wait for him there.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT has_database_privilege('%1', '%2', 'CONNECT') OR "
                                           "has_database_privilege('%1', '%2', 'TEMPORARY')")
                                .arg(clerk(), base)),
             QStringLiteral("false"));
}

// A server whose own databases were left open (PostgreSQL's defaults): the administrator's pass
// closes them, the creating login keeping exactly CONNECT on postgres.
void TstBasesServidor::passagemFechaDeNovo()
{
    QString erro;
    const QString abrir = QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE postgres, template1 TO PUBLIC");
    const QString fechar = QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE postgres, template1 FROM PUBLIC");
    const auto fechaSempre = qScopeGuard([&] { apoio::executaNosRoles(admin(), fechar, nullptr); });
    QVERIFY2(apoio::executaNosRoles(admin(), abrir, &erro), qPrintable(erro));
    QVERIFY2(apoio::executaNosRoles(admin(), QStringLiteral("REVOKE CONNECT ON DATABASE postgres FROM %1").arg(criador()),
                                    &erro),
             qPrintable(erro));

    Ligacao su;
    const TestCluster &c = TestCluster::get();
    QString pw, tipo = QStringLiteral("SQL");
    QVERIFY(Mervo::Abre_Connexao(su, QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port), m_bd, c.superuser, pw,
                                 QString(), tipo, 120, 60, true));
    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(su, true);
    Mervo::Fecha_Conneccao(su);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));

    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM pg_database d, aclexplode(d.datacl) a "
                                           "WHERE d.datname IN ('postgres', 'template1') AND a.grantee = 0")),
             QStringLiteral("0"));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM pg_database WHERE datname IN ('postgres', 'template1') "
                                           "AND datacl IS NULL")),
             QStringLiteral("0"));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT has_database_privilege('%1', 'postgres', 'CONNECT') || '|' || "
                                           "has_database_privilege('%1', 'postgres', 'TEMPORARY') || '|' || "
                                           "has_database_privilege('%1', 'template1', 'CONNECT')")
                                .arg(criador())),
             QStringLiteral("true|false|false"));
    Ligacao conn;
    QVERIFY(!abre(conn, clerk(), m_senha, QStringLiteral("template1")));
    Mervo::Fecha_Conneccao(conn);
}

// The creation runs on postgres: the administrator allowed to create still creates, over TCP
// with his password; the clerk is told who may.
void TstBasesServidor::criadorCriaABase()
{
    RecordingPrompter prompter;
    const QString nova = m_bd + QStringLiteral("_nova");
    entraComo(criador(), m_senha);
    EstadoLogin::actual().BaseDadosActual = nova;
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(nova, &erro), qPrintable(erro));
    Ligacao conn;
    QVERIFY(abre(conn, criador(), m_senha, nova));
    QCOMPARE(valor(conn.bd(), QStringLiteral("SELECT count(*) FROM actualiza")), QStringLiteral("1"));
    Mervo::Fecha_Conneccao(conn);

    const QString recusada = m_bd + QStringLiteral("_recusada");
    entraComo(clerk(), m_senha);
    EstadoLogin::actual().BaseDadosActual = recusada;
    erro.clear();
    QVERIFY(!ADataBase::CriaBaseDados(recusada, &erro));
    QCOMPARE(erro, ADataBase::TextoCriacaoSoAdministrador());
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(recusada)),
             QStringLiteral("0"));
    QCOMPARE(prompter.calls.size(), 0);
}

// The users screen asks whether a login exists on the server: a program administrator, kept out
// of the server's own database, is answered through his company's.
void TstBasesServidor::loginsLidosPelaEmpresa()
{
    RecordingPrompter prompter;
    entraComo(clerk(), m_senha);
    EstadoLogin::actual().BaseDadosActual = m_bd;
    QCOMPARE(Mervo::Ver_se_Existe_Login(tcp(), m_senha, criador()), Mervo::ExisteLogin::Existe);
    QCOMPARE(Mervo::Ver_se_Existe_Login(tcp(), m_senha, m_prefixo + QStringLiteral("ninguem")),
             Mervo::ExisteLogin::Ausente);
    QCOMPARE(prompter.calls.size(), 0);
    // A wrong password is told as before, whichever database was tried.
    QCOMPARE(Mervo::Ver_se_Existe_Login(tcp(), QStringLiteral("errada"), criador()), Mervo::ExisteLogin::Desconhecido);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
}

// The reconnection asks whether the server answers with libpq's ping on postgres: no password is
// sent, so a database the login may not enter still answers.
void TstBasesServidor::pingSemLogin()
{
    const QByteArray porta = QByteArray::number(TestCluster::get().port);
    for (const QByteArray &utilizador : {clerk().toUtf8(), QByteArrayLiteral("ninguem_existe")}) {
        const char *chaves[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
        const char *valores[] = {"127.0.0.1", porta.constData(), "postgres", utilizador.constData(), "5", nullptr};
        QCOMPARE(PQpingParams(chaves, valores, 0), PQPING_OK);
    }
}

ZELVANI_TEST_GUILESS_MAIN(TstBasesServidor)
#include "tst_bases_servidor.moc"
