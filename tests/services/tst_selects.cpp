// One-value reads, row counts, the next code and the server's date on the test cluster.
#include "services/mervo.h"
#include "services/texto_valor.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "support/test_database.h"
#include "util/ponteiro.h"
#include "util/sessao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <QtTest>

namespace {

// Joins the cluster's socket directory and port with a colon, the form in which dataDoServidor
// hands the server to Abre_Connexao.
QString socket() { return QStringLiteral("%1:%2").arg(TestCluster::get().socketDir).arg(TestCluster::get().port); }

// The tables the reads run on, in a database of their own reached as the shared connection.
class Base {
public:
    // The default name makes this database the shared connection, for tests that check what an
    // empty Ligacao falls back to. A test that passes its own name leaves the shared one alone and
    // must hand its connection over explicitly.
    explicit Base(const QString &tag, const QString &ligacao = LigacaoGeral)
        : m_db(tag, ligacao, TestDatabase::Forma::Simples)
    {
        // A domain over citext compares without regard to case, so 'a12' finds 'A12' and "o'neil"
        // finds 'O''Neil'. The citext type has to exist in the database before this statement
        // runs.
        m_db.exec(QStringLiteral("CREATE DOMAIN ci10 AS citext CHECK (char_length(VALUE) <= 10)"));
        m_db.exec(QStringLiteral("CREATE TABLE tab (numregisto bigint, codigo ci10, designacao varchar(50), "
                                 "valor numeric(19,4), n smallint, data timestamp(3), grupo varchar(5))"));
        // Counts and codes expected further down depend on these eight rows. Two have numregisto 0
        // and -1, outside a "numregisto > 0" condition; designacao is NULL only in row 3; 00007
        // stays first because one read takes the first row without ORDER BY. Adding or moving a
        // row means recomputing the expected values.
        m_db.exec(QStringLiteral(
            "INSERT INTO tab VALUES "
            "(1, '00007', 'Lisboa', 100.5000, 1, '2024-03-05 14:07:09', 'A'),"
            "(2, 'A12', 'Porto', 100.0000, -2, '2024-03-05 00:00:00', 'A'),"
            "(3, '00015', NULL, -3.2500, NULL, NULL, 'B'),"
            "(4, 'O''Neil', 'Apóstrofo', 0.0001, 0, '1999-12-31 23:59:59.5', 'B'),"
            "(0, '1E5', 'Zero', NULL, NULL, NULL, NULL),"
            "(-1, '-', 'Negativo', NULL, NULL, NULL, NULL),"
            "(5, '1,5', 'Virgula', NULL, NULL, NULL, NULL),"
            "(6, ' 99', 'Branco', NULL, NULL, NULL, NULL)"));
        m_db.exec(QStringLiteral("CREATE TABLE grupos (codigo varchar(5), nome varchar(20))"));
        m_db.exec(QStringLiteral("INSERT INTO grupos VALUES ('A', 'Grupo A'), ('B', 'Grupo B')"));
        // Gives the count of 0 and the first code "1". Only getProximoCodigo inserts into it, and
        // it does so in a database of its own.
        m_db.exec(QStringLiteral("CREATE TABLE vazia (numregisto bigint, codigo varchar(10))"));
    }
    // Returned by value, but copies of a QSqlDatabase refer to the same connection: closing or
    // starting a transaction on one affects all holders.
    QSqlDatabase bd() const { return m_db.connection(); }
    const TestDatabase &db() const { return m_db; }

private:
    TestDatabase m_db;
};

} // namespace

// QtTest runs initTestCase first, then each slot, with its _data partner supplying the rows, and
// cleanupTestCase last. Tests that leave the tables as they were read from m_base. Those that
// insert, close the connection or need the shared one build a local Base, so their changes can't
// reach the others.
class TstSelects : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The explicit connection name keeps the shared name free for tests that build a Base with the
    // default while this one is open.
    void initTestCase() { m_base.emplace(QStringLiteral("selects_leitura"), QStringLiteral("selects_leitura")); }
    void cleanupTestCase() { m_base.reset(); }
    void selectRetornaValor_data();
    void selectRetornaValor();
    void selectRetornaValorLigacao();
    void selectRetornaValorEmTransaccao();
    void textoSimplesRegional();
    void contaRegistos_data();
    void contaRegistos();
    void contaRegistosEscreveColunaERepoePonteiro();
    void getProximoCodigo();
    void getProximoCodigoFalhaLanca();
    void dataDoServidor();
    void dataDoServidorFalha();
    void selectRetornaGData();
    void formataDataSysHora_data();
    void formataDataSysHora();

