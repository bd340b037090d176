// A budget row's Executado after any statement a plain program login sends over the trips'
// centre rows and the budget rows, alone or together in one statement: always the sum of its
// centre rows. No sum overflows: a centre row, or a month's sum, beyond the program's largest
// amount is refused in Portuguese naming its centre, year and month, whether or not the month
// has a budget row, and an earlier version's narrower Executado is widened by the schema pass. A
// clerk's twin of a budget row under its record number is another month to the budget screen.
#include "apoio_empresa_dois_logins.h"
#include "support/main_teste.h"

#include "support/espera_bloqueio.h"

#include "movements/importa_viagens_dados.h"
#include "movements/orcamentos_dados.h"
#include "movements/viagens_escrita.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "support/espera_bloqueio.h"
#include "support/recording_prompter.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/ligacao_pq.h"
#include "util/moeda.h"
#include "util/runtime_error.h"

#include <QCoreApplication>
#include <QtTest>

#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

using namespace apoio_viagens;

namespace {

// The largest amount of a centre row and the smallest beyond it.
const QString Maior = Esquema::maiorValorCentroSql();
// One ten-thousandth, the smallest step of four decimals, above 922337203685477.5807, which is the
// largest signed 64-bit integer divided by 10000. It is kept as text because a double cannot hold
// this many digits exactly.
const QString AlemDoMaior = QStringLiteral("922337203685477.5808");

// The text ends in " VALUES ", eight characters counting both blanks. Tests that insert from a
// SELECT cut those eight off with left(size() - 8), so changing this ending breaks them.
const QString InsereCentros =
    QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) VALUES ");

// This is the sentence for a single centre row past the bound; a month's sum past it has another
// wording, written out in the tests that need it. The centre is named as it was typed, so "cc2"
// stays in lower case.
QString recusa(const QString &centro, const QString &ano, const QString &mes)
{
    return QStringLiteral("O valor de um centro de custo de viagem passa o máximo que o programa aceita "
                          "(922337203685477,5807) no centro de custo %1, ano %2, mês %3: nada foi gravado.")
        .arg(centro, ano, mes);
}

} // namespace

// One company database serves the whole run; init() empties its tables and puts back the same rows
// before each test and data row. Statements under test go through the clerk's connection or the
// program's, while the results are mostly read through admin(), which sees committed data alone.
class TstOrcamentosSomas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void executadoEASomaDepoisDeCadaInstrucao_data();
    void executadoEASomaDepoisDeCadaInstrucao();
    void valorAlemDoMaiorRecusado_data();
    void valorAlemDoMaiorRecusado();
    void recusaDitaPeloPrograma();
    void mesAlemDaMoedaRecusado();
    void mesSemOrcamentoLimitado_data();
    void mesSemOrcamentoLimitado();
    void mesSemOrcamentoAlemVolta();
    void mesSemOrcamentoADois_data();
    void mesSemOrcamentoADois();
    void gemeoDoOrcamentoIntocado();
    void passagemAlargaOExecutadoAntigo();
    void marcaDaSomaNaoSeEsconde();
    void executadoVazioRefeito();

private:
    QSqlDatabase admin() const { return EmpresaDoisLogins::admin(); }
    // This is the connection the program's own calls use. init() opens it through abreGeral() and
    // cleanup() closes it.
    QSqlDatabase db() const { return Ligacao::geral().bd(); }
    // The clerk's client is found by its connection name, so init() must have created it under
    // exactly this name. Statements sent here do not pass through the program's code.
    QSqlDatabase clerk() const { return QSqlDatabase::database(QStringLiteral("cliente_clerk")); }
    // Executado of CC1/03, CC1/04, CC2/03 and CC3/05, "|"-joined; "-" where there is no budget row.
    QString executados() const;
    // Budget rows whose Executado is not the sum of their centre rows.
    QString desacertos() const;

    std::unique_ptr<EmpresaDoisLogins> m_empresa;
    QString m_login;
};

void TstOrcamentosSomas::initTestCase()
{
    // The company is built once because that is the slow part. The last argument gives the cost
    // centres as SQL value rows: CC1, CC2 and CC3.
    m_empresa = std::make_unique<EmpresaDoisLogins>(QStringLiteral("orc_somas"), QStringLiteral("os"),
                                                     QStringLiteral("('CC1', 'Comercial'), ('CC2', 'Produção'), "
                                                                    "('CC3', 'Gestão')"));
    m_login = m_empresa->login();
}

// The company is shared by all the tests, so it goes after the last one and not in cleanup().
void TstOrcamentosSomas::cleanupTestCase() { m_empresa.reset(); }

// Three budget rows; a trip's 5 on CC1 in March 2024 and another's -5 on CC2.
void TstOrcamentosSomas::init()
{
    const QSqlDatabase a = admin();
    // The centre rows and lines of the trips go before the trips themselves, and the budget rows
    // last. The log is not emptied, so no test here may count its rows from zero.
    for (const char *t : {"movviagens_ccustos", "movviagens_linhas", "movviagens", "movcentrocustosorc"})
        executa(a, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // Executado is not given, here or in the insert of centre rows that follows, so the starting
    // values come from the triggers. CC3 is left without a budget row on purpose.
    executa(a, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) VALUES "
                              "('CC1', '2024', '03', 1000), ('CC1', '2024', '04', 1000), ('CC2', '2024', '03', 1000)"));
    // From here executados() reads "5.0000|0.0000|-5.0000|-", the starting point for the worked
    // sums in the data rows below.
    executa(a, InsereCentros + QStringLiteral("('X1', 'CC1', '2024', '03', 100, 5, 'N'), "
                                              "('X2', 'CC2', '2024', '03', 100, -5, 'N')"));
    QVERIFY(m_empresa->abreGeral());
    QSqlDatabase c = m_empresa->clienteDoClerk(QStringLiteral("cliente_clerk"));
    QVERIFY2(c.open(), qPrintable(c.lastError().text()));
    // A superuser passes permission checks, so the refusals expected later would prove nothing if
    // the clerk were one.
    QCOMPARE(valor(c, QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")),
             QStringLiteral("false"));
    // The clerk's own statements keep no order of the program's locks; the sums hold all the same.
    executa(c, QStringLiteral("SET zelvani.verifica_ordem_bloqueios = off"));
}

void TstOrcamentosSomas::cleanup()
{
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    // The handle returned by clerk() is a temporary that ends with this statement. Qt wants no
    // handle on a connection left when removeDatabase() is called on the next line.
    clerk().close();
    QSqlDatabase::removeDatabase(QStringLiteral("cliente_clerk"));
}

