// A worker thread's own connection works as the program session does, and a background read
// hands every row over in order, reports the server's refusal and whatever stops it half-way,
// stops at once when dropped, and reads the instant another session exported.
#include "support/test_database.h"

#include "services/leitura_fundo.h"
#include "services/sessao_paralela.h"
#include "util/consulta.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QtTest>

#include <new>
#include <thread>

class TstSessaoParalela : public QObject {
    Q_OBJECT
private slots:
    void mesmoEstado_data();
    void mesmoEstado();
    void linhasPorOrdem();
    void respondeEnquantoEspera();
    void recusaDoServidor();
    void paraQuandoLargada();
    void falhaAMeio_data();
    void falhaAMeio();
    void umSoInstante();
};

namespace {

QStringList estadoDe(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT current_user, current_setting('statement_timeout'), "
                               "current_setting('application_name')"))
        || !q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

// The worker's view of its own session.
QStringList estadoNumFio(const SessaoParalela &sessao)
{
    QStringList r;
    std::thread fio([&] {
        const QString nome = QStringLiteral("tst_paralela");
        {
            const QSqlDatabase db = sessao.abre(nome);
            r = estadoDe(db);
        }
        SessaoParalela::fecha(nome);
    });
    fio.join();
    return r;
}

int sessoesDe(const QSqlDatabase &db, const QString &aplicacao)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = ? AND pid <> pg_backend_pid()"));
    q.addBindValue(aplicacao);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

void TstSessaoParalela::mesmoEstado_data()
{
    QTest::addColumn<bool>("comPapel");
    QTest::newRow("working as a group role") << true;
    QTest::newRow("working as its login") << false;
}

void TstSessaoParalela::mesmoEstado()
{
    QFETCH(bool, comPapel);
    TestDatabase bd(QStringLiteral("sessaoparalela"));
    const QString papel = QStringLiteral("zt_paralela_%1").arg(QCoreApplication::applicationPid());
    bd.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(papel));
    bd.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(papel));
    if (comPapel)
        bd.exec(QStringLiteral("SELECT set_config('role', '%1', false)").arg(papel));
    bd.exec(QStringLiteral("SELECT set_config('statement_timeout', '4321', false)"));
    bd.exec(QStringLiteral("SELECT set_config('application_name', 'Zelvani:ana', false)"));
    const QStringList programa = estadoDe(bd.connection());
    QCOMPARE(programa.value(0), comPapel ? papel : TestCluster::get().superuser);
    QCOMPARE(estadoNumFio(SessaoParalela(bd.connection())), programa);
    bd.exec(QStringLiteral("RESET ROLE"));
    bd.exec(QStringLiteral("DROP ROLE %1").arg(papel));
}

void TstSessaoParalela::linhasPorOrdem()
{
    TestDatabase bd(QStringLiteral("sessaoparalela"));
    LeituraFundo<int> leitura(SessaoParalela(bd.connection()),
                              FragmentoSql("SELECT g FROM generate_series(1, 25000) g ORDER BY g"),
                              [](const QSqlQuery &q, std::vector<int> &lote) { lote.push_back(q.value(0).toInt()); });
    std::vector<int> r;
    while (leitura.recebe(r)) {
    }
    QCOMPARE(r.size(), std::size_t(25000));
    for (std::size_t i = 0; i < r.size(); ++i)
        QCOMPARE(r[i], int(i) + 1);
}

// While the server works on a part before its first row, the one who waits is called back
// every few milliseconds (the preview answers the user meanwhile); the rows still all come.
void TstSessaoParalela::respondeEnquantoEspera()
{
    TestDatabase bd(QStringLiteral("sessaoparalela"));
    LeituraFundo<int> leitura(SessaoParalela(bd.connection()),
                              FragmentoSql("SELECT g FROM pg_sleep(0.4), generate_series(1, 3) g"),
                              [](const QSqlQuery &q, std::vector<int> &lote) { lote.push_back(q.value(0).toInt()); });
    int chamadas = 0;
    std::vector<int> r;
    while (leitura.recebe(r, [&chamadas] { ++chamadas; })) {
    }
    QCOMPARE(r, (std::vector<int>{1, 2, 3}));
    QVERIFY2(chamadas >= 10, qPrintable(QString::number(chamadas)));
}

void TstSessaoParalela::recusaDoServidor()
{
    TestDatabase bd(QStringLiteral("sessaoparalela"));
    LeituraFundo<int> leitura(SessaoParalela(bd.connection()), FragmentoSql("SELECT 1 FROM tabela_que_nao_existe"),
                              [](const QSqlQuery &, std::vector<int> &lote) { lote.push_back(0); });
    std::vector<int> r;
    QVERIFY_THROWS_EXCEPTION(RuntimeError, leitura.recebe(r));
    QVERIFY(r.empty());
}

