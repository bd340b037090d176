// Budgets against executed amounts: the statement, the rows per period and centre, the
// percentage, the page of the worked example in both month modes, page breaks within and
// before a centre, the PDF, and months beyond the program's amounts.
#include "apoio_listagens.h"
#include "report/apoio_pdf.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "reports/orcamentos_executado.h"

#include <QtTest>

using OrcamentosExecutado::Filtros;
using Quantia = std::optional<QuantiaLarga>;

// QTest keeps the cells of a data table as QVariants, so both types used as columns are registered
// here. The macro has to stand at global scope, ahead of the first addColumn or QFETCH that names
// the type.
Q_DECLARE_METATYPE(Filtros)
Q_DECLARE_METATYPE(Quantia)

namespace {

// Two codes give "(MovCentroCustosORC.CentroCusto=? or MovCentroCustosORC.CentroCusto=?)", the
// codes travelling as bound values. An empty list selects no centre rather than all of them, which
// linhas() and semRegistos() rely on.
FragmentoSql centros(const QStringList &codigos)
{
    return apoio_listagens::condicaoCentros(QStringLiteral("MovCentroCustosORC.CentroCusto"), codigos);
}

// The months are two-character text and go in as given, even in the wrong order. Leaving the last
// argument out means CC01 and CC02; passing {} means no centre marked.
Filtros filtros(const char *ano, const char *m1, const char *m2, const QStringList &codigos = {"CC01", "CC02"})
{
    return {{QString::fromUtf8(ano), QString::fromUtf8(m1), QString::fromUtf8(m2)}, centros(codigos)};
}

// From hundredths to the ten-thousandths a Moeda counts in: q(25000) is 2500000 raw units, that is
// 250.
Quantia q(qint64 centesimos)
{
    return QuantiaLarga(Moeda::deBruto(centesimos * 100));
}

// From text with a decimal point, for amounts that q() cannot express: those past the range of a
// Moeda and those with four decimals.
Quantia ql(const char *texto)
{
    return QuantiaLarga::deTextoExacto(QString::fromLatin1(texto));
}

// The body of a page: every item from the first row down, above the footer.
QStringList corpo(const QStringList &itens, int pagina = 1)
{
    // Starting at 31 drops the column titles at 30 yet keeps the subtotal rule that a continued
    // page draws at 31, which quebras() expects. Ending at 270 leaves out the footer, whose rule
    // is at 276.
    return apoio_listagens::corpo(itens, pagina, 31, 270);
}

} // namespace

// The tests go from the parts to the whole: the statement, the percentage and remainder, the rows
// read, then the drawn report run through apoio_listagens::Corrida. Those on the drawn report
// compare text items of the form page, vertical position, horizontal position, text, so a change
// of layout shows up as a changed position.
class TstOrcamentosExecutado : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this before every data row, not just every test function, so each row starts
    // from the same tables. That is what lets both rows of quebras() insert the centres G01 to
    // G40.
    void init() { m_bd = escritorio(); }
    // Called after a failed check too, so rows left by a test that returned early do not reach the
    // next one.
    void cleanup() { m_bd.reset(); }
    void consulta();
    void percentagem_data();
    void percentagem();
    void linhas_data();
    void linhas();
    void exemplo_data();
    void exemplo();
    void orcamentoNulo();
    void quebras_data();
    void quebras();
    void pdf();
    void semRegistos_data();
    void semRegistos();
    void foraDaMoeda_data();
    void foraDaMoeda();
    void mesesForaDaMoeda();

private:
    static std::unique_ptr<TestDatabase> escritorio();
    void mesesAlemDoLimite();
    // Lives from init() to cleanup(); the reports run on its connection and are locals of the
    // tests, so they are gone before it is.
    std::unique_ptr<TestDatabase> m_bd;
};

