// The lock table's watch (scripts/vigia-bloqueios.sh) ends the program login whose sessions fill
// the server's lock table, and keeps it out: the login is disabled as the users screen disables
// one, so the screen shows it disabled (when and why) and an administrator of the company
// enables it again there, with a new password. On a server of the test's own: the watch acts on every program
// login of its server.
#include "app/adatabase.h"
#include "app/apoio_base_empresa.h"
#include "app/apoio_direitos.h"
#include "services/ligacao.h"
#include "support/cluster_proprio.h"
#include "support/test_database.h"
#include "tables/utilizadores_dados.h"
#include "util/locale_numerico.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

const QString Senha = QStringLiteral("Vigia#2024");

QString valor(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0).toString();
}

} // namespace

class TstVigiaLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void loginQueEncheFicaDeFora();

private:
    QSqlDatabase servidor() const { return QSqlDatabase::database(QStringLiteral("servidor")); }

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QProcess m_vigia;
    const QString m_clerk = QStringLiteral("vg_clerk");
    const QString m_chefe = QStringLiteral("vg_chefe");
};

void TstVigiaLogin::initTestCase()
{
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("vigia"));
    m_base->criaLogin(m_clerk, Senha);
    m_base->criaLogin(m_chefe, Senha);
    const TestCluster &c = TestCluster::get();
    {
        QSqlDatabase empresa = c.superuserConnection(QStringLiteral("empresa"), m_base->nome());
        QVERIFY2(empresa.open(), qPrintable(empresa.lastError().text()));
        QVERIFY(apoio::defineDireitos(empresa, m_chefe));
        // What the clerk's own client writes to fill the table: rows in savepoints.
        QSqlQuery q(empresa);
        QVERIFY2(q.exec(QStringLiteral("CREATE SCHEMA enche; CREATE TABLE enche.linhas (n integer); "
                                       "GRANT USAGE ON SCHEMA enche TO %1; GRANT INSERT ON enche.linhas TO %1")
                            .arg(m_clerk)),
                 qPrintable(q.lastError().text()));
        empresa.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("empresa"));
    QSqlDatabase s = c.superuserConnection(QStringLiteral("servidor"), QStringLiteral("postgres"));
    QVERIFY2(s.open(), qPrintable(s.lastError().text()));

    m_vigia.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_vigia.start(QStringLiteral("bash"), {QStringLiteral(ZELVANI_VIGIA), QStringLiteral("--porta"), QString::number(c.port),
                                           QStringLiteral("--socket"), c.socketDir, QStringLiteral("--utilizador"),
                                           c.superuser, QStringLiteral("--limite"), QStringLiteral("2000")});
    QVERIFY(m_vigia.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(valor(servidor(), QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                               "WHERE application_name = 'zelvani-vigia'")),
                              QStringLiteral("1"), 10000);
}

void TstVigiaLogin::cleanupTestCase()
{
    m_vigia.terminate();
    m_vigia.waitForFinished(10000);
    QSqlDatabase::removeDatabase(QStringLiteral("servidor"));
    m_base.reset();
}

// Four sessions of the clerk, each below the bound (700 nested savepoints that write, a lock each),
// the four above it: all end, the login is
// disabled (a new connection refused), the server's log says who and why, and the company's
// administrator enables it again on the users screen.
void TstVigiaLogin::loginQueEncheFicaDeFora()
{
    QStringList ligacoes;
    for (int i = 1; i <= 4; ++i) {
        const QString nome = QStringLiteral("enche%1").arg(i);
        ligacoes << nome;
        QSqlDatabase c = m_base->pelaRede(nome, m_clerk, Senha);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        QVERIFY(c.transaction());
        QSqlQuery q(c);
        QString savepoints;
        for (int n = 1; n <= 700; ++n)
            savepoints += QStringLiteral("SAVEPOINT s%1; INSERT INTO enche.linhas VALUES (%1);").arg(n);
        QVERIFY2(q.exec(savepoints), qPrintable(q.lastError().text()));
    }
    const QString sessoes =
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'").arg(m_clerk);
    QTRY_COMPARE_WITH_TIMEOUT(valor(servidor(), sessoes), QStringLiteral("0"), 10000);
    for (const QString &nome : std::as_const(ligacoes)) {
        QVERIFY(!QSqlQuery(QSqlDatabase::database(nome, false)).exec(QStringLiteral("SELECT 1")));
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
    {
        QSqlDatabase outra = m_base->pelaRede(QStringLiteral("outra"), m_clerk, Senha);
        QVERIFY(!outra.open());
        QVERIFY2(outra.lastError().text().contains(QStringLiteral("is not permitted to log in")),
                 qPrintable(outra.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outra"));
    // The watch writes its lines to the server's log at the end of its look, after the NOLOGIN.
    const auto noLog = [&] {
        QFile log(TestCluster::get().logFile);
        return log.open(QIODevice::ReadOnly)
               && QString::fromUtf8(log.readAll())
                      .contains(QStringLiteral("zelvani-vigia: login \"%1\" desactivado: detinha").arg(m_clerk));
    };
    QTRY_VERIFY_WITH_TIMEOUT(noLog(), 10000);

    {
        QSqlDatabase chefe = m_base->pelaRede(QStringLiteral("chefe"), m_chefe, Senha);
        QVERIFY2(chefe.open(), qPrintable(chefe.lastError().text()));
        // The users screen shows him disabled, by the watch, when and why, one of this company's to enable.
        QCOMPARE(UtilizadoresDados::acesso(chefe, m_clerk), UtilizadoresDados::Acesso::Desactivado);
        const std::optional<UtilizadoresDados::Desactivacao> porque = UtilizadoresDados::desactivacao(chefe, m_clerk);
        QVERIFY(porque);
        QVERIFY(porque->quando.isValid());
        static const QRegularExpression motivo(
            QStringLiteral("^detinha [0-9]+ entradas da tabela de bloqueios do servidor, acima do limite de 2000 por login$"));
        QVERIFY2(motivo.match(porque->motivo).hasMatch(), qPrintable(porque->motivo));
        QCOMPARE(valor(chefe, QStringLiteral("SELECT zelvani_logins.gere_daqui('%1')").arg(m_clerk)),
                 QStringLiteral("true"));
        ADataBase::CriaLogin(Ligacao(chefe), m_clerk, QStringLiteral("Volta#2024"));
        QCOMPARE(UtilizadoresDados::acesso(chefe, m_clerk), UtilizadoresDados::Acesso::Activo);
        QVERIFY(!UtilizadoresDados::desactivacao(chefe, m_clerk));
        chefe.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("chefe"));
    {
        QSqlDatabase volta = m_base->pelaRede(QStringLiteral("volta"), m_clerk, QStringLiteral("Volta#2024"));
        QVERIFY2(volta.open(), qPrintable(volta.lastError().text()));
        QCOMPARE(valor(volta, QStringLiteral("SELECT session_user::text")), m_clerk);
        volta.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("volta"));
    QVERIFY(m_vigia.state() == QProcess::Running);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FixaLocaleNumerico();
    TstVigiaLogin tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return apoio::correNoClusterProprio(tc, argc, argv);
}

#include "tst_vigia_login.moc"
