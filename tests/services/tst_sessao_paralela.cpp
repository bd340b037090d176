// A worker thread's own connection works as the program session does, and a background read
// hands every row over in order, reports the server's refusal, and stops at once when dropped.
#include "support/test_database.h"

#include "services/leitura_fundo.h"
#include "services/sessao_paralela.h"
#include "util/runtime_error.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QtTest>

#include <thread>

class TstSessaoParalela : public QObject {
    Q_OBJECT
private slots:
    void mesmoEstado_data();
    void mesmoEstado();
    void linhasPorOrdem();
    void recusaDoServidor();
    void paraQuandoLargada();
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

QTEST_GUILESS_MAIN(TstSessaoParalela)
#include "tst_sessao_paralela.moc"