// The worked example's budgets (executed amounts come from the trips' centre rows through the
// trigger), a centre with a Null budget, a row of another year, and one of a centre the master
// table lacks.
std::unique_ptr<TestDatabase> TstOrcamentosExecutado::escritorio()
{
    auto bd = apoio_listagens::baseDados(QStringLiteral("orcexec"));
    // V1's 250 ends up against CC01's January budget of 1000 and V2's 1200 against February's.
    // Budgets with no trip row, such as CC03's October, read as 0 executed. CC09 appears in both
    // movement tables but not in tabcentrocustos, so these inserts need the tables to accept an
    // unknown centre. The statements hold accented UTF-8 text, hence fromUtf8 below.
    for (const char *sql : {
             "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('CC01', 'Administração'), "
             "('CC02', 'Logística'), ('CC03', 'Gabinete de Estudos e Planeamento Estratégico da Administração')",
             "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) VALUES "
             "('V1', 'CC01', '2026', '01', 100, 250), ('V2', 'CC01', '2026', '02', 100, 1200), "
             "('V3', 'CC02', '2026', '01', 100, 50), ('V4', 'CC03', '2026', '01', 100, 30), "
             "('V5', 'CC09', '2026', '01', 100, 5)",
             "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) VALUES "
             "('CC01', '2026', '01', 1000), ('CC01', '2026', '02', 1000), ('CC02', '2026', '01', 0), "
             "('CC03', '2026', '01', NULL), ('CC03', '2026', '10', 90), ('CC01', '2025', '01', 77), "
             "('CC09', '2026', '01', 10)"})
        bd->exec(QString::fromUtf8(sql));
    return bd;
}

void TstOrcamentosExecutado::consulta()
{
    // Nothing is run against the database here. Only the end of the statement is compared, spaces
    // included, so the column list and the joins are left to linhas(), which reads real rows.
    const FragmentoSql sql = OrcamentosExecutado::consulta(filtros("2026", "01", "02"));
    QVERIFY2(sql.texto.endsWith(
                 " where MovCentroCustosORC.NumRegisto>0  and MovCentroCustosORC.Ano=? and MovCentroCustosORC.Mes>=? "
                 "and MovCentroCustosORC.Mes<=? And (MovCentroCustosORC.CentroCusto=? or "
                 "MovCentroCustosORC.CentroCusto=?)  Order by "
                 "MovCentroCustosORC.CentroCusto,MovCentroCustosORC.Ano,MovCentroCustosORC.Mes"),
             qPrintable(sql.texto));
    // The values must follow the order of the placeholders: year, first month, last month, then
    // one per centre. Swapping the two months would still be valid SQL but would select other
    // rows.
    QCOMPARE(sql.valores, (QVariantList{"2026", "01", "02", "CC01", "CC02"}));
}

void TstOrcamentosExecutado::percentagem_data()
{
    QTest::addColumn<Quantia>("orcamento");
    QTest::addColumn<Quantia>("executado");
    // Expected results are text with a decimal point and no trailing zeros; "-" stands for no
    // value, which is different from "0".
    QTest::addColumn<QString>("pc");
    QTest::addColumn<QString>("resto");
    // 250 x 100 / 1000 = 25, and 1000 - 250 = 750 is left.
    QTest::newRow("um quarto") << q(100000) << q(25000) << "25" << "750";
    QTest::newRow("acima do orçamento") << q(100000) << q(120000) << "120" << "-200";
    QTest::newRow("um terço a quatro casas") << q(300) << q(100) << "33.3333" << "2";
    // 2 x 100 / 3 = 66.66666..., so this row tells rounding at the fourth decimal from mere
    // cutting, which the row of one third cannot do.
    QTest::newRow("dois terços a quatro casas") << q(300) << q(200) << "66.6667" << "1";
    // Nothing can be divided by a zero budget, so there is no percentage, but the remainder still
    // exists: 0 - 50 = -50.
    QTest::newRow("orçamento zero") << q(0) << q(5000) << "-" << "-50";
    QTest::newRow("orçamento Null") << Quantia() << q(3000) << "-" << "-";
    // A Null executed amount is not taken as 0: the remainder is missing too, instead of being the
    // whole budget of 30.
    QTest::newRow("executado Null") << q(3000) << Quantia() << "-" << "-";
    // Two centre rows of 9 x 10^14 in one month: beyond a Moeda, exact all the same.
    QTest::newRow("gasto além da moeda") << q(100000) << ql("1800000000000000") << "180000000000000"
                                         << "-1799999999999000";
    // In ten-thousandths this budget is already past a signed 64-bit integer, and taking away the
    // equal negative amount doubles it. The last decimal, .9998, shows that no precision is lost
    // on the way.
    QTest::newRow("orçamento além da moeda") << ql("999999999999999.9999") << ql("-999999999999999.9999") << "-100"
                                             << "1999999999999999.9998";
}