QString TstOrcamentosSomas::executados() const
{
    QStringList r;
    // The order of these keys is the order of the parts in every expected string. The year is
    // fixed at 2024 in the query, so amounts in other years do not show here.
    for (const char *chave : {"CC1|03", "CC1|04", "CC2|03", "CC3|05"}) {
        const QString c = QString::fromLatin1(chave);
        const QStringList e =
            linhas(admin(), QStringLiteral("SELECT executado FROM movcentrocustosorc WHERE centrocusto = '%1' "
                                           "AND ano = '2024' AND mes = '%2'")
                                .arg(c.section(u'|', 0, 0), c.section(u'|', 1, 1)));
        // "-" stands for a missing budget row; a row whose Executado is null would read
        // differently, so the two cases are not mixed up.
        r << (e.isEmpty() ? QStringLiteral("-") : e.first());
    }
    return r.join(u'|');
}

QString TstOrcamentosSomas::desacertos() const
{
    // A month without centre rows sums to null, which coalesce turns into the 0 expected there. IS
    // DISTINCT FROM also counts a budget row whose Executado is null, which a plain <> would pass
    // over.
    return valor(admin(), QStringLiteral("SELECT count(*) FROM movcentrocustosorc o WHERE o.executado IS DISTINCT FROM "
                                         "(SELECT coalesce(sum(c.valor), 0) FROM movviagens_ccustos c WHERE "
                                         "c.centrocusto = o.centrocusto AND c.ano = o.ano AND c.mes = o.mes)"));
}