// A listing cancelled while its later rows are still being read: the statement stops on the
// server and the worker's connection goes with the reader.
void TstSessaoParalela::paraQuandoLargada()
{
    TestDatabase bd(QStringLiteral("sessaoparalela"));
    const QString aplicacao = QStringLiteral("Zelvani:largada");
    bd.exec(QStringLiteral("SELECT set_config('application_name', '%1', false)").arg(aplicacao));
    {
        LeituraFundo<int> leitura(
            SessaoParalela(bd.connection()),
            FragmentoSql("SELECT g FROM generate_series(1, 3000) g UNION ALL SELECT 0 FROM pg_sleep(600)"),
            [](const QSqlQuery &q, std::vector<int> &lote) { lote.push_back(q.value(0).toInt()); });
        std::vector<int> r;
        QVERIFY(leitura.recebe(r));
        QVERIFY(!r.empty());
        QCOMPARE(sessoesDe(bd.connection(), aplicacao), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(sessoesDe(bd.connection(), aplicacao), 0, 30000);
}

// Whatever stops the worker half-way (the server's error at row N, the statement's time-out,
// the conversion of a row failing, memory running out) reaches the thread that receives, after
// the rows before it: never an end that looks whole.
void TstSessaoParalela::falhaAMeio_data()
{
    QTest::addColumn<QString>("preparacao");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("lancaNaLinha"); // the conversion throws at this row (0: never)
    QTest::addColumn<bool>("semMemoria");  // ... std::bad_alloc rather than RuntimeError

    const QString dividePorZero = QStringLiteral("SELECT n, 1 / (n - 3000) FROM generate_series(1, 5000) n");
    const QString inteira = QStringLiteral("SELECT n FROM generate_series(1, 5000) n");
    QTest::newRow("division by zero at row 3000") << QString() << dividePorZero << 0 << false;
    QTest::newRow("statement time-out after row 2500")
        << "SET statement_timeout = '300ms'"
        << "SELECT n, CASE WHEN n > 2500 THEN pg_sleep(5) END FROM generate_series(1, 5000) n" << 0 << false;
    QTest::newRow("conversion fails at row 2500") << QString() << inteira << 2500 << false;
    QTest::newRow("memory runs out at row 2500") << QString() << inteira << 2500 << true;
}

void TstSessaoParalela::falhaAMeio()
{
    QFETCH(QString, preparacao);
    QFETCH(QString, sql);
    QFETCH(int, lancaNaLinha);
    QFETCH(bool, semMemoria);
    TestDatabase bd(QStringLiteral("paralelafalha"));
    if (!preparacao.isEmpty())
        bd.exec(preparacao);
    LeituraFundo<int> leitura(SessaoParalela(bd.connection()), FragmentoSql(sql),
                              [lancaNaLinha, semMemoria](const QSqlQuery &q, std::vector<int> &lote) {
                                  const int n = q.value(0).toInt();
                                  if (n == lancaNaLinha) {
                                      if (semMemoria)
                                          throw std::bad_alloc();
                                      throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Overflow"));
                                  }
                                  lote.push_back(n);
                              });
    std::vector<int> r;
    bool erro = false, memoria = false;
    try {
        while (leitura.recebe(r)) {
        }
    } catch (const RuntimeError &) {
        erro = true;
    } catch (const std::bad_alloc &) {
        memoria = true;
    }
    QCOMPARE(memoria, semMemoria);
    QCOMPARE(erro, !semMemoria);
    QVERIFY(r.size() < 5000);
}

// A read given another session's exported instant sees the rows as they stood then, whatever
// was committed after.
void TstSessaoParalela::umSoInstante()
{
    TestDatabase bd(QStringLiteral("paralelainstante"));
    bd.exec(QStringLiteral("CREATE TABLE t (v int)"));
    bd.exec(QStringLiteral("INSERT INTO t SELECT generate_series(1, 10)"));
    const QSqlDatabase db = bd.connection();
    QSqlDatabase outra = TestCluster::get().superuserConnection(QStringLiteral("outra"), bd.name());
    QVERIFY(outra.open());
    {
        Transaccao instante(db, Transaccao::Instantanea{});
        const QString nome = instante.exportaInstantaneo();
        QVERIFY(!nome.isEmpty());
        Consulta::executa(outra, FragmentoSql("INSERT INTO t SELECT generate_series(11, 20)"));
        LeituraFundo<int> leitura(
            SessaoParalela(db), FragmentoSql("SELECT count(*) FROM t"),
            [](const QSqlQuery &q, std::vector<int> &lote) { lote.push_back(q.value(0).toInt()); }, nome);
        leitura.aguardaInicio();
        instante.confirmar();
        // Committed after the import: not seen either.
        Consulta::executa(outra, FragmentoSql("DELETE FROM t"));
        std::vector<int> r;
        while (leitura.recebe(r)) {
        }
        QCOMPARE(r, std::vector<int>{10});
    }
    outra.close();
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("outra"));
    QCOMPARE(Consulta::primeiroValor(db, FragmentoSql("SELECT count(*) FROM t")).toInt(), 0);
}

QTEST_GUILESS_MAIN(TstSessaoParalela)
#include "tst_sessao_paralela.moc"