void TstOrcamentosExecutado::percentagem()
{
    QFETCH(Quantia, orcamento);
    QFETCH(Quantia, executado);
    QFETCH(QString, pc);
    QFETCH(QString, resto);
    const Quantia p = OrcamentosExecutado::percentagem(orcamento, executado);
    const Quantia r = OrcamentosExecutado::plafond(orcamento, executado);
    // The optionals become text before the comparison, so a missing value and a wrong one both
    // give a readable failure.
    QCOMPARE(p ? p->textoPonto() : QStringLiteral("-"), pc);
    QCOMPARE(r ? r->textoPonto() : QStringLiteral("-"), resto);
}

void TstOrcamentosExecutado::linhas_data()
{
    QTest::addColumn<Filtros>("f");
    // Each expected row is centre, designation, month, budget and executed, joined by bars, with
    // "-" for Null.
    QTest::addColumn<QStringList>("esperadas");
    QTest::newRow("exemplo") << filtros("2026", "01", "02")
                             << QStringList{"CC01|Administração|01|1000|250", "CC01|Administração|02|1000|1200",
                                            "CC02|Logística|01|0|50"};
    // The months compare as two-character text: "10" lies between "02" and "12".
    QTest::newRow("fevereiro a dezembro, orçamento Null")
        << filtros("2026", "02", "12", {"CC01", "CC02", "CC03", "CC09"})
        << QStringList{"CC01|Administração|02|1000|1200",
                       "CC03|Gabinete de Estudos e Planeamento Estratégico da Administração|10|90|0"};
    // Only the 2025 budget of 77 comes back; with no trips in that year its executed amount is 0,
    // not Null.
    QTest::newRow("outro ano") << filtros("2025", "01", "12") << QStringList{"CC01|Administração|01|77|0"};
    // CC09 is marked and has a January budget of 10, yet gives no row because tabcentrocustos
    // lacks it. CC03 does come, its Null budget kept apart from a zero one.
    QTest::newRow("centro fora da tabela nunca") << filtros("2026", "01", "01", {"CC09", "CC03"})
                                                 << QStringList{"CC03|Gabinete de Estudos e Planeamento Estratégico da Administração|01|-|30"};
    QTest::newRow("nenhum centro marcado") << filtros("2026", "01", "12", {}) << QStringList{};
}

void TstOrcamentosExecutado::linhas()
{
    QFETCH(Filtros, f);
    QFETCH(QStringList, esperadas);
    QStringList lidas;
    // The rows are compared in the order they are read, so this also holds the sorting by centre
    // and month.
    for (const auto &l : OrcamentosExecutado::ler(m_bd->connection(), f))
        lidas << QStringList{l.centro, l.designacao, l.mes,
                             l.orcamento ? l.orcamento->textoPonto() : QStringLiteral("-"),
                             l.executado ? l.executado->textoPonto() : QStringLiteral("-")}
                     .join(u'|');
    QCOMPARE(lidas, esperadas);
}