void TstOrcamentosSomas::executadoEASomaDepoisDeCadaInstrucao_data()
{
    // The statements of a row run in order on the clerk's connection, starting from 5 on CC1 and
    // -5 on CC2 in March 2024 and 0 on CC1 in April.
    QTest::addColumn<QStringList>("instrucoes");
    QTest::addColumn<QString>("esperado"); // executados()

    // The budget rows a statement wrote too, by the centre rows it returned.
    const QString notas = QStringLiteral(" UPDATE movcentrocustosorc o SET observacoes = 'visto' FROM e "
                                         "WHERE o.centrocusto = e.centrocusto AND o.ano = e.ano AND o.mes = e.mes");
    // ... or once it has written its first centre row.
    const QString notasAMeio = QStringLiteral(" UPDATE movcentrocustosorc SET observacoes = 'visto' WHERE "
                                              "centrocusto = 'CC1' AND ano = '2024' AND mes = '03' "
                                              "AND EXISTS (SELECT 1 FROM e)");
    // CC1 goes from 5 to 255 and CC2 from -5 to -4. The parts of a WITH statement share one
    // snapshot, so the update of the notes cannot see the amounts being inserted beside it; the
    // sum must come out right all the same.
    QTest::newRow("WITH: centre rows inserted, the budget row's notes changed")
        << QStringList{QStringLiteral("WITH e AS (") + InsereCentros
                       + QStringLiteral("('X3', 'CC1', '2024', '03', 50, 250, 'N'), ('X3', 'CC2', '2024', '03', 50, 1, 'N') "
                                        "RETURNING centrocusto, ano, mes)")
                       + notas}
        << QStringLiteral("255.0000|0.0000|-4.0000|-");
    // With no centre rows left each of the three budget rows must come down to 0, while the same
    // statement is also writing their notes.
    QTest::newRow("WITH: centre rows deleted, the budget row's notes changed")
        << QStringList{QStringLiteral("WITH e AS (DELETE FROM movviagens_ccustos RETURNING centrocusto, ano, mes)") + notas}
        << QStringLiteral("0.0000|0.0000|0.0000|-");
    // The budget row is made from the centre rows that the same statement inserts. "CC3" and "cc3"
    // are one centre, so upper() with DISTINCT gives one budget row and both amounts count: 200 +
    // 200 = 400.
    QTest::newRow("WITH: the budget row inserted from the centre rows inserted")
        << QStringList{QStringLiteral("WITH e AS (") + InsereCentros
                       + QStringLiteral("('X3', 'CC3', '2024', '05', 50, 200, 'N'), ('X4', 'cc3', '2024', '05', 50, 200, 'N') "
                                        "RETURNING centrocusto, ano, mes) "
                                        "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                                        "SELECT DISTINCT upper(centrocusto), ano, mes, 900 FROM e")}
        << QStringLiteral("5.0000|0.0000|-5.0000|400.0000");
    // Each stored amount grows by 40: 5 becomes 45 and -5 becomes 35. April has no centre row and
    // stays at 0.
    QTest::newRow("WITH: amounts changed, the budget row's notes changed")
        << QStringList{QStringLiteral("WITH e AS (UPDATE movviagens_ccustos SET valor = valor + 40 "
                                      "RETURNING centrocusto, ano, mes)")
                       + notas}
        << QStringLiteral("45.0000|0.0000|35.0000|-");
    // The row of 5 leaves March and arrives in April, so two sums change at once. The second WITH
    // part lists both months, which makes the update write the notes of both budget rows.
    QTest::newRow("WITH: a row moved to another month, both budget rows' notes changed")
        << QStringList{QStringLiteral("WITH m AS (UPDATE movviagens_ccustos SET mes = '04' WHERE idprocesso = 'X1' "
                                      "RETURNING centrocusto, ano), "
                                      "e AS (SELECT centrocusto, ano, '03'::varchar AS mes FROM m "
                                      "UNION ALL SELECT centrocusto, ano, '04' FROM m)")
                       + notas}
        << QStringLiteral("0.0000|5.0000|-5.0000|-");
    // 250 and -250 leave the sum at 5. The EXISTS needs just the first row of the WITH part, so
    // the budget row can be written when one amount is in and the other is not; the sum must not
    // stay at that halfway value.
    QTest::newRow("WITH: amounts that cancel out, the notes changed half-way")
        << QStringList{QStringLiteral("WITH e AS (") + InsereCentros
                       + QStringLiteral("('X3', 'CC1', '2024', '03', 50, 250, 'N'), ('X4', 'CC1', '2024', '03', 50, -250, 'N') "
                                        "RETURNING 1)")
                       + notasAMeio}
        << QStringLiteral("5.0000|0.0000|-5.0000|-");
    // The first statement brings CC1 to 0 with 5 and -5. Changing both signs gives 0 again, but a
    // sum taken after the first row alone would be -10.
    QTest::newRow("WITH: amounts swapped, the notes changed half-way")
        << QStringList{InsereCentros + QStringLiteral("('X3', 'CC1', '2024', '03', 100, -5, 'N')"),
                       QStringLiteral("WITH e AS (UPDATE movviagens_ccustos SET valor = -valor WHERE centrocusto = 'CC1' "
                                      "RETURNING 1)")
                           + notasAMeio}
        << QStringLiteral("0.0000|0.0000|-5.0000|-");
    // Cutting eight characters removes " VALUES " so that a SELECT can follow. CC1 gets 5 * 2 more
    // and ends at 15, CC2 gets -5 * 2 and ends at -15; April, at 0, is left out by the WHERE.
    QTest::newRow("WITH: centre rows inserted from the budget table, its notes changed")
        << QStringList{QStringLiteral("WITH e AS (") + InsereCentros.left(InsereCentros.size() - 8)
                       + QStringLiteral(" SELECT 'X3', centrocusto, ano, mes, 100, executado * 2, 'N' FROM movcentrocustosorc "
                                        "WHERE executado <> 0 RETURNING centrocusto, ano, mes)")
                       + notas}
        << QStringLiteral("15.0000|0.0000|-15.0000|-");
    // The statement reads Executado while its own inserts make it change. The values read must be
    // the earlier ones: 5 + 6 = 11, 0 + 1 = 1 and -5 - 4 = -9.
    QTest::newRow("INSERT ... SELECT from the budget table")
        << QStringList{InsereCentros.left(InsereCentros.size() - 8)
                       + QStringLiteral(" SELECT 'X3', centrocusto, ano, mes, 100, executado + 1, 'N' FROM movcentrocustosorc")}
        << QStringLiteral("11.0000|1.0000|-9.0000|-");
    // Each amount becomes three times the Executado of its budget row, 15 and -15, again read
    // before the statement changes it.
    QTest::newRow("UPDATE ... FROM the budget table")
        << QStringList{QStringLiteral("UPDATE movviagens_ccustos c SET valor = o.executado * 3 FROM movcentrocustosorc o "
                                      "WHERE o.centrocusto = c.centrocusto AND o.ano = c.ano AND o.mes = c.mes")}
        << QStringLiteral("15.0000|0.0000|-15.0000|-");
    // One statement changes, inserts and deletes centre rows. CC1 ends at 30.5 + 7 = 37.5 and CC2,
    // whose one row is deleted, at 0.
    QTest::newRow("MERGE of centre rows: one changed, one inserted, one deleted")
        << QStringList{QStringLiteral("MERGE INTO movviagens_ccustos c USING (VALUES ('X1', 'CC1', 30.5), "
                                      "('X3', 'CC1', 7), ('X2', 'CC2', NULL)) AS s(p, cc, v) "
                                      "ON c.idprocesso = s.p AND c.centrocusto = s.cc "
                                      "WHEN MATCHED AND s.v IS NULL THEN DELETE "
                                      "WHEN MATCHED THEN UPDATE SET valor = s.v "
                                      "WHEN NOT MATCHED THEN INSERT (idprocesso, centrocusto, ano, mes, peso, valor, "
                                      "eliminar) VALUES (s.p, s.cc, '2024', '03', 100, s.v, 'N')")}
        << QStringLiteral("37.5000|0.0000|0.0000|-");
    // The MERGE writes its own Executado, 0 on CC1 and 99 on CC3. Neither may stay: the rows must
    // show the sums of their centre rows, 5 and 12.
    QTest::newRow("MERGE of budget rows: one changed, one inserted")
        << QStringList{InsereCentros + QStringLiteral("('X3', 'CC3', '2024', '05', 100, 12, 'N')"),
                       QStringLiteral("MERGE INTO movcentrocustosorc o USING (VALUES ('CC1', '2024', '03'), "
                                      "('CC3', '2024', '05')) AS s(cc, a, m) "
                                      "ON o.centrocusto = s.cc AND o.ano = s.a AND o.mes = s.m "
                                      "WHEN MATCHED THEN UPDATE SET observacoes = 'visto', executado = 0 "
                                      "WHEN NOT MATCHED THEN INSERT (centrocusto, ano, mes, orcamento, executado) "
                                      "VALUES (s.cc, s.a, s.m, 10, 99)")}
        << QStringLiteral("5.0000|0.0000|-5.0000|12.0000");
    // Ten months get their own number as the amount, which is then doubled: March is 5 + 3 * 2 =
    // 11 and April 4 * 2 = 8. The delete from May on compares months as text, which works because
    // they are padded to two digits. The rows of May to December are checked by desacertos().
    QTest::newRow("one statement over many budget rows, then back")
        << QStringList{QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                                      "SELECT 'CC1', '2024', lpad(m::text, 2, '0'), 10 FROM generate_series(5, 12) m"),
                       InsereCentros.left(InsereCentros.size() - 8)
                           + QStringLiteral(" SELECT 'X3', 'CC1', '2024', lpad(m::text, 2, '0'), 100, m, 'N' "
                                            "FROM generate_series(3, 12) m"),
                       QStringLiteral("UPDATE movviagens_ccustos SET valor = valor * 2 WHERE idprocesso = 'X3'"),
                       QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = 'X3' AND mes > '04'")}
        << QStringLiteral("11.0000|8.0000|-5.0000|-");
    // The inserted row repeats X1's record number, so the update and the delete each reach two
    // rows. March goes to 1000005, then to 2000000, then to 0; code that took the number as unique
    // would count one of the rows wrongly.
    QTest::newRow("two rows given one record number, updated, then deleted")
        << QStringList{QStringLiteral("INSERT INTO movviagens_ccustos (numregisto, idprocesso, centrocusto, ano, mes, "
                                      "peso, valor, eliminar) SELECT numregisto, 'X3', 'CC1', '2024', '03', 100, "
                                      "1000000, 'N' FROM movviagens_ccustos WHERE idprocesso = 'X1'"),
                       QStringLiteral("UPDATE movviagens_ccustos SET valor = 1000000 WHERE numregisto = "
                                      "(SELECT min(numregisto) FROM movviagens_ccustos WHERE idprocesso = 'X1')"),
                       QStringLiteral("DELETE FROM movviagens_ccustos WHERE numregisto = "
                                      "(SELECT min(numregisto) FROM movviagens_ccustos WHERE idprocesso = 'X1')")}
        << QStringLiteral("0.0000|0.0000|-5.0000|-");
    // March is 5 + 20.25, then 45.5 after doubling, 40.5 once X1 moves to April and 35.5 once
    // CC2's -5 joins it. April is 1, then 2, then 7 with X1, and 5 after the last delete. The
    // lower-case "cc1" counts for CC1.
    QTest::newRow("plain statements one after another")
        << QStringList{InsereCentros + QStringLiteral("('X3', 'cc1', '2024', '03', 50, 20.25, 'N'), "
                                                      "('X3', 'CC1', '2024', '04', 50, 1, 'N')"),
                       QStringLiteral("UPDATE movviagens_ccustos SET valor = valor * 2 WHERE idprocesso = 'X3'"),
                       QStringLiteral("UPDATE movviagens_ccustos SET mes = '04' WHERE idprocesso = 'X1'"),
                       QStringLiteral("UPDATE movviagens_ccustos SET centrocusto = 'CC1' WHERE idprocesso = 'X2'"),
                       QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = 'X3' AND mes = '04'")}
        << QStringLiteral("35.5000|5.0000|0.0000|-");
    // Changing the trip number or marking the row with 'S' in eliminar does not take its 5 out of
    // the sum. CC2 goes from -5 to 3 with the insert and to 8 when X2 is deleted.
    QTest::newRow("plain statements in one transaction, a row renumbered and marked")
        << QStringList{QStringLiteral("BEGIN"),
                       InsereCentros + QStringLiteral("('X3', 'CC2', '2024', '03', 100, 8, 'N')"),
                       QStringLiteral("UPDATE movviagens_ccustos SET idprocesso = 'X9', eliminar = 'S' WHERE idprocesso = 'X1'"),
                       QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = 'X2'"), QStringLiteral("COMMIT")}
        << QStringLiteral("5.0000|0.0000|8.0000|-");
}

void TstOrcamentosSomas::executadoEASomaDepoisDeCadaInstrucao()
{
    QFETCH(QStringList, instrucoes);
    QFETCH(QString, esperado);
    for (const QString &s : instrucoes) {
        // A new query object for each statement keeps an earlier result or error from reaching the
        // next. The check stops at the first statement refused and shows its text.
        QSqlQuery q(clerk());
        QVERIFY2(q.exec(s), qPrintable(s + QStringLiteral(": ") + q.lastError().text()));
    }
    QCOMPARE(executados(), esperado);
    // The string above covers four months; this count covers each budget row in the table, among
    // them those a data row added.
    QCOMPARE(desacertos(), QStringLiteral("0"));
}

void TstOrcamentosSomas::valorAlemDoMaiorRecusado_data()
{
    QTest::addColumn<QString>("instrucao");
    QTest::addColumn<QString>("recusada"); // the centre, year and month named, "|"-joined
    // The sum with the 5 already stored would reach a sixteenth digit before the decimal point.
    // The refusal must come from the bound and name the month, not be a numeric overflow error.
    QTest::newRow("the sum's own overflow in one row")
        << InsereCentros + QStringLiteral("('X3', 'CC1', '2024', '03', 100, 999999999999999.9999, 'N')")
        << QStringLiteral("CC1|2024|03");
    // The first row is exactly the largest amount and is allowed as a row. The second is negative,
    // so the bound holds on both sides of zero. The refusal names cc2 in April, although CC1's
    // month would also pass the money with its 5.
    QTest::newRow("one beyond the largest, among rows allowed")
        << InsereCentros + QStringLiteral("('X3', 'CC1', '2024', '03', 100, %1, 'N'), "
                                          "('X3', 'cc2', '2024', '04', 100, -%2, 'N')")
                               .arg(Maior, AlemDoMaior)
        << QStringLiteral("cc2|2024|04");
    // The bound applies to changed rows too, and the centre named is that of the stored row, CC2,
    // since the statement itself mentions none.
    QTest::newRow("a stored row's amount raised beyond it")
        << QStringLiteral("UPDATE movviagens_ccustos SET valor = %1 WHERE idprocesso = 'X2'").arg(AlemDoMaior)
        << QStringLiteral("CC2|2024|03");
    // The amount is less than one unit past the bound on the negative side: 922337203685478
    // against 922337203685477.5807.
    QTest::newRow("by MERGE")
        << QStringLiteral("MERGE INTO movviagens_ccustos c USING (VALUES ('X1')) AS s(p) ON c.idprocesso = s.p "
                          "WHEN MATCHED THEN UPDATE SET valor = -922337203685478")
        << QStringLiteral("CC1|2024|03");
}

// The bound on the row stops the clerk's amount itself: nothing of the statement stays.
void TstOrcamentosSomas::valorAlemDoMaiorRecusado()
{
    QFETCH(QString, instrucao);
    QFETCH(QString, recusada);
    const QStringList antes = estado(admin());
    QSqlQuery q(clerk());
    QVERIFY(!q.exec(instrucao));
    // ZV003 is the SQLSTATE the database's own rules give these refusals, which tells them from a
    // standard PostgreSQL error such as a numeric overflow.
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("ZV003"));
    // The text is searched for inside the server's message, because the driver's text carries more
    // than the sentence itself.
    QVERIFY2(q.lastError().databaseText().contains(
                 recusa(recusada.section(u'|', 0, 0), recusada.section(u'|', 1, 1), recusada.section(u'|', 2, 2))),
             qPrintable(q.lastError().databaseText()));
    // The allowed rows of a refused statement must be gone too, as in the data row where the first
    // of two amounts was within the bound.
    QCOMPARE(estado(admin()), antes);
    QCOMPARE(executados(), QStringLiteral("5.0000|0.0000|-5.0000|-"));
}

// The program's error box shows the server's sentence, not a general failure nor its frame.
void TstOrcamentosSomas::recusaDitaPeloPrograma()
{
    // The recorder takes the place of the message box, so the text meant for the user can be
    // checked without anyone closing a dialog.
    RecordingPrompter prompter;
    try {
        // The amount goes as a bound value through the program's own query helper, so the error
        // comes back as the RuntimeError its callers deal with.
        Consulta::executa(db(), FragmentoSql(InsereCentros + QStringLiteral("('X3', 'CC3', '2024', '05', 100, ?, 'N')"),
                                             {AlemDoMaior}));
        QFAIL("the amount beyond the largest was stored");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), ErroNumero::ConteudoNaoSuportado);
        // semMoldura() takes off what surrounds the server's sentence. What is left must equal the
        // sentence exactly, where the test of the raw statement just looks for it inside a longer
        // text.
        const RuntimeError dito = Viagens::escrita::semMoldura(e);
        QCOMPARE(dito.info().description, recusa(QStringLiteral("CC3"), QStringLiteral("2024"), QStringLiteral("05")));
        PesquisaTabelas::partilhado().Erros(dito.number(), dito.info().description, QStringLiteral("Viagens"),
                                            QStringLiteral("Gravar"));
    }
    QCOMPARE(prompter.calls.size(), 1);
    const QString caixa = prompter.calls.first().mensagem;
    // Start and end are checked apart, since what lies between them is not this test's concern.
    // The sentence must come last, between "[ " and " ]".
    QVERIFY2(caixa.startsWith(QStringLiteral("Processo/Validação não Executado"))
                 && caixa.endsWith(QStringLiteral("[ ")
                                   + recusa(QStringLiteral("CC3"), QStringLiteral("2024"), QStringLiteral("05"))
                                   + QStringLiteral(" ]")),
             qPrintable(caixa));
}

// A month's sum past the program's money is refused naming the month, as a row past it is. A
// month beyond it already (written before the bound, with the triggers off) may come back, and
// goes no further: the program's save there is refused too.
void TstOrcamentosSomas::mesAlemDaMoedaRecusado()
{
    // This sentence is about the executed amount of the budget, not about one centre row: each
    // amount refused below is within the row's own bound.
    const QString recusaMes = QStringLiteral("O valor executado do orçamento passa o máximo que o programa aceita "
                                             "(922337203685477,5807) no centro de custo CC1, ano 2024, mês 03: nada foi "
                                             "gravado.");
    QSqlQuery q(clerk());
    // Added to the stored 5 this makes 922337203685477.5807, the bound itself, so a sum equal to
    // the largest amount is accepted.
    QVERIFY2(q.exec(InsereCentros + QStringLiteral("('X3', 'CC1', '2024', '03', 100, 922337203685472.5807, 'N')")),
             qPrintable(q.lastError().text()));
    QCOMPARE(executados(), Maior + QStringLiteral("|0.0000|-5.0000|-"));
    // The month is full, and three ways of going over it are tried: a new row of the smallest
    // step, a stored row raised by 1 and a row brought in from CC2. The last also sets the amount
    // to 1, because X2's -5 would lower the sum.
    for (const QString &s : {InsereCentros + QStringLiteral("('X4', 'CC1', '2024', '03', 100, 0.0001, 'N')"),
                             QStringLiteral("UPDATE movviagens_ccustos SET valor = valor + 1 WHERE idprocesso = 'X1'"),
                             QStringLiteral("UPDATE movviagens_ccustos SET centrocusto = 'CC1', valor = 1 "
                                            "WHERE idprocesso = 'X2'")}) {
        QVERIFY2(!q.exec(s), qPrintable(s));
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("ZV003"));
        QVERIFY2(q.lastError().databaseText().contains(recusaMes), qPrintable(q.lastError().databaseText()));
    }
    QCOMPARE(executados(), Maior + QStringLiteral("|0.0000|-5.0000|-"));

    const QSqlDatabase a = admin();
    // The trigger is off for this one insert, to plant a month that is already past the bound. It
    // must be on again before the statements that follow, which rely on it.
    executa(a, QStringLiteral("ALTER TABLE movviagens_ccustos DISABLE TRIGGER m_trigger_insercao"));
    executa(a, InsereCentros + QStringLiteral("('X5', 'CC1', '2024', '03', 100, %1, 'N')").arg(Maior));
    executa(a, QStringLiteral("ALTER TABLE movviagens_ccustos ENABLE TRIGGER m_trigger_insercao"));
    // Setting the column to itself changes nothing, but it fires the budget trigger, which sums
    // the month again and takes in the planted row.
    executa(a, QStringLiteral("UPDATE movcentrocustosorc SET executado = executado"));
    // Twice 922337203685477.5807. Executado has to hold more than the program's largest amount so
    // that such a month can be stored and brought back.
    QCOMPARE(executados(), QStringLiteral("1844674407370955.1614|0.0000|-5.0000|-"));
    try {
        // 180 on CC1 in March 2024.
        Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
        QFAIL("a save took the month further past the money");
    } catch (const RuntimeError &e) {
        // The program's save must pass on the same refusal and name the month. The trip's own 180
        // is far below the bound for one row.
        QVERIFY2(e.info().description.contains(recusaMes), qPrintable(e.info().description));
    }
    // The delete is accepted although the month was over the bound before it, because it lowers
    // the sum. It ends at the bound exactly.
    QVERIFY2(q.exec(QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = 'X5'")),
             qPrintable(q.lastError().text()));
    QCOMPARE(executados(), Maior + QStringLiteral("|0.0000|-5.0000|-"));
    QCOMPARE(desacertos(), QStringLiteral("0"));
}

void TstOrcamentosSomas::mesSemOrcamentoLimitado_data()
{
    QTest::addColumn<QStringList>("instrucoes");
    // The test first puts 922337203685472.5807 in the month, which leaves room for 5. This 10
    // would bring it to 922337203685482.5807.
    const QString um = InsereCentros + QStringLiteral("('X7', 'CC3', '2024', '05', 100, 10, 'N')");
    QTest::newRow("another row") << QStringList{um};
    // The first insert takes 1 of the 5 left and is accepted; the raise to 10 is then refused.
    // Both are in one transaction, so the sum has to count the transaction's own earlier row.
    QTest::newRow("a row raised")
        << QStringList{QStringLiteral("BEGIN"), InsereCentros + QStringLiteral("('X7', 'CC3', '2024', '05', 100, 1, 'N')"),
                       QStringLiteral("UPDATE movviagens_ccustos SET valor = 10 WHERE idprocesso = 'X7'")};
    // The row comes from CC1 with its amount changed on the way. The refusal must name the month
    // it goes to, not the one it leaves.
    QTest::newRow("a row moved into the month")
        << QStringList{QStringLiteral("UPDATE movviagens_ccustos SET centrocusto = 'CC3', mes = '05', valor = 10 "
                                      "WHERE idprocesso = 'X1'")};
    QStringList meses;
    // The months are 01 to 09 and just May is near the bound. One month refused must undo the
    // other eight and be the one named.
    for (int mes = 1; mes <= 9; ++mes)
        meses << QStringLiteral("('X7', 'CC3', '2024', '%1', 100, 10, 'N')").arg(mes, 2, 10, QLatin1Char('0'));
    QTest::newRow("a statement of nine months") << QStringList{InsereCentros + meses.join(QStringLiteral(", "))};
    // Past 64 months the budget lock is taken whole instead of one per month.
    QStringList anos;
    // Six years of twelve months are 72, above the 64 mentioned, and May 2024 is among them. The
    // refusal must be the same when the lock is taken whole.
    for (int ano = 2019; ano <= 2024; ++ano)
        for (int mes = 1; mes <= 12; ++mes)
            anos << QStringLiteral("('X7', 'CC3', '%1', '%2', 100, 10, 'N')").arg(ano).arg(mes, 2, 10, QLatin1Char('0'));
    QTest::newRow("a statement of six years") << QStringList{InsereCentros + anos.join(QStringLiteral(", "))};
    // The transaction has already written a budget row, of CC2 in April, when the amount arrives.
    // That must not let CC3's month, which has no budget row, go unchecked.
    QTest::newRow("after a budget row of another month, in one transaction")
        << QStringList{QStringLiteral("BEGIN"),
                       QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                                      "VALUES ('CC2', '2024', '04', 1)"),
                       um};
}

