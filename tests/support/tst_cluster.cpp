// The test cluster answers both login kinds, and a test database has the ICU locale and citext.
#include "support/main_teste.h"
#include "support/test_database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

class TstCluster : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void databaseHasIcuLocaleAndCitext();
    void peerLoginOverSocket();
    void passwordLoginOverTcp();
};

void TstCluster::databaseHasIcuLocaleAndCitext()
{
    TestDatabase db(QStringLiteral("cluster_icu"), QStringLiteral("c1"));
    // Declared after `db`, so it is destroyed first, before the database's destructor removes the
    // connection.
    QSqlQuery q(db.connection());
    QVERIFY2(q.exec(QStringLiteral("select datlocprovider, daticulocale from pg_database where datname = current_database()")),
             qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    // 'i' is the catalogue's code for the ICU provider.
    QCOMPARE(q.value(0).toString(), QStringLiteral("i"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("pt-PT"));
    // citext compares without case; the ICU collation sorts accented letters with their base letter.
    QVERIFY(q.exec(QStringLiteral("select 'ABC'::citext = 'abc'::citext")));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toBool());
    // Byte order would give "a,b,c,á", since á lies beyond ASCII. Getting á right after a shows
    // that the database's default collation is the ICU one.
    QVERIFY(q.exec(QStringLiteral("select string_agg(x, ',' order by x) from unnest(array['b','á','a','c']) x")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("a,á,b,c"));
    QVERIFY(q.exec(QStringLiteral("show timezone")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Europe/Lisbon"));
}

void TstCluster::peerLoginOverSocket()
{
    const TestCluster &c = TestCluster::get();
    QVERIFY(!c.peerUser.isEmpty());
    {
        // The block ends the handle and its query before removeDatabase below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("peer"));
        db.setHostName(c.socketDir);
        db.setPort(c.port);
        db.setDatabaseName(QStringLiteral("postgres"));
        // No password is set: with peer authentication the server compares the role with the
        // operating-system account of the connecting process.
        db.setUserName(c.peerUser);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select session_user")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), c.peerUser);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peer"));
}

void TstCluster::passwordLoginOverTcp()
{
    // Simples leaves PUBLIC its right to connect. The new role has no grant of its own, so an
    // Empresa database would refuse it even with the right password.
    TestDatabase db(QStringLiteral("cluster_tcp"), QStringLiteral("c2"), TestDatabase::Forma::Simples);
    // Roles are shared by the whole cluster, so the process id keeps simultaneous runs apart.
    const QString role = QStringLiteral("smoke_%1").arg(QCoreApplication::applicationPid());
    db.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    db.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Segredo#1'").arg(role));
    // Registers, opens and removes a new connection on each call, so the second try reuses nothing
    // from the first.
    const auto tryLogin = [&](const QString &password) {
        bool ok = false;
        {
            QSqlDatabase tcp = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("tcp"));
            tcp.setHostName(QStringLiteral("127.0.0.1"));
            tcp.setPort(TestCluster::get().port);
            tcp.setDatabaseName(db.name());
            tcp.setUserName(role);
            tcp.setPassword(password);
            ok = tcp.open();
            tcp.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tcp"));
        return ok;
    };
    QVERIFY(tryLogin(QStringLiteral("Segredo#1")));
    // The same login succeeded just above, so only the password can account for this refusal. It
    // also shows that the server does check passwords on the loopback address.
    QVERIFY(!tryLogin(QStringLiteral("errada")));
    // Dropping the database would not remove the role.
    db.exec(QStringLiteral("DROP ROLE %1").arg(role));
}

ZELVANI_TEST_GUILESS_MAIN(TstCluster)
#include "tst_cluster.moc"