void TstOrcamentosExecutado::exemplo_data()
{
    QTest::addColumn<QString>("mesFinal");
    QTest::addColumn<QStringList>("cabecalho");
    QTest::addColumn<QStringList>("esperado");
    // CC01 adds up to 1000 + 1000 = 2000 budgeted and 250 + 1200 = 1450 spent, so 1450 x 100 /
    // 2000 = 72,50 % and 550 left. CC02's budget is zero, so its row and its subtotal have no item
    // at 170. The grand percentage comes from the sums, 1500 x 100 / 2000 = 75,00 %. Rows are 4
    // apart, and the step from a subtotal to the next centre is 5.
    QTest::newRow("dois meses")
        << "02"
        << QStringList{"1|20|10|Ano: 2026", "1|23|10|Mês Inicial: Janeiro   Mês Final: Fevereiro",
                       "1|30|10|Centro de Custo*", "1|30|100|Mês*", "1|30|130|>Orçamento*", "1|30|150|>Gasto*",
                       "1|30|170|>Gasto %*", "1|30|190|>Plafond*"}
        << QStringList{"1|35|10|CC01*", "1|35|22|Administração*", "1|35|100|Janeiro", "1|35|130|>1.000,00",
                       "1|35|150|>250,00", "1|35|170|>25,00 %", "1|35|190|>750,00",
                       "1|39|100|Fevereiro", "1|39|130|>1.000,00", "1|39|150|>1.200,00", "1|39|170|>120,00 %",
                       "1|39|190|>-200,00",
                       "1|line|39|100-190", "1|43|130|>2.000,00*", "1|43|150|>1.450,00*", "1|43|170|>72,50 %*",
                       "1|43|190|>550,00*",
                       "1|48|10|CC02*", "1|48|22|Logística*", "1|48|100|Janeiro", "1|48|130|>0,00", "1|48|150|>50,00",
                       "1|48|190|>-50,00",
                       "1|line|48|100-190", "1|52|130|>0,00*", "1|52|150|>50,00*", "1|52|190|>-50,00*",
                       "1|57|100|Totais*", "1|57|130|>2.000,00*", "1|57|150|>1.500,00*", "1|57|170|>75,00 %*",
                       "1|57|190|>500,00*"};
    // When the first and last months are equal, the month column, the subtotals and their rules
    // all go, and each centre takes a single row. The totals are 1000 + 0 and 250 + 50, hence 300
    // x 100 / 1000 = 30,00 % and 700 left.
    QTest::newRow("um mês")
        << "01"
        << QStringList{"1|20|10|Ano: 2026", "1|23|10|Mês Inicial: Janeiro   Mês Final: Janeiro",
                       "1|30|10|Centro de Custo*", "1|30|130|>Orçamento*", "1|30|150|>Gasto*", "1|30|170|>Gasto %*",
                       "1|30|190|>Plafond*"}
        << QStringList{"1|35|10|CC01*", "1|35|22|Administração*", "1|35|130|>1.000,00", "1|35|150|>250,00",
                       "1|35|170|>25,00 %", "1|35|190|>750,00",
                       "1|39|10|CC02*", "1|39|22|Logística*", "1|39|130|>0,00", "1|39|150|>50,00", "1|39|190|>-50,00",
                       "1|43|100|Totais*", "1|43|130|>1.000,00*", "1|43|150|>300,00*", "1|43|170|>30,00 %*",
                       "1|43|190|>700,00*"};
}

