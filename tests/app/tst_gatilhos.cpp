// The budget triggers and the log function on a database built by the schema pass: Executado
// follows the trips' cost-centre rows through inserts, updates, deletes, rollbacks and two
// connections at once; lancloggeral cuts to the column widths.
#include "apoio_esquema.h"
#include "support/main_teste.h"

#include "app/adatabase.h"
#include "support/espera_bloqueio.h"
#include "support/test_database.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

// Runs SQL against a freshly built PostgreSQL database and reads back what the triggers stored.
// QtTest calls init() before each test function and each data row, and cleanup() after it, so no
// case sees the changes of another. The budget tests write to movviagens_ccustos or
// movcentrocustosorc through executa(), then compare the text from executado() or the mismatch
// count from desacertos(). The tests with two sessions keep a transaction open on the main
// connection and run the competing statement in a thread from noutroFio(). They end that
// transaction, join the thread and only then compare.
class TstGatilhos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void executadoFollowsCentreRows_data();
    void executadoFollowsCentreRows();
    void rollbackUndoesTheRecompute();
    void bulkStatementUpdatesEachBudgetRowOnce();
    void passReplacesTheDeferredRowTrigger();
    void sumStaysOnTheIndexAfterAnEmptyStart();
    void twoConnectionsOnTheSameBudget_data();
    void twoConnectionsOnTheSameBudget();
    void budgetEditWhileATripSaveWaits();
    void tripFirstThenNewBudgetRow_data();
    void tripFirstThenNewBudgetRow();
    void budgetRowFirstThenTrip_data();
    void budgetRowFirstThenTrip();
    void onlyReadCommittedWritesAmounts_data();
    void onlyReadCommittedWritesAmounts();
    void logFunctionCutsToTheColumns();

private:
    std::unique_ptr<TestDatabase> m_bd;
    QString executado(const QString &cc, const QString &ano, const QString &mes) const;
    // Budget rows whose Executado is not the sum of their centre rows.
    QString desacertos() const;
};

namespace {

// QFAIL records the failure and returns from this helper only, so the calling test goes on to its
// next statement. The worker threads don't use it: they leave their error text in a string that
// the test checks after joining.
void executa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        QFAIL(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
}

// A connection of its own in another thread, running `fn` there.
QThread *noutroFio(const QString &bd, const QString &nome, std::function<void(QSqlDatabase &)> fn)
{
    // The thread is returned unstarted and belongs to the caller, who must start it, wait for it
    // and delete it, in that order. The connection is opened inside the thread because Qt lets a
    // connection be used only in the thread that created it.
    return QThread::create([bd, nome, fn] {
        {
            // This inner block makes the handle go out of scope before removeDatabase(). Qt warns
            // that the connection is still in use if a QSqlDatabase copy is alive at that point.
            QSqlDatabase db = TestCluster::get().superuserConnection(nome, bd);
            // If the connection fails to open, fn never runs and the caller's error string stays
            // empty. The test then fails on its waiting check or on the amount it expected from
            // the second session.
            if (db.open())
                fn(db);
            else
                qWarning("%s", qPrintable(db.lastError().text()));
        }
        QSqlDatabase::removeDatabase(nome);
    });
}

} // namespace

void TstGatilhos::init()
{
    m_bd = std::make_unique<TestDatabase>(QString::fromLatin1(QTest::currentTestFunction()).left(24));
    // The inserts below need the tables and triggers this pass creates, so it has to come first.
    QCOMPARE(ADataBase::ActualizaEstrutura(m_bd->connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
    // Budgets of two centres; a trip of CC1 in March already saved.
    m_bd->exec(QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) VALUES "
                              "('CC1', '2024', '03', 1000, 0), ('CC1', '2024', '04', 1000, 0), "
                              "('CC2', '2024', '03', 500, 0)"));
    // Saved after its budget row, so the trigger has already taken CC1/03 from 0 to 100.5. The
    // expected amounts in the tests start from that figure.
    m_bd->exec(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                              "VALUES ('0000000001', 'CC1', '2024', '03', 100, 100.5, 'N')"));
}

