// Rows read through the query kit on the real server: a read that fails in the middle of its
// rows raises the server's error instead of ending short, a lost connection reaches the
// reconnection, and no statement on the same connection throws away rows still streaming.
#include "support/main_teste.h"
#include "support/test_database.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/ligacao_perdida.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QTest>

#include <optional>

namespace {

// Reads every row of `sql` on `db`: the rows read and, when the read failed, its error.
struct Lido {
    int linhas = 0;
    std::optional<RuntimeError> erro;
};

Lido le(const QSqlDatabase &db, const QString &sql)
{
    Lido r;
    try {
        QSqlQuery q = Consulta::executa(db, FragmentoSql(sql));
        while (Consulta::proxima(q))
            ++r.linhas;
    } catch (const RuntimeError &e) {
        r.erro = e;
    }
    return r;
}

class VigiaRegista final : public VigiaLigacaoPerdida {
public:
    void perdida(const QSqlDriver *, Momento) override { ++perdas; }
    bool pendente() const override { return false; }
    int perdas = 0;
};

qint64 pidDe(const QSqlDatabase &db)
{
    return Consulta::primeiroValor(db, FragmentoSql("SELECT pg_backend_pid()")).toLongLong();
}

} // namespace

class TstConsultaLinhas : public QObject {
    Q_OBJECT

private slots:
    void falhaAMeio_data();
    void falhaAMeio();
    void ligacaoPerdidaAMeio();
    void outroComandoDuranteLeitura_data();
    void outroComandoDuranteLeitura();
    void leituraInteiraDeixaOutrosComandos();
};

// A row's expression failing at row N and the statement's time-out reached after N rows: the
// rows before it come, then the server's error, never an end that looks whole.
void TstConsultaLinhas::falhaAMeio_data()
{
    QTest::addColumn<QString>("preparacao");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("lidas");
    QTest::addColumn<QString>("sqlState");

    QTest::newRow("division by zero at row 3000")
        << QString() << "SELECT n, 1 / (n - 3000) FROM generate_series(1, 5000) n" << 2999 << "22012";
    QTest::newRow("statement time-out after row 2500")
        << "SET statement_timeout = '300ms'"
        << "SELECT n, CASE WHEN n > 2500 THEN pg_sleep(5) END FROM generate_series(1, 5000) n" << 2500 << "57014";
    QTest::newRow("whole") << QString() << "SELECT n FROM generate_series(1, 5000) n" << 5000 << QString();
}

void TstConsultaLinhas::falhaAMeio()
{
    QFETCH(QString, preparacao);
    QFETCH(QString, sql);
    QFETCH(int, lidas);
    QFETCH(QString, sqlState);
    TestDatabase bd(QStringLiteral("consultalinhas"));
    if (!preparacao.isEmpty())
        bd.exec(preparacao);
    const Lido r = le(bd.connection(), sql);
    QCOMPARE(r.linhas, lidas);
    QCOMPARE(r.erro.has_value(), !sqlState.isEmpty());
    if (r.erro) {
        QCOMPARE(r.erro->number(), NumeroErroSqlState(sqlState));
        QCOMPARE(r.erro->info().source, QStringLiteral("PostgreSQL"));
    }
    // The connection is still good for the next statement.
    QCOMPARE(Consulta::primeiroValor(bd.connection(), FragmentoSql("SELECT 7")).toInt(), 7);
}

// The session ended by the server while its rows stream: the error comes and the watcher that
// mends connections hears of it.
void TstConsultaLinhas::ligacaoPerdidaAMeio()
{
    TestDatabase bd(QStringLiteral("consultaperdida"));
    const QSqlDatabase db = bd.connection();
    const qint64 pid = pidDe(db);
    VigiaRegista vigia;
    VigiaLigacaoPerdida *anterior = VigiaLigacaoPerdida::instalar(&vigia);
    int linhas = 0;
    std::optional<RuntimeError> erro;
    try {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql("SELECT n, CASE WHEN n > 100 THEN pg_sleep(0.01) END FROM generate_series(1, 5000) n"));
        while (Consulta::proxima(q)) {
            if (++linhas == 1) {
                QSqlDatabase outra = TestCluster::get().superuserConnection(QStringLiteral("carrasco"), bd.name());
                QVERIFY(outra.open());
                Consulta::executa(outra, FragmentoSql(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));
                outra.close();
            }
        }
    } catch (const RuntimeError &e) {
        erro = e;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("carrasco"));
    VigiaLigacaoPerdida::instalar(anterior);
    QVERIFY(erro.has_value());
    QVERIFY(linhas < 5000);
    QCOMPARE(vigia.perdas, 1);
}