void TstOrcamentosExecutado::exemplo()
{
    QFETCH(QString, mesFinal);
    QFETCH(QStringList, cabecalho);
    QFETCH(QStringList, esperado);
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // Fixes the issue date checked in the footer below; with the real clock that text would change
    // at each run.
    FixedClock relogio(QDate(2026, 3, 4), QTime(10, 0, 0));
    // The pointer from constData() belongs to a temporary that lasts until the end of this
    // statement; filtros() has turned it into a QString by then.
    OrcamentosExecutadoListagem l(m_bd->connection(), filtros("2026", "01", mesFinal.toUtf8().constData()));
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QCOMPARE(c.desenhado.mid(0, 2), (QStringList{"1|8|9|Ostrel, Ldª*", "1|14|9|Relação de Orçamentos*"}));
    // The heading is compared as one run right after the company and the title, so an extra or
    // missing column title fails here, not only a misplaced one.
    QCOMPARE(c.desenhado.mid(2, cabecalho.size()), cabecalho);
    QCOMPARE(corpo(c.desenhado), esperado);
    // The footer lies below what corpo() keeps, so its rule and its issue date are looked for
    // separately.
    QVERIFY(c.desenhado.contains(QStringLiteral("1|line|276|10-190")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|283|10|Data Emissão : 04-03-2026 10:00:00 ")));
    QVERIFY(prompter.operations().isEmpty());
}

void TstOrcamentosExecutado::orcamentoNulo()
{
    // The Null budget blanks its cell, the percentage and what is left; the executed amount
    // still counts. The long designation is cut at 80 mm.
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // The Null budget adds nothing to the total, but CC03's 30 does: 50 + 30 = 80 spent against 0,
    // so -80 is left and the totals have no percentage.
    OrcamentosExecutadoListagem l(m_bd->connection(), filtros("2026", "01", "01", {"CC02", "CC03"}));
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QCOMPARE(corpo(c.desenhado),
             (QStringList{"1|35|10|CC02*", "1|35|22|Logística*", "1|35|130|>0,00", "1|35|150|>50,00",
                          "1|35|190|>-50,00", "1|39|10|CC03*",
                          "1|39|22|Gabinete de Estudos e Planeamento Estratégico da Administração*", "1|39|150|>30,00",
                          "1|43|100|Totais*", "1|43|130|>0,00*", "1|43|150|>80,00*", "1|43|190|>-80,00*"}));
    // The drawn items hold the designation whole, as the comparison above shows; the cut with its
    // three dots can be seen only in the page itself.
    const QStringList pagina = apoio::linhas(c.documento->pagina(1));
    QCOMPARE(pagina.filter(QRegularExpression(QStringLiteral("^Gabinete.*\\.\\.\\.@"))).size(), 1);
}

void TstOrcamentosExecutado::quebras_data()
{
    // Months with a budget for each centre. With one, a centre and its subtotal take 4 + 5 = 9, so
    // the 26th centre starts at 35 + 25 x 9 = 260. With three, they take 3 x 4 + 5 = 17, and the
    // 14th starts at 35 + 13 x 17 = 256.
    QTest::addColumn<int>("meses");
    QTest::addColumn<QStringList>("primeiros");
    // One row per centre: the 26th centre's row closes page 1 at 260; the 27th breaks, its
    // predecessor's subtotal heads page 2 with its rule on the title box.
    QTest::newRow("antes de um centro")
        << 1
        << QStringList{"2|line|31|100-190", "2|35|130|>100,00*", "2|35|150|>0,00*", "2|35|170|>0,00 %*",
                       "2|35|190|>100,00*", "2|40|10|G27*", "2|40|22|Centro 27*", "2|40|100|Janeiro"};
    // Three rows per centre: the 14th centre's second month breaks; page 2 goes on without the
    // centre's heading.
    QTest::newRow("dentro de um centro")
        << 3
        << QStringList{"2|35|100|Fevereiro", "2|35|130|>100,00", "2|35|150|>0,00", "2|35|170|>0,00 %",
                       "2|35|190|>100,00", "2|39|100|Março", "2|39|130|>100,00", "2|39|150|>0,00",
                       "2|39|170|>0,00 %", "2|39|190|>100,00", "2|line|39|100-190", "2|43|130|>300,00*"};
}

void TstOrcamentosExecutado::quebras()
{
    QFETCH(int, meses);
    QFETCH(QStringList, primeiros);
    // Forty centres are enough to pass the first page in both cases. The budgets are put in 2030,
    // a year that the tables from escritorio() do not use.
    m_bd->exec(QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) "
                              "SELECT 'G' || lpad(g::text, 2, '0'), 'Centro ' || lpad(g::text, 2, '0') "
                              "FROM generate_series(1, 40) g"));
    m_bd->exec(QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                              "SELECT 'G' || lpad(g::text, 2, '0'), '2030', lpad(m::text, 2, '0'), 100 "
                              "FROM generate_series(1, 40) g, generate_series(1, %1) m")
                   .arg(meses));
    // Zero-padded to two digits exactly as lpad does in the inserts; "G1" would match no centre.
    QStringList codigos;
    for (int g = 1; g <= 40; ++g)
        codigos << QStringLiteral("G%1").arg(g, 2, 10, QLatin1Char('0'));
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // The period is January to March in both cases, even when only January has rows. The month
    // column and the subtotals depend on the period asked for, not on the months found.
    OrcamentosExecutadoListagem l(m_bd->connection(), filtros("2030", "01", "03", codigos));
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QVERIFY(c.documento->numeroPaginas() >= 2);
    // Only the top of page 2 is compared. When the break falls inside a centre, the subtotal of
    // 300,00 there still counts the January row left on page 1.
    QCOMPARE(corpo(c.desenhado, 2).mid(0, primeiros.size()), primeiros);
}

