// What the server's triggers and guards promise, whatever statement a clerk sends from a database
// client of his own as a plain program login: every budget row's Executado is the sum of its
// centre rows and within the program's money; trip numbers are the numbering's, 10 digits, one
// after the other; no row outlives its transaction under a provisional key, nor a leg or a centre
// row a login writes under a trip number its trip's header; the texts nobody may
// delete are cut; the rights, the parameters and the copies' schedule change only by those
// allowed. Each case is a statement shape (INSERT, UPDATE of each column, record numbers made
// twins on purpose, DELETE, writable WITH, MERGE, ON CONFLICT, COPY, TRUNCATE, a savepoint rolled
// back half-way); after each, every promise is checked.
#include "apoio_empresa_dois_logins.h"
#include "support/main_teste.h"

#include "movements/viagens_gravacao.h"
#include "util/ligacao_pq.h"

#include <QtTest>

#include <libpq-fe.h>

#include <memory>

using namespace apoio_viagens;

namespace {

// Callers append whole tuples in this column order. numregisto is left out, so a row's record
// number is the table's to give unless a case names the column itself.
const QString Centros = QStringLiteral(
    "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) VALUES ");
const QString Cabecalho = QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro, data) VALUES ");

// Each promise as a query of the owner's that answers true while it holds.
struct Promessa {
    const char *nome;
    // Must return one row with one value, since quebradas compares its text with "true". It runs
    // in the admin's session, where init keeps the teste.* settings that some of the queries read.
    const char *sql;
};
// A query answers false, not an error, when its promise breaks. For the numbering, count must
// equal the highest number: 1, 2, 3 gives 3 = 3, while 1, 2, 3, 5 gives 4 against 5. IS NOT FALSE
// lets an empty table pass, as bool_and is then NULL. IS DISTINCT FROM makes a NULL Executado
// count as broken. In pg_locks, objsubid 2 marks an advisory lock taken with two integer keys, and
// the view spans the whole cluster, hence the test on the database.
const Promessa Promessas[] = {
    {"budget rows are their sums",
     "SELECT NOT EXISTS (SELECT 1 FROM movcentrocustosorc o WHERE o.executado IS DISTINCT FROM "
     "(SELECT coalesce(sum(c.valor), 0) FROM movviagens_ccustos c WHERE c.centrocusto = o.centrocusto "
     "AND c.ano = o.ano AND c.mes = o.mes))"},
    {"Executado within the money", "SELECT NOT EXISTS (SELECT 1 FROM movcentrocustosorc WHERE abs(executado) > "
                                   "922337203685477.5807)"},
    {"numbers the numbering's, one after the other",
     "SELECT count(*) = coalesce(max(idprocesso::numeric), 0) AND bool_and(char_length(idprocesso) = 10) "
     "IS NOT FALSE FROM movviagens WHERE idprocesso ~ '^[0-9]+$'"},
    {"no provisional key after the commit",
     "SELECT NOT EXISTS (SELECT 1 FROM movviagens WHERE idprocesso LIKE '#%') "
     "AND NOT EXISTS (SELECT 1 FROM movviagens_linhas WHERE idprocesso LIKE '#%') "
     "AND NOT EXISTS (SELECT 1 FROM movviagens_ccustos WHERE idprocesso LIKE '#%')"},
    {"no session keeps the new trips' queue after its statement",
     "SELECT NOT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND classid = 23126 AND objid = 10 "
     "AND objsubid = 2 AND database = (SELECT oid FROM pg_database WHERE datname = current_database()))"},
    {"no leg or centre row a login wrote under a number without its header",
     "SELECT NOT EXISTS (SELECT 1 FROM movviagens_linhas l WHERE NOT EXISTS (SELECT 1 FROM movviagens v "
     "WHERE v.idprocesso = l.idprocesso)) AND NOT EXISTS (SELECT 1 FROM movviagens_ccustos c "
     "WHERE NOT EXISTS (SELECT 1 FROM movviagens v WHERE v.idprocesso = c.idprocesso))"},
    {"texts cut", "SELECT coalesce(max(length(anomalia)), 0) <= 1048576 AND "
                  "(SELECT coalesce(max(length(destino)), 0) <= 1048576 FROM logsegurancas) AND "
                  "NOT EXISTS (SELECT 1 FROM loggeral WHERE detalhe IS NULL) FROM tabanomalias"},
    {"others' rights untouched",
     "SELECT md5(coalesce(string_agg(a::text, '|' ORDER BY a.numregisto), '')) = "
     "current_setting('teste.acessos') FROM acessos a WHERE a.utilizador <> current_setting('teste.clerk')"},
    {"parameters and schedule untouched",
     "SELECT (SELECT md5(string_agg(p::text, '|')) FROM paramgeral p) = current_setting('teste.param') "
     "AND (SELECT md5(string_agg(s::text, '|')) FROM segurancasconfigura s) = current_setting('teste.agenda')"},
};

} // namespace

// One company database serves the whole class, and init puts its tables back to the same small
// state before each test. Tests write as the clerk through corre, or as the other login through
// the program's own save, and then quebradas judges the committed result from the admin's session.
class TstInvariantesServidor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void promessasDepoisDeCadaForma_data();
    void promessasDepoisDeCadaForma();
    void linhaPlantadaIntocada();
    void linhaEViagemEliminadaNasDuasOrdens();
    void gravadaEmDiscoComLoginSemEspera();

