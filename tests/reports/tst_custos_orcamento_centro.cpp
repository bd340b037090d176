// Travel costs per cost centre against the budget: both statements, the merged lines, the
// budget per centre, the page of the worked example, a centre changing at a page break, a
// failing budget read, the PDF, and sums beyond the program's amounts.
#include "apoio_listagens.h"
#include "report/apoio_pdf.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "reports/custos_orcamento_centro.h"

#include <QtTest>

using CustosOrcamentoCentro::Filtros;

// Follows trip costs from the tables to the printed page: the statements are checked as text, the
// rows and budgets as values read from a database, and the report as drawn strings of page, row,
// column and text. Filtros is the common input, and its period bounds both the trips read and the
// budget summed for a centre, while its other conditions touch the trips alone. The expected sums
// and remainders can be worked out by hand from the rows that escritorio() inserts. Tests add
// further rows or alter tables freely, since init() builds a new database before each of them.
Q_DECLARE_METATYPE(Filtros)

namespace {

// ColunaCentros is the code in the master table (TabCentroCustos.CentroCusto in the statement), so
// a share written as c02 is picked through the centre it joins to.
FragmentoSql centros(const QStringList &codigos)
{
    return apoio_listagens::condicaoCentros(CustosOrcamentoCentro::ColunaCentros, codigos);
}

// The period is year, first month and last month as text. The months carry two digits because they
// go into dates such as 2024-03-01 and into the budget's bounds on Mes. The passenger, reason and
// ticket state stay unset unless a test fills them in.
Filtros filtros(const char *ano, const char *m1, const char *m2, const QStringList &codigos = {"C01", "C02", "C03"})
{
    Filtros f;
    f.periodo = {QString::fromUtf8(ano), QString::fromUtf8(m1), QString::fromUtf8(m2)};
    f.centros = centros(codigos);
    return f;
}

// "centre|passenger|date|days|seven amounts|line total", a missing value as "-".
QStringList linhasLidas(const std::vector<CustosOrcamentoCentro::Linha> &linhas)
{
    // Writing "-" for a missing value keeps a Null apart from a stored zero, which prints as 0.
    // The total is asked of custoTotal() and not added up here, so the comparison covers that
    // function too.
    QStringList r;
    for (const auto &l : linhas) {
        QStringList c{l.centro, l.passageiro, l.data.value_or(QStringLiteral("-")),
                      l.dias ? QString::number(*l.dias) : QStringLiteral("-")};
        for (const auto &m : l.custos)
            c << (m ? m->textoPonto() : QStringLiteral("-"));
        const auto total = CustosOrcamentoCentro::custoTotal(l);
        c << (total ? total->textoPonto() : QStringLiteral("-"));
        r << c.join(u'|');
    }
    return r;
}

// The body of a page: every item from the first row down, above the footer.
QStringList corpo(const QStringList &itens, int pagina = 1)
{
    // Rows 35 to 180 hold the centres and the totals; the column headings stand on 30 and the
    // footer's rule on 189.
    return apoio_listagens::corpo(itens, pagina, 35, 180);
}

} // namespace

// QtTest calls init() and cleanup() around each test function, and around each row of a
// data-driven one, so m_bd is there in each test body and no row sees what another wrote.
class TstCustosOrcamentoCentro : public QObject {
    Q_OBJECT
private slots:
    void init() { m_bd = escritorio(); }
    // Releases the database after a failed check as well, since QtTest runs cleanup() in that case
    // too.
    void cleanup() { m_bd.reset(); }
    void consultas();
    void linhas_data();
    void linhas();
    void exemplo();
    void semQuantias();
    void quebraAntesDeGrupo();
    void orcamentoFalha();
    void pdf();
    void semRegistos_data();
    void semRegistos();
    void somasAlemDaMoeda();

private:
    static std::unique_ptr<TestDatabase> escritorio();
    std::unique_ptr<TestDatabase> m_bd;
};