void TstGatilhos::cleanup() { m_bd.reset(); }

QString TstGatilhos::executado(const QString &cc, const QString &ano, const QString &mes) const
{
    QSqlQuery q(m_bd->connection());
    // Keeps the numeric column as text, so that 100.5 reads "100.5000" with its four decimals.
    // Read as a double it would lose the trailing zeros and the string comparisons would fail.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // IS NOT DISTINCT FROM lets a null month find a budget row stored without one; a plain = would
    // match nothing.
    q.prepare(QStringLiteral("SELECT executado FROM movcentrocustosorc WHERE centrocusto = ? AND ano = ? "
                             "AND mes IS NOT DISTINCT FROM ?"));
    q.addBindValue(cc);
    q.addBindValue(ano);
    q.addBindValue(mes);
    if (!q.exec() || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

void TstGatilhos::executadoFollowsCentreRows_data()
{
    QTest::addColumn<QStringList>("instrucoes");
    QTest::addColumn<QStringList>("esperado"); // Executado of CC1/03, CC1/04, CC2/03

    QTest::newRow("state after set-up") << QStringList() << QStringList{"100.5000", "0.0000", "0.0000"};
    // The code is written in lower case on purpose: 100.5 + 20.25 = 120.75 only comes out if 'cc1'
    // counts towards the CC1 budget.
    QTest::newRow("insert adds its value")
        << QStringList{"INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                       "VALUES ('0000000002', 'cc1', '2024', '03', 20.25)"}
        << QStringList{"120.7500", "0.0000", "0.0000"};
    // CC2 gets 2 + 3 = 5 and CC1/04 gets 1. The 50 of CC9 has no budget row, so it must land
    // nowhere and raise no error.
    QTest::newRow("several rows in one statement")
        << QStringList{"INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) VALUES "
                       "('2', 'CC1', '2024', '04', 1), ('2', 'CC2', '2024', '03', 2), ('3', 'CC2', '2024', '03', 3), "
                       "('3', 'CC9', '2024', '03', 50)"}
        << QStringList{"100.5000", "1.0000", "5.0000"};
    // One update touches two budgets: the old month has to drop to 0 as well as the new one rising
    // to 100.5.
    QTest::newRow("month changed moves the amount")
        << QStringList{"UPDATE movviagens_ccustos SET mes = '04' WHERE idprocesso = '0000000001'"}
        << QStringList{"0.0000", "100.5000", "0.0000"};
    QTest::newRow("centre changed moves the amount")
        << QStringList{"UPDATE movviagens_ccustos SET centrocusto = 'CC2' WHERE idprocesso = '0000000001'"}
        << QStringList{"0.0000", "0.0000", "100.5000"};
    QTest::newRow("value changed")
        << QStringList{"UPDATE movviagens_ccustos SET valor = 7 WHERE idprocesso = '0000000001'"}
        << QStringList{"7.0000", "0.0000", "0.0000"};
    // With only a null value left to add up, Executado must be 0.0000 and not null.
    QTest::newRow("value cleared takes it back")
        << QStringList{"UPDATE movviagens_ccustos SET valor = NULL WHERE idprocesso = '0000000001'"}
        << QStringList{"0.0000", "0.0000", "0.0000"};
    // Three spellings in one statement: CC1 becomes 100.5 + 1 + 2 = 103.5, while the null value
    // leaves CC2 at 0.0000.
    QTest::newRow("codes in other cases, one budget")
        << QStringList{"INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) VALUES "
                       "('2', 'cc1', '2024', '03', 1), ('2', 'Cc1', '2024', '03', 2), ('2', 'cc2', '2024', '03', NULL)"}
        << QStringList{"103.5000", "0.0000", "0.0000"};
    // Trip 4 goes from 5 and 6 to 50 and 60. Its CC2 row is then deleted, which brings CC2 back to
    // 0, and trip 1 moves its 100.5 to April, so CC1/04 ends at 60 + 100.5 = 160.5 and CC1/03 at
    // 0.
    QTest::newRow("inserted, changed and deleted in one transaction")
        << QStringList{"BEGIN",
                       "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                       "VALUES ('4', 'CC2', '2024', '03', 5), ('4', 'CC1', '2024', '04', 6)",
                       "UPDATE movviagens_ccustos SET valor = valor * 10 WHERE idprocesso = '4'",
                       "UPDATE movviagens_ccustos SET mes = '04' WHERE idprocesso = '0000000001'",
                       "DELETE FROM movviagens_ccustos WHERE idprocesso = '4' AND centrocusto = 'CC2'", "COMMIT"}
        << QStringList{"0.0000", "160.5000", "0.0000"};
    // The eliminar mark doesn't take a row out of the sum; only deleting the row does.
    QTest::newRow("row marked for deletion still counts")
        << QStringList{"UPDATE movviagens_ccustos SET eliminar = 'S'"} << QStringList{"100.5000", "0.0000", "0.0000"};
    QTest::newRow("delete takes it back")
        << QStringList{"DELETE FROM movviagens_ccustos"} << QStringList{"0.0000", "0.0000", "0.0000"};
    // Statement triggers fire even when no row matches, so they must cope with an empty set of
    // changed rows and leave the amounts as they were.
    QTest::newRow("statement touching no row")
        << QStringList{"UPDATE movcentrocustosorc SET executado = 999 WHERE false",
                       "DELETE FROM movviagens_ccustos WHERE false"}
        << QStringList{"100.5000", "0.0000", "0.0000"};
    // The update reaches all three budget rows, so the two without trips must return to 0 as well.
    QTest::newRow("hand-written Executado is replaced by the sum")
        << QStringList{"UPDATE movcentrocustosorc SET executado = 12345, orcamento = 2000"}
        << QStringList{"100.5000", "0.0000", "0.0000"};
    QTest::newRow("budget row added after its trips gets their sum")
        << QStringList{"DELETE FROM movcentrocustosorc WHERE centrocusto = 'CC1' AND mes = '03'",
                       "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, executado) VALUES ('CC1', '2024', '03', 0)"}
        << QStringList{"100.5000", "0.0000", "0.0000"};
    // The row starts under 2023 with no month and a made-up 55. Giving it the key 2024/03 must
    // look up the trips of the new key and replace the 55 with 100.5.
    QTest::newRow("budget copy: inserted without month, then keyed")
        << QStringList{"DELETE FROM movcentrocustosorc WHERE centrocusto = 'CC1' AND mes = '03'",
                       "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, executado) VALUES ('CC1', '2023', NULL, 55)",
                       "UPDATE movcentrocustosorc SET ano = '2024', mes = '03' WHERE mes IS NULL"}
        << QStringList{"100.5000", "0.0000", "0.0000"};
}

void TstGatilhos::executadoFollowsCentreRows()
{
    QFETCH(QStringList, instrucoes);
    QFETCH(QStringList, esperado);
    // The statements run one by one on the same connection, which lets a data row carry its own
    // BEGIN and COMMIT as separate entries. Rows that delete a budget put one back, so the count
    // of 3 below holds for every row.
    for (const QString &s : instrucoes)
        executa(m_bd->connection(), s);
    QCOMPARE((QStringList{executado("CC1", "2024", "03"), executado("CC1", "2024", "04"), executado("CC2", "2024", "03")}),
             esperado);
    // No budget row is ever made by the triggers.
    QCOMPARE(apoio::valor(m_bd->connection(), QStringLiteral("SELECT count(*) FROM movcentrocustosorc")),
             QStringLiteral("3"));
}

void TstGatilhos::rollbackUndoesTheRecompute()
{
    const QSqlDatabase db = m_bd->connection();
    executa(db, QStringLiteral("BEGIN"));
    executa(db, QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                               "VALUES ('9', 'CC1', '2024', '03', 50)"));
    // Moved at the statement's end: the transaction reads it at once.
    QCOMPARE(executado("CC1", "2024", "03"), QStringLiteral("150.5000"));
    executa(db, QStringLiteral("ROLLBACK"));
    // The recompute belongs to the same transaction as the insert, so undoing the trip row also
    // restores the amount without another trigger run.
    QCOMPARE(executado("CC1", "2024", "03"), QStringLiteral("100.5000"));
}

// A restore or an import of thousands of rows on one budget row moves it once per statement: a
// row at a time, each update walks the versions the ones before left.
void TstGatilhos::bulkStatementUpdatesEachBudgetRowOnce()
{
    const QSqlDatabase db = m_bd->connection();
    const QString actualizacoes = QStringLiteral("SELECT n_tup_upd FROM pg_stat_xact_user_tables "
                                                 "WHERE relname = 'movcentrocustosorc'");
    // The view counts the work of the current transaction, so both statements and the readings
    // around them must stay inside this one.
    executa(db, QStringLiteral("BEGIN"));
    // Counts of transactions before not yet sent to the statistics are read with it.
    const int antes = apoio::valor(db, actualizacoes).toInt();
    // g runs from 2 to 20001: 10,000 even numbers go to CC1 and 10,000 odd ones to 'cc2'. That
    // touches two budget rows, hence 2 updates. Starting at 2 keeps clear of the set-up trip,
    // whose number ends in 1.
    executa(db, QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                               "SELECT lpad(g::text, 10, '0'), CASE WHEN g % 2 = 0 THEN 'CC1' ELSE 'cc2' END, "
                               "'2024', '03', 0.5 FROM generate_series(2, 20001) g"));
    QCOMPARE(apoio::valor(db, actualizacoes).toInt() - antes, 2);
    // Moves 10,001 rows, the set-up trip included, out of CC1/03 and into CC1/04. Those two budget
    // rows bring the count from 2 to 4.
    executa(db, QStringLiteral("UPDATE movviagens_ccustos SET mes = '04' WHERE centrocusto = 'CC1'"));
    QCOMPARE(apoio::valor(db, actualizacoes).toInt() - antes, 4);
    // CC1/04 holds 10,000 × 0.5 + 100.5 = 5100.5; CC2/03 keeps its 10,000 × 0.5 = 5000.
    QCOMPARE((QStringList{executado("CC1", "2024", "03"), executado("CC1", "2024", "04"), executado("CC2", "2024", "03")}),
             (QStringList{"0.0000", "5100.5000", "5000.0000"}));
    executa(db, QStringLiteral("COMMIT"));
}

// A database of the version before keeps its budgets by a row trigger deferred to the commit:
// the pass puts the statement triggers in its place, and amounts are counted once.
void TstGatilhos::passReplacesTheDeferredRowTrigger()
{
    const QSqlDatabase db = m_bd->connection();
    // Takes away the three statement triggers the pass made in init(), so that the row trigger
    // created next is the only one left keeping the budgets.
    for (const char *t : {"m_trigger_insercao", "m_trigger_alteracao", "m_trigger_eliminacao"})
        executa(db, QStringLiteral("DROP TRIGGER %1 ON movviagens_ccustos").arg(QLatin1String(t)));
    executa(db, QStringLiteral("CREATE CONSTRAINT TRIGGER m_trigger AFTER INSERT OR UPDATE OR DELETE "
                               "ON movviagens_ccustos DEFERRABLE INITIALLY DEFERRED "
                               "FOR EACH ROW EXECUTE FUNCTION m_trigger()"));
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, ADataBase::EstadoEstrutura::Feita);
    // The exact list shows both sides of the change: m_trigger is gone and the three statement
    // triggers are back. Triggers PostgreSQL makes for its own constraints are filtered out. A new
    // trigger on this table has to be added to the expected names, in sorted order.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT string_agg(tgname, ',' ORDER BY tgname) FROM pg_trigger "
                                             "WHERE tgrelid = 'movviagens_ccustos'::regclass AND NOT tgisinternal")),
             QStringLiteral("m_trigger_alteracao,m_trigger_eliminacao,m_trigger_insercao,"
                            "movviagens_ccustos_chave_provisoria,movviagens_ccustos_numero,movviagens_ccustos_numero_movido,"
                            "movviagens_ccustos_ordem_bloqueios"));
    executa(db, QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                               "VALUES ('2', 'CC1', '2024', '03', 10)"));
    QCOMPARE(executado("CC1", "2024", "03"), QStringLiteral("110.5000"));
}