// Another statement while rows still stream on the connection: it runs, and the read it cut
// short says so at its next row instead of ending as if whole. A read left before its end by
// its own choice frees the connection; one read to its end leaves nothing behind.
void TstConsultaLinhas::outroComandoDuranteLeitura_data()
{
    QTest::addColumn<int>("passo");
    QTest::newRow("a read") << 0;
    QTest::newRow("a write") << 1;
    QTest::newRow("a transaction") << 2;
    QTest::newRow("an isolated step") << 3;
}

void TstConsultaLinhas::outroComandoDuranteLeitura()
{
    QFETCH(int, passo);
    TestDatabase bd(QStringLiteral("consultaoutro"));
    bd.exec(QStringLiteral("CREATE TABLE t (v int)"));
    const QSqlDatabase db = bd.connection();
    QSqlQuery q = Consulta::executa(db, FragmentoSql("SELECT n FROM generate_series(1, 5000) n"));
    int linhas = 0;
    while (linhas < 200 && Consulta::proxima(q))
        ++linhas;
    QVERIFY(Consulta::leituraEmCurso(db.driver()));
    switch (passo) {
    case 0:
        QCOMPARE(Consulta::primeiroValor(db, FragmentoSql("SELECT 1")).toInt(), 1);
        break;
    case 1:
        Consulta::executa(db, FragmentoSql("INSERT INTO t VALUES (?)", {1}));
        break;
    case 2: {
        Transaccao t(db);
        Consulta::executa(db, FragmentoSql("INSERT INTO t VALUES (?)", {1}));
        t.confirmar();
        break;
    }
    default: {
        QSqlQuery outra(db);
        QVERIFY(executaIsolado(outra, db, FragmentoSql("SELECT 1")));
    }
    }
    QString erro;
    try {
        while (Consulta::proxima(q))
            ++linhas;
    } catch (const RuntimeError &e) {
        erro = e.info().description;
    }
    QCOMPARE(erro, QString::fromUtf16(Consulta::LeituraInterrompida));
    QVERIFY(linhas < 5000);

    // Read to its end: the next statement cuts nothing.
    QSqlQuery inteira = Consulta::executa(db, FragmentoSql("SELECT n FROM generate_series(1, 300) n"));
    linhas = 0;
    while (Consulta::proxima(inteira))
        ++linhas;
    QCOMPARE(linhas, 300);
    QVERIFY(!Consulta::leituraEmCurso(db.driver()));
    // Left before its end on purpose: the connection is free at once.
    QSqlQuery parada = Consulta::executa(db, FragmentoSql("SELECT n FROM generate_series(1, 5000) n"));
    QVERIFY(Consulta::proxima(parada));
    Consulta::termina(parada);
    QVERIFY(!Consulta::leituraEmCurso(db.driver()));
    QCOMPARE(Consulta::primeiroValor(db, FragmentoSql("SELECT 2")).toInt(), 2);
    Consulta::executa(parada, FragmentoSql("SELECT n FROM generate_series(1, 3) n"));
    linhas = 0;
    while (Consulta::proxima(parada))
        ++linhas;
    QCOMPARE(linhas, 3);
}

// Rows taken whole: a statement between them loses none.
void TstConsultaLinhas::leituraInteiraDeixaOutrosComandos()
{
    TestDatabase bd(QStringLiteral("consultainteira"));
    bd.exec(QStringLiteral("CREATE TABLE t (v int)"));
    const QSqlDatabase db = bd.connection();
    QSqlQuery q = Consulta::executaInteira(db, FragmentoSql("SELECT n FROM generate_series(1, 5000) n"));
    int linhas = 0;
    while (Consulta::proxima(q)) {
        if (++linhas % 1000 == 0)
            Consulta::executa(db, FragmentoSql("INSERT INTO t VALUES (?)", {linhas}));
    }
    QCOMPARE(linhas, 5000);
    QCOMPARE(Consulta::primeiroValor(db, FragmentoSql("SELECT count(*) FROM t")).toInt(), 5);
    // A failure of such a read comes at once, before any row.
    bool falhou = false;
    try {
        Consulta::executaInteira(db, FragmentoSql("SELECT 1 / (n - 3000) FROM generate_series(1, 5000) n"));
    } catch (const RuntimeError &) {
        falhou = true;
    }
    QVERIFY(falhou);
}

ZELVANI_TEST_GUILESS_MAIN(TstConsultaLinhas)
#include "tst_consulta_linhas.moc"
