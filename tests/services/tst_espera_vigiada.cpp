// The lock kit's watched wait: whatever the work waited for, past the bound it ends with the
// sentence naming whoever kept it waiting, seen while it waited; a wait nothing bounded is cut a
// little past the bound all the same; a failure already naming someone gains whom the watcher
// saw; the session's own wait is put back after work that bounded it.
#include "support/main_teste.h"

#include "services/espera_excedida.h"
#include "support/test_database.h"
#include "util/consulta.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

void executa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QString frase(const QString &inicio, const QString &quem)
{
    return inicio + QStringLiteral(" pelo utilizador ") + quem + QStringLiteral(". Tente novamente.");
}

} // namespace

class TstEsperaVigiada : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void nomeiaOQueSoSeVeEsperando_data();
    void nomeiaOQueSoSeVeEsperando();
    void esperaSemLimiteCortada();
    void falhaNomeadaGanhaOsVistos();
    void repoeAEsperaDaSessao();

private:
    static QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }
    // Another session holding, in a transaction left open, what `sql` takes.
    QSqlDatabase titular(const QString &sql);

    std::unique_ptr<TestDatabase> m_bd;
    QStringList m_ligacoes;
};

QSqlDatabase TstEsperaVigiada::titular(const QString &sql)
{
    m_ligacoes << QStringLiteral("titular%1").arg(m_ligacoes.size());
    QSqlDatabase db = TestCluster::get().superuserConnection(m_ligacoes.last(), m_bd->name());
    if (!db.open() || !db.transaction())
        qFatal("%s", qPrintable(db.lastError().text()));
    executa(db, sql);
    return db;
}

void TstEsperaVigiada::initTestCase()
{
    m_bd = std::make_unique<TestDatabase>(QStringLiteral("espera_vigiada"));
    executa(geral(), QStringLiteral("CREATE TABLE chaves (id text PRIMARY KEY, n integer)"));
    executa(geral(), QStringLiteral("INSERT INTO chaves VALUES ('a', 1)"));
    // Short for a test; the watcher's first look comes at half of it.
    EsperaExcedida::defineLimite(std::chrono::milliseconds(2000));
}

void TstEsperaVigiada::cleanupTestCase()
{
    EsperaExcedida::defineLimite(EsperaExcedida::LimiteNormal);
    m_bd.reset();
}

void TstEsperaVigiada::init() { executa(geral(), QStringLiteral("SET lock_timeout = 0")); }

