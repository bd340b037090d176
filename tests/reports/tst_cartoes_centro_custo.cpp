// The cards per cost centre: the statement with the centres' condition, the groups and their
// subtotals, the page of two centres, a centre that changes on a page's first row, and the PDF.
#include "apoio_listagens.h"
#include "report/apoio_pdf.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "reports/cartoes_centro_custo.h"

#include <QtTest>

using DiarioCartoes::Filtros;
using DiarioCartoes::Linha;

// Checks the report at three depths: the text and bound values of its statement, the grouping of
// rows held in memory, and whole runs against a test database. A run goes through Corrida, which
// gathers what was drawn as strings such as "1|39|30|K-1" (page, row, column, text) or
// "1|line|35|10-190" (page, row, extent), so the layout is compared by plain string equality. Rows
// come back ordered by centre, and both the groups and the page rely on the cards of one centre
// standing together. Tests that need data call escritorio() and own the database it returns, so
// changes made in one do not reach another.
class TstCartoesCentroCusto : public QObject {
    Q_OBJECT
private slots:
    void consulta();
    void grupos_data();
    void grupos();
    void pagina();
    void mudancaNoTopo();
    void somasAlemDaMoeda();
    void nenhumCentro();
    void colunaDosCentros_data();
    void colunaDosCentros();

private:
    // Kept out of the slots section because QtTest runs each private slot as a test of its own.
    static std::unique_ptr<TestDatabase> escritorio();
};

namespace {

// The default tests the card's own centre column. colunaDosCentros passes the master table's
// column instead, to compare the two conditions.
FragmentoSql centros(const QStringList &codigos, const QString &coluna = QStringLiteral("MovCartoes.CentroCusto"))
{
    return apoio_listagens::condicaoCentros(coluna, codigos);
}

// Builds a row without a database. The test is on the optional and not on the amount, so 0 would
// still be set as a value, while std::nullopt leaves valor as Linha creates it, which stands for a
// Null in the table.
Linha cartao(const char *centro, std::optional<qint64> valor)
{
    Linha l;
    l.centroCusto = QString::fromUtf8(centro);
    l.centroDesignacao = l.centroCusto + QStringLiteral(" nome");
    if (valor)
        l.valor = Moeda::deInteiro(*valor);
    return l;
}

} // namespace

void TstCartoesCentroCusto::consulta()
{
    // Just two filters are set; the others stay at their defaults and must add no condition, which
    // the comparison of the whole Where clause proves.
    Filtros f;
    f.codigoEncomenda = QStringLiteral("ENC-7");
    f.entregaFinal = QStringLiteral("2024-03-31");
    const FragmentoSql sql = DiarioCartoes::consultaPorCentro(f, centros({"C1", "C2"}));
    // The placeholders carry no names, so the order of the conditions in the text must be the
    // order of the values checked below: order code, date bound, then one value per centre.
    // Sorting on lower(...) brings C2 and c2 together, whatever case the cards use.
    QVERIFY2(sql.texto.endsWith(
                 " Where MovCartoes.NumRegisto>0  and MovCartoes.CodigoEncomenda=? and MovCartoes.DataEntrega<=? "
                 "And (MovCartoes.CentroCusto=? or MovCartoes.CentroCusto=?)  Order by "
                 "lower(MovCartoes.CentroCusto::text),MovCartoes.DataEntrega,lower(MovCartoes.Cartao::text)"),
             qPrintable(sql.texto));
    // The centres follow the date bounds.
    QCOMPARE(sql.valores, (QVariantList{"ENC-7", "2024-03-31", "C1", "C2"}));
}

// Each expected string reads "centre designation first-end subtotal", where the end is one past
// the last row: "0-2" covers rows 0 and 1, and 50 + 25 gives 75.
void TstCartoesCentroCusto::grupos_data()
{
    QTest::addColumn<std::vector<Linha>>("linhas");
    QTest::addColumn<QStringList>("esperados");
    QTest::newRow("nenhuma") << std::vector<Linha>{} << QStringList{};
    QTest::newRow("um centro") << std::vector<Linha>{cartao("C1", 50), cartao("C1", 25)}
                               << QStringList{"C1 C1 nome 0-2 75"};
    // The row without a value still belongs to its group, so C2 spans 1-3, but it adds nothing and
    // the subtotal is 100.
    QTest::newRow("dois, valor nulo fora da soma")
        << std::vector<Linha>{cartao("C1", 50), cartao("C2", std::nullopt), cartao("C2", 100)}
        << QStringList{"C1 C1 nome 0-1 50", "C2 C2 nome 1-3 100"};
    // A group ends where the code differs from the row before, letter case included, and a code
    // that returns later opens a new group: C1, c1, C1 gives three groups and C1 is not gathered
    // into one with 5.
    QTest::newRow("caixa diferente, grupo novo")
        << std::vector<Linha>{cartao("C1", 1), cartao("c1", 2), cartao("C1", 4)}
        << QStringList{"C1 C1 nome 0-1 1", "c1 c1 nome 1-2 2", "C1 C1 nome 2-3 4"};
}