// 2024 is the worked example. 2025: two trips of one passenger, day and length merged (one
// share on the half cent), a trip without any cost, budgets outside the months and a budgeted
// centre without trips. 2026: codes spelt in other letter case than the tables', and two
// passengers whose names differ only in letter case, on the same day and length.
std::unique_ptr<TestDatabase> TstCustosOrcamentoCentro::escritorio()
{
    // Centres and passengers are inserted before the trips and shares that name them. VA is split
    // 50/50 between C01 and C02, so its 300 and 200 become 150 and 100 in each. C01 has 200 of
    // budget in each month from March to June 2024, which lets a test see whether a month too many
    // or too few was summed.
    auto bd = apoio_listagens::baseDados(QStringLiteral("custosorc"));
    for (const char *sql : {
             "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('C01', 'Vendas'), ('C02', 'Fábrica'), "
             "('C03', 'Escritório')",
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('PA', 'Passageiro A'), "
             "('PB', 'Passageiro B')",
             "INSERT INTO movviagens (idprocesso, data, diasviagem, passageiro, motivoviagem, estadobilhete, "
             "custo_aviao, custo_hotel, custo_viatura, custo_alimentacao, custo_transportes, custo_seguros, "
             "custo_outros) VALUES "
             "('VA', '2024-03-10', 3, 'PA', 'FOR', 'EB1', 300, 200, 0, 0, 0, 0, 0), "
             "('VB', '2024-04-02', 2, 'PB', 'REU', 'EB2', 150, 0, 0, 45.50, 0, 0, 0), "
             "('VG', '2025-01-15', 1, 'PA', 'FOR', 'EB1', 100, NULL, NULL, NULL, NULL, NULL, NULL), "
             "('VH', '2025-01-15', 1, 'PA', 'REU', 'EB1', 20.005, NULL, NULL, NULL, NULL, NULL, NULL), "
             "('VI', '2025-02-01', 4, 'PB', 'FOR', 'EB2', NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
             "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) VALUES "
             "('VA', 'C01', '2024', '03', 50, 250), ('VA', 'C02', '2024', '03', 50, 250), "
             "('VB', 'C01', '2024', '04', 100, 195.50), ('VG', 'C01', '2025', '01', 100, 100), "
             "('VH', 'C01', '2025', '01', 100, 20.01), ('VI', 'C02', '2025', '02', 100, 0)",
             "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) VALUES "
             "('C01', '2024', '03', 200), ('C01', '2024', '04', 200), ('C01', '2024', '05', 200), "
             "('C01', '2024', '06', 200), ('C01', '2025', '01', 500), ('C01', '2025', '02', 300), "
             "('C01', '2025', '12', 999), ('C03', '2025', '01', 1000)",
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('PC', 'Ana Sá'), ('PD', 'ANA SÁ'), "
             "('PE', 'Zé')",
             "INSERT INTO movviagens (idprocesso, data, diasviagem, passageiro, custo_aviao) VALUES "
             "('VJ', '2026-06-01', 2, 'PC', 10), ('VK', '2026-06-01', 2, 'PD', 5), ('VL', '2026-06-01', 2, 'PE', 1), "
             "('VM', '2026-06-02', 2, 'pc', 7)",
             "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) VALUES "
             "('VJ', 'c02', '2026', '06', 100, 10), ('vk', 'c02', '2026', '06', 100, 5), "
             "('VL', 'c02', '2026', '06', 100, 1), ('VM', 'c02', '2026', '06', 100, 7)"})
        bd->exec(QString::fromUtf8(sql));
    return bd;
}

