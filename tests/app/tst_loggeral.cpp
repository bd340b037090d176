// The activity-log writer on a database built by the schema pass: server date and time, the
// cuts, '' for no detail, the caller's transaction deciding, and failures that never stop the
// caller, told once per connection when the transaction is over.
#include "apoio_esquema.h"
#include "support/main_teste.h"

#include "app/adatabase.h"
#include "app/loggeral.h"
#include "support/fixed_clock.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/sessao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// Drives Grava_LogGeral against a real PostgreSQL database and reads the loggeral table back.
// init() builds a fresh database with the program's structure before each test and each data row,
// and cleanup() lets it go, so a test may rename the log function or use up the sequence without
// putting it back. The login and workstation set once in initTestCase() are expected in each entry
// read. Warnings meant for the user are counted through a RecordingPrompter; they come from the
// event loop, so tests that expect or rule one out run that loop first.
class TstLogGeral : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void primeirosCaracteres_data();
    void primeirosCaracteres();
    void writesOneEntryWithTheServersTime();
    void cutsToTheColumnWidths();
    void entryFollowsTheCallersTransaction();
    void failingWriteInsideATransaction();
    void failureToldOncePerConnection_data();
    void failureToldOncePerConnection();
    void callersFailureIsNotTold_data();
    void callersFailureIsNotTold();
    void batchWritesEveryEntryInOrder();

private:
    std::unique_ptr<TestDatabase> m_bd;
    // One string per entry, its eight columns joined by '|', which the tests split again; a text
    // holding '|' would shift the columns. Ordering by numregisto gives the order of writing.
    QStringList entradas() const
    {
        return apoio::linhas(m_bd->connection(), QStringLiteral(
            "SELECT data, hora, utilizador, machinename, opcao, accao, descricao, detalhe FROM loggeral "
            "ORDER BY numregisto"));
    }
};

void TstLogGeral::initTestCase()
{
    EstadoLogin &l = EstadoLogin::actual();
    // The apostrophe and the accent make each written entry check that the login reaches the
    // server as data and not as part of the statement.
    l.UtilizadorActual = QStringLiteral("Ana'Sá");
    l.NomeMaquina = QStringLiteral("POSTO-01");
}

