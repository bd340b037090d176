// Trip costs per cost centre: the statement per chosen category and filter, the shares per
// centre (weights, rounding, Null costs), the page with its moving columns, and its PDF.
#include "apoio_listagens.h"
#include "report/apoio_pdf.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "reports/custos_viagens_centro.h"

#include <QtTest>

using CustosViagensCentro::Filtros;

// Checks the listing that splits trip costs over cost centres by weight. One group of tests
// compares the full SQL text and its bound values; another reads rows through ler and compares
// them, with their totals, as plain text; the rest run the listing through a Corrida and look at
// the drawn items, the painted page or the PDF. The tests share m_bd, which init builds and
// cleanup releases around each run, so a test may add rows freely. Filters start from all seven
// categories unless a test sets them, while the centres are given explicitly.
Q_DECLARE_METATYPE(Filtros)

namespace {

using Escolha = std::array<bool, CustosViagensCentro::NumCategorias>;
// The positions stand for plane, lodging, car, meals, transport, insurance and other costs, in
// that order. The same order decides how the chosen columns are numbered in the statement and
// placed on the page.
constexpr Escolha AviaoOutros{true, false, false, false, false, false, true};

// Gives the condition on the ticked centres: one bound value per code, joined by "or". An empty
// list does not mean all centres: it yields a comparison with a code that the test centres do not
// have, so nothing is read.
FragmentoSql centros(const QStringList &codigos)
{
    return apoio_listagens::condicaoCentros(CustosViagensCentro::ColunaCentros, codigos);
}

// "centre|designation|amount|amount...|row total", a missing amount as "-".
QStringList linhasLidas(const std::vector<CustosViagensCentro::Linha> &linhas)
{
    QStringList r;
    for (const auto &l : linhas) {
        QStringList c{l.centro, l.designacao};
        // There is one entry per chosen category, in category order, so the number of fields in
        // the text varies with the choice. A missing amount stays apart from a real 0.
        for (const auto &m : l.colunas)
            c << (m ? m->textoPonto() : QStringLiteral("-"));
        // The row total has a value even if each amount is missing; it is then 0.
        c << CustosViagensCentro::totalLinha(l)->textoPonto();
        r << c.join(u'|');
    }
    return r;
}

} // namespace

class TstCustosViagensCentro : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function and, for those with data, around
    // each row. A row therefore never sees what the one before it left.
    void init() { m_bd = escritorio(); }
    void cleanup() { m_bd.reset(); }
    void consulta_data();
    void consulta();
    void linhas_data();
    void linhas();
    void pagina();
    void colunas_data();
    void colunas();
    void pdf();
    void somasAlemDaMoeda();
    void semRegistos();

private:
    static std::unique_ptr<TestDatabase> escritorio();
    // Owned here and valid from init to cleanup. Listings hold its connection, so they must not
    // outlive the test that builds them.
    std::unique_ptr<TestDatabase> m_bd;
};

