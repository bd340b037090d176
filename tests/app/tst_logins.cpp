// Database creation and server logins on the test cluster, as the operating-system account (peer
// role with CREATEDB and CREATEROLE, not superuser): the database is made owned by the group,
// its schema built as the group; a login named with a back-quote, capitals and accents is
// created without CREATEROLE, logs in over TCP with its password, and its password never
// reaches the server.
#include "apoio_direitos.h"
#include "apoio_esquema.h"
#include "support/main_teste.h"

#include "app/adatabase.h"
#include "app/loggeral.h"
#include "services/mervo.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimeZone>
#include <QUuid>
#include <QtTest>

class TstLogins : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void createsTheCompanyDatabase();
    void creationFailures();
    void createdLoginWorksEndToEnd();
    void loginRefusals();
    void loginActual();

private:
    QString m_bd;           // the company database these tests create
    QStringList m_roles;    // roles to drop at the end
    QSqlDatabase admin() const { return QSqlDatabase::database(QStringLiteral("admin")); }
    void loginPeer() const;
    QString pastaCluster() const;
};

void TstLogins::initTestCase()
{
    m_bd = QStringLiteral("ZT_Empresa_%1").arg(QCoreApplication::applicationPid());
    QSqlDatabase a = TestCluster::get().superuserConnection(QStringLiteral("admin"), QStringLiteral("postgres"));
    QVERIFY2(a.open(), qPrintable(a.lastError().text()));
}

void TstLogins::cleanupTestCase()
{
    QSqlQuery q(admin());
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_bd.toLower()));
    for (const QString &r : m_roles) {
        q.prepare(QStringLiteral("SELECT format('DROP ROLE IF EXISTS %I', ?)"));
        q.addBindValue(r);
        if (q.exec() && q.next())
            QSqlQuery(admin()).exec(q.value(0).toString());
    }
    q.exec(QStringLiteral("ALTER ROLE %1 RESET log_statement").arg(TestCluster::get().peerUser));
}

void TstLogins::init() { loginPeer(); }

// "Autenticação Windows" on the cluster's socket: the operating-system account's own role.
void TstLogins::loginPeer() const
{
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.TipoAutenticacao = QStringLiteral("WIN");
    l.UtilizadorActual = c.peerUser;
    l.PasswordActual.clear();
    l.BaseDadosActual = m_bd;
}