void TstLogGeral::init()
{
    m_bd = std::make_unique<TestDatabase>(QStringLiteral("loggeral"));
    // A failed check here makes QtTest skip the test itself, so no test runs on a half-built
    // structure.
    QCOMPARE(ADataBase::ActualizaEstrutura(m_bd->connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
}

void TstLogGeral::cleanup() { m_bd.reset(); }

void TstLogGeral::primeirosCaracteres_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("shorter") << QStringLiteral("abc") << 5 << QStringLiteral("abc");
    QTest::newRow("cut") << QStringLiteral("abcdef") << 3 << QStringLiteral("abc");
    // Four characters that take nine bytes in UTF-8 (2+2+2+3): the count is neither of bytes nor
    // of the encoded length.
    QTest::newRow("accents are one character") << QStringLiteral("çãé€x") << 4 << QStringLiteral("çãé€");
    // The emoji is two UTF-16 units, so the text has size 4 and a cut at two units would leave
    // half a pair. Counted by characters, two of them keep three units.
    QTest::newRow("a pair is one character") << QStringLiteral("a😀b") << 2 << QStringLiteral("a😀");
    // QCOMPARE takes a null and an empty QString as equal, so either result passes.
    QTest::newRow("zero") << QStringLiteral("abc") << 0 << QString();
}

void TstLogGeral::primeirosCaracteres()
{
    QFETCH(QString, texto);
    QFETCH(int, n);
    QFETCH(QString, esperado);
    // The leading :: is needed: inside the class the plain name is this test slot.
    QCOMPARE(::primeirosCaracteres(texto, n), esperado);
}

void TstLogGeral::writesOneEntryWithTheServersTime()
{
    // The workstation's clock is far off: the entry carries the server's date and time.
    const FixedClock relogio(QDate(2001, 2, 3), QTime(4, 5, 6));
    RecordingPrompter prompter;
    const QSqlDatabase db = m_bd->connection();
    // Read from the same server before and after the writes, so the entry's own time must fall
    // between the two. The fixed-width form, year first, lets plain string comparison order the
    // times.
    const QString antes = apoio::valor(db, QStringLiteral("SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS')"));
    Grava_LogGeral(db, QStringLiteral("Menu do Zelvani"), QStringLiteral("Entrou"), QStringLiteral("Zelvani"));
    Grava_LogGeral(db, QStringLiteral("Passageiros"), QStringLiteral("Alterou"), QStringLiteral("00001/O'Neil"),
                   QStringLiteral("[Designacao] a -> b\r\n[Email]  -> x"));
    const QString depois = apoio::valor(db, QStringLiteral("SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS')"));

    const QStringList e = entradas();
    QCOMPARE(e.size(), 2);
    const QStringList c = e[0].split(u'|');
    const QString quando = c[0] + u' ' + c[1];
    QVERIFY2(quando >= antes && quando <= depois, qPrintable(quando));
    QCOMPARE(c.mid(2), (QStringList{"Ana'Sá", "POSTO-01", "Menu do Zelvani", "Entrou", "Zelvani", ""}));
    // section(u'|', 2) drops the date and the time. The line break and the double blank in the
    // detail must come back untouched.
    QCOMPARE(e[1].section(u'|', 2), QStringLiteral("Ana'Sá|POSTO-01|Passageiros|Alterou|00001/O'Neil|"
                                                   "[Designacao] a -> b\r\n[Email]  -> x"));
    QCOMPARE(prompter.calls.size(), 0);
}

void TstLogGeral::cutsToTheColumnWidths()
{
    // 99 letters and the emoji make exactly 100 characters but 101 UTF-16 units: the cut at 100
    // drops "resto" and keeps the emoji whole.
    const QString opcao = QString(99, u'o') + QStringLiteral("😀resto");
    const QString detalhe = QString(6000, u'd');
    Grava_LogGeral(m_bd->connection(), opcao, QString(40, u'a'), QString(250, u'ç'), detalhe);
    const QStringList c = entradas().value(0).split(u'|');
    QCOMPARE(c.size(), 8);
    QCOMPARE(c[4], QString(99, u'o') + QStringLiteral("😀"));
    QCOMPARE(c[5], QString(30, u'a'));
    QCOMPARE(c[6], QString(200, u'ç'));
    // 6000 characters are far below the detail's own limit, so nothing is cut.
    QCOMPARE(c[7], detalhe);

    // A detail at the cut is kept whole; past it, cut there without splitting a character.
    m_bd->exec(QStringLiteral("DELETE FROM loggeral"));
    // Exactly MaximoDetalheLogGeral characters, the emoji being the last of them.
    const QString cheio = QString(MaximoDetalheLogGeral - 1, u'x') + QStringLiteral("😀");
    Grava_LogGeral(m_bd->connection(), QStringLiteral("o"), QStringLiteral("a"), QStringLiteral("d"), cheio);
    Grava_LogGeral(m_bd->connection(), QStringLiteral("o"), QStringLiteral("a"), QStringLiteral("d"),
                   cheio + QStringLiteral("mais"));
    // Both rows read the same: the first entry was at the limit and kept whole, the second lost
    // just "mais". The last character shows that the pair was not split.
    QCOMPARE(apoio::linhas(m_bd->connection(), QStringLiteral("SELECT char_length(detalhe) || '|' || "
                                                              "right(detalhe, 1) FROM loggeral ORDER BY numregisto")),
             (QStringList{QStringLiteral("1048576|😀"), QStringLiteral("1048576|😀")}));
}

void TstLogGeral::entryFollowsTheCallersTransaction()
{
    const QSqlDatabase db = m_bd->connection();
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    Grava_LogGeral(db, QStringLiteral("Viagens"), QStringLiteral("Eliminou"), QStringLiteral("Processo: 1"));
    // Asked on the writing connection, which sees its own uncommitted row; the rollback then takes
    // the entry away with the rest.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("1"));
    QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(entradas(), QStringList());

    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    Grava_LogGeral(db, QStringLiteral("Viagens"), QStringLiteral("Eliminou"), QStringLiteral("Processo: 2"));
    QVERIFY(q.exec(QStringLiteral("COMMIT")));
    QCOMPARE(entradas().size(), 1);
}

void TstLogGeral::failingWriteInsideATransaction()
{
    RecordingPrompter prompter;
    const QSqlDatabase db = m_bd->connection();
    // Renaming the function takes it out of the writer's reach, so the write fails on the server.
    // The argument types say which function is meant.
    m_bd->exec(QStringLiteral("ALTER FUNCTION lancloggeral(varchar, varchar, varchar, varchar, varchar, varchar, "
                              "varchar, text) RENAME TO lancloggeral_fora"));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO locker (descricao) VALUES ('antes')")));
    // In PostgreSQL a failed statement spoils the whole transaction until it is rolled back. The
    // next INSERT and the COMMIT can go through only if the writer keeps its failure from reaching
    // the caller's transaction.
    Grava_LogGeral(db, QStringLiteral("Viagens"), QStringLiteral("Adicionou"), QStringLiteral("Processo: 3"));
    // The caller's transaction goes on as if the entry had been written.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO locker (descricao) VALUES ('depois')")));
    QVERIFY(q.exec(QStringLiteral("COMMIT")));
    // The leading comma comes from a row with an empty description that the structure pass left in
    // locker, numbered before the two of this test.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT string_agg(descricao, ',' ORDER BY numregisto) FROM locker")),
             QStringLiteral(",antes,depois"));
    QCOMPARE(entradas(), QStringList());
    // Told once the event loop runs again, after the transaction; a closed connection says nothing.
    Grava_LogGeral(QSqlDatabase(), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
    // QTRY_COMPARE runs the event loop while it waits, which lets the postponed warning out. Two
    // calls wrote nothing by now, and the count of one shows that the one without a connection
    // stayed silent.
    QTRY_COMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].operation, QStringLiteral("alertInfo"));
    QCOMPARE(entradas(), QStringList());
}

