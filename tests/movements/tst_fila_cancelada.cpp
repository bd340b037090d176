// The new trips' queue (23126/10, a lock of the session) under cancels and time limits landing
// as it is let go: a clerk's own client, a plain login, calls the numbering as the program does
// while a colleague holds lock 8, so the clerk waits there holding the queue; a first cancel or
// one of his time limits ends the wait, and a second cancel follows at a delay that varies from
// try to try, so that it lands in the wait, as the queue is let go, or after. Whatever the moment, his
// idle session holds no queue once the statement has ended, and a colleague's new trip saves.
#include "apoio_empresa_dois_logins.h"
#include "support/main_teste.h"

#include "movements/viagens_gravacao.h"
#include "services/bloqueios.h"
#include "util/erros_numeros.h"
#include "util/ligacao_pq.h"
#include "util/runtime_error.h"

#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <memory>

using namespace apoio_viagens;

namespace {

const QString ChaveFila = QStringLiteral("locktype = 'advisory' AND classid = 23126 AND objid = 10 AND objsubid = 2 "
                                         "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())");

} // namespace

class TstFilaCancelada : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void largadaInterrompidaNaoDeixaFila_data();
    void largadaInterrompidaNaoDeixaFila();
    void gravacaoDoProgramaCanceladaNaoDeixaFila();

private:
    QSqlDatabase admin() const { return EmpresaDoisLogins::admin(); }
    std::unique_ptr<EmpresaDoisLogins> m_empresa;
};

void TstFilaCancelada::initTestCase()
{
    m_empresa = std::make_unique<EmpresaDoisLogins>(QStringLiteral("fila_cancelada"), QStringLiteral("fc"),
                                                     QStringLiteral("('CC1', 'Comercial'), ('CC2', 'Produção')"));
    QVERIFY(m_empresa->abreGeral());
}

void TstFilaCancelada::cleanupTestCase() { m_empresa.reset(); }

void TstFilaCancelada::largadaInterrompidaNaoDeixaFila_data()
{
    // What ends the clerk's wait at lock 8 first (a cancel, or the time limit named), and the
    // second cancel's delays (microseconds) counted from that moment: tries at every step of the
    // range.
    QTest::addColumn<QString>("limite");
    QTest::addColumn<int>("primeiro");
    QTest::addColumn<int>("passo");
    QTest::newRow("a cancel, then another") << QString() << 0 << 12;
    QTest::newRow("the lock timeout, then a cancel") << QStringLiteral("lock_timeout") << -150 << 15;
    QTest::newRow("the statement timeout, then a cancel") << QStringLiteral("statement_timeout") << -150 << 15;
}