void TstCartoesCentroCusto::grupos()
{
    QFETCH(std::vector<Linha>, linhas);
    QFETCH(QStringList, esperados);
    QStringList r;
    // The two-string arg() fills %1 and %2 in one pass; each later arg() then takes the lowest
    // marker left, so the calls must follow the order of the format.
    for (const auto &g : DiarioCartoes::grupos(linhas))
        r << QStringLiteral("%1 %2 %3-%4 %5").arg(g.centro, g.designacao).arg(g.primeira).arg(g.fim).arg(g.subtotal->textoPonto());
    QCOMPARE(r, esperados);
}

std::unique_ptr<TestDatabase> TstCartoesCentroCusto::escritorio()
{
    // C3's card and the one with a Null centre are there to be left out: their 7 and 9 would show
    // in the totals if the centres' condition let them through. K-2 is inserted before K-1 but
    // delivered later, so the page order cannot come from the insertion order.
    auto bd = apoio_listagens::baseDados(QStringLiteral("cartoescc"));
    // Adjacent literals join into one statement and the commas outside the quotes separate
    // statements, so the loop runs two: the centres, then the cards. In E'Reunião\\nanual'
    // PostgreSQL stores a real line break, which the page must draw as a space.
    for (const char *sql : {
             "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('C1', 'Direcção'), ('C2', 'Vendas'), "
             "('C3', 'Oficina')",
             "INSERT INTO movcartoes (idprocesso, cartao, cartaovalor, datacarregamento, dataentrega, motivo, "
             "entregara, centrocusto) VALUES "
             "('1', 'K-2', 25.5, '2024-03-01', '2024-03-09', E'Reunião\\nanual', 'Eva Lobo', 'C1'), "
             "('2', 'K-1', 50, '2024-03-01', '2024-03-05', 'Formação', 'Rui Sá', 'C1'), "
             "('3', 'K-3', 100, '2024-03-02', '2024-03-06', 'Feira', 'Ana Luz', 'C2'), "
             "('4', 'K-4', 7, '2024-03-02', '2024-03-06', 'Feira', 'Ana Luz', 'C3'), "
             "('5', 'K-5', 9, '2024-03-02', '2024-03-06', 'Feira', 'Ana Luz', NULL)"})
        bd->exec(QString::fromUtf8(sql));
    return bd;
}