// Centre 00001 of the worked example (trips A and B in March), a trip split 70/30 whose shares
// of 0,05 fall on the half cent, Null costs and a Null weight, a trip with all seven costs and
// one without centre rows. Centre AB1 (ticked only where named): its rows spell its code and
// their trips' codes in other letter case than the tables.
std::unique_ptr<TestDatabase> TstCustosViagensCentro::escritorio()
{
    auto bd = apoio_listagens::baseDados(QStringLiteral("custosviagens"));
    // The statement under test does not read valor: it works each share out again from the trip's
    // cost and the weight. For VC the two agree: 70 % of 0.05 and of 10.00 round to 0.04 and 7.00,
    // together the stored 7.04.
    for (const char *sql : {
             "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('00001', 'Administração'), "
             "('00002', 'Departamento de Logística e Distribuição Internacional'), ('00003', 'Vendas'), "
             "('00004', 'Fábrica')",
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('P1', 'Rui Sá'), ('P2', 'Eva Lobo')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, motivoviagem, estadobilhete, custo_aviao, "
             "custo_hotel, custo_outros) VALUES "
             "('VA', '2026-03-10', 'P1', 'FOR', 'EB1', 300.00, NULL, 45.50), "
             "('VB', '2026-03-20', 'P2', 'REU', 'EB2', 120.00, NULL, 0), "
             "('VC', '2026-04-05', 'P1', 'FOR', 'EB1', 0.05, 10.00, NULL), "
             "('VD', '2026-02-01', 'P2', 'FOR', 'EB1', 999.00, 999.00, 999.00), "
             "('VE', '2026-04-07', 'P2', 'REU', 'EB2', 50.00, 50.00, 50.00)",
             "INSERT INTO movviagens (idprocesso, data, passageiro, motivoviagem, estadobilhete, custo_aviao, "
             "custo_hotel, custo_viatura, custo_alimentacao, custo_transportes, custo_seguros, custo_outros) VALUES "
             "('VF', '2026-05-02', 'P1', 'FOR', 'EB2', 1000, 2, 3, 4, 5, 6, 7)",
             "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) VALUES "
             "('VA', '00001', '2026', '03', 50, 172.75), ('VA', '00002', '2026', '03', 50, 172.75), "
             "('VB', '00001', '2026', '03', 100, 120.00), "
             "('VC', '00002', '2026', '04', 70, 7.04), ('VC', '00004', '2026', '04', 30, 3.02), "
             "('VE', '00004', '2026', '04', NULL, 0), ('VF', '00003', '2026', '05', 100, 1027)",
             "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('AB1', 'Armazém')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, custo_aviao) VALUES ('VG', '2027-01-10', 'P1', 40), "
             "('VH', '2027-01-11', 'P2', 2)",
             "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) VALUES "
             "('vg', 'ab1', '2027', '01', 50, 20), ('VG', 'ab1', '2027', '01', 50, 20), ('Vh', 'ab1', '2027', '01', 100, 2)"})
        bd->exec(QString::fromUtf8(sql));
    return bd;
}

// Here the whole statement is compared, unlike a check of its tail, because the selected columns
// depend on the chosen categories.
void TstCustosViagensCentro::consulta_data()
{
    QTest::addColumn<Filtros>("f");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QVariantList>("valores");
    Filtros exemplo;
    exemplo.categorias = AviaoOutros;
    exemplo.centros = centros({QStringLiteral("C1"), QStringLiteral("C2")});
    // The result columns are numbered by their place among the chosen ones: the seventh category
    // becomes MCol2 because just one comes before it. Each share is rounded to cents inside the
    // Sum, trip by trip. Grouping is by the centre's record, so the code and designation have to
    // come through min.
    QTest::newRow("exemplo: avião e outros, C1 e C2")
        << exemplo
        << "Select min(MovViagens_CCustos.CentroCusto::text) AS CentroCusto"
           ",min(TabCentroCustos.Designacao::text) AS MCCDesignacao"
           ",Sum(round(MovViagens.Custo_Aviao*(MovViagens_CCustos.Peso/100),2)) AS MCol1"
           ",Sum(round(MovViagens.Custo_Outros*(MovViagens_CCustos.Peso/100),2)) AS MCol2"
           " from MovViagens_CCustos "
           " Inner join MovViagens on MovViagens.IDProcesso=MovViagens_CCustos.IDProcesso "
           " Inner join TabCentroCustos on TabCentroCustos.CentroCusto=MovViagens_CCustos.CentroCusto "
           " Where MovViagens_CCustos.NumRegisto>0  And (TabCentroCustos.CentroCusto=? or "
           "TabCentroCustos.CentroCusto=?)  Group by TabCentroCustos.NumRegisto"
           " Order by lower(min(MovViagens_CCustos.CentroCusto::text)),lower(min(TabCentroCustos.Designacao::text))"
        << QVariantList{"C1", "C2"};
    // The blank reason must vanish from the text and from the values. The dates come before the
    // passenger and the ticket state, whatever the order in which the filter was filled, and the
    // values follow the same order.
    Filtros todos;
    todos.categorias = {false, true, false, false, true, false, false};
    todos.passageiro = QStringLiteral("O'N");
    todos.motivo = QStringLiteral("   ");
    todos.estadoBilhete = QStringLiteral("EB1");
    todos.dataInicial = QStringLiteral("2026-03-01");
    todos.dataFinal = QStringLiteral("2026-03-31");
    // No centre is ticked, so the condition is a fixed text and adds no value to the list.
    todos.centros = centros({});
    QTest::newRow("filtros ligados, nenhum centro")
        << todos
        << "Select min(MovViagens_CCustos.CentroCusto::text) AS CentroCusto"
           ",min(TabCentroCustos.Designacao::text) AS MCCDesignacao"
           ",Sum(round(MovViagens.Custo_Hotel*(MovViagens_CCustos.Peso/100),2)) AS MCol1"
           ",Sum(round(MovViagens.Custo_Transportes*(MovViagens_CCustos.Peso/100),2)) AS MCol2"
           " from MovViagens_CCustos "
           " Inner join MovViagens on MovViagens.IDProcesso=MovViagens_CCustos.IDProcesso "
           " Inner join TabCentroCustos on TabCentroCustos.CentroCusto=MovViagens_CCustos.CentroCusto "
           " Where MovViagens_CCustos.NumRegisto>0  and MovViagens.Data>=? and MovViagens.Data<=? and "
           "MovViagens.Passageiro=? and MovViagens.EstadoBilhete=? and TabCentroCustos.CentroCusto='XXXXXXXXXX' "
           " Group by TabCentroCustos.NumRegisto"
           " Order by lower(min(MovViagens_CCustos.CentroCusto::text)),lower(min(TabCentroCustos.Designacao::text))"
        << QVariantList{"2026-03-01", "2026-03-31", "O'N", "EB1"};
}