private:
    // Empty until initTestCase has run; the tests dereference it without checking.
    std::optional<Base> m_base; // read-only tables shared by the case tables
};

// The values streamed into a row must follow the order of the addColumn calls, and the names and
// types must match the QFETCH lines of selectRetornaValor.
void TstSelects::selectRetornaValor_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("campoCompara");
    QTest::addColumn<QString>("valorCompara");
    QTest::addColumn<FragmentoSql>("extra");
    QTest::addColumn<QString>("esperado");

    const FragmentoSql nada;
    QTest::newRow("texto") << "designacao" << "codigo" << "00007" << nada << "Lisboa";
    QTest::newRow("citext sem caso") << "designacao" << "codigo" << "a12" << nada << "Porto";
    // The apostrophe arrives unescaped, so the read has to carry the value without letting it end
    // an SQL literal.
    QTest::newRow("apostrofo no valor") << "designacao" << "codigo" << "O'Neil" << nada << "Apóstrofo";
    QTest::newRow("numero comparado como texto") << "codigo" << "numregisto" << "2" << nada << "A12";
    // The column has four decimals, so 100.5000 must lose its trailing zeros and take the regional
    // comma. In the next row 100.0000 loses the separator too.
    QTest::newRow("decimal") << "valor" << "codigo" << "00007" << nada << "100,5";
    QTest::newRow("decimal inteiro") << "valor" << "codigo" << "A12" << nada << "100";
    QTest::newRow("negativo") << "valor" << "codigo" << "00015" << nada << "-3,25";
    QTest::newRow("quarta casa") << "valor" << "codigo" << "O'Neil" << nada << "0,0001";
    QTest::newRow("smallint") << "n" << "codigo" << "00007" << nada << "1";
    QTest::newRow("data e hora") << "data" << "codigo" << "00007" << nada << "05-03-2024 14:07:09";
    // A time of exactly 00:00:00 is left out, so a timestamp at midnight reads as a plain date.
    QTest::newRow("meia-noite sem hora") << "data" << "codigo" << "A12" << nada << "05-03-2024";
    // A NULL and a missing row both give "", so a caller can't tell them apart from the result.
    QTest::newRow("nulo") << "designacao" << "codigo" << "00015" << nada << "";
    QTest::newRow("sem linha") << "designacao" << "codigo" << "99999" << nada << "";
    // Group B holds rows 3 and 4. Without the extra condition row 3 could be returned, whose
    // designacao is NULL; the bound 4 picks the other.
    QTest::newRow("extra com valor") << "designacao" << "grupo" << "B"
                                     << FragmentoSql(QStringLiteral(" AND numregisto = ?"), {4}) << "Apóstrofo";
    // 00015 belongs to group B, so the two conditions together match nothing.
    QTest::newRow("extra sem linha") << "designacao" << "grupo" << "A"
                                     << FragmentoSql(QStringLiteral(" AND codigo = ?"), {QStringLiteral("00015")}) << "";
    // Both empty: the first row of the table, the extra text unused.
    QTest::newRow("sem comparacao") << "codigo" << "" << "" << FragmentoSql(QStringLiteral(" lixo ?"), {1})
                                    << "00007";
    // A failing query gives "" just as a missing row does; the error doesn't reach the caller.
    QTest::newRow("coluna inexistente") << "naoexiste" << "codigo" << "00007" << nada << "";
    QTest::newRow("valor incompativel") << "codigo" << "numregisto" << "abc" << nada << "";
}

void TstSelects::selectRetornaValor()
{
    QFETCH(QString, campo);
    QFETCH(QString, campoCompara);
    QFETCH(QString, valorCompara);
    QFETCH(FragmentoSql, extra);
    QFETCH(QString, esperado);

    // The expected texts, such as "100,5" and "05-03-2024 14:07:09", hold only under these
    // settings.
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    // A named variable, because SelectRetornaValor may replace an empty or closed connection in it
    // with the shared one.
    Ligacao conn(m_base->bd());
    // Without ORDER BY the first row is the first inserted one on a fresh table.
    QCOMPARE(Mervo::SelectRetornaValor(QStringLiteral("tab"), campo, campoCompara, valorCompara, extra, conn),
             esperado);
    // Checked for the failing rows as well: even then no message is shown to the user.
    QVERIFY(prompter.calls.isEmpty());
}