// CC3 has no budget row in May 2024: a statement that takes its sum past the program's money is
// refused all the same, naming the month, and the chefe's budget save and the year copy of that
// month then go through.
void TstOrcamentosSomas::mesSemOrcamentoLimitado()
{
    QFETCH(QStringList, instrucoes);
    const QString recusaMes = QStringLiteral("O valor executado do orçamento passa o máximo que o programa aceita "
                                             "(922337203685477,5807) no centro de custo CC3, ano 2024, mês 05: nada foi "
                                             "gravado.");
    QSqlQuery q(clerk());
    // Exactly 5 below the largest amount, so this first row is accepted and the 10 in each data
    // row is not.
    const QString quase = QStringLiteral("922337203685472.5807");
    QVERIFY2(q.exec(InsereCentros + QStringLiteral("('X6', 'CC3', '2024', '05', 100, %1, 'N')").arg(quase)),
             qPrintable(q.lastError().text()));
    // The state is taken with the large row already stored and before the statements of the data
    // row, so it is what a refusal must go back to.
    const QStringList antes = estado(admin());
    QString falha;
    // The run stops at the first refusal. Going on inside a failed transaction would give
    // PostgreSQL's error about an aborted transaction and hide the one wanted.
    for (const QString &s : instrucoes)
        if (!q.exec(s)) {
            falha = q.lastError().nativeErrorCode() + u' ' + q.lastError().databaseText();
            break;
        }
    // This ends the transaction of the rows that begin one. For the others there is none open and
    // the server merely warns, so the result is not looked at.
    q.exec(QStringLiteral("ROLLBACK"));
    QVERIFY2(falha.startsWith(QStringLiteral("ZV003 ")) && falha.contains(recusaMes), qPrintable(falha));
    QCOMPARE(estado(admin()), antes);

    QVERIFY(m_empresa->abreGeral());
    // The budget saved is of April, not May. CC3 needs some budget row for the year copy to have a
    // source from which to make its May.
    OrcamentoRegisto r;
    r.CentroCusto = QStringLiteral("CC3");
    r.Ano = QStringLiteral("2024");
    r.Mes = QStringLiteral("04");
    r.Orcamento = m("10");
    try {
        QCOMPARE(Orcamentos::Grava(db(), QStringLiteral("Orçamentos"), r), QStringLiteral("Adicionou"));
        // Each centre's latest row into May: CC3's too.
        QCOMPARE(Orcamentos::CopiaRegistos(db(), QStringLiteral("2024"), {QStringLiteral("05")}), 3);
    } catch (const RuntimeError &e) {
        QFAIL(qPrintable(e.info().description));
    }
    // The May row made by the copy shows the stored amount alone: the refused 10 left no trace,
    // and a month under the bound does not stop the copy.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT executado FROM movcentrocustosorc WHERE centrocusto = 'CC3' "
                                           "AND ano = '2024' AND mes = '05'")),
             quase);
    QCOMPARE(desacertos(), QStringLiteral("0"));
}