QString TstLogins::pastaCluster() const
{
    QFile f(qEnvironmentVariable("ZELVANI_TEST_CLUSTER"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString l = in.readLine();
        if (l.startsWith(u"ZPG_DIR="))
            return l.mid(8);
    }
    return {};
}

void TstLogins::createsTheCompanyDatabase()
{
    RecordingPrompter prompter;
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(m_bd, &erro), qPrintable(erro));
    QCOMPARE(prompter.calls.size(), 0);

    const QSqlDatabase a = admin();
    const QString nome = m_bd.toLower();
    QCOMPARE(ADataBase::databaseExists(a, m_bd), std::optional<bool>(true));
    QCOMPARE(apoio::valor(a, QStringLiteral("SELECT pg_get_userbyid(datdba) || '|' || datlocprovider::text || '|' || "
                                            "daticulocale || '|' || pg_encoding_to_char(encoding) FROM pg_database "
                                            "WHERE datname = '%1'").arg(nome)),
             QStringLiteral("zelvani_dono|i|pt-PT|UTF8"));
    QCOMPARE(apoio::valor(a, QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = 'zelvani_grupo'")),
             QStringLiteral("false"));
    const QString zona = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (apoio::valor(a, QStringLiteral("SELECT count(*) FROM pg_timezone_names WHERE name = '%1'").arg(zona)) != u"0")
        QCOMPARE(apoio::valor(a, QStringLiteral("SELECT array_to_string(s.setconfig, ',') FROM pg_db_role_setting s "
                                                "JOIN pg_database d ON d.oid = s.setdatabase WHERE d.datname = '%1' "
                                                "AND s.setrole = 0").arg(nome)),
                 QStringLiteral("TimeZone=") + zona
                     + QStringLiteral(",statement_timeout=5min,idle_in_transaction_session_timeout=5min"));

    // The schema was built, and everything in it belongs to the group.
    {
        QSqlDatabase db = TestCluster::get().superuserConnection(QStringLiteral("nova"), nome);
        QVERIFY(db.open());
        QCOMPARE(apoio::valor(db, QStringLiteral("SELECT versao FROM actualiza")), ADataBase::VersaoPrograma());
        QCOMPARE(apoio::indices(db).size(), Esquema::totalIndices());
        QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")),
                 QString::number(Esquema::tabelas().size()));
        QCOMPARE(apoio::valor(db, QStringLiteral("SELECT extname FROM pg_extension WHERE extname = 'citext'")),
                 QStringLiteral("citext"));
        QCOMPARE(apoio::valor(db, QStringLiteral("SELECT (SELECT count(*) FROM paramgeral) || '|' || "
                                                 "(SELECT count(*) FROM locker) || '|' || "
                                                 "(SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal)")),
                 QStringLiteral("1|1|28"));
        QCOMPARE(apoio::linhas(db, QStringLiteral(
                     "SELECT DISTINCT pg_get_userbyid(relowner) FROM pg_class "
                     "WHERE relnamespace = 'public'::regnamespace "
                     "UNION SELECT DISTINCT pg_get_userbyid(proowner) FROM pg_proc WHERE proname IN ('lancloggeral', 'm_trigger', 'm_trigger_orc') "
                     "UNION SELECT DISTINCT pg_get_userbyid(typowner) FROM pg_type t WHERE typnamespace = 'public'::regnamespace "
                     "AND typtype = 'd'")),
                 QStringList{QStringLiteral("zelvani_dono")});
        // The operating-system account was made a member of both, so that it could give the
        // database away and work as the program's logins do.
        QCOMPARE(apoio::valor(db, QStringLiteral("SELECT pg_has_role('%1', 'zelvani_dono', 'MEMBER') AND "
                                                 "pg_has_role('%1', 'zelvani_grupo', 'MEMBER')")
                                      .arg(TestCluster::get().peerUser)),
                 QStringLiteral("true"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("nova"));
    QCOMPARE(ADataBase::databaseExists(a, QStringLiteral("zt_nao_existe")), std::optional<bool>(false));
    QCOMPARE(ADataBase::databaseExists(QSqlDatabase(), m_bd), std::optional<bool>());
}

void TstLogins::creationFailures()
{
    RecordingPrompter prompter;
    QString erro;
    // The database exists already (made by the previous test).
    QVERIFY(!ADataBase::CriaBaseDados(m_bd, &erro));
    QVERIFY2(erro.contains(u"already exists") || erro.contains(u"existe"), qPrintable(erro));
    // The server cannot be reached: False, nothing shown.
    EstadoLogin::actual().ServidorActual = QStringLiteral("/nao/existe:1");
    erro.clear();
    QVERIFY(!ADataBase::CriaBaseDados(QStringLiteral("zt_nunca"), &erro));
    QVERIFY(!erro.isEmpty());
    QCOMPARE(prompter.calls.size(), 0);
}

void TstLogins::createdLoginWorksEndToEnd()
{
    // Upper case typed, kept lower; accented letters and the allowed marks.
    const QString login = QStringLiteral("O.Brien-Ção_%1").arg(QCoreApplication::applicationPid());
    const QString role = login.toLower();
    m_roles << role;
    const QString password = QStringLiteral("Pw'") + QUuid::createUuid().toString(QUuid::Id128);
    // Every statement of the creating session goes to the server's log.
    QSqlQuery(admin()).exec(QStringLiteral("ALTER ROLE %1 SET log_statement = 'all'").arg(TestCluster::get().peerUser));

    // The creating account manages users once its rights say so.
    {
        QSqlDatabase bd = TestCluster::get().superuserConnection(QStringLiteral("direitos"), m_bd.toLower());
        QVERIFY(bd.open());
        QVERIFY(apoio::defineDireitos(bd, TestCluster::get().peerUser));
        bd.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direitos"));

    qint32 errNo = 1;
    QString errText = QStringLiteral("intacto");
    QVERIFY2(ADataBase::CriaLoginServidor(login, password, errNo, errText), qPrintable(errText));
    QCOMPARE(errNo, 1);
    QCOMPARE(errText, QStringLiteral("intacto"));

    const QSqlDatabase a = admin();
    QSqlQuery q(a);
    q.prepare(QStringLiteral("SELECT rolsuper, rolcanlogin, rolcreaterole, pg_has_role(oid, 'zelvani_grupo', 'MEMBER'), "
                             "left(rolpassword, 14) FROM pg_authid WHERE rolname = ?"));
    q.addBindValue(role);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toBool(), false);
    QCOMPARE(q.value(1).toBool(), true);
    QCOMPARE(q.value(2).toBool(), false);
    QCOMPARE(q.value(3).toBool(), true);
    QCOMPARE(q.value(4).toString(), QStringLiteral("SCRAM-SHA-256$"));

    // The password is nowhere in the server's statement log, the verifier is.
    QFile log(pastaCluster() + QStringLiteral("/log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    QVERIFY(texto.contains(QStringLiteral("zelvani_logins.cria_login(")));
    QVERIFY(texto.contains(QStringLiteral("'SCRAM-SHA-256$")));
    QVERIFY(!texto.contains(password.mid(3)));

    // The new login over TCP with its password, on the company database.
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = login;
    l.PasswordActual = password;
    l.NomeMaquina = QStringLiteral("posto1");
    Ligacao conn;
    QString pw = password, tipo = QStringLiteral("SQL");
    QVERIFY(Mervo::Abre_Connexao(conn, l.ServidorActual, m_bd, login, pw, QString(), tipo, 120, 60, true));
    QCOMPARE(ADataBase::LoginActual(conn.bd()), role);
    QCOMPARE(apoio::valor(conn.bd(), QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")),
             QStringLiteral("false"));
    // As a member of the program's group it works with the tables; the structure is not its.
    QCOMPARE(ADataBase::ActualizaEstrutura(conn.bd(), true).estado, ADataBase::EstadoEstrutura::SemPermissao);
    Grava_LogGeral(conn, QStringLiteral("Menu do Zelvani"), QStringLiteral("Entrou"), QStringLiteral("Zelvani"));
    QCOMPARE(apoio::valor(conn.bd(), QStringLiteral("SELECT utilizador || '|' || accao FROM loggeral")),
             login + QStringLiteral("|Entrou"));
    // A wrong password is refused.
    Ligacao outra;
    QString errada = QStringLiteral("x"), tipo2 = QStringLiteral("SQL");
    QVERIFY(!Mervo::Abre_Connexao(outra, l.ServidorActual, m_bd, login, errada, QString(), tipo2, 120, 60, true));
    Mervo::Fecha_Conneccao(conn);

    // The same login again is refused by the server, with its number and text.
    loginPeer();
    QVERIFY(!ADataBase::CriaLoginServidor(login, password, errNo, errText));
    QCOMPARE(errNo, NumeroErroSqlState(QStringLiteral("42710")));
    QVERIFY2(errText.contains(u"already exists") || errText.contains(u"existe"), qPrintable(errText));
}

void TstLogins::loginRefusals()
{
    RecordingPrompter prompter;
    // Longer than a role name can be: refused before anything reaches the server.
    qint32 errNo = 1;
    QString errText;
    const QString longo = QString(31, u'ç') + QStringLiteral("ab");
    QVERIFY(!ADataBase::CriaLoginServidor(longo, QStringLiteral("x"), errNo, errText));
    QCOMPARE(errNo, ErroNumero::ConteudoNaoSuportado);
    QVERIFY(!errText.isEmpty());
    QCOMPARE(prompter.calls.size(), 0);
    QCOMPARE(apoio::valor(admin(), QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname LIKE 'çççç%'")),
             QStringLiteral("0"));

    // No server: the connection message is shown and the outputs are left alone.
    EstadoLogin::actual().ServidorActual = QStringLiteral("/nao/existe:1");
    errNo = 1;
    errText = QStringLiteral("intacto");
    QVERIFY(!ADataBase::CriaLoginServidor(QStringLiteral("zt_ninguem"), QStringLiteral("x"), errNo, errText));
    QCOMPARE(errNo, 1);
    QCOMPARE(errText, QStringLiteral("intacto"));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Não foi possível estabelecer a Ligação"));
}

void TstLogins::loginActual()
{
    TestDatabase tdb(QStringLiteral("login_actual"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::LoginActual(db), TestCluster::get().superuser);
    // Inside a transaction the read leaves it usable; in a failed one it gives "".
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QCOMPARE(ADataBase::LoginActual(db), TestCluster::get().superuser);
    QVERIFY(q.exec(QStringLiteral("SELECT 1")));
    QVERIFY(!q.exec(QStringLiteral("SELECT * FROM nada")));
    QCOMPARE(ADataBase::LoginActual(db), QString());
    QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    db.close();
    QCOMPARE(ADataBase::LoginActual(db), QString());
}

ZELVANI_TEST_GUILESS_MAIN(TstLogins)
#include "tst_logins.moc"
