// The one transaction type and the query kit, on the real server.
#include "support/main_teste.h"
#include "support/test_database.h"
#include "util/consulta.h"
#include "util/frases_servidor.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao.h"
#include "util/transaccao_aberta.h"

#include <QSqlError>
#include <QTest>

namespace {

// Runs on the connection it is given, so inside an open transaction it would also count rows not
// yet committed. The tests therefore call it once their Transaccao is gone. It needs a table t in
// that database.
qint64 conta(const QSqlDatabase &db)
{
    return Consulta::primeiroValor(db, "SELECT count(*) FROM t").toLongLong();
}

} // namespace

// Each test opens its own TestDatabase and drives Transaccao and Consulta through that connection,
// then reads the server back to see what stayed. Blocks in braces set the moment a Transaccao is
// destroyed, and the checks after a block depend on that. Tests with data rows run again under the
// same database name and create table t anew, so TestDatabase must start without it.
class TstTransaccao : public QObject {
    Q_OBJECT

private slots:
    void confirmadaGravaNaoConfirmadaDesfaz();
    void marcaSoALigacaoPartilhada();
    void excepcaoDesfaz();
    void juntaATransaccaoDoChamador();
    void descargaDepoisDosBloqueios_data();
    void descargaDepoisDosBloqueios();
    void consultaFalhaLevantaErro();
    void consultaNumerosExactos();
    void consultaSemValoresCorreComoEsta();
    void falhaLargadaPeloDriverContada_data();
    void falhaLargadaPeloDriverContada();
};

void TstTransaccao::confirmadaGravaNaoConfirmadaDesfaz()
{
    TestDatabase bd(QStringLiteral("transaccao1"));
    bd.exec(QStringLiteral("CREATE TABLE t (v int)"));
    const QSqlDatabase db = bd.connection();
    {
        // Leaves its block without confirmar(), so the destructor has to undo the insert.
        Transaccao t(db);
        Consulta::executa(db, FragmentoSql("INSERT INTO t VALUES (?)", {1}));
    }
    QCOMPARE(conta(db), 0);
    {
        Transaccao t(db);
        Consulta::executa(db, FragmentoSql("INSERT INTO t VALUES (?)", {2}));
        t.confirmar();
    }
    // Only the row with 2 counts; a total of 2 would mean the first block had been written as
    // well.
    QCOMPARE(conta(db), 1);
    QVERIFY(!transaccaoAberta(db));
}

// TransaccaoAberta is a global flag, while transaccaoAberta(db) asks about one connection; they
// differ only in the case of the first letter. The flag follows transactions on LigacaoGeral and
// must ignore those on other connections.
void TstTransaccao::marcaSoALigacaoPartilhada()
{
    TestDatabase geral(QStringLiteral("transaccao2"), LigacaoGeral);
    TestDatabase outra(QStringLiteral("transaccao3"), QStringLiteral("outra"));
    // The flag outlives any single test, so it is put in a known state before the first check.
    TransaccaoAberta = false;
    {
        Transaccao t(outra.connection());
        QVERIFY(!TransaccaoAberta);
    }
    {
        Transaccao t(geral.connection());
        QVERIFY(TransaccaoAberta);
        t.confirmar();
        // Still inside the block: confirmar() itself clears the flag, without waiting for the
        // destructor.
        QVERIFY(!TransaccaoAberta);
    }
    {
        Transaccao t(geral.connection());
        QVERIFY(TransaccaoAberta);
    }
    // Here nothing was confirmed, so it is the destructor that clears the flag.
    QVERIFY(!TransaccaoAberta);
}

void TstTransaccao::excepcaoDesfaz()
{
    TestDatabase bd(QStringLiteral("transaccao4"), LigacaoGeral);
    bd.exec(QStringLiteral("CREATE TABLE t (v int)"));
    const QSqlDatabase db = bd.connection();
    bool apanhou = false;
    try {
        Transaccao t(db);
        Consulta::executa(db, "INSERT INTO t VALUES (1)");
        // Raises RuntimeError, so confirmar() below is not reached. Unwinding destroys t before
        // the catch body runs, and the valid first insert must go with it.
        Consulta::executa(db, "INSERT INTO tabela_que_nao_existe VALUES (1)");
        t.confirmar();
    } catch (const RuntimeError &) {
        apanhou = true;
    }
    QVERIFY(apanhou);
    QVERIFY(!TransaccaoAberta);
    QVERIFY(!transaccaoAberta(db));
    QCOMPARE(conta(db), 0);
}