// A session that starts writing centre rows into an empty table must not keep a whole-table
// plan for the budget sum once the table has grown: every later save would read all of it.
void TstGatilhos::sumStaysOnTheIndexAfterAnEmptyStart()
{
    const QSqlDatabase db = m_bd->connection();
    executa(db, QStringLiteral("DELETE FROM movviagens_ccustos"));
    // VACUUM can't run inside a transaction block, so it comes before any BEGIN. It leaves the
    // planner with statistics of an empty table.
    executa(db, QStringLiteral("VACUUM ANALYZE movviagens_ccustos"));
    // PostgreSQL considers a generic cached plan after five runs of a prepared statement. Ten
    // saves on this one session get past that point while the table is still tiny, so the
    // connection must stay the same throughout the test.
    for (int i = 0; i < 10; ++i)
        executa(db, QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                                   "VALUES ('%1', 'CC1', '2024', '03', 1)").arg(i));
    // Grows the table by 50,000 rows spread over 500 other centres in 2020, none of which belongs
    // to the CC1 sum.
    executa(db, QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                               "SELECT g::text, 'X' || (g % 500), '2020', '01', 1 "
                               "FROM generate_series(1, 50000) g"));

    const QString varrimentos = QStringLiteral("SELECT seq_scan FROM pg_stat_xact_user_tables "
                                               "WHERE relname = 'movviagens_ccustos'");
    executa(db, QStringLiteral("BEGIN"));
    const QString antes = apoio::valor(db, varrimentos);
    executa(db, QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                               "VALUES ('99', 'CC1', '2024', '03', 1)"));
    const QString depois = apoio::valor(db, varrimentos);
    executa(db, QStringLiteral("COMMIT"));
    // An unchanged count means the last insert, its triggers included, read the table without one
    // sequential scan.
    QCOMPARE(depois, antes);
    QCOMPARE(executado("CC1", "2024", "03"), QStringLiteral("11.0000"));
}