void TstCustosViagensCentro::consulta()
{
    QFETCH(Filtros, f);
    QFETCH(QString, texto);
    QFETCH(QVariantList, valores);
    const FragmentoSql sql = CustosViagensCentro::consulta(f);
    QCOMPARE(sql.texto, texto);
    QCOMPARE(sql.valores, valores);
}

void TstCustosViagensCentro::linhas_data()
{
    QTest::addColumn<Filtros>("f");
    QTest::addColumn<QStringList>("esperadas");
    QTest::addColumn<QString>("total");
    // AB1 is left out on purpose, so its 2027 trips stay out of the rows that use this list.
    const QStringList todos{"00001", "00002", "00003", "00004"};
    Filtros exemplo;
    exemplo.categorias = AviaoOutros;
    exemplo.centros = centros({QStringLiteral("00001")});
    // Plane: half of 300.00 from VA plus the whole 120.00 of VB gives 270. Other costs: half of
    // 45.50 plus 0 gives 22.75.
    QTest::newRow("exemplo") << exemplo << QStringList{"00001|Administração|270|22.75|292.75"} << "292.75";
    Filtros tudo;
    tudo.centros = centros(todos);
    // 0,05 x 70 % = 0,035 -> 0,04 and x 30 % = 0,015 -> 0,02; the trip without a weight adds
    // nothing; the trip without centre rows is nowhere.
    QTest::newRow("todas as categorias")
        << tudo
        << QStringList{"00001|Administração|270|-|-|-|-|-|22.75|292.75",
                       "00002|Departamento de Logística e Distribuição Internacional|150.04|7|-|-|-|-|22.75|179.79",
                       "00003|Vendas|1000|2|3|4|5|6|7|1027", "00004|Fábrica|0.02|3|-|-|-|-|-|3.02"}
        << "1502.56";
    // A centre stays listed when its trips match but their costs or weights are Null: the amount
    // is missing and the row total is 0. Centre 00001 has no trip since April and gets no row.
    Filtros abril = tudo;
    abril.dataInicial = QStringLiteral("2026-04-01");
    abril.categorias = {false, false, false, false, false, false, true};
    QTest::newRow("só outros desde abril, custo e peso Null")
        << abril
        << QStringList{"00002|Departamento de Logística e Distribuição Internacional|-|0", "00003|Vendas|7|7",
                       "00004|Fábrica|-|0"}
        << "7";
    // Only VA satisfies the three conditions: P1 written in lower case, state EB1 and a date up to
    // the end of March. Its 345.50 is split in half between two centres.
    Filtros codigos = tudo;
    codigos.categorias = AviaoOutros;
    codigos.passageiro = QStringLiteral("p1");
    codigos.estadoBilhete = QStringLiteral("EB1");
    codigos.dataFinal = QStringLiteral("2026-03-31");
    QTest::newRow("passageiro sem caixa, estado e data final")
        << codigos << QStringList{"00001|Administração|150|22.75|172.75",
                                  "00002|Departamento de Logística e Distribuição Internacional|150|22.75|172.75"}
        << "345.5";
    // The centre is found under AB1 but shown as ab1, since the code is taken from the share rows
    // and not from the centre table. VG has two rows of 50 %, so 20 + 20, plus 2 from VH, gives
    // 42; the joins have to ignore letter case for this.
    Filtros armazem;
    armazem.categorias = AviaoOutros;
    armazem.centros = centros({QStringLiteral("AB1")});
    QTest::newRow("códigos noutra caixa") << armazem << QStringList{"ab1|Armazém|42|-|42"} << "42";
    // Without rows the grand total is still a value, 0, and not a missing one.
    Filtros nenhum = tudo;
    nenhum.centros = centros({});
    QTest::newRow("nenhum centro marcado") << nenhum << QStringList{} << "0";
}