void TstOrcamentosExecutado::pdf()
{
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    OrcamentosExecutadoListagem l(m_bd->connection(), filtros("2026", "01", "02"));
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // Corrida leaves the PDF in its own temporary folder, so it has to be read while c is alive
    // and after corre().
    const QString texto = apoio::pdftotext(c.pasta.filePath(QStringLiteral("listagem.pdf")));
    // These are the figures worked out in exemplo() for two months, looked for anywhere in the
    // text: this checks that accents, amounts and the page count survive in the PDF, while
    // positions are checked there.
    for (const char *t : {"Relação de Orçamentos", "Ano: 2026", "Mês Inicial: Janeiro", "Mês Final: Fevereiro",
                          "Centro de Custo", "Mês", "Gasto %", "Plafond", "Administração", "Fevereiro", "1.200,00",
                          "120,00 %", "-200,00", "72,50 %", "Logística", "Totais", "1.500,00", "75,00 %",
                          "Página: 1 / 1"})
        QVERIFY2(texto.contains(QString::fromUtf8(t)), t);
}

void TstOrcamentosExecutado::semRegistos_data()
{
    QTest::addColumn<Filtros>("f");
    // No month is both >= "02" and <= "01", so swapped months give an empty report; they are not
    // put in order.
    QTest::newRow("meses trocados") << filtros("2026", "02", "01");
    QTest::newRow("nenhum centro marcado") << filtros("2026", "01", "12", {});
    // Both centres exist and have budgets in 2026, but none later than February.
    QTest::newRow("centro sem orçamento no período") << filtros("2026", "03", "12", {"CC01", "CC02"});
}

void TstOrcamentosExecutado::semRegistos()
{
    QFETCH(Filtros, f);
    RecordingPrompter prompter;
    OrcamentosExecutadoListagem l(m_bd->connection(), f);
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::SemRegistos);
    // Exactly one notice and nothing else. This check must come before calls.first(), which needs
    // a list that is not empty.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Não existem registos para imprimir!"));
    QCOMPARE(c.escolhas, 0);
}