void TstGatilhos::twoConnectionsOnTheSameBudget_data()
{
    QTest::addColumn<bool>("primeiraConfirma");
    QTest::addColumn<QString>("esperado");
    // 100.5 + 10 + 20 = 130.5 with both trips; without the first, 100.5 + 20 = 120.5.
    QTest::newRow("both commit") << true << QStringLiteral("130.5000");
    QTest::newRow("first rolls back while the second waits") << false << QStringLiteral("120.5000");
}

void TstGatilhos::twoConnectionsOnTheSameBudget()
{
    QFETCH(bool, primeiraConfirma);
    QFETCH(QString, esperado);
    const QSqlDatabase a = m_bd->connection();
    executa(a, QStringLiteral("BEGIN"));
    executa(a, QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                              "VALUES ('A', 'CC1', '2024', '03', 10)"));

    // Written by the thread and read here only after wait() has returned true, so the two never
    // use it at once. A failed insert keeps its message even if the COMMIT after it succeeds, as
    // only errors are stored.
    QString erroB;
    QThread *b = noutroFio(m_bd->name(), QStringLiteral("segunda"), [&erroB](QSqlDatabase &db) {
        QSqlQuery q(db);
        for (const char *s : {"BEGIN",
                              "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                              "VALUES ('B', 'CC1', '2024', '03', 20)",
                              "COMMIT"})
            if (!q.exec(QString::fromLatin1(s)))
                erroB = q.lastError().text();
    });
    // A holds the budget row from its statement: B waits for A's end and adds to what A left.
    b->start();
    // wait() returning false after half a second shows that B is still held up. If it had
    // finished, it would not have waited for A's budget row.
    QVERIFY(!b->wait(500));
    executa(a, primeiraConfirma ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    QVERIFY(b->wait(30000));
    delete b;
    QVERIFY2(erroB.isEmpty(), qPrintable(erroB));
    QCOMPARE(executado("CC1", "2024", "03"), esperado);
}

