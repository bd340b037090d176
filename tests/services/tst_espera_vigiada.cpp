// The lock kit's watched wait: whatever the work waited for, past the bound it ends with the
// sentence naming whoever kept it waiting, seen while it waited, and nobody merely queued behind
// that holder; a wait nothing bounded is cut a little past the bound all the same; a failure
// already naming someone gains whom the watcher saw; a statement the server cut by its time
// limit while working, not waiting for a lock, blames nobody; the session's own wait is put back
// after work that bounded it; a program lock lasts as long as its transaction. A deadlock whose
// other session has gone by the time it is told is tried again: it then goes through, or names
// whoever holds what the second try waits for. The whole work's deadline lasts as long as the work.
#include "support/main_teste.h"

#include "support/espera_bloqueio.h"

#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "support/test_database.h"
#include "util/consulta.h"
#include "util/ligacao_pq.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <thread>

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
    void soNomeiaQuemSegura();
    void pelosSegueACadeia();
    void tempoDoServidorNaoEBloqueio();
    void bloqueioDoProgramaDuraATransaccao();
    void discoEsperadoNoFim();
    void impasseSemOutraSessaoTentaDeNovo_data();
    void impasseSemOutraSessaoTentaDeNovo();
    void prazoSoDuranteAObra();

private:
    static QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }
    // Another session holding, in a transaction left open, what `sql` takes.
    QSqlDatabase titular(const QString &sql);
    // A session of the login `login` (made for the test) over TCP, open, under `nome`.
    QSqlDatabase sessaoDe(const QString &nome, const QString &login);
    // True once the session `pid` is gone (looked at from a connection of its own).
    bool sessaoTermina(int pid);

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

QSqlDatabase TstEsperaVigiada::sessaoDe(const QString &nome, const QString &login)
{
    executa(geral(), QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                                    "CREATE ROLE %1 LOGIN PASSWORD 'Vigia#1'; END IF; END $$")
                         .arg(login));
    executa(geral(), QStringLiteral("GRANT ALL ON TABLE chaves TO %1").arg(login));
    m_ligacoes << nome;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(TestCluster::get().port);
    db.setDatabaseName(m_bd->name());
    db.setUserName(login);
    db.setPassword(QStringLiteral("Vigia#1"));
    if (!db.open())
        qFatal("%s", qPrintable(db.lastError().text()));
    return db;
}

void TstEsperaVigiada::initTestCase()
{
    m_bd = std::make_unique<TestDatabase>(QStringLiteral("espera_vigiada"), QStringLiteral("LigacaoGeral"),
                                          TestDatabase::Forma::Simples);
    executa(geral(), QStringLiteral("CREATE TABLE chaves (id text PRIMARY KEY, n integer)"));
    executa(geral(), QStringLiteral("INSERT INTO chaves VALUES ('a', 1)"));
    // Short for a test; the watcher's first look comes at half of it.
    Bloqueios::defineLimite(std::chrono::milliseconds(2000));
}

