/*
 * Makes the PostgreSQL databases that tests run in and drops them afterwards, on a cluster
 * described by a key=value state file. Both constructors derive the database name from the tag and
 * the process id, create it through a short-lived admin connection to the postgres database, and
 * then open the caller's named connection on it. The destructor undoes this through dropDatabase.
 * Connections live in Qt's registry and are found again by name, so two live TestDatabase objects
 * need different connection names. A failing statement or connection ends the process through
 * qFatal, so a constructed object has its connection open.
 */
#include "support/test_database.h"

#include "util/ligacoes_ao_sair.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

// The state file is read on the first call only. Changing the environment variable later in the
// same process has no effect.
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
            // Only the first '=' splits the line, so a value may itself contain one: "A=b=c" gives
            // key "A" and value "b=c". Lines without '=' and unknown keys are passed over.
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
    // addDatabase replaces a connection already registered under the same name.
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

// The role, NOLOGIN, unless it exists: tests beside this one may make it at the same moment.
void criaPapel(QSqlDatabase &admin, const QString &papel)
{
    // Roles belong to the whole cluster, and another process can create this one between the
    // EXISTS check and the CREATE. The loser's statement then fails, and its next try finds the
    // role. Twenty failures, with 19 pauses of 50 ms between them (about a second), end the run.
    for (int tentativa = 1;; ++tentativa) {
        QSqlQuery q(admin);
        if (q.exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                                  "CREATE ROLE %1 NOLOGIN; END IF; END $$")
                       .arg(papel)))
            return;
        const QString erro = q.lastError().text();
        if (tentativa >= 20)
            qFatal("CREATE ROLE %s: %s", qPrintable(papel), qPrintable(erro));
        QThread::msleep(50);
    }
}

// Runs `fn` on a short-lived superuser connection to the maintenance database.
template <typename Fn>
void withAdmin(Fn fn)
{
    // The name is fixed, so `fn` must not call withAdmin itself.
    const QString name = QStringLiteral("testsupport_admin");
    {
        // The inner block destroys this handle before removeDatabase, which expects no handle to
        // the connection to remain.
        QSqlDatabase admin = TestCluster::get().superuserConnection(name, QStringLiteral("postgres"));
        if (!admin.open())
            qFatal("cannot reach the test cluster: %s", qPrintable(admin.lastError().text()));
        fn(admin);
        admin.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

TestDatabase::TestDatabase(const QString &tag, const QString &connectionName, Forma forma)
    : m_connectionName(connectionName)
{
    // The name goes into SQL unquoted, so it keeps only lower-case ASCII letters, digits and '_':
    // "Tab-É1" becomes "tab__1". Tags that clean to the same first 40 characters give the same
    // name within one process, and the later object would drop the earlier one's database.
    QString clean;
    for (const QChar c : tag.toLower())
        clean += (c.isLetterOrNumber() && c.unicode() < 128) ? c : u'_';
    // "t_", 40 characters and "_" take 43 of the 63 bytes PostgreSQL keeps of an identifier,
    // leaving 20 for the process id.
    m_name = QStringLiteral("t_%1_%2").arg(clean.left(40)).arg(QCoreApplication::applicationPid());

    withAdmin([this, forma](QSqlDatabase &admin) {
        // Process ids are reused, so an earlier run may have left a database of this name. FORCE
        // ends sessions still connected to it.
        run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        if (forma == Forma::Empresa) {
            // As an office's company database is made: its owner role holds it (the schema pass
            // then makes every object that role's), closed to whoever the pass does not let in.
            criaPapel(admin, QStringLiteral("zelvani_dono"));
            criaPapel(admin, QStringLiteral("zelvani_grupo"));
            // The owner must exist by now. template0 is needed because encoding and locale may
            // differ from those of template1.
            run(admin, QStringLiteral("CREATE DATABASE %1 OWNER zelvani_dono TEMPLATE template0 ENCODING 'UTF8' "
                                      "LOCALE_PROVIDER icu ICU_LOCALE 'pt-PT' LOCALE 'C'").arg(m_name));
            // PostgreSQL grants both rights to PUBLIC on a new database; the superuser still gets
            // in without them.
            run(admin, QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(m_name));
        } else {
            run(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                      "LOCALE_PROVIDER icu ICU_LOCALE 'pt-PT' LOCALE 'C'").arg(m_name));
        }
        // Applies to sessions started afterwards, so it comes before the test's connection is
        // opened.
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

    // The owner role is not created here, so it must already exist. Extensions such as citext come
    // with the model's contents.
    withAdmin([this, &modelo](QSqlDatabase &admin) {
        run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        // The files copied: a small database's log-written copy costs more.
        run(admin, QStringLiteral("CREATE DATABASE %1 OWNER zelvani_dono TEMPLATE %2 STRATEGY FILE_COPY").arg(m_name, modelo));
        // What the schema pass set on the database itself stays with the model's name: who may
        // connect, and its settings.
        run(admin, QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(m_name));
        // Grantee 0 is PUBLIC, left out of the copied grants; setrole 0 selects settings not tied
        // to one role. A setting is stored as "name=value" and cut at its first '='. QString fills
        // in only %1 and %2, leaving %I, %s and %L to the server's format().
        run(admin, QStringLiteral("DO $$ DECLARE r record; BEGIN "
                                  "FOR r IN SELECT a.grantee::regrole::text AS papel FROM pg_database d, "
                                  "aclexplode(d.datacl) a WHERE d.datname = '%2' AND a.privilege_type = 'CONNECT' "
                                  "AND a.grantee <> 0 LOOP "
                                  "EXECUTE format('GRANT CONNECT ON DATABASE %I TO %s', '%1', r.papel); END LOOP; "
                                  "FOR r IN SELECT split_part(c, '=', 1) AS k, substr(c, strpos(c, '=') + 1) AS v "
                                  "FROM pg_db_role_setting s JOIN pg_database d ON d.oid = s.setdatabase, "
                                  "unnest(s.setconfig) c WHERE d.datname = '%2' AND s.setrole = 0 LOOP "
                                  "EXECUTE format('ALTER DATABASE %I SET %s = %L', '%1', r.k, r.v); END LOOP; END $$")
                       .arg(m_name, modelo));
        // Comes after the copied settings, so it wins over a time zone set on the model.
        run(admin, QStringLiteral("ALTER DATABASE %1 SET TimeZone = 'Europe/Lisbon'").arg(m_name));
    });
    QSqlDatabase db = TestCluster::get().superuserConnection(m_connectionName, m_name);
    if (!db.open())
        qFatal("cannot open %s: %s", qPrintable(m_name), qPrintable(db.lastError().text()));
}

// Queries and handles on this connection must be gone before the object is destroyed.
TestDatabase::~TestDatabase() { TestCluster::get().dropDatabase(m_name, m_connectionName); }

void TestCluster::dropDatabase(const QString &database, const QString &connectionName) const
{
    {
        // Passing false fetches the handle without opening a closed connection.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    withAdmin([&database](QSqlDatabase &admin) {
        run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    });
}

// Reopens the connection if it has been closed.
QSqlDatabase TestDatabase::connection() const { return QSqlDatabase::database(m_connectionName); }

void TestDatabase::exec(const QString &sql) const
{
    QSqlDatabase db = connection();
    run(db, sql);
}