void TstGatilhos::budgetEditWhileATripSaveWaits()
{
    // The budget screen holds its row while a trip save of the same month comes in: no deadlock,
    // and the end state has the trip's amount.
    const QSqlDatabase a = m_bd->connection();
    executa(a, QStringLiteral("BEGIN"));
    executa(a, QStringLiteral("UPDATE movcentrocustosorc SET orcamento = 3000 WHERE centrocusto = 'CC1' AND mes = '03'"));
    QString erroB;
    QThread *b = noutroFio(m_bd->name(), QStringLiteral("viagem"), [&erroB](QSqlDatabase &db) {
        QSqlQuery q(db);
        // The 20 second lock limit is shorter than the 30 second join below, so a stuck lock comes
        // back as B's error text and not as a bare timeout.
        for (const char *s : {"SET lock_timeout = '20s'", "BEGIN",
                              "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                              "VALUES ('B', 'CC1', '2024', '03', 20)",
                              "COMMIT"})
            if (!q.exec(QString::fromLatin1(s)))
                erroB = q.lastError().text();
    });
    b->start();
    // Gives B time to reach the row A holds before A writes it again.
    QThread::msleep(300);
    // A second write to the same row while B is queued behind it. If B already held something this
    // update needs, the two would deadlock here.
    executa(a, QStringLiteral("UPDATE movcentrocustosorc SET alertpercentmensal = 80 WHERE centrocusto = 'CC1' "
                              "AND mes = '03'"));
    executa(a, QStringLiteral("COMMIT"));
    QVERIFY(b->wait(30000));
    delete b;
    QVERIFY2(erroB.isEmpty(), qPrintable(erroB));
    QCOMPARE(executado("CC1", "2024", "03"), QStringLiteral("120.5000"));
    // B's recompute writes to the row A has just changed; the new budget of 3000 must survive it.
    QCOMPARE(apoio::valor(a, QStringLiteral("SELECT orcamento::text FROM movcentrocustosorc WHERE centrocusto = 'CC1' "
                                            "AND mes = '03'")),
             QStringLiteral("3000.0000"));
}