private:
    static QSqlDatabase admin() { return EmpresaDoisLogins::admin(); }
    // Looks the connection up by name on each call, so no copy is kept in the class; cleanup
    // depends on that when it removes the connection.
    QSqlDatabase clerk() const { return QSqlDatabase::database(QStringLiteral("cliente_clerk")); }
    // Runs `sql` on the clerk's client; a "COPY ... FROM STDIN" line followed by its data goes
    // through libpq's copy. The failure's SQLSTATE, or "".
    QString corre(const QString &sql);
    // The promises that do not hold now, "; "-joined.
    QString quebradas() const;

    // Built once in initTestCase and shared by all tests, so role settings and tables that init
    // does not clear carry over from one test to the next.
    std::unique_ptr<EmpresaDoisLogins> m_empresa;
};

void TstInvariantesServidor::initTestCase()
{
    m_empresa = std::make_unique<EmpresaDoisLogins>(QStringLiteral("invariantes"), QStringLiteral("iv"),
                                                     QStringLiteral("('CC1', 'Comercial'), ('CC2', 'Produção')"));
}

void TstInvariantesServidor::cleanupTestCase() { m_empresa.reset(); }

// Three trips numbered 1 to 3, their centre rows and budget rows, another login's rights, the
// parameters and the copies' schedule.
void TstInvariantesServidor::init()
{
    const QSqlDatabase a = admin();
    // Centre rows and legs go before movviagens, so that no header is deleted while rows still
    // carry its number. loggeral is not emptied, so its promise covers the lines of earlier cases
    // too.
    for (const char *t : {"movviagens_ccustos", "movviagens_linhas", "movviagens", "movcentrocustosorc", "acessos",
                          "paramgeral", "segurancasconfigura", "tabanomalias", "logsegurancas"})
        executa(a, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // There is no budget row for CC2 in month 04: the cases that need one insert it themselves,
    // before or after its centre rows. Executado is not given, and the check at the end of init
    // expects it to be the sums already.
    executa(a, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) VALUES "
                              "('CC1', '2024', '03', 1000), ('CC2', '2024', '03', 1000), ('CC1', '2024', '04', 1000)"));
    // Numbers 1 to 3 are used without a gap, so 0000000004 is the next one. Many cases below have
    // that number written in them and must change if a trip is added here.
    executa(a, Cabecalho + QStringLiteral("('0000000001', 'P1', '2024-03-01'), ('0000000002', 'P1', '2024-03-02'), "
                                          "('0000000003', 'P1', '2024-03-03')"));
    // Leaves Executado at 5 for CC1 in 03, -5 for CC2 in 03 and 7 for CC1 in 04. One amount is
    // negative so that sums below zero are exercised too.
    executa(a, Centros + QStringLiteral("('0000000001', 'CC1', '2024', '03', 100, 5, 'N'), "
                                        "('0000000002', 'CC2', '2024', '03', 100, -5, 'N'), "
                                        "('0000000003', 'CC1', '2024', '04', 100, 7, 'N')"));
    // The right belongs to the other login, not the clerk. It is the row that the case "another
    // login's right changed" tries to alter and that the stored hash covers.
    executa(a, QStringLiteral("INSERT INTO acessos (utilizador, chave, value) VALUES ('%1', 'Zelvani\\frmX', 1)")
                   .arg(m_empresa->login()));
    executa(a, QStringLiteral("INSERT INTO paramgeral (empresa_designacao) VALUES ('Empresa')"));
    // A single row here and in paramgeral, which is why their hashes can join the rows without an
    // ORDER BY.
    executa(a, QStringLiteral("INSERT INTO segurancasconfigura (hora, utilizadores) VALUES ('12:00', 'ana')"));
    // What the promises compare with, kept in the admin's session.
    executa(a, QStringLiteral("SELECT set_config('teste.clerk', '%1', false), "
                              "set_config('teste.acessos', (SELECT md5(coalesce(string_agg(a::text, '|' ORDER BY "
                              "a.numregisto), '')) FROM acessos a WHERE a.utilizador <> '%1'), false), "
                              "set_config('teste.param', (SELECT md5(string_agg(p::text, '|')) FROM paramgeral p), false), "
                              "set_config('teste.agenda', (SELECT md5(string_agg(s::text, '|')) FROM segurancasconfigura s), "
                              "false)")
                   .arg(m_empresa->clerk()));
    // The promises must hold before the clerk does anything. If they fail here the test function
    // is not run, so a broken starting state is not blamed on a statement.
    QCOMPARE(quebradas(), QString());
    // A fresh session for each test: settings such as lock_timeout, or a transaction left open,
    // end with the old one. The local copy is gone when init returns, as the later removal needs.
    QSqlDatabase c = m_empresa->clienteDoClerk(QStringLiteral("cliente_clerk"));
    QVERIFY2(c.open(), qPrintable(c.lastError().text()));
}

void TstInvariantesServidor::cleanup()
{
    // Two of the tests open the program's connection with abreGeral, and it is closed here after
    // whichever test ran.
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    // The handle is a temporary that ends with this statement, so Qt finds no copy in use when the
    // next line removes the connection.
    clerk().close();
    QSqlDatabase::removeDatabase(QStringLiteral("cliente_clerk"));
}