void TstCustosViagensCentro::linhas()
{
    QFETCH(Filtros, f);
    QFETCH(QStringList, esperadas);
    QFETCH(QString, total);
    // Reads without building a page, so a failure here lies in the statement or the sums, not in
    // the layout.
    const auto lidas = CustosViagensCentro::ler(m_bd->connection(), f);
    QCOMPARE(linhasLidas(lidas), esperadas);
    QCOMPARE(CustosViagensCentro::totalGeral(lidas)->textoPonto(), total);
}

void TstCustosViagensCentro::pagina()
{
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // The clock is fixed before the run because the footer prints the date and time of issue.
    FixedClock relogio(QDate(2026, 4, 2), QTime(9, 30, 5));
    Filtros f;
    f.categorias = AviaoOutros;
    f.dataInicial = QStringLiteral("2026-03-01");
    f.dataFinal = QStringLiteral("2026-03-31");
    f.centros = centros({QStringLiteral("00001"), QStringLiteral("00002")});
    CustosViagensCentroListagem l(m_bd->connection(), f, QStringLiteral(" entre 01-03-2026 e 31-03-2026"));
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // The footer's program line carries the version: left out here.
    QStringList desenhado = c.desenhado;
    // Removes just the one line that changes with each version; the rest is compared item by item,
    // in drawing order.
    desenhado.removeIf([](const QString &i) { return i.contains(u"Zelvani (versão"); });
    // Within a row the amounts are drawn from the rightmost category to the left, and the row
    // total last, while the headings go from left to right. Centres step by 4 from 35, so two of
    // them put the grand total at 43: 292,75 + 172,75 = 465,50.
    QCOMPARE(desenhado,
             (QStringList{"1|8|9|Ostrel, Ldª*",
                          "1|14|9|Relação de Custos de Viagens por Centro de Custo entre 01-03-2026 e 31-03-2026*",
                          "1|30|10|Centro de Custo*", "1|30|160|>Avião*", "1|30|175|>Outros*", "1|30|190|>Total*",
                          "1|35|10|00001", "1|35|22|Administração", "1|35|175|>22,75", "1|35|160|>270,00",
                          "1|35|190|>292,75",
                          "1|39|10|00002", "1|39|22|Departamento de Logística e Distribuição Internacional",
                          "1|39|175|>22,75", "1|39|160|>150,00", "1|39|190|>172,75",
                          "1|43|175|>Total*", "1|43|190|>465,50*",
                          "1|line|276|10-190", "1|283|10|Data Emissão : 02-04-2026 09:30:05 ", "1|285|196|>Página: 1 / 1"}));
    // The designation is cut to its 46 mm on the page.
    const QStringList pagina = apoio::linhas(c.documento->pagina(1));
    // The drawn item above holds the designation in full; the dots appear when the page is
    // painted.
    QVERIFY(pagina.filter(QRegularExpression(QStringLiteral("^Departamento.*\\.\\.\\.@"))).size() == 1);
    QVERIFY(prompter.operations().isEmpty());
}