void TstCustosOrcamentoCentro::consultas()
{
    // Covers three kinds of filter value: one with a quote, one made of blanks and a plain one.
    // The quote must travel as a bound value and never appear in the text, and the blank reason
    // must add no condition.
    Filtros f = filtros("2024", "03", "05", {"C01", "C02"});
    f.passageiro = QStringLiteral("O'N");
    f.motivo = QStringLiteral("  ");
    f.estadoBilhete = QStringLiteral("EB1");
    const FragmentoSql sql = CustosOrcamentoCentro::consulta(f);
    // Each share is rounded to cents before it is summed, so a merged line equals the sum of its
    // rounded shares. The codes and names pass through min() because the grouping is on the
    // centre's record number and the lowered name, and one group may hold several spellings.
    QVERIFY(sql.texto.startsWith(
        "Select min(MovViagens_CCustos.CentroCusto::text) AS CentroCusto"
        ",min(TabCentroCustos.Designacao::text) AS MCCDesignacao"
        ",min(TabPassageiros.Designacao::text) AS MPassageiroDesignacao ,MovViagens.Data ,MovViagens.DiasViagem"
        ",Sum(round(MovViagens.Custo_Aviao*(MovViagens_CCustos.Peso/100),2)) AS MAviao"));
    QVERIFY2(sql.texto.endsWith(
                 " Where MovViagens_CCustos.NumRegisto>0  and MovViagens.Data>=? and MovViagens.Data<=? and "
                 "MovViagens.Passageiro=? and MovViagens.EstadoBilhete=? And (TabCentroCustos.CentroCusto=? or "
                 "TabCentroCustos.CentroCusto=?)  Group by TabCentroCustos.NumRegisto ,lower(TabPassageiros.Designacao::text)"
                 " ,MovViagens.Data ,MovViagens.DiasViagem Order by lower(min(MovViagens_CCustos.CentroCusto::text)),"
                 "lower(min(TabCentroCustos.Designacao::text)) ,lower(TabPassageiros.Designacao::text) ,MovViagens.Data "
                 ",MovViagens.DiasViagem"),
             qPrintable(sql.texto));
    // The months become whole days: 03 gives the first of March and 05 the last day of May. The
    // values follow the placeholders: dates, passenger, ticket state, then centres.
    QCOMPARE(sql.valores, (QVariantList{"2024-03-01", "2024-05-31", "O'N", "EB1", "C01", "C02"}));
    // The budget is read for one centre at a time. COALESCE turns the Null that SUM gives over no
    // rows into 0, so a centre without a budget is a valid answer and not a missing one.
    const FragmentoSql orc = CustosOrcamentoCentro::consultaOrcamento(QStringLiteral("C01"), f.periodo);
    QCOMPARE(orc.texto, QStringLiteral("SELECT COALESCE(SUM(Orcamento), 0) AS MValor FROM MovCentroCustosORC"
                                       " WHERE CentroCusto=? AND Ano=? AND Mes>=? AND Mes<=?"));
    QCOMPARE(orc.valores, (QVariantList{"C01", "2024", "03", "05"}));
}

void TstCustosOrcamentoCentro::linhas_data()
{
    // Filtros can be a column of test data because it is declared as a metatype at the top; QtTest
    // stores the cells by type.
    QTest::addColumn<Filtros>("f");
    QTest::addColumn<QStringList>("esperadas");
    QTest::addColumn<QStringList>("orcamentos");
    // VB gives 150 + 45,50 = 195,50. The stored zeros stay zeros and do not become "-". The budget
    // of C01 is 3 x 200 = 600, with June left out.
    QTest::newRow("exemplo")
        << filtros("2024", "03", "05")
        << QStringList{"C01|Passageiro A|2024-03-10|3|150|100|0|0|0|0|0|250",
                       "C01|Passageiro B|2024-04-02|2|150|0|0|45.5|0|0|0|195.5",
                       "C02|Passageiro A|2024-03-10|3|150|100|0|0|0|0|0|250"}
        << QStringList{"C01:600", "C02:0", "C03:0"};
    // 100 + round(20,005) = 120,01 on one line; the trip without costs has no total either.
    QTest::newRow("viagens juntas e sem custos")
        << filtros("2025", "01", "02")
        << QStringList{"C01|Passageiro A|2025-01-15|1|120.01|-|-|-|-|-|-|120.01", "C02|Passageiro B|2025-02-01|4|-|-|-|-|-|-|-|-"}
        << QStringList{"C01:800", "C02:0", "C03:1000"};
    // A single month bounds both reads: VA, of March, drops out of the lines and the budget falls
    // to 200.
    QTest::newRow("só abril de 2024") << filtros("2024", "04", "04")
                                      << QStringList{"C01|Passageiro B|2024-04-02|2|150|0|0|45.5|0|0|0|195.5"}
                                      << QStringList{"C01:200", "C02:0", "C03:0"};
    // The passenger is given as "pa" and must find PA. The filters on passenger and centre do not
    // touch the budgets, which depend on the centre asked for and the period: C01 still has 4 x
    // 200 = 800 although just C02 is ticked.
    Filtros passageiro = filtros("2024", "01", "12", {"C02"});
    passageiro.passageiro = QStringLiteral("pa");
    QTest::newRow("passageiro e um centro") << passageiro
                                            << QStringList{"C02|Passageiro A|2024-03-10|3|150|100|0|0|0|0|0|250"}
                                            << QStringList{"C01:800", "C02:0", "C03:0"};
    // One line per centre, name (as the names compare, without letter case), day and length; the
    // centre's code as the rows spell it.
    QTest::newRow("códigos e nomes sem caixa")
        << filtros("2026", "06", "06")
        << QStringList{"c02|Ana Sá|2026-06-01|2|15|-|-|-|-|-|-|15", "c02|Ana Sá|2026-06-02|2|7|-|-|-|-|-|-|7",
                       "c02|Zé|2026-06-01|2|1|-|-|-|-|-|-|1"}
        << QStringList{"C01:0", "C02:0", "C03:0"};
    // With the first month after the last no row can meet both bounds, so there are no lines, and
    // the budget of C01 is 0 in spite of its months from March to June.
    QTest::newRow("mês inicial depois do final") << filtros("2024", "05", "03") << QStringList{}
                                                 << QStringList{"C01:0", "C02:0", "C03:0"};
}