void TstSelects::selectRetornaValorLigacao()
{
    const Base base(QStringLiteral("selects_ligacao"));
    // An empty variable, and one holding a closed connection, read through the shared one and keep it.
    Ligacao vazia;
    QCOMPARE(Mervo::SelectRetornaValor(QStringLiteral("tab"), QStringLiteral("designacao"), QStringLiteral("codigo"),
                                       QStringLiteral("00007"), {}, vazia),
             QStringLiteral("Lisboa"));
    // The variable itself has been changed: it now refers to the shared connection, so later calls
    // with it go there directly.
    QVERIFY(vazia.ehGeral());

    Ligacao fechada = Ligacao::nova();
    QCOMPARE(Mervo::SelectRetornaValor(QStringLiteral("tab"), QStringLiteral("designacao"), QStringLiteral("codigo"),
                                       QStringLiteral("A12"), {}, fechada),
             QStringLiteral("Porto"));
    QVERIFY(fechada.ehGeral());

    // The shared connection closed too: "".
    base.bd().close();
    Ligacao outra;
    QCOMPARE(Mervo::SelectRetornaValor(QStringLiteral("tab"), QStringLiteral("designacao"), QStringLiteral("codigo"),
                                       QStringLiteral("A12"), {}, outra),
             QString());
}

void TstSelects::selectRetornaValorEmTransaccao()
{
    const Base base(QStringLiteral("selects_transaccao"), QStringLiteral("selects_transaccao"));
    QSqlDatabase bd = base.bd();
    Ligacao conn(bd);
    // PostgreSQL refuses further statements in a transaction after an error until a rollback, at
    // least to a savepoint. The two failing reads below must therefore contain their own errors,
    // or the later reads and the second insert would fail.
    QVERIFY(bd.transaction());
    QSqlQuery q(bd);
    QVERIFY(q.exec(QStringLiteral("INSERT INTO tab (numregisto, codigo, designacao) VALUES (7, '00020', 'Faro')")));
    // A failing read leaves the transaction usable; the next read sees its uncommitted row.
    QCOMPARE(Mervo::SelectRetornaValor(QStringLiteral("naoexiste"), QStringLiteral("x"), QStringLiteral("y"),
                                       QStringLiteral("1"), {}, conn),
             QString());
    QString coluna;
    QCOMPARE(Mervo::ContaRegistos_lng(QStringLiteral("naoexiste"), coluna, {}, conn), 0);
    // 'Faro' isn't committed yet, so it is visible only because the read goes through the same
    // connection as the insert.
    QCOMPARE(Mervo::SelectRetornaValor(QStringLiteral("tab"), QStringLiteral("designacao"), QStringLiteral("codigo"),
                                       QStringLiteral("00020"), {}, conn),
             QStringLiteral("Faro"));
    QCOMPARE(Mervo::Get_DataServerStr(conn).size(), 10);
    QVERIFY(q.exec(QStringLiteral("INSERT INTO tab (numregisto, codigo) VALUES (8, '00021')")));
    QVERIFY2(bd.commit(), qPrintable(bd.lastError().text()));
    // Eight rows from Base plus 7 and 8. PostgreSQL ends a failed transaction with a rollback even
    // when asked to commit, so the count shows that both inserts were really kept.
    QCOMPARE(Mervo::ContaRegistos_lng(QStringLiteral("tab"), coluna, {}, conn), 10);
}

void TstSelects::textoSimplesRegional()
{
    // Month-first, "." decimals, 12-hour clock.
    const RegionaisGuard regionais(RegionaisGuard::mesDiaAno());
    const Base &base = *m_base;
    Ligacao conn(base.bd());
    const auto ler = [&](const QString &campo, const QString &codigo) {
        return Mervo::SelectRetornaValor(QStringLiteral("tab"), campo, QStringLiteral("codigo"), codigo, {}, conn);
    };
    QCOMPARE(ler(QStringLiteral("valor"), QStringLiteral("00007")), QStringLiteral("100.5"));
    QCOMPARE(ler(QStringLiteral("valor"), QStringLiteral("00015")), QStringLiteral("-3.25"));
    QCOMPARE(ler(QStringLiteral("data"), QStringLiteral("00007")), QStringLiteral("03/05/2024 2:07:09 PM"));
    QCOMPARE(ler(QStringLiteral("data"), QStringLiteral("A12")), QStringLiteral("03/05/2024"));

    // Straight from the helper: binary shows its bytes, a Null nothing.
    QSqlQuery q(base.bd());
    // Without this policy the numeric value could pass through a double, which can't hold the 18
    // digits of 12345678901234.5678 exactly.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QVERIFY(q.exec(QStringLiteral("SELECT '\\x00ff'::bytea, NULL::numeric, 12345678901234.5678::numeric(19,4), "
                                  "'2024-03-05'::date, 'texto  '::text")));
    QVERIFY(q.next());
    // Taken after next(), since the record carries field values only while the query stands on a
    // row.
    const QSqlRecord r = q.record();
    QCOMPARE(textoSimples(r.field(0)), QStringLiteral("\\x00ff"));
    QCOMPARE(textoSimples(r.field(1)), QString());
    QCOMPARE(textoSimples(r.field(2)), QStringLiteral("12345678901234.5678"));
    QCOMPARE(textoSimples(r.field(3)), QStringLiteral("03/05/2024"));
    // Trailing blanks belong to the value and are kept.
    QCOMPARE(textoSimples(r.field(4)), QStringLiteral("texto  "));
}