void TstLogGeral::failureToldOncePerConnection_data()
{
    QTest::addColumn<QString>("causa");
    QTest::addColumn<bool>("emTransaccao");
    const QString semFuncao = QStringLiteral("ALTER FUNCTION lancloggeral(varchar, varchar, varchar, varchar, varchar, "
                                             "varchar, varchar, text) RENAME TO lancloggeral_fora");
    // Every number of the log's sequence taken: no line can be numbered again.
    const QString esgotada =
        QStringLiteral("SELECT setval(pg_get_serial_sequence('loggeral', 'numregisto'), 9223372036854775807)");
    QTest::newRow("função em falta") << semFuncao << false;
    QTest::newRow("numeração esgotada") << esgotada << false;
    QTest::newRow("numeração esgotada numa gravação") << esgotada << true;
}

// The user hears once that the log is not being written, in Portuguese, and then works on in
// peace: later failures on the connection, one by one or in a batch, say nothing more.
void TstLogGeral::failureToldOncePerConnection()
{
    QFETCH(QString, causa);
    QFETCH(bool, emTransaccao);
    RecordingPrompter prompter;
    const QSqlDatabase db = m_bd->connection();
    m_bd->exec(causa);
    QSqlQuery q(db);
    if (emTransaccao)
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
    Grava_LogGeral(db, QStringLiteral("Viagens"), QStringLiteral("Adicionou"), QStringLiteral("Processo: 4"));
    if (emTransaccao) {
        // Never while the caller's transaction holds what it took.
        QCoreApplication::processEvents();
        // The events have just been processed, so a warning merely queued for the next turn of the
        // loop would have shown up here.
        QCOMPARE(prompter.calls.size(), 0);
        QVERIFY(q.exec(QStringLiteral("COMMIT")));
    }
    QTRY_COMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].operation, QStringLiteral("alertInfo"));
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Histórico de Utilizador"));
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("Não foi possível escrever no Histórico de Utilizador: o que fizer a partir de agora pode "
                            "não ficar registado.\rAvise o administrador do programa. Este aviso não se repete nesta "
                            "sessão."));
    Grava_LogGeral(db, QStringLiteral("Viagens"), QStringLiteral("Alterou"), QStringLiteral("Processo: 4"));
    Grava_LogGeral(db, QStringLiteral("Viagens"), {EntradaLogGeral{QStringLiteral("Alterou"), QStringLiteral("P: 5")}});
    // Time for a late warning to come out of the event loop; without it the count below could pass
    // too early.
    QTest::qWait(50);
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(entradas(), QStringList());
}