void TstCustosOrcamentoCentro::linhas()
{
    QFETCH(Filtros, f);
    QFETCH(QStringList, esperadas);
    QFETCH(QStringList, orcamentos);
    QCOMPARE(linhasLidas(CustosOrcamentoCentro::ler(m_bd->connection(), f)), esperadas);
    QStringList lidos;
    // Asks for the same three centres in each case, whatever the filter ticks, so a centre without
    // lines is checked as well.
    for (const char *c : {"C01", "C02", "C03"})
        lidos << QString::fromUtf8(c) + u':' +
                     CustosOrcamentoCentro::orcamento(m_bd->connection(), QString::fromUtf8(c), f.periodo).textoPonto();
    QCOMPARE(lidos, orcamentos);
}

void TstCustosOrcamentoCentro::exemplo()
{
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    FixedClock relogio(QDate(2024, 6, 1), QTime(18, 0, 0));
    CustosOrcamentoCentroListagem l(m_bd->connection(), filtros("2024", "03", "05"));
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // The first 17 items are the heading: two titles, the year, the months written as names, and
    // thirteen column headings.
    QCOMPARE(c.desenhado.mid(0, 17),
             (QStringList{"1|8|9|Ostrel, Ldª*", "1|14|9|Custos com Deslocações por Centro de Custo*",
                          "1|20|10|Ano: 2024", "1|23|10|Mês Inicial: Março   Mês Final: Maio",
                          "1|30|10|Centro de Custo/Passageiro*", "1|30|90|Data*", "1|30|118|>Dias V.*",
                          "1|30|135|>Avião*", "1|30|150|>Alojam.*", "1|30|165|>Viatura*", "1|30|180|>Aliment.*",
                          "1|30|195|>Transp.*", "1|30|210|>Seguros*", "1|30|225|>Outros*", "1|30|240|>C. Total*",
                          "1|30|255|>Orçamento*", "1|30|270|>Plafond*"}));
    const QString zeros5 = QStringLiteral("0,00|0,00|0,00|0,00|0,00");
    // Expected cells of one trip line. After name, date and days, amount k stands in column 135 +
    // 15k, so the eighth, the line's total, falls in column 240. A trip line has no budget or
    // remainder.
    auto detalhe = [](int y, const QString &passageiro, const QString &data, int dias, const QStringList &q) {
        QStringList r{QStringLiteral("1|%1|20|%2").arg(y).arg(passageiro), QStringLiteral("1|%1|90|%2").arg(y).arg(data),
                      QStringLiteral("1|%1|118|>%2").arg(y).arg(dias)};
        for (int k = 0; k < q.size(); ++k)
            r << QStringLiteral("1|%1|%2|>%3").arg(y).arg(135 + 15 * k).arg(q[k]);
        return r;
    };
    // Expected cells of a row of sums, marked by the final "*". It has ten values, two more than a
    // trip line: the budget in column 255 and the remainder in column 270.
    auto somas = [](int y, const QStringList &q) {
        QStringList r;
        for (int k = 0; k < q.size(); ++k)
            r << QStringLiteral("1|%1|%2|>%3*").arg(y).arg(135 + 15 * k).arg(q[k]);
        return r;
    };
    // The remainder is budget less cost: 600 - 445,50 = 154,50 for C01, 0 - 250 = -250 for C02 and
    // 600 - 695,50 = -95,50 for both. The totals stand 5 rows below the last centre's sums, not 4.
    // C03 is ticked but has no trips, so it has no block.
    QStringList esperado{"1|35|10|C01*", "1|35|22|Vendas*", "1|line|35|10-270"};
    esperado << detalhe(39, "Passageiro A", "10-03-2024", 3, (QStringLiteral("150,00|100,00|") + zeros5 + "|250,00").split(u'|'))
             << detalhe(43, "Passageiro B", "02-04-2024", 2,
                        QStringList{"150,00", "0,00", "0,00", "45,50", "0,00", "0,00", "0,00", "195,50"})
             << somas(47, QStringList{"300,00", "100,00", "0,00", "45,50", "0,00", "0,00", "0,00", "445,50", "600,00",
                                      "154,50"})
             << "1|51|10|C02*" << "1|51|22|Fábrica*" << "1|line|51|10-270"
             << detalhe(55, "Passageiro A", "10-03-2024", 3, (QStringLiteral("150,00|100,00|") + zeros5 + "|250,00").split(u'|'))
             << somas(59, (QStringLiteral("150,00|100,00|") + zeros5 + "|250,00|0,00|-250,00").split(u'|'))
             << "1|64|120|>Totais*"
             << somas(64, QStringList{"450,00", "200,00", "0,00", "45,50", "0,00", "0,00", "0,00", "695,50", "600,00",
                                      "-95,50"});
    // The whole body is compared, so an item too many fails the test just as a missing one does.
    QCOMPARE(corpo(c.desenhado), esperado);
    // Landscape: the footer's rule runs to 270 and the page number sits 5 mm above mY 203.
    QVERIFY(c.desenhado.contains(QStringLiteral("1|line|189|10-270")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|198|283|>Página: 1 / 1")));
    QVERIFY(prompter.operations().isEmpty());
}

void TstCustosOrcamentoCentro::semQuantias()
{
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    CustosOrcamentoCentroListagem l(m_bd->connection(), filtros("2025", "01", "02"));
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QCOMPARE(c.desenhado.mid(2, 2), (QStringList{"1|20|10|Ano: 2025", "1|23|10|Mês Inicial: Janeiro   Mês Final: Fevereiro"}));
    const QString zeros6 = QStringLiteral("0,00|0,00|0,00|0,00|0,00|0,00");
    // Takes the ten sums as one string split at "|", which keeps the runs of zeros short to write.
    auto somas = [](int y, const QString &q) {
        QStringList r;
        const QStringList v = q.split(u'|');
        for (int k = 0; k < v.size(); ++k)
            r << QStringLiteral("1|%1|%2|>%3*").arg(y).arg(135 + 15 * k).arg(v[k]);
        return r;
    };
    // The Null categories stay blank; the line without any amount has no "C. Total" either.
    QStringList esperado{"1|35|10|C01*", "1|35|22|Vendas*", "1|line|35|10-270", "1|39|20|Passageiro A",
                         "1|39|90|15-01-2025", "1|39|118|>1", "1|39|135|>120,01", "1|39|240|>120,01"};
    // A sum without any amount prints 0,00, although the line above it stays blank. C01 gives 800
    // - 120,01 = 679,99. The report's budget is 800 and not 1800, because C03 has a budget of 1000
    // but no trips and so never reaches the page.
    esperado << somas(43, "120,01|" + zeros6 + "|120,01|800,00|679,99") << "1|47|10|C02*" << "1|47|22|Fábrica*"
             << "1|line|47|10-270" << "1|51|20|Passageiro B" << "1|51|90|01-02-2025" << "1|51|118|>4"
             << somas(55, "0,00|" + zeros6 + "|0,00|0,00|0,00") << "1|60|120|>Totais*"
             << somas(60, "120,01|" + zeros6 + "|120,01|800,00|679,99");
    QCOMPARE(corpo(c.desenhado), esperado);
}

void TstCustosOrcamentoCentro::quebraAntesDeGrupo()
{
    // 34 lines of C01 fill the first landscape page (title at 35, lines 39 to 171); C02 starts
    // the second, after C01's subtotal.
    m_bd->exec(QStringLiteral(
        "INSERT INTO movviagens (idprocesso, data, diasviagem, passageiro, custo_aviao) "
        "SELECT 'Q' || g, '2023-01-' || lpad(g::text, 2, '0'), 1, 'PA', 10 FROM generate_series(1, 29) g"));
    m_bd->exec(QStringLiteral(
        "INSERT INTO movviagens (idprocesso, data, diasviagem, passageiro, custo_aviao) "
        "SELECT 'R' || g, '2023-01-' || lpad(g::text, 2, '0'), 2, 'PA', 10 FROM generate_series(1, 5) g"));
    // The one trip of C02. Its 7 tells it from the 10 of the others, both in its own line and in
    // the total of 347.
    m_bd->exec(QStringLiteral("INSERT INTO movviagens (idprocesso, data, diasviagem, passageiro, custo_aviao) "
                              "VALUES ('S1', '2023-01-20', 1, 'PB', 7)"));
    // Runs after the trips because it takes their codes from the table. Each trip goes to one
    // centre with a weight of 100. S1 also gets 10 in valor, yet 7,00 is expected on the page: the
    // report works from the trip's cost and the weight.
    m_bd->exec(QStringLiteral(
        "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) "
        "SELECT idprocesso, CASE WHEN idprocesso = 'S1' THEN 'C02' ELSE 'C01' END, '2023', '01', 100, 10 "
        "FROM movviagens WHERE data LIKE '2023-%'"));
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    CustosOrcamentoCentroListagem l(m_bd->connection(), filtros("2023", "01", "01"));
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QCOMPARE(c.documento->numeroPaginas(), 2);
    QVERIFY(c.desenhado.contains(QStringLiteral("1|171|135|>10,00")));
    // C01's sums open the page on row 35, 34 x 10 = 340, and the remainder is -340 as 2023 has no
    // budget. C02 follows with its title on 39, its line on 43 and its sums on 47, which puts the
    // totals on 52. No C01 title may appear again.
    const QStringList segunda = corpo(c.desenhado, 2);
    QCOMPARE(segunda.mid(0, 3), (QStringList{"2|35|135|>340,00*", "2|35|150|>0,00*", "2|35|165|>0,00*"}));
    QVERIFY(segunda.contains(QStringLiteral("2|35|270|>-340,00*")));
    QCOMPARE(segunda.filter(QStringLiteral("C01")), QStringList{});
    QVERIFY(segunda.contains(QStringLiteral("2|39|10|C02*")));
    QVERIFY(segunda.contains(QStringLiteral("2|43|135|>7,00")));
    QVERIFY(segunda.contains(QStringLiteral("2|52|120|>Totais*")));
    QVERIFY(segunda.contains(QStringLiteral("2|52|240|>347,00*")));
    // The header with its year and months stands on both pages.
    QCOMPARE(c.desenhado.filter(QStringLiteral("|20|10|Ano: 2023")).size(), 2);
}

void TstCustosOrcamentoCentro::orcamentoFalha()
{
    // A budget that cannot be read stops the report instead of printing 0,00 as the budget.
    RecordingPrompter prompter;
    CustosOrcamentoCentroListagem l(m_bd->connection(), filtros("2024", "03", "05"));
    auto documento = apoio::documentoFixo();
    bool mostrado = false;
    // The output is put together by hand here because the test needs its own step inside escolhe.
    // The document is handed over as a raw pointer, so the local variable must outlive the run.
    SaidaListagem s;
    s.documento = documento.get();
    // The table is renamed in the middle of the run, so the budget read that comes later fails,
    // while the trips' statement does not name that table. Renaming it back is not needed:
    // cleanup() discards this database.
    s.escolhe = [this](const QString &, QString &) {
        m_bd->exec(QStringLiteral("ALTER TABLE movcentrocustosorc RENAME TO orcamentos_antigos"));
        return qint16(1);
    };
    s.continua = [](cPrinter &) { return true; };
    s.mostra = [&mostrado](cPrinter &) { mostrado = true; };
    // The failure must be told apart from an empty report: the result is Falhou, nothing is shown,
    // and the single message bears the report's title without the text about missing records.
    QCOMPARE(correListagem(l, s), FimListagem::Falhou);
    QVERIFY(!mostrado);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QVERIFY(prompter.calls.first().titulo.startsWith(u"Custos com Deslocações por Centro de Custo"));
    QVERIFY(!prompter.calls.first().mensagem.contains(u"Não existem registos"));
}

void TstCustosOrcamentoCentro::pdf()
{
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    CustosOrcamentoCentroListagem l(m_bd->connection(), filtros("2024", "03", "05"));
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // Text extraction gives no positions, so this looks for words and amounts from each part of
    // the page; exemplo() checks the places of the same data.
    const QString texto = apoio::pdftotext(c.pasta.filePath(QStringLiteral("listagem.pdf")));
    for (const char *t : {"Custos com Deslocações por Centro de Custo", "Ano: 2024", "Mês Inicial: Março",
                          "Mês Final: Maio", "Centro de Custo/Passageiro", "Orçamento", "Plafond", "Vendas",
                          "Passageiro B", "02-04-2024", "445,50", "600,00", "154,50", "Fábrica", "-250,00", "Totais",
                          "695,50", "-95,50", "Página: 1 / 1"})
        QVERIFY2(texto.contains(QString::fromUtf8(t)), t);
}

void TstCustosOrcamentoCentro::semRegistos_data()
{
    // Three different ways to an empty result. In the second the explicit {} replaces the default
    // list of centres, so no centre is ticked although 2024 has trips.
    QTest::addColumn<Filtros>("f");
    QTest::newRow("meses trocados") << filtros("2024", "05", "03");
    QTest::newRow("nenhum centro marcado") << filtros("2024", "03", "05", {});
    QTest::newRow("ano sem viagens") << filtros("2030", "01", "12");
}

void TstCustosOrcamentoCentro::semRegistos()
{
    QFETCH(Filtros, f);
    RecordingPrompter prompter;
    CustosOrcamentoCentroListagem l(m_bd->connection(), f);
    apoio_listagens::Corrida c;
    // The run ends with one message, and escolhas stays at 0.
    QCOMPARE(c.corre(l), FimListagem::SemRegistos);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Não existem registos para imprimir!"));
    QCOMPARE(c.escolhas, 0);
}

void TstCustosOrcamentoCentro::somasAlemDaMoeda()
{
    // Two trips of 9 x 10^14 of one passenger on one day, and two months' budgets of 5 x 10^14,
    // written as a database before the bound of the budget's sums holds them: the merged line,
    // the centre's budget and every sum lie beyond a Moeda and come out exact.
    m_bd->exec(QStringLiteral("SET session_replication_role = replica"));
    for (const char *sql : {
             "INSERT INTO movviagens (idprocesso, data, diasviagem, passageiro, custo_aviao) VALUES "
             "('VX', '2027-01-20', 2, 'PA', 900000000000000), ('VY', '2027-01-20', 2, 'PA', 900000000000000)",
             "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) VALUES "
             "('VX', 'C01', '2027', '01', 100, 900000000000000), ('VY', 'C01', '2027', '01', 100, 900000000000000)",
             "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) VALUES "
             "('C01', '2027', '01', 500000000000000, 1800000000000000), ('C01', '2027', '02', 500000000000000, 0)"})
        m_bd->exec(QString::fromUtf8(sql));
    m_bd->exec(QStringLiteral("RESET session_replication_role"));
    const Filtros f = filtros("2027", "01", "02");
    // Both trips share passenger, day and length, so they merge: 2 x 900000000000000 =
    // 1800000000000000 in the plane column and in the line's total, with the other categories
    // still missing.
    QCOMPARE(linhasLidas(CustosOrcamentoCentro::ler(m_bd->connection(), f)),
             QStringList{"C01|Passageiro A|2027-01-20|2|1800000000000000|-|-|-|-|-|-|1800000000000000"});
    QCOMPARE(CustosOrcamentoCentro::orcamento(m_bd->connection(), QStringLiteral("C01"), f.periodo).textoPonto(),
             QStringLiteral("1000000000000000"));

    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    CustosOrcamentoCentroListagem l(m_bd->connection(), f);
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QVERIFY2(prompter.operations().isEmpty(), qPrintable(prompter.operations().join(u',')));
    // The remainder is 1.000.000.000.000.000 - 1.800.000.000.000.000 = -800.000.000.000.000. With
    // a single centre its sums and the report's are the same, so one list of cells serves both
    // rows.
    const QStringList soma{"|135|>1.800.000.000.000.000,00*", "|240|>1.800.000.000.000.000,00*",
                           "|255|>1.000.000.000.000.000,00*", "|270|>-800.000.000.000.000,00*"};
    for (const int y : {43, 48}) // the centre's, then the report's
        for (const QString &celula : soma)
            QVERIFY2(c.desenhado.contains(QStringLiteral("1|%1").arg(y) + celula), qPrintable(c.desenhado.join(u'\n')));
}

ZELVANI_TEST_MAIN(TstCustosOrcamentoCentro)
#include "tst_custos_orcamento_centro.moc"