void TstSelects::contaRegistos_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<FragmentoSql>("filtro");
    QTest::addColumn<FragmentoSql>("juncao");
    QTest::addColumn<bool>("distinto");
    QTest::addColumn<int>("esperado");

    const FragmentoSql nada;
    // Without a filter there is no WHERE: rows numbered 0 and -1 count too.
    QTest::newRow("todas") << "tab" << "NumRegisto" << nada << nada << false << 8;
    QTest::newRow("asterisco") << "tab" << "*" << nada << nada << false << 8;
    // Counting a named column skips NULLs: row 3 has no designacao, so 7 of 8.
    QTest::newRow("coluna com nulos") << "tab" << "designacao" << nada << nada << false << 7;
    // A filter brings "numregisto > 0" with it.
    QTest::newRow("filtro em branco") << "tab" << "*" << FragmentoSql(QStringLiteral("   ")) << nada << false << 8;
    // Four rows have no grupo: 0, -1, 5 and 6. The added numregisto condition removes the first
    // two.
    QTest::newRow("filtro") << "tab" << "*" << FragmentoSql(QStringLiteral(" AND grupo IS NULL")) << nada << false << 2;
    QTest::newRow("filtro com valor") << "tab" << "*"
                                      << FragmentoSql(QStringLiteral(" AND codigo = ?"), {QStringLiteral("o'neil")})
                                      << nada << false << 1;
    // A and B count once each; the NULL group isn't counted.
    QTest::newRow("distinto") << "tab" << "grupo" << nada << nada << true << 2;
    // PostgreSQL doesn't accept COUNT(DISTINCT *), and a failed count gives 0.
    QTest::newRow("distinto asterisco") << "tab" << "*" << nada << nada << true << 0;
    // The filter can use the alias g because the join is part of the same query. Group B matches
    // rows 3 and 4.
    QTest::newRow("juncao") << "tab" << "*" << FragmentoSql(QStringLiteral(" AND g.nome = ?"), {QStringLiteral("Grupo B")})
                            << FragmentoSql(QStringLiteral("INNER JOIN grupos g ON g.codigo = tab.grupo")) << false << 2;
    // The same 0 as for an empty table, so the result alone doesn't reveal a failure.
    QTest::newRow("tabela inexistente") << "naoexiste" << "*" << nada << nada << false << 0;
    QTest::newRow("tabela vazia") << "vazia" << "*" << nada << nada << false << 0;
}

void TstSelects::contaRegistos()
{
    QFETCH(QString, tabela);
    QFETCH(QString, coluna);
    QFETCH(FragmentoSql, filtro);
    QFETCH(FragmentoSql, juncao);
    QFETCH(bool, distinto);
    QFETCH(int, esperado);
    QCOMPARE(Mervo::ContaRegistos_lng(tabela, coluna, filtro, Ligacao(m_base->bd()), juncao, distinto), esperado);
}