void TstCartoesCentroCusto::pagina()
{
    auto bd = escritorio();
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    FixedClock relogio(QDate(2024, 4, 2), QTime(9, 30, 5));
    // The centres are passed as C2, C1 and still print as C1, C2, since the statement does the
    // sorting. The date phrase is text for the heading alone: Filtros{} sets no date bound.
    CartoesCentroCustoListagem l(bd->connection(), Filtros{}, centros({"C2", "C1"}),
                                 FrasesCartoes{QString(), QStringLiteral(" até 31-03-2024")});
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // Rows advance by 4: C1's title on 35, its cards on 39 and 43, the subtotal on 47, C2's title
    // on 51. The sums are 50 + 25,50 = 75,50 for C1, 100,00 for C2 and 175,50 in total.
    const QStringList esperado{
        "1|8|9|Ostrel, Ldª*", "1|14|9|Relação de Cartões por Centro de Custo*",
        "1|23|9|Data de Entrega até 31-03-2024",
        "1|30|10|C. de Custo*", "1|30|30|Nº Cartão*", "1|30|55|Motivo*", "1|30|105|Entrege a*",
        "1|30|150|Dt. Entrega*", "1|30|190|>Valor*",
        "1|35|10|C1*", "1|35|22|Direcção*", "1|line|35|10-190",
        "1|39|30|K-1", "1|39|55|Formação", "1|39|105|Rui Sá", "1|39|150|05-03-2024", "1|39|190|>50,00",
        "1|43|30|K-2", "1|43|55|Reunião anual", "1|43|105|Eva Lobo", "1|43|150|09-03-2024", "1|43|190|>25,50",
        "1|line|43|30-190", "1|47|170|>Subtotal*", "1|47|190|>75,50*",
        "1|51|10|C2*", "1|51|22|Vendas*", "1|line|51|10-190",
        "1|55|30|K-3", "1|55|55|Feira", "1|55|105|Ana Luz", "1|55|150|06-03-2024", "1|55|190|>100,00",
        "1|line|55|30-190", "1|59|170|>Subtotal*", "1|59|190|>100,00*",
        "1|63|170|>Total*", "1|63|190|>175,50*"};
    // Rules on rows 20, 25 and 31 are left out of the comparison. What remains is compared from
    // the start up to the total, and the page number is looked for apart from it.
    QStringList sem;
    for (const QString &i : c.desenhado)
        if (!i.startsWith(u"1|line|31|") && !i.startsWith(u"1|line|20|") && !i.startsWith(u"1|line|25|"))
            sem << i;
    QCOMPARE(sem.mid(0, esperado.size()), esperado);
    QCOMPARE(c.desenhado.filter(QStringLiteral("Página: 1 / 1")).size(), 1);
    const QString pdf = apoio::pdftotext(c.pasta.filePath(QStringLiteral("listagem.pdf")));
    for (const char *t : {"Relação de Cartões por Centro de Custo", "Data de Entrega até 31-03-2024", "Entrege a",
                          "Direcção", "Subtotal", "75,50", "Vendas", "175,50", "Página: 1 / 1"})
        QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
    QVERIFY(prompter.operations().isEmpty());
}

void TstCartoesCentroCusto::mudancaNoTopo()
{
    // 56 cards of C1 end on row 259; C2's first card opens page 2, where C1's subtotal stands on
    // row 35 with its rule on the box's lower edge.
    auto bd = escritorio();
    bd->exec(QStringLiteral("DELETE FROM movcartoes"));
    // The cards share one date, so within a centre the card's code decides the order. It is
    // compared as text, and the padding to three digits keeps K002 before K010, which makes K056
    // the last card of C1. With each value at 1, a sum equals its count of cards.
    bd->exec(QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao, cartaovalor, dataentrega, centrocusto) "
                            "SELECT n::text, 'K' || lpad(n::text, 3, '0'), 1, '2024-03-01', "
                            "CASE WHEN n <= 56 THEN 'C1' ELSE 'C2' END FROM generate_series(1, 57) n"));
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    CartoesCentroCustoListagem l(bd->connection(), Filtros{}, centros({"C1", "C2"}), FrasesCartoes{});
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QCOMPARE(c.documento->numeroPaginas(), 2);
    QVERIFY(c.desenhado.contains(QStringLiteral("1|259|30|K056")));
    // Takes texts and rules of page 2 on rows 31 to 59, which leaves the column headings on row 30
    // out. The Null reason and receiver of K057 are still drawn, as empty texts in columns 55 and
    // 105.
    const QStringList pagina2 = c.desenhado.filter(QRegularExpression(QStringLiteral("^2\\|(line\\|)?(3[1-9]|4[0-9]|5[0-9])\\|")));
    QCOMPARE(pagina2, (QStringList{"2|line|31|30-190", "2|35|170|>Subtotal*", "2|35|190|>56,00*", "2|39|10|C2*",
                                   "2|39|22|Vendas*", "2|line|39|10-190", "2|43|30|K057", "2|43|55|", "2|43|105|",
                                   "2|43|150|01-03-2024", "2|43|190|>1,00",
                                   "2|line|43|30-190", "2|47|170|>Subtotal*", "2|47|190|>1,00*",
                                   "2|51|170|>Total*", "2|51|190|>57,00*"}));
    // C1's heading is not repeated on page 2.
    QCOMPARE(c.desenhado.filter(QStringLiteral("|10|C1*")).size(), 1);
}

void TstCartoesCentroCusto::nenhumCentro()
{
    auto bd = escritorio();
    RecordingPrompter prompter;
    // An empty list of centres must select nothing. If it dropped the condition instead, the five
    // cards of escritorio() would be printed.
    CartoesCentroCustoListagem l(bd->connection(), Filtros{}, centros({}), FrasesCartoes{});
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::SemRegistos);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Não existem registos para imprimir!"));
    QCOMPARE(c.escolhas, 0);
}