// A month without a budget row beyond the money already (written before the bound, with the
// triggers off) may come back, and goes no further.
void TstOrcamentosSomas::mesSemOrcamentoAlemVolta()
{
    const QSqlDatabase a = admin();
    executa(a, QStringLiteral("ALTER TABLE movviagens_ccustos DISABLE TRIGGER m_trigger_insercao"));
    // Both rows take the same %1. Each is within the bound for a row, and together they make
    // 1844674407370955.1614, twice the bound for the month.
    executa(a, InsereCentros + QStringLiteral("('X6', 'CC3', '2024', '05', 100, %1, 'N'), "
                                              "('X7', 'CC3', '2024', '05', 100, %1, 'N')")
                                   .arg(Maior));
    executa(a, QStringLiteral("ALTER TABLE movviagens_ccustos ENABLE TRIGGER m_trigger_insercao"));
    QSqlQuery q(clerk());
    // Even 1 more is refused while the month is over the bound, although the row itself is small.
    QVERIFY(!q.exec(InsereCentros + QStringLiteral("('X8', 'CC3', '2024', '05', 100, 1, 'N')")));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("ZV003"));
    // The month is still far past the bound after this change, and yet it is accepted, because the
    // sum went down. Requiring the result to be within the bound would leave no way to correct
    // such a month step by step.
    QVERIFY2(q.exec(QStringLiteral("UPDATE movviagens_ccustos SET valor = valor - 1 WHERE idprocesso = 'X7'")),
             qPrintable(q.lastError().text()));
    QVERIFY2(q.exec(QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = 'X7'")),
             qPrintable(q.lastError().text()));
    // A new row is not refused for being new: a negative amount lowers the sum, here from the
    // bound itself to 1 below it.
    QVERIFY2(q.exec(InsereCentros + QStringLiteral("('X8', 'CC3', '2024', '05', 100, -1, 'N')")),
             qPrintable(q.lastError().text()));
}