void TstTransaccao::juntaATransaccaoDoChamador()
{
    TestDatabase bd(QStringLiteral("transaccao5"), LigacaoGeral);
    bd.exec(QStringLiteral("CREATE TABLE t (v int)"));
    const QSqlDatabase db = bd.connection();
    {
        Transaccao exterior(db);
        {
            // With a transaction already open on db, this mode joins it instead of starting one:
            // propria() is false and confirmar() leaves the outcome to the outer object.
            Transaccao interior(db, Transaccao::Modo::JuntaSeAberta);
            QVERIFY(!interior.propria());
            Consulta::executa(db, "INSERT INTO t VALUES (1)");
            interior.confirmar();
        }
        // The joined one neither committed nor ended the caller's transaction.
        QVERIFY(transaccaoAberta(db));
        QVERIFY(TransaccaoAberta);
    }
    // The outer transaction was never confirmed, so the row is lost even though the inner one
    // called confirmar().
    QCOMPARE(conta(db), 0);
    {
        // The same mode with nothing open starts a transaction of its own, and this time
        // confirmar() really commits.
        Transaccao sozinha(db, Transaccao::Modo::JuntaSeAberta);
        QVERIFY(sozinha.propria());
        Consulta::executa(db, "INSERT INTO t VALUES (1)");
        sozinha.confirmar();
    }
    QCOMPARE(conta(db), 1);
}

void TstTransaccao::descargaDepoisDosBloqueios_data()
{
    QTest::addColumn<bool>("comUltimo");
    QTest::newRow("confirmar()") << false;
    QTest::newRow("confirmar(ultimo)") << true;
}

// The commit does not wait for the disk while it holds the transaction's locks, yet confirmar()
// returns only once the log is on disk past it; the session's own setting is left as it was.
void TstTransaccao::descargaDepoisDosBloqueios()
{
    QFETCH(bool, comUltimo);
    TestDatabase bd(QStringLiteral("transaccao_descarga"), LigacaoGeral);
    bd.exec(QStringLiteral("CREATE TABLE t (v int)"));
    const QSqlDatabase db = bd.connection();
    const auto valor = [&](const char *sql) { return Consulta::primeiroValor(db, FragmentoSql(sql)).toString(); };
    // With synchronous_commit off the server still writes its log in the background, so a single
    // round could find it on disk by luck. Twenty rounds make that much less likely.
    for (int i = 0; i < 20; ++i) {
        Transaccao t(db);
        // This lock is held until the transaction ends, so a commit that waited for the disk would
        // keep other holders waiting too.
        Consulta::executa(db, FragmentoSql("SELECT pg_advisory_xact_lock(23126, 78)"));
        t.descargaForaDaVez();
        QCOMPARE(valor("SHOW synchronous_commit"), QStringLiteral("off"));
        Consulta::executa(db, FragmentoSql("INSERT INTO t VALUES (?)", {i}));
        // Taken after the insert and before the commit, so the commit record lies beyond this
        // position. A flush position strictly greater than it shows the log reached the disk past
        // the insert.
        const QString antes = valor("SELECT pg_current_wal_insert_lsn()::text");
        if (comUltimo)
            QCOMPARE(t.confirmar(QStringLiteral("SELECT 'feito'")), QStringList{QStringLiteral("feito")});
        else
            t.confirmar();
        QCOMPARE(Consulta::primeiroValor(db, FragmentoSql("SELECT pg_current_wal_flush_lsn() > CAST(? AS pg_lsn)",
                                                          {antes}))
                     .toBool(),
                 true);
        // Read after confirmar() but with t still alive: the setting must be back by the time
        // confirmar() returns.
        QCOMPARE(valor("SHOW synchronous_commit"), QStringLiteral("on"));
    }
    QCOMPARE(conta(db), 20);
}

void TstTransaccao::consultaFalhaLevantaErro()
{
    TestDatabase bd(QStringLiteral("transaccao7"), QStringLiteral("kit"));
    QVERIFY_THROWS_EXCEPTION(RuntimeError, Consulta::executa(bd.connection(), "SELECT * FROM nada"));
    // No row is not a failure: primeiraLinha gives an empty optional and primeiroValor an invalid
    // QVariant, and neither raises.
    QVERIFY(!Consulta::primeiraLinha(bd.connection(), "SELECT 1 WHERE false").has_value());
    QVERIFY(!Consulta::primeiroValor(bd.connection(), "SELECT 1 WHERE false").isValid());
}

void TstTransaccao::consultaNumerosExactos()
{
    TestDatabase bd(QStringLiteral("transaccao8"), QStringLiteral("kit"));
    // The number has 19 significant digits, more than a double can hold. It is bound as text and
    // compared as text, so a passage through floating point would show in the last decimals: .5806
    // plus 0.0001 must read .5807.
    const QVariant v = Consulta::primeiroValor(
        bd.connection(), FragmentoSql("SELECT ?::numeric(19,4) + 0.0001", {QStringLiteral("922337203685477.5806")}));
    QCOMPARE(v.toString(), QStringLiteral("922337203685477.5807"));
}