void TstFilaCancelada::largadaInterrompidaNaoDeixaFila()
{
    QFETCH(QString, limite);
    QFETCH(int, primeiro);
    QFETCH(int, passo);
    constexpr int Tentativas = 50;
    constexpr int LimiteMs = 300;
    const bool porTempo = !limite.isEmpty();
    const auto limiteAntes = Bloqueios::limite();
    // A queue left held would keep the colleague's save waiting this long before it is refused.
    Bloqueios::defineLimite(std::chrono::milliseconds(3000));
    const auto repoe = qScopeGuard([&] { Bloqueios::defineLimite(limiteAntes); });

    const QString nomeCliente = QStringLiteral("fila_cancelada_clerk");
    const QString nomeColega = QStringLiteral("fila_cancelada_colega");
    {
        QSqlDatabase c = m_empresa->clienteDoClerk(nomeCliente);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        // The colleague who holds lock 8 exclusive (as a stored trip's save does) and then sends
        // the cancels.
        QSqlDatabase x = TestCluster::get().superuserConnection(nomeColega, m_empresa->nome());
        QVERIFY(x.open());
        pg_conn *pq = ligacaoPq(c);
        QVERIFY(pq);
        const int pid = PQbackendPID(pq);
        const QString retidaPeloClerk =
            QStringLiteral("SELECT count(*) FROM pg_locks WHERE granted AND pid = %1 AND ").arg(pid) + ChaveFila;
        QSqlQuery cq(c);
        QSqlQuery xq(x);
        for (int i = 0; i < Tentativas; ++i) {
            const int atraso = primeiro + i * passo;
            QVERIFY(x.transaction());
            executa(x, QStringLiteral("SELECT pg_advisory_xact_lock(23126, 8)"));
            QVERIFY(c.transaction());
            if (porTempo)
                QVERIFY2(cq.exec(QStringLiteral("SET LOCAL %1 = '%2ms'").arg(limite).arg(LimiteMs)),
                         qPrintable(cq.lastError().text()));
            QVERIFY2(cq.exec(QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) "
                                            "VALUES (zelvani_chave_provisoria(), 'P1')")),
                     qPrintable(cq.lastError().text()));
            QVERIFY(PQsendQuery(pq, "SELECT * FROM zelvani_numera_viagem('x', 'x', 'x', 'x', '[]', "
                                    "'[[\"CC1\", \"2024\", \"03\", \"1\", \"10\"]]', '[]')")
                    == 1);
            // Waiting for lock 8 with the queue held.
            QTRY_COMPARE_WITH_TIMEOUT(valor(x, QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND "
                                                              "pid = %1 AND classid = 23126 AND objid = 8")
                                                   .arg(pid)),
                                      QStringLiteral("1"), 10000);
            QCOMPARE(valor(x, retidaPeloClerk), QStringLiteral("1"));
            // Timed by the server's clock, so that no round trip falls between the two ends of it.
            const QString inicio = limite == u"lock_timeout"
                                       ? QStringLiteral("SELECT waitstart FROM pg_locks WHERE NOT granted AND pid = %1")
                                       : QStringLiteral("SELECT query_start FROM pg_stat_activity WHERE pid = %1");
            const QString desde = porTempo
                                      ? QStringLiteral("(%1) + interval '%2 ms'").arg(inicio.arg(pid)).arg(LimiteMs)
                                      : QStringLiteral("clock_timestamp()");
            QVERIFY2(xq.exec(QStringLiteral("DO $$DECLARE v_desde timestamptz := %1; BEGIN "
                                            "IF NOT %2 THEN PERFORM pg_cancel_backend(%3); END IF; "
                                            "WHILE clock_timestamp() < v_desde + %4 * interval '1 microsecond' LOOP "
                                            "END LOOP; PERFORM pg_cancel_backend(%3); END$$")
                                 .arg(desde)
                                 .arg(porTempo ? QStringLiteral("true") : QStringLiteral("false"))
                                 .arg(pid)
                                 .arg(atraso)),
                     qPrintable(xq.lastError().text()));
            // The statement ends in an error, whichever landed first.
            QString estado;
            while (PGresult *r = PQgetResult(pq)) {
                if (const char *s = PQresultErrorField(r, PG_DIAG_SQLSTATE))
                    estado = QString::fromLatin1(s);
                PQclear(r);
            }
            QVERIFY2(estado == u"57014" || estado == u"55P03", qPrintable(estado));
            QVERIFY(c.rollback());
            QVERIFY(x.commit());
            // Idle, outside any transaction, and holding no queue.
            QCOMPARE(valor(x, QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = %1").arg(pid)),
                     QStringLiteral("idle"));
            QVERIFY2(valor(x, retidaPeloClerk) == u"0",
                     qPrintable(QStringLiteral("try %1, second cancel at %2 µs").arg(i).arg(atraso)));
            // A colleague's new trip saves at once.
            try {
                QVERIFY(!Viagens::GravaViagemCompleta(Ligacao::geral().bd(), Opcao, QStringLiteral("ana"),
                                                       Viagens::NovoRegisto, exemplo())
                             .isEmpty());
            } catch (const RuntimeError &e) {
                QFAIL(qPrintable(QStringLiteral("try %1: %2").arg(i).arg(e.info().description)));
            }
        }
        c.close();
        x.close();
    }
    QSqlDatabase::removeDatabase(nomeCliente);
    QSqlDatabase::removeDatabase(nomeColega);
}