void TstOrcamentosSomas::mesSemOrcamentoADois_data()
{
    // Both orders are run, so the result cannot depend on which of the two connections writes
    // first.
    QTest::addColumn<bool>("clerkPrimeiro");
    QTest::newRow("the clerk first") << true;
    QTest::newRow("the colleague first") << false;
}

// Two logins adding to CC3's May 2024 (no budget row) at once, each amount within the bound and
// the two past it: the second waits for the first and, once it has committed, is refused naming
// the month. Without a row to hold, each would have checked only what the other had committed.
void TstOrcamentosSomas::mesSemOrcamentoADois()
{
    QFETCH(bool, clerkPrimeiro);
    QSqlDatabase colega = m_empresa->clienteDoClerk(QStringLiteral("cliente_colega"));
    QVERIFY2(colega.open(), qPrintable(colega.lastError().text()));
    // init() turned the check of the lock order off on the clerk's connection. The setting belongs
    // to a session, so the second one needs it as well.
    executa(colega, QStringLiteral("SET zelvani.verifica_ordem_bloqueios = off"));
    const QSqlDatabase primeiro = clerkPrimeiro ? clerk() : colega;
    const QSqlDatabase segundo = clerkPrimeiro ? colega : clerk();
    // Each half is within the bound, but two make 1000000000000000, which is more than
    // 922337203685477.5807.
    const QString metade = QStringLiteral("500000000000000");

    // The transaction stays open after its insert. The second session cannot see the uncommitted
    // row, so it has to be held back by a lock and not by what it reads.
    executa(primeiro, QStringLiteral("BEGIN"));
    executa(primeiro, InsereCentros + QStringLiteral("('X6', 'CC3', '2024', '05', 100, %1, 'N')").arg(metade));
    // A Qt database connection may be used just from the thread that created it. The blocking call
    // therefore goes through libpq's own handle, taken here before the thread starts.
    pg_conn *c = ligacaoPq(segundo);
    std::string estado, resposta;
    std::atomic<bool> acabou{false};
    // The lambda works on this function's locals by reference, so the thread must be joined before
    // any return.
    std::thread lado([&] {
        PGresult *r = PQexec(c, (InsereCentros + QStringLiteral("('X7', 'CC3', '2024', '05', 100, %1, 'N')").arg(metade))
                                    .toStdString()
                                    .c_str());
        // The field is a null pointer when the statement succeeds, and a std::string cannot be
        // built from null. The texts are copied here because PQclear() frees the memory they point
        // to.
        estado = PQresultErrorField(r, PG_DIAG_SQLSTATE) ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : "";
        resposta = PQresultErrorMessage(r);
        PQclear(r);
        acabou = true;
    });
    // The flag lets the wait for a blocked session end early if the second insert finishes without
    // waiting. The result is kept in a variable and checked after the join: a failed check returns
    // at once, and destroying a joinable std::thread ends the program.
    const bool esperou = outraSessaoEspera(admin(), [&] { return acabou.load(); });
    // The commit has to come before the join. The second insert waits for this transaction, so
    // joining first would never return.
    executa(primeiro, QStringLiteral("COMMIT"));
    lado.join();
    QVERIFY2(esperou, "the second mover did not wait for the first");
    QCOMPARE(QString::fromStdString(estado), QStringLiteral("ZV003"));
    QVERIFY2(QString::fromStdString(resposta).contains(
                 QStringLiteral("no centro de custo CC3, ano 2024, mês 05: nada foi gravado.")),
             resposta.c_str());
    // The first amount is stored whole and nothing of the second is left.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT string_agg(idprocesso || ':' || valor, ' ') FROM movviagens_ccustos "
                                           "WHERE centrocusto = 'CC3'")),
             QStringLiteral("X6:%1.0000").arg(metade));
    colega.close();
    colega = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("cliente_colega"));
}