void TstLogGeral::callersFailureIsNotTold_data()
{
    QTest::addColumn<bool>("terminada");
    QTest::newRow("ligação terminada pelo servidor") << true;
    QTest::newRow("transacção já falhada") << false;
}

// A connection the server ended is the reconnection's to tell, a transaction spoiled by the
// caller's own failure the caller's: the log writer says nothing of either.
void TstLogGeral::callersFailureIsNotTold()
{
    QFETCH(bool, terminada);
    RecordingPrompter prompter;
    const QSqlDatabase db = m_bd->connection();
    QSqlQuery q(db);
    if (terminada) {
        const QString pid = apoio::valor(db, QStringLiteral("SELECT pg_backend_pid()"));
        {
            // The inner block destroys the query and the connection object before
            // removeDatabase(), which needs the connection to be out of use.
            QSqlDatabase su = TestCluster::get().superuserConnection(QStringLiteral("termina"), m_bd->name());
            QVERIFY(su.open());
            QSqlQuery t(su);
            // The second argument makes the server wait up to 5000 ms for the session to end, so
            // the connection is truly dead when the log is written.
            QVERIFY(t.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pid)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("termina"));
    } else {
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        // The division by zero leaves the transaction in its failed state, where the server
        // refuses any statement up to the rollback.
        QVERIFY(!q.exec(QStringLiteral("SELECT 1/0")));
    }
    Grava_LogGeral(db, QStringLiteral("Viagens"), QStringLiteral("Adicionou"), QStringLiteral("Processo: 6"));
    if (!terminada)
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    QTest::qWait(50);
    QCOMPARE(prompter.calls.size(), 0);
}

void TstLogGeral::batchWritesEveryEntryInOrder()
{
    // One statement for many entries: the same columns as one by one, in the order given, with
    // hostile texts and the cuts; a failure inside a transaction as quiet as one entry's.
    const QSqlDatabase db = m_bd->connection();
    // 200 characters in 201 UTF-16 units: right at the width of the description, so it has to come
    // back whole.
    const QString longa = QString(199, u'd') + QStringLiteral("😀");
    QList<EntradaLogGeral> lote;
    for (int i = 0; i < 12; ++i)
        lote << EntradaLogGeral{QStringLiteral("Alterou"), QStringLiteral("Processo: %1").arg(i)};
    // Quote, backslash, percent, brackets, braces and tab would each upset a hand-built list or
    // array literal. The action of 40 letters is cut to 30, as in a single entry.
    lote << EntradaLogGeral{QString(40, u'a'), QStringLiteral("O'Neil \\ \"%\" [x] {y}\t\u00e7")}
         << EntradaLogGeral{QString(), longa};
    Grava_LogGeral(db, QString(99, u'o') + QStringLiteral("😀resto"), lote);
    const QStringList e = entradas();
    QCOMPARE(e.size(), 14);
    // The first entry's date and time serve as the measure for the rest of the numbered ones: a
    // batch carries one moment.
    const QString quando = e[0].section(u'|', 0, 1);
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(e[i].section(u'|', 0, 1), quando);
        QCOMPARE(e[i].section(u'|', 2), QStringLiteral("Ana'Sá|POSTO-01|%1😀|Alterou|Processo: %2|")
                                            .arg(QString(99, u'o')).arg(i));
    }
    QCOMPARE(e[12].section(u'|', 5), QString(30, u'a') + QStringLiteral("|O'Neil \\ \"%\" [x] {y}\t\u00e7|"));
    // A null action is stored as an empty text, so the entry begins with the separator alone.
    QCOMPARE(e[13].section(u'|', 5), QStringLiteral("|") + longa + QStringLiteral("|"));

    m_bd->exec(QStringLiteral("DELETE FROM loggeral"));
    m_bd->exec(QStringLiteral("ALTER FUNCTION lancloggeral(varchar, varchar, varchar, varchar, varchar, varchar, "
                              "varchar, text) RENAME TO lancloggeral_fora"));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    Grava_LogGeral(db, QStringLiteral("Viagens"), lote);
    // Succeeds only if the failed batch left the caller's transaction usable.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO locker (descricao) VALUES ('depois')")));
    QVERIFY(q.exec(QStringLiteral("COMMIT")));
    QCOMPARE(entradas(), QStringList());
}

ZELVANI_TEST_GUILESS_MAIN(TstLogGeral)
#include "tst_loggeral.moc"