QString TstGatilhos::desacertos() const
{
    // Works the sums out again from the centre rows, independently of the triggers. IS DISTINCT
    // FROM also counts a null Executado as a mismatch, and coalesce makes a budget without trips
    // expect 0.
    return apoio::valor(m_bd->connection(),
                        QStringLiteral("SELECT count(*) FROM movcentrocustosorc o WHERE o.executado IS DISTINCT FROM "
                                       "(SELECT coalesce(sum(c.valor), 0) FROM movviagens_ccustos c WHERE "
                                       "c.centrocusto = o.centrocusto AND c.ano = o.ano AND c.mes = o.mes)"));
}

namespace {

void outrosOrcamentos(const QSqlDatabase &db, int quantos)
{
    // Integer division gives the centre and the remainder the month, so no pair repeats: g = 11
    // gives O0 in month 12, g = 12 gives O1 in month 01. With quantos at 0 the series is empty and
    // nothing is inserted.
    executa(db, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                               "SELECT 'O' || (g / 12), '2024', lpad((g % 12 + 1)::text, 2, '0'), 10 "
                               "FROM generate_series(1, %1) g").arg(quantos));
}

} // namespace

void TstGatilhos::tripFirstThenNewBudgetRow_data()
{
    QTest::addColumn<int>("outros");
    QTest::newRow("no other budget row") << 0;
    QTest::newRow("240 other budget rows") << 240;
    QTest::newRow("5,000 other budget rows") << 5000;
}

