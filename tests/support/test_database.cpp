#include "support/test_database.h"

#include "util/ligacoes_ao_sair.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

const TestCluster &TestCluster::get()
{
    static const TestCluster cluster = [] {
        TestCluster c;
        const QString path = qEnvironmentVariable("ZELVANI_TEST_CLUSTER");
        QFile f(path);
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
            qFatal("ZELVANI_TEST_CLUSTER does not name the cluster's state file (%s)", qPrintable(path));
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString key = line.left(eq), value = line.mid(eq + 1);
            if (key == u"ZPG_SOCKET") c.socketDir = value;
            else if (key == u"ZPG_PORT") c.port = value.toInt();
            else if (key == u"ZPG_SUPERUSER") c.superuser = value;
            else if (key == u"ZPG_PEERUSER") c.peerUser = value;
            else if (key == u"ZPG_DIR") c.logFile = value + QStringLiteral("/log");
        }
        return c;
    }();
    return cluster;
}

QSqlDatabase TestCluster::superuserConnection(const QString &connectionName, const QString &database) const
{
    // Connections a test leaves behind close with the application object, as the program's do.
    FechaLigacoesAoSair();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(socketDir);
    db.setPort(port);
    db.setUserName(superuser);
    db.setDatabaseName(database);
    return db;
}

namespace {

void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Runs `fn` on a short-lived superuser connection to the maintenance database.
template <typename Fn>
void withAdmin(Fn fn)
{
    const QString name = QStringLiteral("testsupport_admin");
    {
        QSqlDatabase admin = TestCluster::get().superuserConnection(name, QStringLiteral("postgres"));
        if (!admin.open())
            qFatal("cannot reach the test cluster: %s", qPrintable(admin.lastError().text()));
        fn(admin);
        admin.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

TestDatabase::TestDatabase(const QString &tag, const QString &connectionName)
    : m_connectionName(connectionName)
{
    QString clean;
    for (const QChar c : tag.toLower())
        clean += (c.isLetterOrNumber() && c.unicode() < 128) ? c : u'_';
    m_name = QStringLiteral("t_%1_%2").arg(clean.left(40)).arg(QCoreApplication::applicationPid());

    withAdmin([this](QSqlDatabase &admin) {
        run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        run(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                  "LOCALE_PROVIDER icu ICU_LOCALE 'pt-PT' LOCALE 'C'").arg(m_name));
        run(admin, QStringLiteral("ALTER DATABASE %1 SET TimeZone = 'Europe/Lisbon'").arg(m_name));
    });
    QSqlDatabase db = TestCluster::get().superuserConnection(m_connectionName, m_name);
    if (!db.open())
        qFatal("cannot open %s: %s", qPrintable(m_name), qPrintable(db.lastError().text()));
    run(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
}

TestDatabase::TestDatabase(const QString &tag, const QString &connectionName, const QString &modelo)
    : m_connectionName(connectionName)
{
    QString clean;
    for (const QChar c : tag.toLower())
        clean += (c.isLetterOrNumber() && c.unicode() < 128) ? c : u'_';
    m_name = QStringLiteral("t_%1_%2").arg(clean.left(40)).arg(QCoreApplication::applicationPid());

    withAdmin([this, &modelo](QSqlDatabase &admin) {
        run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        // The files copied: a small database's log-written copy costs more.
        run(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(m_name, modelo));
        run(admin, QStringLiteral("ALTER DATABASE %1 SET TimeZone = 'Europe/Lisbon'").arg(m_name));
    });
    QSqlDatabase db = TestCluster::get().superuserConnection(m_connectionName, m_name);
    if (!db.open())
        qFatal("cannot open %s: %s", qPrintable(m_name), qPrintable(db.lastError().text()));
}

TestDatabase::~TestDatabase() { TestCluster::get().dropDatabase(m_name, m_connectionName); }

void TestCluster::dropDatabase(const QString &database, const QString &connectionName) const
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    withAdmin([&database](QSqlDatabase &admin) {
        run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    });
}

QSqlDatabase TestDatabase::connection() const { return QSqlDatabase::database(m_connectionName); }

void TestDatabase::exec(const QString &sql) const
{
    QSqlDatabase db = connection();
    run(db, sql);
}