// The chosen columns are packed against the total: the last sits at 175 and each earlier one 15
// further left, so seven of them begin at 85, as 175 - 6 x 15. The total stays at 190. Headings
// are listed from left to right, amounts in the order they are drawn.
void TstCustosViagensCentro::colunas_data()
{
    QTest::addColumn<Escolha>("escolha");
    QTest::addColumn<QStringList>("titulos");
    QTest::addColumn<QStringList>("quantias");
    QTest::newRow("só outros") << Escolha{false, false, false, false, false, false, true}
                               << QStringList{"175|>Outros*"} << QStringList{"175|>7,00", "190|>7,00"};
    // Two categories that are not neighbours must still print side by side, without a gap for the
    // ones between them.
    QTest::newRow("alojamento e seguros") << Escolha{false, true, false, false, false, true, false}
                                          << QStringList{"160|>Alojam.*", "175|>Seguros*"}
                                          << QStringList{"175|>6,00", "160|>2,00", "190|>8,00"};
    QTest::newRow("todas") << Escolha{true, true, true, true, true, true, true}
                           << QStringList{"85|>Avião*", "100|>Alojam.*", "115|>Viatura*", "130|>Aliment.*",
                                          "145|>Transp.*", "160|>Seguros*", "175|>Outros*"}
                           << QStringList{"175|>7,00", "160|>6,00", "145|>5,00", "130|>4,00", "115|>3,00",
                                          "100|>2,00", "85|>1.000,00", "190|>1.027,00"};
}