// A trip's centre rows of a month no budget row has yet, then the budget row inserted while the
// trip is still open: the budget row waits for the trip and counts it.
void TstGatilhos::tripFirstThenNewBudgetRow()
{
    QFETCH(int, outros);
    const QSqlDatabase a = m_bd->connection();
    outrosOrcamentos(a, outros);
    // Refreshes the planner's statistics after the filling, so each data row runs with the table's
    // real size known. The result must be the same at all three sizes.
    executa(a, QStringLiteral("ANALYZE movcentrocustosorc"));
    executa(a, QStringLiteral("BEGIN"));
    executa(a, QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                              "VALUES ('T', 'CC5', '2024', '05', 100)"));
    QString erroB;
    QThread *b = noutroFio(m_bd->name(), QStringLiteral("orcamento"), [&erroB](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                                   "VALUES ('CC5', '2024', '05', 500)")))
            erroB = q.lastError().text();
    });
    b->start();
    // The commit must not come before B is waiting. If B started afterwards it would simply find
    // the trip stored, and the test would pass without the two ever meeting.
    QVERIFY(outraSessaoEspera(a, [b] { return b->isFinished(); }));
    executa(a, QStringLiteral("COMMIT"));
    QVERIFY(b->wait(30000));
    delete b;
    QVERIFY2(erroB.isEmpty(), qPrintable(erroB));
    QCOMPARE(executado("CC5", "2024", "05"), QStringLiteral("100.0000"));
    QCOMPARE(desacertos(), QStringLiteral("0"));
}

void TstGatilhos::budgetRowFirstThenTrip_data()
{
    QTest::addColumn<QString>("viagem");
    QTest::addColumn<QString>("depois"); // Executado of CC5 in May and June once both are budgeted
    // June has no budget row when the trip is saved, so its 40 is picked up later, when the test
    // inserts that row.
    QTest::newRow("new centre rows")
        << QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) VALUES "
                          "('T', 'CC5', '2024', '05', 100), ('T', 'CC5', '2024', '06', 40)")
        << QStringLiteral("100.0000|40.0000");
    // Nothing is stored for June, so its budget starts at 0. The emptied CC1/03 budget is covered
    // by the desacertos() check.
    QTest::newRow("a stored trip moved into the budgeted month")
        << QStringLiteral("UPDATE movviagens_ccustos SET centrocusto = 'CC5', mes = '05' WHERE idprocesso = '0000000001'")
        << QStringLiteral("100.5000|0.0000");
    // The test first stores 19 for May and 30 for June; adding 1 to every row gives 20 and 31.
    QTest::newRow("a stored trip's amount changed, one budgeted month and one not")
        << QStringLiteral("UPDATE movviagens_ccustos SET valor = valor + 1")
        << QStringLiteral("20.0000|31.0000");
}

// The budget screen's new row first, its transaction open (lock 2 exclusive): a trip statement
// over that month and one no budget row has waits for it, and then moves the new row too.
void TstGatilhos::budgetRowFirstThenTrip()
{
    QFETCH(QString, viagem);
    QFETCH(QString, depois);
    const QSqlDatabase a = m_bd->connection();
    // Only the data row that changes amounts needs CC5 rows beforehand, and it is recognised by
    // the start of its statement, so the two texts must be kept in step. They are inserted before
    // BEGIN so that the other session can see them.
    if (viagem.startsWith(u"UPDATE movviagens_ccustos SET valor"))
        executa(a, QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) VALUES "
                                  "('S', 'CC5', '2024', '05', 19), ('S', 'CC5', '2024', '06', 30)"));
    executa(a, QStringLiteral("BEGIN"));
    executa(a, QStringLiteral("SELECT zelvani_bloqueia(2)"));
    executa(a, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                              "VALUES ('CC5', '2024', '05', 500)"));
    QString erroB;
    QThread *b = noutroFio(m_bd->name(), QStringLiteral("viagem"), [&erroB, viagem](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(viagem))
            erroB = q.lastError().text();
    });
    b->start();
    QVERIFY(outraSessaoEspera(a, [b] { return b->isFinished(); }));
    executa(a, QStringLiteral("COMMIT"));
    QVERIFY(b->wait(30000));
    delete b;
    QVERIFY2(erroB.isEmpty(), qPrintable(erroB));
    QCOMPARE(desacertos(), QStringLiteral("0"));
    // Now June gets its budget, after the trip has been committed: its amount has to come from the
    // centre rows already stored.
    executa(a, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                              "VALUES ('CC5', '2024', '06', 500)"));
    QCOMPARE(executado("CC5", "2024", "05") + u'|' + executado("CC5", "2024", "06"), depois);
    QCOMPARE(desacertos(), QStringLiteral("0"));
}