void TstFilaCancelada::gravacaoDoProgramaCanceladaNaoDeixaFila()
{
    // The same through the program's own save, by the clerk's login on a connection of its own:
    // waiting at lock 8 with the queue held, it is cancelled twice, the second at a delay that
    // varies from try to try (in the wait, as the queue is let go, at the rollback, at the
    // program's own let-go); told as a failure, it leaves its session without the queue, and a
    // colleague's new trip saves.
    constexpr int Tentativas = 25;
    const auto limiteAntes = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(3000));
    const auto repoe = qScopeGuard([&] { Bloqueios::defineLimite(limiteAntes); });
    const QString nomeColega = QStringLiteral("fila_cancelada_colega");
    const QString nomePosto = QStringLiteral("fila_cancelada_posto");
    {
        QSqlDatabase x = TestCluster::get().superuserConnection(nomeColega, m_empresa->nome());
        QVERIFY(x.open());
        QSqlQuery xq(x);
        for (int i = 0; i < Tentativas; ++i) {
            const int atraso = i * 20;
            QVERIFY(x.transaction());
            executa(x, QStringLiteral("SELECT pg_advisory_xact_lock(23126, 8)"));
            std::atomic<int> pid{0};
            std::atomic<bool> visto{false};
            std::atomic<bool> feita{false};
            QString erro;
            QThread *w = QThread::create([&] {
                {
                    QSqlDatabase l = m_empresa->clienteDoClerk(nomePosto);
                    if (l.open()) {
                        pid = PQbackendPID(ligacaoPq(l));
                        try {
                            Viagens::GravaViagemCompleta(l, Opcao, m_empresa->clerk(), Viagens::NovoRegisto, exemplo());
                        } catch (const RuntimeError &e) {
                            erro = e.info().description;
                        }
                        feita = true;
                        // Its session stays, idle, until the test has looked at it.
                        while (!visto.load())
                            QThread::msleep(5);
                    }
                }
                QSqlDatabase::removeDatabase(nomePosto);
            });
            w->start();
            // Whatever fails below, the thread ends before what it uses goes.
            const auto acaba = qScopeGuard([&] {
                visto = true;
                w->wait();
                delete w;
            });
            // Waiting for lock 8 with the queue held.
            QTRY_VERIFY_WITH_TIMEOUT(pid.load() != 0, 10000);
            const QString retida =
                QStringLiteral("SELECT count(*) FROM pg_locks WHERE granted AND pid = %1 AND ").arg(pid.load()) + ChaveFila;
            QTRY_COMPARE_WITH_TIMEOUT(valor(x, QStringLiteral("SELECT count(*) FROM pg_locks w WHERE NOT w.granted "
                                                              "AND w.pid = %1 AND w.classid = 23126 AND w.objid = 8 "
                                                              "AND (%2) = 1")
                                                   .arg(pid.load())
                                                   .arg(retida)),
                                      QStringLiteral("1"), 10000);
            QVERIFY2(xq.exec(QStringLiteral("DO $$DECLARE v_desde timestamptz := clock_timestamp(); BEGIN "
                                            "PERFORM pg_cancel_backend(%1); "
                                            "WHILE clock_timestamp() < v_desde + %2 * interval '1 microsecond' LOOP "
                                            "END LOOP; PERFORM pg_cancel_backend(%1); END$$")
                                 .arg(pid.load())
                                 .arg(atraso)),
                     qPrintable(xq.lastError().text()));
            // Told as a failure, and without the queue once the save has returned.
            QTRY_VERIFY_WITH_TIMEOUT(feita.load(), 10000);
            QVERIFY(!erro.isEmpty());
            QVERIFY2(valor(x, retida) == u"0",
                     qPrintable(QStringLiteral("try %1, second cancel at %2 µs").arg(i).arg(atraso)));
            QVERIFY(x.commit());
            try {
                QVERIFY(!Viagens::GravaViagemCompleta(Ligacao::geral().bd(), Opcao, QStringLiteral("ana"),
                                                       Viagens::NovoRegisto, exemplo())
                             .isEmpty());
            } catch (const RuntimeError &e) {
                QFAIL(qPrintable(QStringLiteral("try %1: %2").arg(i).arg(e.info().description)));
            }
        }
        x.close();
    }
    QSqlDatabase::removeDatabase(nomeColega);
}

ZELVANI_TEST_GUILESS_MAIN(TstFilaCancelada)
#include "tst_fila_cancelada.moc"