// A clerk's twin of CC1's March budget row, another month under the same record number: the
// chefe's save and delete of March leave it as it was, and deleting the twin leaves March.
void TstOrcamentosSomas::gemeoDoOrcamentoIntocado()
{
    QVERIFY(m_empresa->abreGeral());
    // This gives the record number of a 2024 budget row. The twin test needs it afresh after March
    // is saved again, because the new row gets a number of its own.
    const auto numero = [this](const char *centro, const char *mes) {
        return valor(admin(), QStringLiteral("SELECT numregisto FROM movcentrocustosorc WHERE centrocusto = '%1' "
                                             "AND ano = '2024' AND mes = '%2'")
                                  .arg(QLatin1String(centro), QLatin1String(mes)))
            .toLongLong();
    };
    const auto linha = [this](const char *centro, const char *mes) {
        return valor(admin(), QStringLiteral("SELECT o::text FROM movcentrocustosorc o WHERE centrocusto = '%1' "
                                             "AND ano = '2024' AND mes = '%2'")
                                  .arg(QLatin1String(centro), QLatin1String(mes)));
    };
    // OVERRIDING SYSTEM VALUE is what lets an INSERT give its own number to an identity column,
    // and so lets two budget rows share one. The twin's budget, percentage and notes differ from
    // March's, so a mix-up would show.
    const auto planta = [this](qint64 n) {
        QSqlQuery q(clerk());
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO movcentrocustosorc (numregisto, centrocusto, ano, mes, orcamento, "
                                       "alertpercentanual, observacoes) OVERRIDING SYSTEM VALUE "
                                       "VALUES (%1, 'CC3', '2024', '05', 77, 3, 'gémeo')")
                             .arg(n)),
                 qPrintable(q.lastError().text()));
    };
    OrcamentoRegisto r;
    r.CentroCusto = QStringLiteral("CC1");
    r.Ano = QStringLiteral("2024");
    r.Mes = QStringLiteral("03");
    r.Orcamento = m("1500");
    r.AlertPercentAnual = m("10");
    try {
        qint64 n = numero("CC1", "03");
        planta(n);
        const QString gemeo = linha("CC3", "05");
        // The number belongs to two rows now. Centre, year and month decide which one is read, and
        // the notes show that it is the twin.
        const auto lido = Orcamentos::Le(db(), n, QStringLiteral("CC3"), QStringLiteral("2024"), QStringLiteral("05"));
        QVERIFY(lido);
        QCOMPARE(lido->Observacoes, QStringLiteral("gémeo"));
        // The record carries no number: the save finds March by centre, year and month. Its annual
        // percentage of 10 is spread over CC1's year, and the twin, which belongs to CC3, must
        // keep its 3.
        QCOMPARE(Orcamentos::Grava(db(), QStringLiteral("Orçamentos"), r), QStringLiteral("Alterou"));
        QCOMPARE(linha("CC3", "05"), gemeo);
        // The number passed is the one both rows have. A delete by number alone would take the
        // twin too, and the next two checks would fail.
        QVERIFY(Orcamentos::Elimina(db(), QStringLiteral("Orçamentos"), n, QStringLiteral("CC1"), QStringLiteral("2024"),
                                    QStringLiteral("03"), Orcamentos::Descricao(r.CentroCusto, r.Ano, r.Mes)));
        QCOMPARE(linha("CC3", "05"), gemeo);
        QCOMPARE(linha("CC1", "03"), QStringLiteral("<none>"));

        // The other way round.
        QCOMPARE(Orcamentos::Grava(db(), QStringLiteral("Orçamentos"), r), QStringLiteral("Adicionou"));
        n = numero("CC1", "03");
        // The new March row has a new number, so the twin is given that one. The pair shares a
        // number again, this time to delete the twin.
        executa(admin(), QStringLiteral("UPDATE movcentrocustosorc SET numregisto = %1 WHERE centrocusto = 'CC3'").arg(n));
        const QString marco = linha("CC1", "03");
        QVERIFY(Orcamentos::Elimina(db(), QStringLiteral("Orçamentos"), n, QStringLiteral("CC3"), QStringLiteral("2024"),
                                    QStringLiteral("05"), QStringLiteral("C.C.:CC3 Ano:2024 Mês:05")));
        // March must be unchanged in full after the delete of CC3's May, which was asked for with
        // March's own record number.
        QCOMPARE(linha("CC1", "03"), marco);
        QCOMPARE(linha("CC3", "05"), QStringLiteral("<none>"));
    } catch (const RuntimeError &e) {
        QFAIL(qPrintable(e.info().description));
    }
    QCOMPARE(desacertos(), QStringLiteral("0"));
}