void TstSelects::contaRegistosEscreveColunaERepoePonteiro()
{
    const Base base(QStringLiteral("selects_conta"));
    // The pointer state is static and outlives a test, so this relies on earlier tests having left
    // none set.
    QVERIFY(!Ponteiro::actual());
    // An empty connection argument means the shared connection.
    QString coluna = QStringLiteral("  ");
    // Rows 1 and 4 have n of 1 and 0. Row 2 has -2, and a NULL n never satisfies the comparison.
    QCOMPARE(Mervo::ContaRegistos_lng(QStringLiteral("tab"), coluna, FragmentoSql(QStringLiteral(" AND n >= ?"), {0})),
             2);
    // The blank column name was replaced by the default and written back to the caller's variable.
    QCOMPARE(coluna, QStringLiteral("NumRegisto"));
    QVERIFY(!Ponteiro::actual());

    // A pointer set before comes back, also after a failure.
    Ponteiro::definir(Qt::CrossCursor);
    QCOMPARE(Mervo::ContaRegistos_lng(QStringLiteral("naoexiste"), coluna, {}), 0);
    QCOMPARE(Ponteiro::actual(), std::optional<Qt::CursorShape>(Qt::CrossCursor));
    // Clears the static state again for the tests that follow.
    Ponteiro::normal();
}

void TstSelects::getProximoCodigo()
{
    const Base base(QStringLiteral("selects_codigo"), QStringLiteral("selects_codigo"));
    const Ligacao conn(base.bd());
    // 00007, A12, 00015 and codes that are not all digits ("1E5", "-", "1,5", " 99"): 16.
    QCOMPARE(Mervo::GetProximoCodigo(conn, QStringLiteral("tab")), QStringLiteral("16"));
    // Group A has 00007 and A12; only the first is all digits, so 7 + 1 gives "8", without the
    // leading zeros.
    QCOMPARE(Mervo::GetProximoCodigo(conn, QStringLiteral("tab"), QStringLiteral("codigo"),
                                     FragmentoSql(QStringLiteral(" AND grupo = ?"), {QStringLiteral("A")})),
             QStringLiteral("8"));
    // The column argument may be an SQL expression. The values run from -1 to 6, and "-1" isn't
    // all digits, so 6 is the highest.
    QCOMPARE(Mervo::GetProximoCodigo(conn, QStringLiteral("tab"), QStringLiteral("numregisto::text")),
             QStringLiteral("7"));
    QCOMPARE(Mervo::GetProximoCodigo(conn, QStringLiteral("vazia")), QStringLiteral("1"));
    // Beyond the 64-bit range the next code is still exact.
    base.db().exec(QStringLiteral("INSERT INTO vazia VALUES (1, '9999999999')"));
    // The result has eleven digits, one more than the varchar(10) column it came from: the next
    // code isn't limited to the column's width.
    QCOMPARE(Mervo::GetProximoCodigo(conn, QStringLiteral("vazia")), QStringLiteral("10000000000"));
}

void TstSelects::getProximoCodigoFalhaLanca()
{
    const Base &base = *m_base;
    QSqlDatabase bd = base.bd();
    const Ligacao conn(bd);
    // Caught by hand rather than with the macro, because the error's number and description are
    // checked too.
    try {
        Mervo::GetProximoCodigo(conn, QStringLiteral("naoexiste"));
        QFAIL("no error raised");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), -2147217865); // table does not exist
        QVERIFY(!e.info().description.isEmpty());
    }
    // An empty connection raises as well. Unlike the reads, which answer "" or 0, this method
    // never turns a failure into a usable-looking code.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, Mervo::GetProximoCodigo(Ligacao(), QStringLiteral("tab")));

    // Inside a transaction the caller rolls back: nothing is handed out.
    QVERIFY(bd.transaction());
    QVERIFY_THROWS_EXCEPTION(RuntimeError, Mervo::GetProximoCodigo(conn, QStringLiteral("naoexiste")));
    // Needed before the connection can be used again, also by later tests, which share m_base.
    QVERIFY(bd.rollback());
    QCOMPARE(Mervo::GetProximoCodigo(conn, QStringLiteral("tab")), QStringLiteral("16"));
}