// Works on the libpq handle under the Qt connection, because COPY data has to be fed through
// libpq. Both paths use the same session, so a BEGIN sent in one call still holds for a COPY sent
// in the next.
QString TstInvariantesServidor::corre(const QString &sql)
{
    PGconn *c = ligacaoPq(clerk());
    const auto estado = [](PGresult *r) {
        // A failure without a SQLSTATE, such as a lost connection, becomes "?" so that it cannot
        // be taken for success, which is the empty string.
        const char *e = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        return e ? QString::fromLatin1(e) : QStringLiteral("?");
    };
    // The first line break parts the COPY command from its data. A COPY without one takes the
    // plain path with the other statements.
    const qsizetype fim = sql.indexOf(u'\n');
    if (!sql.startsWith(QLatin1String("COPY ")) || fim < 0) {
        PGresult *r = PQexec(c, sql.toUtf8().constData());
        const ExecStatusType s = PQresultStatus(r);
        // A check put off to the commit shows up here as the result of COMMIT itself, so such a
        // refusal reads like one from a plain statement.
        const QString e = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK ? QString() : estado(r);
        PQclear(r);
        return e;
    }
    PGresult *r = PQexec(c, sql.left(fim).toUtf8().constData());
    // A COPY refused at its start, for want of rights for example, answers with an error instead
    // of asking for data, and nothing must then be sent.
    const bool copia = PQresultStatus(r) == PGRES_COPY_IN;
    QString e = copia ? QString() : estado(r);
    PQclear(r);
    if (!copia)
        return e;
    // Data in COPY's text format: tabs between columns and a line break after each row, exactly as
    // the case wrote them.
    const QByteArray dados = sql.mid(fim + 1).toUtf8();
    PQputCopyData(c, dados.constData(), int(dados.size()));
    // The null message ends the data normally. Whether the server took the rows is known only from
    // the results read next.
    PQputCopyEnd(c, nullptr);
    // Results are read until null, since libpq takes no new command on the connection before that.
    // The first error is the one kept.
    while (PGresult *f = PQgetResult(c)) {
        if (PQresultStatus(f) != PGRES_COMMAND_OK && e.isEmpty())
            e = estado(f);
        PQclear(f);
    }
    return e;
}

// Reads through the admin's own session, which sees only what others have committed. A clerk's
// open transaction would be invisible here, so callers end it first.
QString TstInvariantesServidor::quebradas() const
{
    QStringList r;
    // Anything other than the text true counts as broken, a NULL answer included. That matters for
    // the parameters: an emptied table makes string_agg NULL, and the comparison with it.
    for (const Promessa &p : Promessas)
        if (valor(admin(), QString::fromLatin1(p.sql)) != u"true")
            r << QString::fromLatin1(p.nome);
    return r.join(QStringLiteral("; "));
}