void TstCustosViagensCentro::colunas()
{
    QFETCH(Escolha, escolha);
    QFETCH(QStringList, titulos);
    QFETCH(QStringList, quantias);
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    Filtros f;
    f.categorias = escolha;
    // Centre 00003 has a single trip at full weight, with a different cost in each category, so an
    // amount under the wrong heading shows up at once.
    f.centros = centros({QStringLiteral("00003")});
    CustosViagensCentroListagem l(m_bd->connection(), f, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // Rebuilds the drawing order: headings at 30 and then the single centre at 35, its code and
    // designation before the amounts.
    QStringList esperados{"1|30|10|Centro de Custo*"};
    for (const QString &t : titulos)
        esperados << QStringLiteral("1|30|") + t;
    esperados << "1|30|190|>Total*" << "1|35|10|00003" << "1|35|22|Vendas";
    for (const QString &q : quantias)
        esperados << QStringLiteral("1|35|") + q;
    // Skips the first two items, the office name and the title.
    QCOMPARE(c.desenhado.mid(2, esperados.size()), esperados);
}

void TstCustosViagensCentro::pdf()
{
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // The categories are left as they start, all seven chosen, so each heading has to be found.
    Filtros f;
    f.centros = centros({QStringLiteral("00001"), QStringLiteral("00002"), QStringLiteral("00003"),
                         QStringLiteral("00004")});
    CustosViagensCentroListagem l(m_bd->connection(), f, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    const QString texto = apoio::pdftotext(c.pasta.filePath(QStringLiteral("listagem.pdf")));
    // Looks for texts and not positions: the extracted text shows that headings, accents and
    // amounts reach the PDF, while the layout is checked on the drawn items.
    for (const char *t : {"Ostrel, Ldª", "Relação de Custos de Viagens por Centro de Custo", "Centro de Custo", "Avião",
                          "Alojam.", "Viatura", "Aliment.", "Transp.", "Seguros", "Outros", "Administração", "270,00",
                          "292,75", "150,04", "179,79", "Vendas", "1.000,00", "1.027,00", "Fábrica", "3,02", "1.502,56",
                          "Página: 1 / 1"})
        QVERIFY2(texto.contains(QString::fromUtf8(t)), t);
}

void TstCustosViagensCentro::semRegistos()
{
    RecordingPrompter prompter;
    Filtros f;
    // Centre 00001 has trips only in March 2026. The database does hold trips from 2027, but on
    // AB1, so the date and the centre together leave nothing.
    f.dataInicial = QStringLiteral("2027-01-01");
    f.centros = centros({QStringLiteral("00001")});
    CustosViagensCentroListagem l(m_bd->connection(), f, QString());
    apoio_listagens::Corrida c;
    // As there is nothing to print, the run stops at the message, and the choice counter stays at
    // 0.
    QCOMPARE(c.corre(l), FimListagem::SemRegistos);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Não existem registos para imprimir!"));
    QCOMPARE(c.escolhas, 0);
}

void TstCustosViagensCentro::somasAlemDaMoeda()
{
    // Two trips of 9 x 10^14 by plane wholly on a new centre: the centre's sum, its row total and
    // the report's total pass a Moeda and come out exact. A month past the money, as a database
    // written before its bound holds it (the budget trigger now refuses it).
    for (const char *sql : {
             "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('ZZ9', 'Grandes')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, custo_aviao, custo_outros) VALUES "
             "('VL1', '2029-05-10', 'P1', 900000000000000, 900000000000000), "
             "('VL2', '2029-05-11', 'P1', 900000000000000, 1)",
             "ALTER TABLE movviagens_ccustos DISABLE TRIGGER m_trigger_insercao",
             "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) VALUES "
             "('VL1', 'ZZ9', '2029', '05', 100, 900000000000000), ('VL2', 'ZZ9', '2029', '05', 100, 900000000000000)",
             "ALTER TABLE movviagens_ccustos ENABLE TRIGGER m_trigger_insercao"})
        m_bd->exec(QString::fromUtf8(sql));
    Filtros f;
    f.categorias = AviaoOutros;
    f.dataInicial = QStringLiteral("2029-05-01");
    f.dataFinal = QStringLiteral("2029-05-31");
    f.centros = centros({QStringLiteral("ZZ9")});
    const auto lidas = CustosViagensCentro::ler(m_bd->connection(), f);
    // Plane: 900000000000000 twice. Other costs: 900000000000000 + 1. The final 1 shows whether a
    // sum lost precision on its way, which a round number would hide.
    QCOMPARE(linhasLidas(lidas),
             QStringList{"ZZ9|Grandes|1800000000000000|900000000000001|2700000000000001"});
    QCOMPARE(CustosViagensCentro::totalGeral(lidas)->textoPonto(), QStringLiteral("2700000000000001"));

    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    CustosViagensCentroListagem l(m_bd->connection(), f, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QVERIFY(prompter.operations().isEmpty());
    // With a single centre at 35, the grand total falls at 39 and repeats the row total.
    for (const char *celula : {"1|35|160|>1.800.000.000.000.000,00", "1|35|175|>900.000.000.000.001,00",
                               "1|35|190|>2.700.000.000.000.001,00", "1|39|190|>2.700.000.000.000.001,00*"})
        QVERIFY2(c.desenhado.contains(QString::fromUtf8(celula)), celula);
    // An amount too large must be printed as a figure, not replaced by an overflow text.
    QVERIFY(c.desenhado.filter(QStringLiteral("excede")).isEmpty());
}

// The moc file follows because this Q_OBJECT class, too, is defined in a .cpp.
ZELVANI_TEST_MAIN(TstCustosViagensCentro)
#include "tst_custos_viagens_centro.moc"