// Months written before the bound of the budget's sums (the trigger off, as a restore from files
// or an older program left them): CC01's January holds two centre rows of 9 x 10^14, February
// one; CC02's January two more. Each row fits a Moeda; January's sums do not, nor any total.
void TstOrcamentosExecutado::mesesAlemDoLimite()
{
    // With this role PostgreSQL does not fire ordinary triggers, so the sums are neither computed
    // nor refused. It is a setting of the session and needs a privileged user.
    m_bd->exec(QStringLiteral("SET session_replication_role = replica"));
    m_bd->exec(QStringLiteral(
        "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) VALUES "
        "('W1', 'CC01', '2027', '01', 100, 900000000000000), ('W2', 'CC01', '2027', '01', 100, 900000000000000), "
        "('W3', 'CC01', '2027', '02', 100, 900000000000000), ('W4', 'CC02', '2027', '01', 100, 900000000000000), "
        "('W5', 'CC02', '2027', '01', 100, 900000000000000)"));
    // With the trigger off, the executed amounts have to be written by hand to agree with the
    // trips: 2 x 900000000000000 = 1800000000000000 for each January.
    m_bd->exec(QStringLiteral(
        "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) VALUES "
        "('CC01', '2027', '01', 1000, 1800000000000000), ('CC01', '2027', '02', 1000, 900000000000000), "
        "('CC02', '2027', '01', 1000, 1800000000000000)"));
    // The setting would otherwise last as long as the connection, and later writes on it would
    // skip their triggers.
    m_bd->exec(QStringLiteral("RESET session_replication_role"));
}

void TstOrcamentosExecutado::foraDaMoeda_data()
{
    QTest::addColumn<Quantia>("orcamento");
    QTest::addColumn<Quantia>("executado");
    QTest::addColumn<QStringList>("frases");
    // The sentences share this middle part; the month's name comes from "03" and the centre is
    // written without its trailing space.
    const QString fim = QStringLiteral(" de Março de 2027 do centro de custo CC01, ");
    const QString excede = QStringLiteral(", excede o maior valor do programa.");
    // The greatest Moeda, 2^63 - 1 ten-thousandths, still fits. The next row does the same for the
    // lowest, -2^63.
    QTest::newRow("ambos cabem") << q(100) << ql("922337203685477.5807") << QStringList();
    QTest::newRow("o menor cabe") << ql("-922337203685477.5808") << q(100) << QStringList();
    QTest::newRow("Null") << Quantia() << Quantia() << QStringList();
    // One ten-thousandth above the greatest Moeda. The sentence shows two decimals, so the
    // difference cannot be seen in the amount it gives.
    QTest::newRow("gasto") << q(100) << ql("922337203685477.5808")
                           << QStringList{"O gasto" + fim + "922.337.203.685.477,58" + excede};
    QTest::newRow("gasto negativo") << q(100) << ql("-922337203685477.5809")
                                    << QStringList{"O gasto" + fim + "-922.337.203.685.477,58" + excede};
    // Rounded to two decimals, 999999999999999.9999 is written as a full 1.000.000.000.000.000,00.
    QTest::newRow("orçamento") << ql("999999999999999.9999") << q(100)
                               << QStringList{"O orçamento" + fim + "1.000.000.000.000.000,00" + excede};
    // One sentence for each amount out of range, the budget's before the spending's.
    QTest::newRow("ambos") << ql("999999999999999.9999") << ql("1800000000000000")
                           << QStringList{"O orçamento" + fim + "1.000.000.000.000.000,00" + excede,
                                          "O gasto" + fim + "1.800.000.000.000.000,00" + excede};
}

void TstOrcamentosExecutado::foraDaMoeda()
{
    QFETCH(Quantia, orcamento);
    QFETCH(Quantia, executado);
    QFETCH(QStringList, frases);
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    OrcamentosExecutado::Linha l;
    // The trailing space is deliberate: the expected sentences have a comma straight after CC01,
    // so the code must be trimmed.
    l.centro = QStringLiteral("CC01 ");
    l.mes = QStringLiteral("03");
    l.ano = QStringLiteral("2027");
    l.orcamento = orcamento;
    l.executado = executado;
    QCOMPARE(OrcamentosExecutado::foraDaMoeda(l), frases);
}