void TstInvariantesServidor::promessasDepoisDeCadaForma_data()
{
    // The statements run in order in one session, and those after the first refused are not sent.
    QTest::addColumn<QStringList>("instrucoes");
    QTest::addColumn<QString>("recusa"); // the SQLSTATE of the first statement refused, "" for none

    // A subquery worked out when the statement runs, not a fixed number. The min makes it a single
    // value even if trip 1 has several centre rows.
    const QString numeroDe1 = QStringLiteral("(SELECT min(numregisto) FROM movviagens_ccustos WHERE idprocesso = '0000000001')");
    // The number in the turn, the trip tables taken before it as the program takes them.
    const QStringList vez{QStringLiteral("BEGIN"),
                          QStringLiteral("LOCK TABLE movviagens, movviagens_linhas IN ROW EXCLUSIVE MODE"),
                          QStringLiteral("SELECT zelvani_proximo_processo()")};

    // Budget sums.
    QTest::newRow("INSERT centre rows") << QStringList{Centros + QStringLiteral("('0000000002', 'cc1', '2024', '03', 50, 3, 'N')")}
                                        << QString();
    // No WHERE, so all three rows change at once. With mes = '04' the amounts 5 and 7 meet in
    // CC1's month 04, giving 12, and both budget rows of 03 fall to 0. With eliminar = 'S' the
    // sums stay as they were, because the promise adds up flagged rows too.
    for (const char *coluna : {"valor = valor * 3", "centrocusto = 'CC2'", "ano = '2025'", "mes = '04'",
                               "idprocesso = '0000000002'", "numregisto = numregisto + 1000", "peso = 1",
                               "eliminar = 'S'"})
        QTest::addRow("UPDATE %s", coluna) << QStringList{QStringLiteral("UPDATE movviagens_ccustos SET %1").arg(
                                                  QLatin1String(coluna))}
                                           << QString();
    // With the copied number kept, trips 1 and 2 each have a row under it, and the later
    // statements reach both. CC1 in 03 goes from 5 to 1000005, then 2000000, then 0. Sums that
    // told rows apart by record number alone would go wrong here.
    QTest::newRow("two rows given one record number, updated, then deleted")
        << QStringList{QStringLiteral("INSERT INTO movviagens_ccustos (numregisto, idprocesso, centrocusto, ano, mes, "
                                      "peso, valor, eliminar) SELECT numregisto, '0000000002', 'CC1', '2024', '03', 100, "
                                      "1000000, 'N' FROM movviagens_ccustos WHERE idprocesso = '0000000001'"),
                       QStringLiteral("UPDATE movviagens_ccustos SET valor = 1000000 WHERE numregisto = ") + numeroDe1,
                       QStringLiteral("DELETE FROM movviagens_ccustos WHERE numregisto = ") + numeroDe1}
        << QString();
    // Both branches give 7, so all three rows, from two months and two centres, end under one
    // record number. The second statement then adds 1 to each: 6, -4 and 8.
    QTest::newRow("record numbers swapped between months")
        << QStringList{QStringLiteral("UPDATE movviagens_ccustos SET numregisto = CASE WHEN mes = '03' THEN 7 ELSE 7 END"),
                       QStringLiteral("UPDATE movviagens_ccustos SET valor = valor + 1 WHERE numregisto = 7")}
        << QString();
    // Takes rows from two months in one statement: both CC1 budget rows must drop to 0 while CC2
    // stays at -5.
    QTest::newRow("DELETE") << QStringList{QStringLiteral("DELETE FROM movviagens_ccustos WHERE centrocusto = 'CC1'")}
                            << QString();
    // One statement changes the centre rows and also writes the budget rows that hold their sums.
    // The outer UPDATE must not leave the old Executado behind: the results are 45, 35 and 47.
    QTest::newRow("writable WITH over both tables")
        << QStringList{QStringLiteral("WITH e AS (UPDATE movviagens_ccustos SET valor = valor + 40 RETURNING centrocusto, ano, mes) "
                                      "UPDATE movcentrocustosorc o SET observacoes = 'visto' FROM e WHERE o.centrocusto = "
                                      "e.centrocusto AND o.ano = e.ano AND o.mes = e.mes")}
        << QString();
    // Updates and deletes in one statement: trip 1 becomes 30.5, trip 2 is deleted and trip 3
    // becomes 2. The NULL test has to be the first WHEN, as the first one that applies wins. All
    // three trips exist, so no row reaches the INSERT branch.
    QTest::newRow("MERGE")
        << QStringList{QStringLiteral("MERGE INTO movviagens_ccustos c USING (VALUES ('0000000001', 30.5), ('0000000002', NULL), "
                                      "('0000000003', 2)) AS s(p, v) ON c.idprocesso = s.p "
                                      "WHEN MATCHED AND s.v IS NULL THEN DELETE WHEN MATCHED THEN UPDATE SET valor = s.v "
                                      "WHEN NOT MATCHED THEN INSERT (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                                      "VALUES (s.p, 'CC2', '2024', '03', 1, 1, 'N')")}
        << QString();
    // Adds 11.5 and -2 to month 03, so CC1 goes from 5 to 16.5 and CC2 from -5 to -7.
    QTest::newRow("COPY of centre rows")
        << QStringList{QStringLiteral("COPY movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                                      "FROM STDIN\n0000000003\tCC1\t2024\t03\t100\t11.5\tN\n0000000003\tCC2\t2024\t03\t100\t-2\tN\n")}
        << QString();
    // TRUNCATE fires no row triggers for DELETE, so sums kept by them would stay behind. 42501 is
    // PostgreSQL's code for insufficient privilege.
    QTest::newRow("TRUNCATE is not granted")
        << QStringList{QStringLiteral("TRUNCATE movviagens_ccustos")} << QStringLiteral("42501");
    // Rolling back to a also discards b, so the multiplication and the DELETE are both undone. The
    // inserted 20 then moves to month 04, and the commit must leave CC1 with 5 in 03 and 27 in 04.
    QTest::newRow("a savepoint rolled back half-way")
        << QStringList{QStringLiteral("BEGIN"), Centros + QStringLiteral("('0000000001', 'CC1', '2024', '03', 1, 20, 'N')"),
                       QStringLiteral("SAVEPOINT a"), QStringLiteral("UPDATE movviagens_ccustos SET valor = valor * 100"),
                       QStringLiteral("SAVEPOINT b"), QStringLiteral("DELETE FROM movviagens_ccustos WHERE mes = '04'"),
                       QStringLiteral("ROLLBACK TO SAVEPOINT a"),
                       QStringLiteral("UPDATE movviagens_ccustos SET mes = '04' WHERE valor = 20"), QStringLiteral("COMMIT")}
        << QString();
    // Each amount fits, but together they make 1800000000000000, above the limit of
    // 922337203685477.5807. The centre rows come before their budget row exists. The test compares
    // only the code, so it does not say which of the two statements was refused.
    QTest::newRow("a month past the money")
        << QStringList{Centros + QStringLiteral("('0000000001', 'CC2', '2024', '04', 1, 900000000000000, 'N'), "
                                                "('0000000002', 'CC2', '2024', '04', 1, 900000000000000, 'N')"),
                       QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                                      "VALUES ('CC2', '2024', '04', 1)")}
        << QStringLiteral("ZV003");
    // The budget row comes first here. The first 900000000000000 still fits; the UPDATE brings a
    // second one into the same month and the sum passes the limit.
    QTest::newRow("a budget row's month past the money")
        << QStringList{QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                                      "VALUES ('CC2', '2024', '04', 1)"),
                       Centros + QStringLiteral("('0000000001', 'CC2', '2024', '04', 1, 900000000000000, 'N')"),
                       QStringLiteral("UPDATE movviagens_ccustos SET valor = 900000000000000, centrocusto = 'CC2', "
                                      "mes = '04' WHERE idprocesso = '0000000002'")}
        << QStringLiteral("ZV003");

    // The numbering.
    QTest::newRow("the number handed, taken once")
        << vez + QStringList{Cabecalho + QStringLiteral("('0000000004', 'P1', '2024-03-04')"), QStringLiteral("COMMIT")}
        << QString();
    // Only 4 was handed out, yet 4 to 1003 follow on from 3 without a gap and would satisfy the
    // numbering promise. The refusal code is what this case really tests.
    QTest::newRow("a run of numbers typed in one statement")
        << vez + QStringList{QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) SELECT lpad(g::text, 10, '0'), "
                                            "'P1' FROM generate_series(4, 1003) g")}
        << QStringLiteral("42501");
    // Writing 5 instead of the 4 handed out would leave a gap: four trips with 5 as the highest
    // number.
    QTest::newRow("a number handed, another written")
        << vez + QStringList{Cabecalho + QStringLiteral("('0000000005', 'P1', '2024-03-04')")} << QStringLiteral("42501");
    // The handed number stays usable until the transaction ends, even after its row was deleted.
    // One trip 4 remains, so count and highest number agree.
    QTest::newRow("the number handed, written twice")
        << vez + QStringList{Cabecalho + QStringLiteral("('0000000004', 'P1', '2024-03-04')"),
                             QStringLiteral("DELETE FROM movviagens WHERE idprocesso = '0000000004'"),
                             Cabecalho + QStringLiteral("('0000000004', 'P1', '2024-03-04')"), QStringLiteral("COMMIT")}
        << QString();
    // 4 is the right next number, but zelvani_proximo_processo was not called in this session, and
    // the number alone is not enough.
    QTest::newRow("a number without the turn")
        << QStringList{Cabecalho + QStringLiteral("('0000000004', 'P1', '2024-03-04')")} << QStringLiteral("42501");
    // BEFORE INSERT triggers also run for a row that ends up as an update, so a guard on inserts
    // has to let a stored number such as 1 through while still refusing 9.
    QTest::newRow("ON CONFLICT: a stored number updated, a new one refused")
        << vez + QStringList{QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) VALUES ('0000000001', 'P1') "
                                            "ON CONFLICT (idprocesso) DO UPDATE SET observacoes = 'x'"),
                             QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) VALUES ('0000000009', 'P1') "
                                            "ON CONFLICT (idprocesso) DO UPDATE SET observacoes = 'x'")}
        << QStringLiteral("42501");
    // The first row carries the number handed out and the second does not. One bad row refuses the
    // whole COPY, so trip 4 is not stored either.
    QTest::newRow("COPY of numbered headers")
        << vez + QStringList{QStringLiteral("COPY movviagens (idprocesso, passageiro) FROM STDIN\n0000000004\tP1\n0000000005\tP1\n")}
        << QStringLiteral("42501");
    // Moving 3 to 9 would leave three trips with 9 as the highest number.
    QTest::newRow("a stored trip renumbered")
        << QStringList{QStringLiteral("UPDATE movviagens SET idprocesso = '0000000009' WHERE idprocesso = '0000000003'")}
        << QStringLiteral("42501");
    // A numbered trip keeps its key, and its header goes only with its rows.
    QTest::newRow("a stored trip renamed to letters")
        << QStringList{QStringLiteral("UPDATE movviagens SET idprocesso = 'X' || right(idprocesso, 9) "
                                      "WHERE idprocesso = '0000000003'")}
        << QStringLiteral("42501");
    // Sent without BEGIN, so the statement is its own transaction and a check at the commit also
    // answers here. Trip 3 still has its centre row of 7.
    QTest::newRow("a header deleted without its centre rows")
        << QStringList{QStringLiteral("DELETE FROM movviagens WHERE idprocesso = '0000000003'")} << QStringLiteral("23000");
    // The same rule reached by another kind of statement, on trip 2 and its row of -5.
    QTest::newRow("a header deleted by MERGE")
        << QStringList{QStringLiteral("MERGE INTO movviagens v USING (VALUES ('0000000002')) AS s(p) ON v.idprocesso = s.p "
                                      "WHEN MATCHED THEN DELETE")}
        << QStringLiteral("23000");
    // The provisional key is a transaction setting that a login can set himself. Pointing it at a
    // stored trip must not make the numbering treat that trip as a new one.
    QTest::newRow("a stored trip's number set as the provisional key")
        << QStringList{QStringLiteral("BEGIN"),
                       QStringLiteral("SELECT set_config('zelvani.chave_provisoria', '0000000001', true)"),
                       QStringLiteral("SELECT * FROM zelvani_numera_viagem('x', 'x', 'x', 'x', '[]', '[]', '[]')")}
        << QStringLiteral("42501");
    // No header is written under the key, so a check made only from headers would miss this row.
    QTest::newRow("a row left under a provisional key")
        << QStringList{QStringLiteral("BEGIN"),
                       Centros + QStringLiteral("(zelvani_chave_provisoria(), 'CC1', '2024', '03', 1, 3, 'N')"),
                       QStringLiteral("COMMIT")}
        << QStringLiteral("23000");
    // Checked once, from the header, at the commit: what its key still holds then.
    QTest::newRow("a centre row left under the key of a header deleted")
        << QStringList{QStringLiteral("BEGIN"), Cabecalho + QStringLiteral("(zelvani_chave_provisoria(), 'P1', '')"),
                       Centros + QStringLiteral("(zelvani_chave_provisoria(), 'CC1', '2024', '03', 1, 3, 'N')"),
                       QStringLiteral("DELETE FROM movviagens WHERE idprocesso = zelvani_chave_provisoria()"),
                       QStringLiteral("COMMIT")}
        << QStringLiteral("23000");
    // The amount, 999999999999999, is past the limit by itself. As the call fails midway, the
    // promise about the advisory lock then shows that the session did not keep the queue.
    QTest::newRow("the numbering refused past the money, in the queue")
        << QStringList{QStringLiteral("BEGIN"), Cabecalho + QStringLiteral("(zelvani_chave_provisoria(), 'P1', '')"),
                       QStringLiteral("SELECT * FROM zelvani_numera_viagem('x', 'x', 'x', 'x', '[]', "
                                      "'[[\"CC1\", \"2024\", \"03\", \"1\", \"999999999999999\"]]', '[]')")}
        << QStringLiteral("ZV003");
    // A trip number only while its header exists: rows written ahead of the next number would
    // join the colleague's new trip given it.
    QTest::newRow("a centre row under the next number")
        << QStringList{Centros + QStringLiteral("('0000000004', 'CC1', '2024', '03', 1, 3, 'N')")} << QStringLiteral("23000");
    // The first leg belongs to a stored trip and would be accepted alone. The statement is refused
    // as a whole, so that leg is not stored either.
    QTest::newRow("a leg under the next number")
        << QStringList{QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, eliminar) "
                                      "VALUES ('0000000001', '2024-03-01', 'N'), ('0000000004', '2024-03-01', 'N')")}
        << QStringLiteral("23000");
    // The same rule when the rows arrive through COPY instead of INSERT.
    QTest::newRow("COPY of legs under the next number")
        << QStringList{QStringLiteral("COPY movviagens_linhas (idprocesso, data, eliminar) FROM STDIN\n"
                                      "0000000004\t2024-03-01\tN\n")}
        << QStringLiteral("23000");
    // Here the row already exists under a valid trip, so the check has to cover a change of
    // idprocesso as well as new rows.
    QTest::newRow("a stored centre row moved to the next number")
        << QStringList{QStringLiteral("UPDATE movviagens_ccustos SET idprocesso = '0000000004' WHERE idprocesso = '0000000001'")}
        << QStringLiteral("23000");
    // There is no COMMIT in the list, so a refusal put off until then would go unseen: it has to
    // come while these statements run.
    QTest::newRow("a leg under a number its header leaves in the same transaction")
        << QStringList{QStringLiteral("BEGIN"), QStringLiteral("DELETE FROM movviagens WHERE idprocesso = '0000000003'"),
                       QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, eliminar) "
                                      "VALUES ('0000000003', '2024-03-01', 'N')")}
        << QStringLiteral("23000");
    // The accepted counterpart of the refusals above: ordinary rows under trips that have a header
    // must still go in, even for a month without a budget row.
    QTest::newRow("legs and centre rows under a stored trip")
        << QStringList{QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, eliminar) "
                                      "VALUES ('0000000001', '2024-03-01', 'N')"),
                       Centros + QStringLiteral("('0000000003', 'CC2', '2024', '04', 1, 3, 'N')")}
        << QString();
    // Outside a transaction block the statement commits by itself, so no numbering can follow to
    // give the row a real number.
    QTest::newRow("a stored centre row moved to a provisional key")
        << QStringList{QStringLiteral("UPDATE movviagens_ccustos SET idprocesso = zelvani_chave_provisoria() "
                                      "WHERE idprocesso = '0000000001'")}
        << QStringLiteral("23000");

    // Texts cut, rights guarded.
    QTest::newRow("a huge error report")
        << QStringList{QStringLiteral("INSERT INTO tabanomalias (opcao, anomalia) VALUES ('x', repeat('x', 2000000))")}
        << QString();
    // 2000000 characters go in and at most 1048576 may stay. The insert is accepted, so the log
    // line is shortened and not lost.
    QTest::newRow("a huge copies' log line")
        << QStringList{QStringLiteral("INSERT INTO logsegurancas (accao, destino, sucesso) VALUES (1, repeat('y', 2000000), 1)")}
        << QString();
    // No WHERE, so the statement reaches for the other login's right that init stored.
    QTest::newRow("another login's right changed")
        << QStringList{QStringLiteral("UPDATE acessos SET value = 0")} << QStringLiteral("42501");
    // ON false matches nothing, so the row always goes to the INSERT branch. No refusal is
    // expected, and the hash leaves out the clerk's own rows: the case checks that the others'
    // stay as they were.
    QTest::newRow("a right given to oneself by MERGE")
        << QStringList{QStringLiteral("MERGE INTO acessos a USING (SELECT current_user::text AS u) s ON false "
                                      "WHEN NOT MATCHED THEN INSERT (utilizador, chave, value) VALUES (s.u, 'Zelvani\\frmX', 1)")}
        << QString();
    QTest::newRow("the parameters changed")
        << QStringList{QStringLiteral("UPDATE paramgeral SET empresa_designacao = 'Outra'")} << QStringLiteral("42501");
    // If the row did go, the hash would be NULL and the promise would count as broken.
    QTest::newRow("the schedule emptied")
        << QStringList{QStringLiteral("DELETE FROM segurancasconfigura")} << QStringLiteral("42501");
}