void TstEsperaVigiada::cleanup()
{
    for (const QString &nome : std::as_const(m_ligacoes)) {
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
    m_ligacoes.clear();
}

void TstEsperaVigiada::nomeiaOQueSoSeVeEsperando_data()
{
    QTest::addColumn<QString>("retido");   // what the other session holds
    QTest::addColumn<QString>("escrita");  // what the work then waits for
    QTest::newRow("a row inserted under the same key, not committed")
        << "INSERT INTO chaves VALUES ('b', 2)" << "INSERT INTO chaves VALUES ('b', 3)";
    QTest::newRow("the table locked by hand") << "LOCK TABLE chaves IN SHARE MODE" << "UPDATE chaves SET n = n + 1";
    QTest::newRow("a row changed") << "UPDATE chaves SET n = 5 WHERE id = 'a'" << "DELETE FROM chaves WHERE id = 'a'";
    QTest::newRow("an advisory lock") << "SELECT pg_advisory_xact_lock(23126, 9)" << "SELECT pg_advisory_xact_lock(23126, 9)";
}

// No condition given: only what the watcher saw names the holder.
void TstEsperaVigiada::nomeiaOQueSoSeVeEsperando()
{
    QFETCH(QString, retido);
    QFETCH(QString, escrita);
    QSqlDatabase outra = titular(retido);
    const QString inicio = QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado");
    try {
        EsperaExcedida::vigiada(geral(), [&] {
            Transaccao t(geral());
            EsperaExcedida::limitaEspera(geral());
            Consulta::executa(geral(), FragmentoSql(escrita));
            t.confirmar();
        });
        QFAIL("the work went through a lock held");
    } catch (const EsperaExcedida &e) {
        QCOMPARE(e.info().description, frase(inicio, TestCluster::get().superuser));
    }
    QVERIFY(outra.rollback());
    QCOMPARE(Consulta::primeiroValor(geral(), FragmentoSql("SELECT string_agg(id || n, ',' ORDER BY id) FROM chaves"))
                 .toString(),
             QStringLiteral("a1"));
}

// Work that set no bound of its own (the session waits without end) is cut by the watcher a
// fifth past the bound, and told as a lock wait, never as a statement cancelled.
void TstEsperaVigiada::esperaSemLimiteCortada()
{
    QSqlDatabase outra = titular(QStringLiteral("LOCK TABLE chaves IN ACCESS EXCLUSIVE MODE"));
    const QString inicio = QStringLiteral("A cópia esperou demasiado e não foi feita: a tabela chaves está bloqueada");
    QElapsedTimer relogio;
    relogio.start();
    try {
        EsperaExcedida::vigiada(
            geral(), [&] { Consulta::executa(geral(), FragmentoSql("SELECT count(*) FROM chaves")); }, FragmentoSql(),
            inicio);
        QFAIL("the read went through a table held");
    } catch (const EsperaExcedida &e) {
        QCOMPARE(e.info().description, frase(inicio, TestCluster::get().superuser));
    }
    qInfo("cut after %lld ms", relogio.elapsed());
    QVERIFY(outra.rollback());
    // The connection works on.
    QCOMPARE(Consulta::primeiroValor(geral(), FragmentoSql("SELECT count(*) FROM chaves")).toInt(), 1);
}

// A failure raised inside already naming nobody (its conditions found nothing) names whom the
// watcher saw, after its own beginning.
void TstEsperaVigiada::falhaNomeadaGanhaOsVistos()
{
    QSqlDatabase outra = titular(QStringLiteral("LOCK TABLE chaves IN SHARE MODE"));
    const QString inicio = QStringLiteral("A eliminação esperou demasiado e nada foi eliminado: o registo está bloqueado");
    try {
        EsperaExcedida::vigiada(geral(), [&] {
            try {
                Transaccao t(geral());
                EsperaExcedida::limitaEspera(geral());
                Consulta::executa(geral(), FragmentoSql("DELETE FROM chaves"));
                t.confirmar();
            } catch (const RuntimeError &e) {
                QVERIFY(EsperaExcedida::causa(e));
                throw EsperaExcedida(inicio, {});
            }
        });
        QFAIL("the delete went through a table held");
    } catch (const EsperaExcedida &e) {
        QCOMPARE(e.info().description, frase(inicio, TestCluster::get().superuser));
    }
    QVERIFY(outra.rollback());
}

// Work whose first lock comes with its begin has the session's waits bounded meanwhile, and
// the session's own setting back after, whether it went through or not.
void TstEsperaVigiada::repoeAEsperaDaSessao()
{
    executa(geral(), QStringLiteral("SET lock_timeout = '42s'"));
    const auto espera = [] {
        return Consulta::primeiroValor(geral(), FragmentoSql("SELECT current_setting('lock_timeout')")).toString();
    };
    QString durante;
    EsperaExcedida::limitada(geral(), [&] { durante = espera(); });
    QCOMPARE(durante, QStringLiteral("2s"));
    QCOMPARE(espera(), QStringLiteral("42s"));

    QSqlDatabase outra = titular(QStringLiteral("SELECT pg_advisory_xact_lock(23126, 8)"));
    QVERIFY_THROWS_EXCEPTION(EsperaExcedida, EsperaExcedida::limitada(geral(), [&] {
        Transaccao t(geral(), Transaccao::ChavesBloqueio{23126, 8});
        t.confirmar();
    }));
    QVERIFY(outra.rollback());
    QCOMPARE(espera(), QStringLiteral("42s"));
}

ZELVANI_TEST_GUILESS_MAIN(TstEsperaVigiada)
#include "tst_espera_vigiada.moc"