// A database of an earlier version keeps Executado as numeric(19,4): the pass widens it to the
// catalogue's type, the amounts kept, and a sum beyond the old width then holds.
void TstOrcamentosSomas::passagemAlargaOExecutadoAntigo()
{
    TestDatabase antiga(QStringLiteral("orc_antiga"), QStringLiteral("base_antiga"));
    const QSqlDatabase a = antiga.connection();
    // The first pass builds the current structure in an empty database. The steps below then take
    // it back to the earlier state they need.
    QCOMPARE(ADataBase::ActualizaEstrutura(a, true).estado, ADataBase::EstadoEstrutura::Feita);
    const QString tipo = QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                                        "WHERE attrelid = 'movcentrocustosorc'::regclass AND attname = 'executado'");
    // The narrower type is put back while the table is still empty, so the rows that follow are
    // stored under it.
    executa(a, QStringLiteral("ALTER TABLE movcentrocustosorc ALTER COLUMN executado TYPE numeric(19,4)"));
    // The centre row comes before the budget row, so the 12.3456 is summed when the budget row is
    // inserted. Its four decimals would show any rounding by the change of type.
    executa(a, InsereCentros + QStringLiteral("('X1', 'CC1', '2024', '03', 100, 12.3456, 'N')"));
    executa(a, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                              "VALUES ('CC1', '2024', '03', 1000)"));
    // The database is marked with the version it should appear to have, so that the next pass
    // treats it as an earlier one to bring up to date.
    executa(a, QStringLiteral("UPDATE actualiza SET versao = '000000010007'"));

    QCOMPARE(ADataBase::ActualizaEstrutura(a, false).estado, ADataBase::EstadoEstrutura::Feita);
    QCOMPARE(valor(a, tipo), QStringLiteral("numeric(38,4)"));
    // The column in the database is compared with the literal type and the catalogue's type with
    // the same literal, so the two cannot drift apart unnoticed.
    QCOMPARE(Esquema::tabela(u"MovCentroCustosOrc")->coluna(u"Executado")->tipoPg(), QStringLiteral("numeric(38,4)"));
    QCOMPARE(valor(a, QStringLiteral("SELECT executado FROM movcentrocustosorc")), QStringLiteral("12.3456"));
    // A month past the money, as a database written before its bound holds it.
    executa(a, QStringLiteral("ALTER TABLE movviagens_ccustos DISABLE TRIGGER m_trigger_insercao"));
    // 12.3456 plus twice 922337203685477.5807 is 1844674407370967.5070. That has sixteen digits
    // before the decimal point, and numeric(19,4) has room for fifteen, so this sum could not be
    // stored before the widening.
    executa(a, InsereCentros + QStringLiteral("('X2', 'CC1', '2024', '03', 100, %1, 'N'), "
                                              "('X3', 'CC1', '2024', '03', 100, %1, 'N')")
                                   .arg(Maior));
    executa(a, QStringLiteral("ALTER TABLE movviagens_ccustos ENABLE TRIGGER m_trigger_insercao"));
    executa(a, QStringLiteral("UPDATE movcentrocustosorc SET executado = executado"));
    QCOMPARE(valor(a, QStringLiteral("SELECT executado FROM movcentrocustosorc")),
             QStringLiteral("1844674407370967.5070"));
    // Widened once: a pass of this version finds nothing to change.
    QCOMPARE(ADataBase::ActualizaEstrutura(a, true).estado, ADataBase::EstadoEstrutura::Feita);
    // A second pass must leave the type as it is, neither narrowing nor changing it again.
    QCOMPARE(valor(a, tipo), QStringLiteral("numeric(38,4)"));
}

// A transaction that wrote a budget row sums the month for the rest of it: a clerk can neither
// drop nor empty that mark, nor make a temporary table to stand for it.
void TstOrcamentosSomas::marcaDaSomaNaoSeEsconde()
{
    QSqlQuery q(clerk());
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    // Writing the budget row inside the open transaction is what sets the mark, so the three
    // attempts below have something to act on.
    QVERIFY2(q.exec(QStringLiteral("UPDATE movcentrocustosorc SET observacoes = 'visto' WHERE centrocusto = 'CC1' "
                                   "AND mes = '03'")),
             qPrintable(q.lastError().text()));
    for (const char *s : {"DROP TABLE pg_temp.zelvani_orcamento_somado", "TRUNCATE pg_temp.zelvani_orcamento_somado",
                          "CREATE TEMPORARY TABLE outra ()"}) {
        // In PostgreSQL an error makes the rest of a transaction fail until it is rolled back.
        // Going back to the savepoint after each refusal keeps the transaction, and with it the
        // mark, for the insert that follows.
        QVERIFY(q.exec(QStringLiteral("SAVEPOINT s")));
        QVERIFY2(!q.exec(QString::fromLatin1(s)), s);
        // 42501 is PostgreSQL's code for insufficient privilege: the statement is refused for lack
        // of rights, not because the table is missing.
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
        QVERIFY(q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT s")));
    }
    // The amount is added after the attempts and in the same transaction as the budget write, the
    // case that depends on the mark. March must end at 5 + 7 = 12.
    QVERIFY(q.exec(InsereCentros + QStringLiteral("('X3', 'CC1', '2024', '03', 50, 7, 'N')")));
    QVERIFY(q.exec(QStringLiteral("COMMIT")));
    QCOMPARE(executados(), QStringLiteral("12.0000|0.0000|-5.0000|-"));
    // to_regclass() gives null for a table that does not exist, where a cast to regclass would
    // raise an error. The mark must be gone once the transaction ends, so it does not affect the
    // session's next one.
    QCOMPARE(valor(clerk(), QStringLiteral("SELECT to_regclass('pg_temp.zelvani_orcamento_somado') IS NULL")),
             QStringLiteral("true"));
}

// A budget row left without Executado (written with the triggers off) gets the month's whole
// sum at the next amount that moves there, not the amount alone.
void TstOrcamentosSomas::executadoVazioRefeito()
{
    const QSqlDatabase a = admin();
    // With the trigger on, the update below would be summed again at once and the null would not
    // stay. It goes back on before the clerk's insert, so that the insert runs under the normal
    // rules.
    executa(a, QStringLiteral("ALTER TABLE movcentrocustosorc DISABLE TRIGGER m_trigger_orc"));
    executa(a, QStringLiteral("UPDATE movcentrocustosorc SET executado = NULL WHERE centrocusto = 'CC1' AND mes = '03'"));
    executa(a, QStringLiteral("ALTER TABLE movcentrocustosorc ENABLE TRIGGER m_trigger_orc"));
    QSqlQuery q(clerk());
    QVERIFY2(q.exec(InsereCentros + QStringLiteral("('X3', 'CC1', '2024', '03', 50, 7, 'N')")),
             qPrintable(q.lastError().text()));
    // 5 + 7 = 12. Adding the new amount to the stored value would give null here, and taking the
    // null as zero would give 7.
    QCOMPARE(executados(), QStringLiteral("12.0000|0.0000|-5.0000|-"));
}

ZELVANI_TEST_MAIN(TstOrcamentosSomas)
#include "tst_orcamentos_somas.moc"