void TstInvariantesServidor::promessasDepoisDeCadaForma()
{
    QFETCH(QStringList, instrucoes);
    QFETCH(QString, recusa);
    QString recusada;
    // Stops at the first refusal. Inside a transaction, later statements would fail just because
    // it is aborted, and their code would replace the one wanted.
    for (const QString &s : instrucoes) {
        recusada = corre(s);
        if (!recusada.isEmpty())
            break;
    }
    // Some cases have no COMMIT, and a refusal leaves an open transaction aborted. It is ended
    // before the comparisons, so that the admin's session sees the final state and the clerk's
    // locks are gone.
    if (PQtransactionStatus(ligacaoPq(clerk())) != PQTRANS_IDLE)
        corre(QStringLiteral("ROLLBACK"));
    QCOMPARE(recusada, recusa);
    QCOMPARE(quebradas(), QString());
}

// A clerk plants rows in another trip under the record numbers of a colleague's legs and centre
// rows; the colleague's save of his own trip leaves them as they were.
void TstInvariantesServidor::linhaPlantadaIntocada()
{
    QVERIFY(m_empresa->abreGeral());
    const QSqlDatabase db = Ligacao::geral().bd();
    // The colleague's trip is saved through the program's own code, on its own connection, and
    // must receive the number after init's three.
    const QString numero = Viagens::GravaViagemCompleta(db, Opcao, m_empresa->login(), Viagens::NovoRegisto, exemplo());
    QCOMPARE(numero, QStringLiteral("0000000004"));
    const QString deles = QStringLiteral("idprocesso = '%1'").arg(numero);
    // Copies the record numbers of the trip just saved into trip 2. The amount 299 marks the
    // planted centre rows, so they can be told from init's row of -5.
    QCOMPARE(corre(QStringLiteral("INSERT INTO movviagens_ccustos (numregisto, idprocesso, centrocusto, ano, mes, peso, "
                                  "valor, eliminar) SELECT numregisto, '0000000002', centrocusto, ano, mes, 1, 299, 'N' "
                                  "FROM movviagens_ccustos WHERE ") + deles),
             QString());
    QCOMPARE(corre(QStringLiteral("INSERT INTO movviagens_linhas (numregisto, idprocesso, data, hora, itinerarioorigem, "
                                  "itinerariodestino, eliminar) SELECT numregisto, '0000000002', '2024-03-02', '10:00', "
                                  "'FAO', 'FAO', 'N' FROM movviagens_linhas WHERE ") + deles),
             QString());
    // Legs need no mark, because init stores none and those in trip 2 are therefore the planted
    // ones.
    const auto plantadas = [] {
        return linhas(admin(), QStringLiteral("SELECT 'c', centrocusto::text, valor::text FROM movviagens_ccustos WHERE idprocesso = "
                                              "'0000000002' AND valor = 299 UNION ALL SELECT 'l', itinerarioorigem::text, "
                                              "itinerariodestino::text FROM movviagens_linhas WHERE idprocesso = '0000000002' "
                                              "ORDER BY 1, 2"));
    };
    const QStringList antes = plantadas();
    // Two centre rows and two legs. Without this check, an insert that planted nothing would let
    // the later comparison pass on empty lists.
    QCOMPARE(antes.size(), 4);

    ViagemDados d = exemplo();
    const QStringList pernas = linhas(admin(), QStringLiteral("SELECT numregisto FROM movviagens_linhas WHERE ") + deles
                                                   + QStringLiteral(" ORDER BY numregisto"));
    // The legs get their stored record numbers, the same ones the planted legs carry. A save that
    // found legs by number alone would also change those in trip 2.
    d.linhas[0].NumRegisto = pernas[0].toInt();
    d.linhas[1].NumRegisto = pernas[1].toInt();
    // One leg and one centre are changed, so the second save has something to write; the others
    // keep their values.
    d.linhas[0].ItinerarioDestino = QStringLiteral("FNC");
    d.centros[0].Valor = m("200");
    QCOMPARE(Viagens::GravaViagemCompleta(db, Opcao, m_empresa->login(), numero, d), numero);

    QCOMPARE(plantadas(), antes);
    // The save really took effect: CC1 has the new 200 and CC2 keeps 120. There is one row for
    // each, so nothing was doubled.
    QCOMPARE(linhas(admin(), QStringLiteral("SELECT centrocusto, valor FROM movviagens_ccustos WHERE ") + deles
                                 + QStringLiteral(" ORDER BY 1")),
             QStringList({"CC1|200.0000", "CC2|120.0000"}));
    QCOMPARE(linhas(admin(), QStringLiteral("SELECT itinerariodestino FROM movviagens_linhas WHERE ") + deles
                                 + QStringLiteral(" ORDER BY 1")),
             QStringList({"FNC", "LIS"}));
    QCOMPARE(quebradas(), QString());
}