void TstGatilhos::onlyReadCommittedWritesAmounts_data()
{
    QTest::addColumn<QString>("instrucao");
    QTest::newRow("centre row") << QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, "
                                                  "valor) VALUES ('R', 'CC1', '2024', '03', 1)");
    // CC7 has no centre rows at all, so the refusal has to come from the isolation level and not
    // from any amount found.
    QTest::newRow("budget row") << QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes) "
                                                  "VALUES ('CC7', '2024', '03')");
}

// A transaction that reads one snapshot would count without what it waited for.
void TstGatilhos::onlyReadCommittedWritesAmounts()
{
    QFETCH(QString, instrucao);
    const QSqlDatabase db = m_bd->connection();
    executa(db, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
    QSqlQuery q(db);
    QVERIFY(!q.exec(instrucao));
    // Checks the reason as well as the failure, so that an unrelated error in the statement can't
    // pass for the refusal.
    QVERIFY2(q.lastError().text().contains(QStringLiteral("READ COMMITTED")), qPrintable(q.lastError().text()));
    // After an error PostgreSQL rejects further commands until the transaction ends, so the query
    // in desacertos() needs this first.
    executa(db, QStringLiteral("ROLLBACK"));
    QCOMPARE(desacertos(), QStringLiteral("0"));
}

void TstGatilhos::logFunctionCutsToTheColumns()
{
    const QSqlDatabase db = m_bd->connection();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT lancloggeral(?, ?, ?, ?, ?, ?, ?, ?)"));
    // 118 + 2 = 120 characters, over the 100 that opcao holds.
    const QString longo = QString(118, u'x') + QStringLiteral("çã");
    for (const QString &v : {QStringLiteral("2024-03-05XX"), QStringLiteral("10:11:12.5"), QString(130, u'u'),
                             QString(130, u'm'), longo, QString(40, u'a'), QString(250, u'd'), QString(5000, u'z')})
        q.addBindValue(v);
    QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.value(0).toInt(), 0);
    // Leaves out the eighth argument. The second row expected below shows detalhe with length 0,
    // so a missing detail is stored as empty text.
    QVERIFY(q.exec(QStringLiteral("SELECT lancloggeral('2024-03-05', '10:11:12', 'u', 'm', 'o', 'a', 'd')")));
    // Date and time are the server's, whatever the caller gives.
    QCOMPARE(apoio::linhas(db, QStringLiteral(
                 "SELECT (data = to_char(now() AT TIME ZONE zelvani_fuso_da_base(), 'YYYY-MM-DD')), "
                 "hora ~ '^\\d\\d:\\d\\d:\\d\\d$', length(utilizador), length(machinename), length(opcao), length(accao), "
                 "length(descricao), length(detalhe) FROM loggeral ORDER BY numregisto")),
             (QStringList{"true|true|128|128|100|30|200|5000", "true|true|1|1|1|1|1|0"}));
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM loggeral WHERE detalhe IS NULL")),
             QStringLiteral("0"));
}

ZELVANI_TEST_GUILESS_MAIN(TstGatilhos)
#include "tst_gatilhos.moc"