void TstTransaccao::consultaSemValoresCorreComoEsta()
{
    // Definitions and settings cannot be prepared by the server: without values they run as written.
    TestDatabase bd(QStringLiteral("transaccao9"), QStringLiteral("kit"));
    const QSqlDatabase db = bd.connection();
    Consulta::executa(db, "CREATE TABLE t (v int)");
    {
        Transaccao t(db);
        // SET LOCAL lasts only until the transaction ends, so the value has to be read back inside
        // the same block.
        Consulta::executa(db, "SET LOCAL lock_timeout = '15s'");
        QCOMPARE(Consulta::primeiroValor(db, "SHOW lock_timeout").toString(), QStringLiteral("15s"));
        QSqlQuery q(db);
        // executaIsolado returns false instead of raising and keeps the transaction usable. After
        // a plain failure the server would refuse the next insert. The query keeps the error of
        // the failed statement, 22P02 for text that is not a number.
        QVERIFY(!executaIsolado(q, db, "INSERT INTO t VALUES ('x')"));
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("22P02"));
        QVERIFY(executaIsolado(q, db, FragmentoSql("INSERT INTO t VALUES (?)", {1})));
        t.confirmar();
    }
    QCOMPARE(conta(db), 1);
    QSqlQuery q(db);
    Consulta::executa(q, FragmentoSql("SELECT v FROM t WHERE v = ?", {1}));
    QCOMPARE(q.size(), 1);
}

void TstTransaccao::falhaLargadaPeloDriverContada_data()
{
    // The refusal the driver drops, and what comes next in the transaction: a statement, the commit,
    // or a last statement sent with the commit.
    QTest::addColumn<QString>("cortado");
    QTest::addColumn<QString>("depois");
    QTest::addColumn<QString>("estado");
    // The limit is 100 milliseconds and the sleep 5 seconds, so the server cancels the sleep with
    // 57014. SET LOCAL keeps the limit from outliving the transaction.
    const QString tempo = QStringLiteral("SET LOCAL statement_timeout = 100; SELECT pg_sleep(5)");
    QTest::newRow("time limit, statement") << tempo << "comando" << "57014";
    QTest::newRow("time limit, commit") << tempo << "confirmacao" << "57014";
    QTest::newRow("time limit, last statement and commit") << tempo << "ultimo" << "57014";
    // The same path with an error that is not a time limit, so the state told must come from the
    // failure itself.
    QTest::newRow("division by zero, statement") << QStringLiteral("SELECT 1 / 0") << "comando" << "22012";
}

void TstTransaccao::falhaLargadaPeloDriverContada()
{
    // A statement the driver counts as done (it takes the first answer and drops the refusal that
    // came after it, as with a time limit landing as a statement ends) leaves the transaction
    // failed: what follows is told as that refusal, never as "the transaction had failed before",
    // and nothing is written. A failure rolled back to a savepoint before it is not the one told.
    QFETCH(QString, cortado);
    QFETCH(QString, depois);
    QFETCH(QString, estado);
    TestDatabase bd(QStringLiteral("transaccao10"), QStringLiteral("kit"));
    const QSqlDatabase db = bd.connection();
    Consulta::executa(db, "CREATE TABLE t (v int)");
    std::optional<ErrorInfo> erro;
    try {
        Transaccao t(db);
        Consulta::executa(db, FragmentoSql("INSERT INTO t VALUES (?)", {1}));
        QSqlQuery isolada(db);
        // Leaves an earlier failure, 22P02, already rolled back. If that one were remembered, the
        // state compared below would be wrong.
        QVERIFY(!executaIsolado(isolada, db, "INSERT INTO t VALUES ('x')"));
        QSqlQuery q(db);
        // The test rests on exec() returning true here: the answer to SELECT 1 hides the refusal
        // of what follows it in the same string.
        QVERIFY2(q.exec(QStringLiteral("SELECT 1; ") + cortado), qPrintable(q.lastError().text()));
        if (depois == u"comando")
            Consulta::executa(db, FragmentoSql("INSERT INTO t VALUES (?)", {2}));
        else if (depois == u"confirmacao")
            t.confirmar();
        else
            t.confirmar(QStringLiteral("SELECT 1"));
    } catch (const RuntimeError &e) {
        erro = e.info();
    }
    // Stays empty if nothing was raised, so a commit that passed in silence fails here.
    QVERIFY(erro);
    QCOMPARE(erro->estadoSql, estado);
    QCOMPARE(erro->description, FraseEstadoSql(estado));
    QVERIFY(!transaccaoAberta(db));
    QCOMPARE(conta(db), 0);
    // A refusal of a later transaction is its own.
    {
        // Same connection as before, so a refusal kept from the first transaction would show up
        // here in place of 42P01, the code for a table that does not exist.
        Transaccao t(db);
        QVERIFY_THROWS_EXCEPTION(RuntimeError, Consulta::executa(db, "SELECT * FROM nada"));
        try {
            Consulta::executa(db, "SELECT 1");
            QFAIL("the failed transaction took a statement");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.info().estadoSql, QStringLiteral("42P01"));
        }
    }
}

ZELVANI_TEST_GUILESS_MAIN(TstTransaccao)
#include "tst_transaccao.moc"