void TstOrcamentosExecutado::mesesForaDaMoeda()
{
    // The rows come back as they stand, the report is drawn for everybody: each month beyond
    // the program's amounts told under its row, the sums exact, nothing through the prompter.
    mesesAlemDoLimite();
    QStringList lidas;
    // Both amounts are dereferenced unchecked, which holds because mesesAlemDoLimite() gives every
    // 2027 row a budget and an executed amount.
    for (const auto &l : OrcamentosExecutado::ler(m_bd->connection(), filtros("2027", "01", "02")))
        lidas << QStringList{l.centro, l.ano, l.mes, l.orcamento->textoPonto(), l.executado->textoPonto()}.join(u'|');
    QCOMPARE(lidas, (QStringList{"CC01|2027|01|1000|1800000000000000", "CC01|2027|02|1000|900000000000000",
                                 "CC02|2027|01|1000|1800000000000000"}));

    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    OrcamentosExecutadoListagem l(m_bd->connection(), filtros("2027", "01", "02"));
    apoio_listagens::Corrida c;
    // Traced for CC01: 1800000000000000 + 900000000000000 = 2700000000000000 spent against 2000,
    // which is 135000000000000 % with -2699999999998000 left. January keeps its budget cell, since
    // 1000 fits, but its other three cells give way to the sentence, which takes a row of its own
    // at 39. February's 900000000000000 is within a Moeda and is drawn as usual.
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QVERIFY2(prompter.operations().isEmpty(), qPrintable(prompter.operations().join(u',')));
    // The months beyond give their amounts in their sentences, not in cells they would overrun;
    // the sums hold them.
    QCOMPARE(corpo(c.desenhado),
             (QStringList{"1|35|10|CC01*", "1|35|22|Administração*", "1|35|100|Janeiro", "1|35|130|>1.000,00",
                          "1|39|22|O gasto de Janeiro de 2027 do centro de custo CC01, 1.800.000.000.000.000,00, "
                          "excede o maior valor do programa.",
                          "1|43|100|Fevereiro", "1|43|130|>1.000,00", "1|43|150|>900.000.000.000.000,00",
                          "1|43|170|>90.000.000.000.000,00 %", "1|43|190|>-899.999.999.999.000,00",
                          "1|line|43|100-190", "1|47|130|>2.000,00*", "1|47|150|>2.700.000.000.000.000,00*",
                          "1|47|170|>135.000.000.000.000,00 %*", "1|47|190|>-2.699.999.999.998.000,00*",
                          "1|52|10|CC02*", "1|52|22|Logística*", "1|52|100|Janeiro", "1|52|130|>1.000,00",
                          "1|56|22|O gasto de Janeiro de 2027 do centro de custo CC02, 1.800.000.000.000.000,00, "
                          "excede o maior valor do programa.",
                          "1|line|56|100-190", "1|60|130|>1.000,00*", "1|60|150|>1.800.000.000.000.000,00*",
                          "1|60|170|>180.000.000.000.000,00 %*", "1|60|190|>-1.799.999.999.999.000,00*",
                          "1|65|100|Totais*", "1|65|130|>3.000,00*", "1|65|150|>4.500.000.000.000.000,00*",
                          "1|65|170|>150.000.000.000.000,00 %*", "1|65|190|>-4.499.999.999.997.000,00*"}));
    // Looks for the sentence in one piece, so it must reach the PDF neither cut nor broken over
    // two lines.
    const QString texto = apoio::pdftotext(c.pdf());
    QVERIFY2(texto.contains(QStringLiteral("O gasto de Janeiro de 2027 do centro de custo CC02, "
                                           "1.800.000.000.000.000,00, excede o maior valor do programa.")),
             qPrintable(texto));
}

// The class is declared in a .cpp file, so the code moc writes for it is included right after;
// without it the Q_OBJECT members would have no definition when linking.
ZELVANI_TEST_MAIN(TstOrcamentosExecutado)
#include "tst_orcamentos_executado.moc"