void TstSelects::dataDoServidor()
{
    TestDatabase db(QStringLiteral("selects_data"), QStringLiteral("selects_data_su"),
                    TestDatabase::Forma::Simples);
    // A zone in the environment must not reach the program's connections.
    qputenv("PGTZ", "Pacific/Kiritimati");
    // libpq takes PGTZ from the environment when it connects, so the variable must be set before
    // Abre_Connexao. Kiritimati is 14 hours ahead of UTC, so a zone that got through would miss
    // the five-second tolerance by far.
    Ligacao conn;
    QString tipo = QStringLiteral("WIN"), password;
    QVERIFY(Mervo::Abre_Connexao(conn, socket(), db.name(), QString(), password, QString(), tipo, 15, 15, true));
    // The environment belongs to the whole process; left set, it would reach connections opened by
    // later tests.
    qunsetenv("PGTZ");

    const QDateTime lisboa = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Europe/Lisbon"));
    const QDateTime servidor = Mervo::Get_DataSysServer(conn);
    QCOMPARE(servidor.timeSpec(), Qt::UTC); // naive
    // Puts Lisbon's wall-clock reading under the UTC label, as the server value has it. Comparing
    // with lisboa itself would be an hour off in summer, because msecsTo compares instants.
    const QDateTime esperado(lisboa.date(), lisboa.time(), Qt::UTC);
    QVERIFY2(qAbs(servidor.msecsTo(esperado)) < 5000, qPrintable(servidor.toString(Qt::ISODateWithMs)));

    const QString dia = Mervo::Get_DataServerStr(conn);
    QCOMPARE(dia, servidor.date().toString(QStringLiteral("yyyy-MM-dd")));
    // This is SQL text for the server to evaluate, not a date read beforehand.
    QCOMPARE(Mervo::Get_DataSysServer_InsertIntoSQL(conn), QStringLiteral("LOCALTIMESTAMP"));
    Mervo::Fecha_Conneccao(conn);
}

void TstSelects::dataDoServidorFalha()
{
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // The time is deliberately not midnight: the fallback takes the day from this clock and drops
    // 16:30:15.
    const FixedClock relogio(QDate(2024, 2, 29), QTime(16, 30, 15));
    const Ligacao fechada = Ligacao::nova();
    QCOMPARE(Mervo::Get_DataSysServer(fechada), QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC));
    // The stored form even then, never the regional one.
    QCOMPARE(Mervo::Get_DataServerStr(fechada), QStringLiteral("2024-02-29"));
    // An empty connection takes the same fallback as a closed one.
    QCOMPARE(Mervo::Get_DataServerStr(Ligacao()), QStringLiteral("2024-02-29"));
}

void TstSelects::selectRetornaGData()
{
    QString ret = QStringLiteral("  ");
    const QString item = Mervo::Select_Retorna_GData(QStringLiteral("DataIda"), ret);
    QCOMPARE(ret, QStringLiteral("MDataIda"));
    // The positions count from 1 in yyyy-MM-dd text: for 2024-03-05, (9,2) is 05, (6,2) is 03 and
    // (1,4) is 2024, giving 05-03-2024.
    QCOMPARE(item, QStringLiteral("substr(DataIda,9,2) || '-' || substr(DataIda,6,2) || '-' || substr(DataIda,1,4) "
                                  "AS MDataIda"));
    QString nome = QStringLiteral("Dia");
    // A name supplied by the caller is used as the alias and left unchanged.
    QCOMPARE(Mervo::Select_Retorna_GData(QStringLiteral("x"), nome).endsWith(QStringLiteral(" AS Dia")), true);
    QCOMPARE(nome, QStringLiteral("Dia"));

    QSqlQuery q(m_base->bd());
    QVERIFY2(q.exec(QStringLiteral("SELECT ") + item + QStringLiteral(" FROM (SELECT '2024-03-05'::varchar(10) AS dataida) s")),
             qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    // PostgreSQL folds the unquoted alias to mdataida; the lookup still works because Qt compares
    // field names without regard to case.
    QCOMPARE(q.value(QStringLiteral("MDataIda")).toString(), QStringLiteral("05-03-2024"));
}

void TstSelects::formataDataSysHora_data()
{
    QTest::addColumn<QDateTime>("valor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("manha") << QDateTime(QDate(2024, 1, 2), QTime(7, 5, 9), Qt::UTC) << "07:05:09";
    QTest::newRow("meia-noite") << QDateTime(QDate(2024, 1, 2), QTime(0, 0), Qt::UTC) << "00:00:00";
    // The 999 milliseconds are cut off; rounding would turn this into midnight of the next day.
    QTest::newRow("tarde") << QDateTime(QDate(2024, 1, 2), QTime(23, 59, 59, 999), Qt::UTC) << "23:59:59";
    // An invalid date-time gives the text of midnight instead of an empty string.
    QTest::newRow("nenhuma") << QDateTime() << "00:00:00";
}

void TstSelects::formataDataSysHora()
{
    QFETCH(QDateTime, valor);
    QFETCH(QString, esperado);
    QCOMPARE(Mervo::FormataDataSys_Hora(valor), esperado);
}

// The moc output is included below because the Q_OBJECT class is declared in this source file
// rather than in a header.
ZELVANI_TEST_MAIN(TstSelects)
#include "tst_selects.moc"
