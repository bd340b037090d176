#pragma once
// A fresh database on the run's throw-away cluster, made for one test and dropped after it.

#include <QSqlDatabase>
#include <QString>

// Where the run's cluster listens (read from the file named by ZELVANI_TEST_CLUSTER).
struct TestCluster {
    QString socketDir;
    int port = 0;
    QString superuser;
    QString peerUser; // the operating-system account's own role (peer login over the socket)
    QString logFile;  // the server's log; its lines name the database

    static const TestCluster &get();
    // A connection that is not opened yet, to `database` over the socket as the superuser.
    QSqlDatabase superuserConnection(const QString &connectionName, const QString &database) const;
    // Closes and removes the connection `connectionName` (a database made as the program makes
    // it, reached through the program's own connection), then drops `database`.
    void dropDatabase(const QString &database, const QString &connectionName) const;
};

class TestDatabase {
public:
    // Creates a database named from `tag` and the process id, owned by the owner role as an
    // office's company database is, closed to PUBLIC (ICU pt-PT, citext,
    // TimeZone Europe/Lisbon) and opens it as the superuser under `connectionName`.
    enum class Forma {
        Empresa, // as an office's company database is made
        Simples, // the superuser's, open to every login: a test of connections, not of a company
    };
    explicit TestDatabase(const QString &tag, const QString &connectionName = QStringLiteral("LigacaoGeral"),
                          Forma forma = Forma::Empresa);
    // The same as a copy of the database `modelo` (which nobody may be connected to): what a
    // test class builds once is not built again for each case.
    TestDatabase(const QString &tag, const QString &connectionName, const QString &modelo);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    const QString &name() const { return m_name; }
    QSqlDatabase connection() const;
    // Runs one statement; fails the test (QVERIFY-style, via qFatal) when it errors.
    void exec(const QString &sql) const;

private:
    QString m_name;
    QString m_connectionName;
};