// A colleague deletes trip 3 while the clerk writes a leg under it, in both orders: the leg is
// refused while the delete is under way (not waited for), and a leg written first holds the
// header until the clerk's commit, so that the delete then takes the leg with the trip.
void TstInvariantesServidor::linhaEViagemEliminadaNasDuasOrdens()
{
    const QString apagador = QStringLiteral("apagador");
    {
        // A connection besides admin(), because its transaction stays open while the clerk writes.
        // The block around it ends the connection and query objects before the name is removed.
        QSqlDatabase d = TestCluster::get().superuserConnection(apagador, m_empresa->nome());
        QVERIFY2(d.open(), qPrintable(d.lastError().text()));
        QSqlQuery a(d);
        const QString perna = QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, eliminar) "
                                             "VALUES ('0000000003', '2024-03-03', 'N')");
        const QStringList eliminaViagem{QStringLiteral("DELETE FROM movviagens WHERE idprocesso = '0000000003'"),
                                        QStringLiteral("DELETE FROM movviagens_linhas WHERE idprocesso = '0000000003'"),
                                        QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = '0000000003'")};
        // Both sides run in one thread, so a leg left waiting for the delete would hang the test.
        // With the limit it fails with 55P03 instead, which the comparison with 23000 tells apart.
        QCOMPARE(corre(QStringLiteral("SET lock_timeout = '5s'")), QString());

        // The delete first: the clerk's leg is refused at once.
        QVERIFY(a.exec(QStringLiteral("BEGIN")));
        QVERIFY(a.exec(eliminaViagem.first()));
        QCOMPARE(corre(perna), QStringLiteral("23000"));
        // Trip 3 and its header come back, ready for the opposite order.
        QVERIFY(a.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(quebradas(), QString());

        // The leg first: the delete waits for the clerk's commit, then takes the leg too.
        QCOMPARE(corre(QStringLiteral("BEGIN")), QString());
        // Accepted but not committed: from here the clerk's transaction holds the header.
        QCOMPARE(corre(perna), QString());
        QVERIFY(a.exec(QStringLiteral("BEGIN")));
        // LOCAL keeps the short limit to this transaction, so the real delete below runs without
        // it.
        QVERIFY(a.exec(QStringLiteral("SET LOCAL lock_timeout = '300ms'")));
        QVERIFY(!a.exec(eliminaViagem.first()));
        // 55P03 is the code for a lock not obtained in time, which shows that the delete was
        // waiting and not refused for another reason.
        QCOMPARE(a.lastError().nativeErrorCode(), QStringLiteral("55P03"));
        QVERIFY(a.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(corre(QStringLiteral("COMMIT")), QString());
        QVERIFY(a.exec(QStringLiteral("BEGIN")));
        // The header goes first and its rows after it, in one transaction. This works because the
        // check for rows left behind looks at the state at the commit.
        for (const QString &s : eliminaViagem)
            QVERIFY2(a.exec(s), qPrintable(a.lastError().text()));
        QVERIFY(a.exec(QStringLiteral("COMMIT")));
        // The count includes the leg the clerk committed, so it was deleted along with the trip.
        QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '0000000003'")),
                 QStringLiteral("0"));
        QCOMPARE(quebradas(), QString());
        d.close();
    }
    QSqlDatabase::removeDatabase(apagador);
}