void TstCartoesCentroCusto::colunaDosCentros_data()
{
    // The cards are expected by centre, then delivery date, then code, whatever the order of the
    // ticks. K-6, written with c2 and delivered on the 5th, therefore comes before K-3 of C2,
    // delivered on the 6th.
    QTest::addColumn<QStringList>("marcados");
    QTest::addColumn<QStringList>("cartoes");
    QTest::newRow("dois") << QStringList{"C2", "C1"} << QStringList{"K-1", "K-2", "K-6", "K-3"};
    QTest::newRow("um, código noutra caixa no cartão") << QStringList{"C2"} << QStringList{"K-6", "K-3"};
    QTest::newRow("todos") << QStringList{"C1", "C2", "C3"} << QStringList{"K-1", "K-2", "K-6", "K-3", "K-4"};
    QTest::newRow("nenhum") << QStringList{} << QStringList{};
}

// The ticks tested on the master table's code pick the cards that the same ticks on the card's
// own code pick: a code in other letter case matches, a card without centre or of a centre
// not in the table never does.
void TstCartoesCentroCusto::colunaDosCentros()
{
    QFETCH(QStringList, marcados);
    QFETCH(QStringList, cartoes);
    auto bd = escritorio();
    bd->exec(QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao, cartaovalor, datacarregamento, dataentrega, "
                            "centrocusto) VALUES ('6', 'K-6', 1, '2024-03-01', '2024-03-05', 'c2'), "
                            "('7', 'K-7', 1, '2024-03-01', '2024-03-05', 'C9')"));
    // Both columns must give the same list. The condition uses a plain "=", so the match between
    // c2 and C2 rests on the database's comparison and not on the text of the statement.
    for (const QString &coluna : {QStringLiteral("MovCartoes.CentroCusto"), DiarioCartoes::ColunaCentros}) {
        QStringList lidos;
        for (const Linha &l : DiarioCartoes::ler(bd->connection(),
                                                 DiarioCartoes::consultaPorCentro(Filtros{}, centros(marcados, coluna))))
            lidos << l.cartao;
        QCOMPARE(lidos, cartoes);
    }
}

void TstCartoesCentroCusto::somasAlemDaMoeda()
{
    // Two cards of 9 x 10^14 in each centre: each subtotal and the total pass a Moeda, exact.
    auto bd = escritorio();
    bd->exec(QStringLiteral("DELETE FROM movcartoes"));
    bd->exec(QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao, cartaovalor, dataentrega, centrocusto) "
                            "SELECT n::text, 'K' || n, 900000000000000, '2024-03-01', "
                            "CASE WHEN n <= 2 THEN 'C1' ELSE 'C2' END FROM generate_series(1, 4) n"));
    // The sums are checked first as values, 2 x 900000000000000 per centre and twice that in
    // total, so a failure here points at the arithmetic and one further down at the drawing.
    const auto linhas = DiarioCartoes::ler(bd->connection(),
                                           DiarioCartoes::consultaPorCentro(Filtros{}, centros({"C1", "C2"})));
    QStringList subtotais;
    for (const auto &g : DiarioCartoes::grupos(linhas))
        subtotais << g.centro + u' ' + g.subtotal->textoPonto();
    QCOMPARE(subtotais, (QStringList{"C1 1800000000000000", "C2 1800000000000000"}));
    QCOMPARE(DiarioCartoes::total(linhas)->textoPonto(), QStringLiteral("3600000000000000"));

    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    CartoesCentroCustoListagem l(bd->connection(), Filtros{}, centros({"C1", "C2"}), FrasesCartoes{});
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QVERIFY(prompter.operations().isEmpty());
    // filter() with a string looks for a plain substring, so "|" and "*" need no escaping here.
    // The equal subtotals of the two centres give two matches, the total one.
    QCOMPARE(c.desenhado.filter(QStringLiteral("|190|>1.800.000.000.000.000,00*")).size(), 2);
    QCOMPARE(c.desenhado.filter(QStringLiteral("|190|>3.600.000.000.000.000,00*")).size(), 1);
    QVERIFY(c.desenhado.filter(QStringLiteral("excede")).isEmpty());
}

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included after
// it in this same file.
ZELVANI_TEST_MAIN(TstCartoesCentroCusto)
#include "tst_cartoes_centro_custo.moc"