void TstEsperaVigiada::cleanupTestCase()
{
    Bloqueios::defineLimite(Bloqueios::LimiteNormal);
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
        Bloqueios::vigiada(geral(), [&] {
            Transaccao t(geral());
            Bloqueios::limitaEspera(geral());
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
// moment past the bound, and told as a lock wait, never as a statement cancelled.
void TstEsperaVigiada::esperaSemLimiteCortada()
{
    QSqlDatabase outra = titular(QStringLiteral("LOCK TABLE chaves IN ACCESS EXCLUSIVE MODE"));
    const QString inicio = QStringLiteral("A cópia esperou demasiado e não foi feita: a tabela chaves está bloqueada");
    QElapsedTimer relogio;
    relogio.start();
    try {
        Bloqueios::vigiada(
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
        Bloqueios::vigiada(geral(), [&] {
            try {
                Transaccao t(geral());
                Bloqueios::limitaEspera(geral());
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
    Bloqueios::limitada(geral(), [&] { durante = espera(); });
    QCOMPARE(durante, QStringLiteral("2s"));
    QCOMPARE(espera(), QStringLiteral("42s"));

    QSqlDatabase outra = titular(QStringLiteral("SELECT pg_advisory_xact_lock(23126, 8)"));
    QVERIFY_THROWS_EXCEPTION(EsperaExcedida, Bloqueios::limitada(geral(), [&] {
        Transaccao t(geral());
        Bloqueios::tomaDoProgramaEmQualquerBase(geral(), 8);
        t.confirmar();
    }));
    QVERIFY(outra.rollback());
    QCOMPARE(espera(), QStringLiteral("42s"));
}

// The holder's colleague asks for the same lock first and queues behind him: the server counts
// him among those the work waits for (pg_blocking_pids), yet he holds nothing of it. Only the
// holder is named.
void TstEsperaVigiada::soNomeiaQuemSegura()
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString dono = QStringLiteral("vb%1_dono").arg(pid), fila = QStringLiteral("vb%1_fila").arg(pid);
    QSqlDatabase segura = sessaoDe(QStringLiteral("segura"), dono);
    QVERIFY(segura.transaction());
    executa(segura, QStringLiteral("SELECT pg_advisory_xact_lock(23126, 11)"));
    QSqlDatabase atras = sessaoDe(QStringLiteral("atras"), fila);
    pg_conn *c = ligacaoPq(atras);
    QVERIFY(PQsendQuery(c, "BEGIN; SELECT pg_advisory_xact_lock(23126, 11)") == 1);
    QVERIFY(outraSessaoEspera(geral(), [] { return false; }));

    const QString inicio = QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado");
    try {
        Bloqueios::vigiada(geral(), [&] {
            Transaccao t(geral());
            Bloqueios::limitaEspera(geral());
            Bloqueios::tomaDoProgramaEmQualquerBase(geral(), 11);
            t.confirmar();
        });
        QFAIL("the work went through a lock held");
    } catch (const EsperaExcedida &e) {
        QCOMPARE(e.info().description, frase(inicio, dono));
    }
    QVERIFY(segura.rollback());
    // The colleague's turn comes; his answers are read before his session goes.
    while (PGresult *r = PQgetResult(c))
        PQclear(r);
    executa(atras, QStringLiteral("ROLLBACK"));
    segura.close();
    atras.close();
    executa(geral(), QStringLiteral("REVOKE ALL ON TABLE chaves FROM %1, %2; DROP ROLE %1; DROP ROLE %2").arg(dono, fila));
}

// Asked after the rollback, the holders the conditions find are followed to the head of their
// chain: a colleague holding what they select while he queues behind the clerk is never named,
// the clerk is, though he holds nothing they select.
void TstEsperaVigiada::pelosSegueACadeia()
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString dono = QStringLiteral("vc%1_dono").arg(pid), fila = QStringLiteral("vc%1_fila").arg(pid);
    QSqlDatabase segura = sessaoDe(QStringLiteral("segura"), dono);
    QVERIFY(segura.transaction());
    executa(segura, QStringLiteral("SELECT pg_advisory_xact_lock(23126, 12)"));
    QSqlDatabase atras = sessaoDe(QStringLiteral("atras"), fila);
    QVERIFY(atras.transaction());
    executa(atras, QStringLiteral("SELECT pg_advisory_xact_lock(23126, 13)"));
    pg_conn *c = ligacaoPq(atras);
    QVERIFY(PQsendQuery(c, "SELECT pg_advisory_xact_lock(23126, 12)") == 1);
    QVERIFY(outraSessaoEspera(geral(), [] { return false; }));

    const QString inicio = QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado");
    const EsperaExcedida e = Bloqueios::pelos(geral(), Bloqueios::bloqueioDoPrograma(13));
    QCOMPARE(e.info().description, frase(inicio, dono));
    QVERIFY(segura.rollback());
    while (PGresult *r = PQgetResult(c))
        PQclear(r);
    executa(atras, QStringLiteral("ROLLBACK"));
    segura.close();
    atras.close();
    executa(geral(), QStringLiteral("REVOKE ALL ON TABLE chaves FROM %1, %2; DROP ROLE %1; DROP ROLE %2").arg(dono, fila));
}

// A server too slow to answer: the statement is cut by its time limit while it works. The work
// had waited for a colleague's lock before (the watcher saw him), got it, and then ran out of
// time: the failure blames nobody and says the server did not answer in time.
void TstEsperaVigiada::tempoDoServidorNaoEBloqueio()
{
    std::atomic<bool> preso{false};
    std::thread colega([&] {
        {
            QSqlDatabase db = TestCluster::get().superuserConnection(QStringLiteral("colega"), m_bd->name());
            if (!db.open() || !db.transaction())
                qFatal("%s", qPrintable(db.lastError().text()));
            executa(db, QStringLiteral("SELECT pg_advisory_xact_lock(23126, 12)"));
            preso = true;
            // Past half the bound, when the watcher looks.
            QThread::msleep(1600);
            db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("colega"));
    });
    while (!preso)
        QThread::msleep(5);
    try {
        Bloqueios::vigiada(geral(), [&] {
            Transaccao t(geral());
            Bloqueios::limitaEspera(geral());
            Bloqueios::tomaDoProgramaEmQualquerBase(geral(), 12);
            Consulta::executa(geral(), FragmentoSql("SET LOCAL statement_timeout = '1500ms'"));
            Consulta::executa(geral(), FragmentoSql("SELECT pg_sleep(5)"));
            t.confirmar();
        });
        QFAIL("a statement past its time limit went through");
    } catch (const EsperaExcedida &e) {
        QFAIL(qPrintable(QStringLiteral("told as a lock: ") + e.info().description));
    } catch (const RuntimeError &e) {
        QCOMPARE(e.info().estadoSql, QStringLiteral("57014"));
        QCOMPARE(e.info().description,
                 QStringLiteral("O servidor de base de dados não respondeu a tempo e a operação foi anulada: "
                                "nada foi gravado. Tente novamente."));
    }
    colega.join();
}

// The kit's program lock is the transaction's: held while it lasts, gone at its rollback.
void TstEsperaVigiada::bloqueioDoProgramaDuraATransaccao()
{
    const auto bloqueios = [] {
        return Consulta::primeiroValor(geral(), FragmentoSql("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                                             "AND classid = 23126 AND objid = 77 AND pid = pg_backend_pid()"))
            .toInt();
    };
    {
        Transaccao t(geral());
        Bloqueios::tomaDoProgramaEmQualquerBase(geral(), 77);
        QCOMPARE(bloqueios(), 1);
    }
    QCOMPARE(bloqueios(), 0);
}

// A commit that does not wait for the disk inside watched work (the savers' turn) still has its
// wait: put off past the watcher's stop, done before the work returns.
void TstEsperaVigiada::discoEsperadoNoFim()
{
    const auto valor = [](const char *sql) { return Consulta::primeiroValor(geral(), FragmentoSql(sql)).toString(); };
    QString antes;
    Bloqueios::vigiada(geral(), [&] {
        Transaccao t(geral());
        t.descargaForaDaVez();
        Consulta::executa(geral(), FragmentoSql("UPDATE chaves SET n = n WHERE id = 'a'"));
        antes = valor("SELECT pg_current_wal_insert_lsn()::text");
        t.confirmar();
    });
    QCOMPARE(Consulta::primeiroValor(geral(), FragmentoSql("SELECT pg_current_wal_flush_lsn() > CAST(? AS pg_lsn)",
                                                           {antes}))
                 .toBool(),
             true);
    QCOMPARE(valor("SHOW synchronous_commit"), QStringLiteral("on"));
}

void TstEsperaVigiada::impasseSemOutraSessaoTentaDeNovo_data()
{
    QTest::addColumn<bool>("sai");      // the clerk ends his session once he has forced the deadlock
    QTest::addColumn<bool>("terceiro"); // a third session holds what a second try waits for
    QTest::addColumn<int>("vezes");     // how often the work ran
    QTest::addColumn<QString>("texto"); // what the user reads ("" when it went through)
    QTest::newRow("the clerk stays: named, not tried again")
        << false << false << 1
        << QStringLiteral("A operação e a do utilizador %1 esperavam uma pela outra, e o servidor anulou-a: nada foi "
                          "alterado. Tente novamente.")
               .arg(TestCluster::get().superuser);
    QTest::newRow("the clerk gone: tried again, saves") << true << false << 2 << QString();
    QTest::newRow("the clerk gone, a colleague holding then: he is named")
        << true << true << 2
        << frase(QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado"),
                 QStringLiteral("vb%1_terc").arg(QCoreApplication::applicationPid()));
}

// The work's deadline bounds its waits, inner work's included, and nothing after it: a later
// transaction on the connection bounds its waits by the whole bound again, the session's own
// setting never takes what was left of the work's, and a transaction the work joined gets its own
// setting back.
void TstEsperaVigiada::prazoSoDuranteAObra()
{
    const auto espera = [] {
        return Consulta::primeiroValor(geral(), FragmentoSql("SELECT current_setting('lock_timeout')")).toString();
    };
    const auto esperaDaTransaccao = [&] {
        Transaccao t(geral());
        Bloqueios::limitaEspera(geral());
        const QString r = espera();
        t.confirmar();
        return r;
    };
    const auto milissegundos = [](const QString &s) {
        return s.endsWith(QLatin1String("ms")) ? s.chopped(2).toInt() : s.chopped(1).toInt() * 1000;
    };
    QString interior, daSessao;
    Bloqueios::vigiada(geral(), [&] {
        QThread::msleep(500);
        Bloqueios::vigiada(geral(), [&] { interior = esperaDaTransaccao(); });
        Bloqueios::limitaEsperaDaSessao(geral());
        daSessao = espera();
    });
    executa(geral(), QStringLiteral("SET lock_timeout = 0"));
    QVERIFY2(milissegundos(interior) <= 1500, qPrintable(interior));
    QCOMPARE(daSessao, QStringLiteral("2s"));
    QCOMPARE(esperaDaTransaccao(), QStringLiteral("2s"));
    QCOMPARE(espera(), QStringLiteral("0"));

    QVERIFY(geral().transaction());
    executa(geral(), QStringLiteral("SET LOCAL lock_timeout = '42s'"));
    QString naJuntada;
    Bloqueios::vigiada(geral(), [&] {
        Bloqueios::limitaEspera(geral());
        naJuntada = espera();
    });
    QVERIFY2(milissegundos(naJuntada) <= 2000, qPrintable(naJuntada));
    QCOMPARE(espera(), QStringLiteral("42s"));
    QVERIFY(geral().rollback());
}

// The work takes lock 13 and then the row the clerk changed; the clerk, in one statement, waits
// until it waits, asks for lock 13 and (in some rows) ends his own session. The server ends the
// work (the first to wait, the clerk's deadlock check set far off). The work sees the clerk's
// session gone before it is told: the order that names nobody.
void TstEsperaVigiada::impasseSemOutraSessaoTentaDeNovo()
{
    QFETCH(bool, sai);
    QFETCH(bool, terceiro);
    QFETCH(int, vezes);
    QFETCH(QString, texto);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    executa(geral(), QStringLiteral("UPDATE chaves SET n = 1 WHERE id = 'a'"));
    QSqlDatabase terc;
    if (terceiro) {
        terc = sessaoDe(QStringLiteral("terceiro"), QStringLiteral("vb%1_terc").arg(pid));
        QVERIFY(terc.transaction());
        executa(terc, QStringLiteral("SELECT pg_advisory_xact_lock(23126, 14)"));
    }
    QSqlDatabase clerk = titular(QStringLiteral("UPDATE chaves SET n = 7 WHERE id = 'a'"));
    executa(clerk, QStringLiteral("SET deadlock_timeout = '1min'"));
    const int clerkPid = Consulta::primeiroValor(clerk, FragmentoSql("SELECT pg_backend_pid()")).toInt();
    const int meu = Consulta::primeiroValor(geral(), FragmentoSql("SELECT pg_backend_pid()")).toInt();
    pg_conn *c = ligacaoPq(clerk);
    const QString pedido =
        QStringLiteral("DO $$ BEGIN WHILE NOT EXISTS (SELECT 1 FROM pg_locks WHERE pid = %1 AND NOT granted) LOOP "
                       "PERFORM pg_sleep(0.005); END LOOP; PERFORM pg_advisory_xact_lock(23126, 13); %2 END $$")
            .arg(meu)
            .arg(sai ? QStringLiteral("PERFORM pg_terminate_backend(pg_backend_pid());") : QString());
    QVERIFY(PQsendQuery(c, pedido.toUtf8().constData()) == 1);

    int corridas = 0;
    bool foi = !sai;
    QString aviso;
    try {
        Bloqueios::vigiada(geral(), [&] {
            ++corridas;
            try {
                Transaccao t(geral());
                Bloqueios::limitaEspera(geral());
                Bloqueios::tomaDoProgramaEmQualquerBase(geral(), 13);
                Consulta::executa(geral(), FragmentoSql("UPDATE chaves SET n = n + 1 WHERE id = 'a'"));
                Bloqueios::tomaDoProgramaEmQualquerBase(geral(), 14);
                t.confirmar();
            } catch (const RuntimeError &e) {
                if (sai && e.info().estadoSql == u"40P01")
                    foi = sessaoTermina(clerkPid);
                throw;
            }
        });
    } catch (const EsperaExcedida &e) {
        aviso = e.info().description;
    }
    QVERIFY(foi);
    QCOMPARE(aviso, texto);
    QCOMPARE(corridas, vezes);
    if (!sai) {
        while (PGresult *r = PQgetResult(c))
            PQclear(r);
        QVERIFY(clerk.rollback());
    }
    if (terceiro) {
        QVERIFY(terc.rollback());
        terc.close();
    }
    // Once through, the work's change and nothing of the clerk's.
    QCOMPARE(Consulta::primeiroValor(geral(), FragmentoSql("SELECT n FROM chaves WHERE id = 'a'")).toInt(),
             texto.isEmpty() ? 2 : 1);
    if (terceiro)
        executa(geral(), QStringLiteral("REVOKE ALL ON TABLE chaves FROM vb%1_terc; DROP ROLE vb%1_terc").arg(pid));
}

bool TstEsperaVigiada::sessaoTermina(int pid)
{
    QSqlDatabase vigia = TestCluster::get().superuserConnection(QStringLiteral("vigia_fim"), m_bd->name());
    m_ligacoes << QStringLiteral("vigia_fim");
    if (!vigia.open())
        return false;
    for (int i = 0; i < 4000; ++i) {
        if (!Consulta::primeiroValor(vigia, FragmentoSql("SELECT EXISTS (SELECT 1 FROM pg_stat_get_activity(?))", {pid}))
                 .toBool())
            return true;
        QThread::msleep(5);
    }
    return false;
}

ZELVANI_TEST_GUILESS_MAIN(TstEsperaVigiada)
#include "tst_espera_vigiada.moc"