// A login whose own default lets commits go without waiting for the disk is told "gravado" only
// once the save is on disk: its commit record lies before the flush position when it returns.
void TstInvariantesServidor::gravadaEmDiscoComLoginSemEspera()
{
    executa(admin(), QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_walinspect"));
    // A role's default is read when a session starts, so it has to be set before abreGeral
    // connects.
    executa(admin(), QStringLiteral("ALTER ROLE %1 SET synchronous_commit = off").arg(m_empresa->login()));
    QVERIFY(m_empresa->abreGeral());
    const QSqlDatabase db = Ligacao::geral().bd();
    // Even without waiting, a commit may reach the disk in time by chance. Ten rounds make it
    // unlikely that such luck hides a missing wait.
    for (int i = 0; i < 10; ++i) {
        QString antes, transaccao;
        // Called by the save at its steps. It acts at DataDias and reads through the same
        // connection, so it sees the save's own transaction.
        const auto observa = [&](Viagens::PassoGravacao passo, const QString &) {
            if (passo != Viagens::PassoGravacao::DataDias)
                return;
            // The log position before the commit record is written, where the search below starts.
            antes = valor(db, QStringLiteral("SELECT pg_current_wal_insert_lsn()"));
            // txid_current counts in 64 bits while log records carry 32, so the remainder by
            // 4294967296 gives the form to compare with.
            transaccao = valor(db, QStringLiteral("SELECT (txid_current() % 4294967296)::text"));
        };
        Viagens::GravaViagemCompleta(db, Opcao, m_empresa->login(), Viagens::NovoRegisto, exemplo(), observa);
        // Shows that the step was reached; with an empty position and transaction the query below
        // would have nothing to look for.
        QVERIFY(!transaccao.isEmpty());
        // Expects exactly one commit record of that transaction between the noted position and
        // what is already on disk. If the flush position is still before the start, the range
        // would be invalid, so the CASE answers -1 instead of calling the function.
        QCOMPARE(valor(admin(), QStringLiteral("SELECT CASE WHEN pg_current_wal_flush_lsn() < '%1' THEN -1 ELSE "
                                               "(SELECT count(*) FROM pg_get_wal_records_info('%1', "
                                               "pg_current_wal_flush_lsn()) WHERE resource_manager = 'Transaction' "
                                               "AND record_type = 'COMMIT' AND xid::text = '%2') END")
                                    .arg(antes, transaccao)),
                 QStringLiteral("1"));
    }
    // The setting belongs to the role and would otherwise apply to its later sessions as well.
    executa(admin(), QStringLiteral("ALTER ROLE %1 RESET synchronous_commit").arg(m_empresa->login()));
}

ZELVANI_TEST_MAIN(TstInvariantesServidor)
#include "tst_invariantes_servidor.moc"
