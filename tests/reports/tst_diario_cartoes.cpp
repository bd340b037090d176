// The card journal: its statement per filter, the cards each filter keeps, its page with the
// period lines and the cells of every kind, the rows of an A4 page, and the PDF.
#include "apoio_listagens.h"
#include "report/apoio_pdf.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "reports/diario_cartoes.h"

#include <QtTest>

using DiarioCartoes::Filtros;

// The data tables below carry a Filtros as a column, and QTest stores column values through Qt's
// metatype system, so the type has to be declared to it before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Filtros)

class TstDiarioCartoes : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by name: consulta_data() fills the rows and consulta()
    // then runs once for each of them. Renaming one without the other breaks the pair.
    void consulta_data();
    void consulta();
    void filtros_data();
    void filtros();
    void pagina();
    void cabecalho_data();
    void cabecalho();
    void paginaCheia_data();
    void paginaCheia();
    void totalAlemDaMoeda();
    void semRegistos();

private:
    // The caller owns the database. In the tests it is declared before the listing that uses its
    // connection, so it is destroyed after it.
    static std::unique_ptr<TestDatabase> escritorio();
};

// The expected text is the tail of the statement, from the Where on, so the column list may change
// without touching these rows. The values must stand in the order of their question marks.
void TstDiarioCartoes::consulta_data()
{
    QTest::addColumn<Filtros>("f");
    QTest::addColumn<QString>("cauda");
    QTest::addColumn<QVariantList>("valores");
    // The order begins with a blank and the fixed condition ends with one. That is why two blanks
    // meet when no filter is set, and one stands before "Order by" after a filter's last question
    // mark.
    const QString ordem = QStringLiteral(" Order by MovCartoes.DataCarregamento,MovCartoes.DataEntrega,lower(MovCartoes.Cartao::text)");
    // This row's tail starts at the from clause, so it also pins that the statement reads
    // MovCartoes without a join after it.
    QTest::newRow("sem filtros") << Filtros{} << " from MovCartoes  Where MovCartoes.NumRegisto>0 " + ordem
                                 << QVariantList{};
    Filtros exemplo;
    exemplo.codigoEncomenda = QStringLiteral("ENC-7");
    // The filter holds the flag as text but it is bound as a number: "1" here is expected as the
    // integer 1, while the code and the dates stay text.
    exemplo.facturado = QStringLiteral("1");
    exemplo.carregaInicial = QStringLiteral("2024-03-01");
    exemplo.carregaFinal = QStringLiteral("2024-03-31");
    QTest::newRow("encomenda, facturados, carregamento")
        << exemplo
        << " Where MovCartoes.NumRegisto>0  and MovCartoes.CodigoEncomenda=? and MovCartoes.Facturado=? and "
           "MovCartoes.DataCarregamento>=? and MovCartoes.DataCarregamento<=?" + ordem
        << QVariantList{"ENC-7", 1, "2024-03-01", "2024-03-31"};
    // The values fill the fields by position: order code, invoiced, concluded, loading from and
    // to, delivery from and to. Reordering the struct would silently shift them. The empty fourth
    // one leaves out the lower loading bound. Of the code's blanks just the trailing ones go: "
    // O'N  " is bound as " O'N".
    Filtros todos{QStringLiteral(" O'N  "), QStringLiteral("0"), QStringLiteral("1"), QString(),
                  QStringLiteral("2024-03-31"), QStringLiteral("2024-03-05"), QStringLiteral("2024-04-30")};
    QTest::newRow("encomenda com brancos e apóstrofo, todas as datas")
        << todos
        << " Where MovCartoes.NumRegisto>0  and MovCartoes.CodigoEncomenda=? and MovCartoes.Facturado=? and "
           "MovCartoes.Concluido=? and MovCartoes.DataCarregamento<=? and MovCartoes.DataEntrega>=? and "
           "MovCartoes.DataEntrega<=?" + ordem
        << QVariantList{" O'N", 0, 1, "2024-03-31", "2024-03-05", "2024-04-30"};
    // A filter made of blanks counts as not set, for the code as for a flag: no condition is added
    // and no value is bound.
    Filtros brancos;
    brancos.codigoEncomenda = QStringLiteral("   ");
    brancos.concluido = QStringLiteral(" ");
    QTest::newRow("só brancos") << brancos << " Where MovCartoes.NumRegisto>0 " + ordem << QVariantList{};
}

void TstDiarioCartoes::consulta()
{
    QFETCH(Filtros, f);
    QFETCH(QString, cauda);
    QFETCH(QVariantList, valores);
    const FragmentoSql sql = DiarioCartoes::consulta(f);
    // On a failure the whole statement is printed, since the tail alone would not show where the
    // two texts part.
    QVERIFY2(sql.texto.endsWith(cauda), qPrintable(sql.texto));
    QCOMPARE(sql.valores, valores);
}

std::unique_ptr<TestDatabase> TstDiarioCartoes::escritorio()
{
    auto bd = apoio_listagens::baseDados(QStringLiteral("diariocartoes"));
    // The cards go in out of order, K-300 first, so the expected lists hold only if the statement
    // sorts. K-100 has three kinds of line break and the flags 0, -1 and 2; K-200 an empty loading
    // date, a code with a leading blank and Null texts and flags; K-400 an empty delivery date, no
    // value and texts too long for their columns.
    bd->exec(QStringLiteral(
        "INSERT INTO movcartoes (idprocesso, cartao, codigoencomenda, cartaovalor, datacarregamento, dataentrega, "
        "motivo, entregara, facturado, pagamento, concluido, centrocusto) VALUES "
        "('1', 'K-300', 'ENC-7', 50, '2024-03-02', '2024-03-05', 'Formação', 'Rui Sá', 1, 1, 1, 'C1'), "
        "('2', 'K-100', 'ENC-7', 25.5, '2024-03-02', '2024-03-04', E'Visita\\r\\nao cliente\\rno Porto\\nde novo', "
        "'Eva Lobo', 0, -1, 2, 'C1'), "
        "('3', 'K-200', ' ENC-7', -1234.5, '', '2024-04-01', NULL, NULL, NULL, NULL, NULL, 'C2'), "
        "('4', 'K-400-CARTAO-LONGO12', 'ENC-8', NULL, '2024-04-10', '', "
        "'Um motivo comprido que não cabe na sua coluna', 'Maximiliano Bartolomeu de Albuquerque', 1, 0, 0, 'C2')"));
    return bd;
}

void TstDiarioCartoes::filtros_data()
{
    QTest::addColumn<Filtros>("f");
    QTest::addColumn<QStringList>("cartoes");
    // Dates are kept as text, so K-200's empty loading date sorts before a real one. K-100 and
    // K-300 were both loaded on 2024-03-02 and are parted by delivery, the 4th before the 5th.
    // K-400, loaded in April, comes last.
    QTest::newRow("todos: carregamento, entrega, número") << Filtros{}
                                                          << QStringList{"K-200", "K-100", "K-300",
                                                                         "K-400-CARTAO-LONGO12"};
    Filtros naoFacturados;
    // A Null flag does not equal 0 in SQL, so K-200 is left out here just as it is from the
    // invoiced ones.
    naoFacturados.facturado = QStringLiteral("0");
    QTest::newRow("não facturados (nulo fora)") << naoFacturados << QStringList{"K-100"};
    Filtros concluidos;
    // K-100 holds a 2 in this flag and is not taken as concluded: the comparison is with 1, not
    // with "other than 0".
    concluidos.concluido = QStringLiteral("1");
    QTest::newRow("concluídos") << concluidos << QStringList{"K-300"};
    Filtros encomenda;
    // The typed code differs from the stored one in case and trailing blanks and still finds both
    // ENC-7 cards. K-200's " ENC-7" is not among them, because a leading blank counts.
    encomenda.codigoEncomenda = QStringLiteral("enc-7  ");
    QTest::newRow("encomenda sem caixa nem brancos finais") << encomenda << QStringList{"K-100", "K-300"};
    Filtros branco;
    branco.codigoEncomenda = QStringLiteral(" ENC-7");
    QTest::newRow("encomenda com branco à frente") << branco << QStringList{"K-200"};
    Filtros ateCarga;
    // An empty text is less than any date, so with an upper bound alone K-200, which has no
    // loading date, passes the condition. K-400, loaded on 2024-04-10, does not.
    ateCarga.carregaFinal = QStringLiteral("2024-03-02");
    QTest::newRow("só data final guarda as sem data") << ateCarga << QStringList{"K-200", "K-100", "K-300"};
    Filtros desdeEntrega;
    // The other side of the same rule: an empty delivery date is below the lower bound, so K-400
    // drops out. K-100, delivered on the 4th, falls one day short.
    desdeEntrega.entregaInicial = QStringLiteral("2024-03-05");
    QTest::newRow("data inicial de entrega tira as sem data") << desdeEntrega << QStringList{"K-200", "K-300"};
    Filtros trocadas;
    // A range whose start is after its end is neither swapped nor refused; both conditions apply
    // and no card can meet them.
    trocadas.entregaInicial = QStringLiteral("2024-04-30");
    trocadas.entregaFinal = QStringLiteral("2024-03-01");
    QTest::newRow("datas trocadas") << trocadas << QStringList{};
}

void TstDiarioCartoes::filtros()
{
    QFETCH(Filtros, f);
    QFETCH(QStringList, cartoes);
    auto bd = escritorio();
    QStringList r;
    // Cards are gathered in the order they are read, so the comparison checks the sort as well as
    // the choice.
    for (const auto &l : DiarioCartoes::ler(bd->connection(), DiarioCartoes::consulta(f)))
        r << l.cartao;
    QCOMPARE(r, cartoes);
}

void TstDiarioCartoes::pagina()
{
    auto bd = escritorio();
    RecordingPrompter prompter;
    // The dates are stored year first and printed as 01-04-2024, and the amounts as -1.234,50.
    // Both come from the regional settings, so the guard must be in place before the listing runs.
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    FixedClock relogio(QDate(2024, 5, 2), QTime(9, 30, 5));
    DiarioCartoesListagem l(bd->connection(), Filtros{}, FrasesCartoes{});
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // An entry reads page|y|x|text, with ">" before amounts and their heading and "*" after
    // titles, headings and the total. Card rows start at 35 and step by 4, so four cards end at 47
    // and the total stands at 51: -1234.50 + 25.50 + 50.00 = -1159.00.
    const QStringList esperado{
        "1|8|9|Ostrel, Ldª*", "1|14|9|Diário de Cartões*",
        "1|30|10|Dt Carreg.*", "1|30|26|Dt. Entrega*", "1|30|44|Nº Cartão*", "1|30|70|Motivo*",
        "1|30|110|Entregue a*", "1|30|144|Fact.*", "1|30|152|Pag.*", "1|30|160|Concl.*", "1|30|190|>Valor*",
        // No loading date stored: an empty cell; Null texts and flags: empty texts, no flags.
        "1|35|10|", "1|35|26|01-04-2024", "1|35|44|K-200", "1|35|70|", "1|35|110|", "1|35|190|>-1.234,50",
        // The reason's line breaks become blanks; a flag other than 1 reads "Não".
        "1|39|10|02-03-2024", "1|39|26|04-03-2024", "1|39|44|K-100", "1|39|70|Visita ao cliente no Porto de novo",
        "1|39|110|Eva Lobo", "1|39|144|Não", "1|39|152|Não", "1|39|160|Não", "1|39|190|>25,50",
        "1|43|10|02-03-2024", "1|43|26|05-03-2024", "1|43|44|K-300", "1|43|70|Formação", "1|43|110|Rui Sá",
        "1|43|144|Sim", "1|43|152|Sim", "1|43|160|Sim", "1|43|190|>50,00",
        // No value: no cell, nothing added.
        "1|47|10|10-04-2024", "1|47|26|", "1|47|44|K-400-CARTAO-LONGO12",
        "1|47|70|Um motivo comprido que não cabe na sua coluna", "1|47|110|Maximiliano Bartolomeu de Albuquerque",
        "1|47|144|Sim", "1|47|152|Não", "1|47|160|Não",
        "1|51|170|>Total*", "1|51|190|>-1.159,00*"};
    // The comparison covers as many entries as are expected here; what is drawn after the total,
    // such as the page number, is checked apart.
    QCOMPARE(c.desenhado.mid(0, esperado.size()), esperado);
    QCOMPARE(c.desenhado.filter(QStringLiteral("Página: 1 / 1")).size(), 1);
    // Long texts are cut to their columns on the page.
    QStringList cortados;
    // The recorded entries keep the full text, so the cut shows in the document's own page. Six
    // letters of the first word are compared, which leaves open where exactly the dots fall.
    for (const QString &t : apoio::linhas(c.documento->pagina(1)))
        if (t.contains(u"..."))
            cortados << t.section(u' ', 0, 0).left(6);
    QCOMPARE(cortados, (QStringList{"Visita", "K-400-", "Um", "Maximi"}));
    // The PDF is read back from the run's own folder, so the run object has to outlive this call.
    // "Visita ao" is short enough to survive the cut of its column.
    const QString pdf = apoio::pdftotext(c.pasta.filePath(QStringLiteral("listagem.pdf")));
    for (const char *t : {"Diário de Cartões", "Entregue a", "-1.234,50", "Visita ao", "Total", "-1.159,00",
                          "Página: 1 / 1"})
        QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
    QVERIFY(prompter.operations().isEmpty());
}

void TstDiarioCartoes::cabecalho_data()
{
    QTest::addColumn<QString>("carregamento");
    QTest::addColumn<QString>("entrega");
    QTest::addColumn<QStringList>("linhas");
    // The phrases arrive ready made with their leading blank, and the listing puts the name of the
    // date in front. Each line has its own height, 20 for loading and 23 for delivery, so a
    // missing first line does not pull the second one up.
    QTest::newRow("as duas") << " entre 01-03-2024 e 31-03-2024" << " a partir de 05-03-2024"
                             << QStringList{"1|20|9|Data de Carregamento entre 01-03-2024 e 31-03-2024",
                                            "1|23|9|Data de Entrega a partir de 05-03-2024"};
    QTest::newRow("só entrega") << "" << " até 05-03-2024"
                                << QStringList{"1|23|9|Data de Entrega até 05-03-2024"};
    QTest::newRow("nenhuma") << "" << "" << QStringList{};
}

void TstDiarioCartoes::cabecalho()
{
    QFETCH(QString, carregamento);
    QFETCH(QString, entrega);
    QFETCH(QStringList, linhas);
    auto bd = escritorio();
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    DiarioCartoesListagem l(bd->connection(), Filtros{}, FrasesCartoes{carregamento, entrega});
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QStringList proprias;
    // Only page 1 entries at heights 20 and 23 are kept, so a period line printed without a phrase
    // would fail the "nenhuma" row.
    for (const QString &i : c.desenhado)
        if (i.startsWith(u"1|20|") || i.startsWith(u"1|23|"))
            proprias << i;
    QCOMPARE(proprias, linhas);
    // QCOMPARE needs both sides of one type, hence the qint16. With no period lines this loop
    // checks nothing.
    for (const ItemRegisto &i : c.registados)
        if (i.posY == 20 || i.posY == 23)
            QCOMPARE(i.fonteTamanho, qint16(7));
    // The box stands below them and the titles inside it.
    QVERIFY(c.desenhado.contains(QStringLiteral("1|30|10|Dt Carreg.*")));
}

void TstDiarioCartoes::paginaCheia_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("paginas");
    QTest::addColumn<QString>("total");
    // Rows 35 to 259 on A4: 57 cards; the total follows the last one on its page.
    QTest::newRow("57") << 57 << 1 << "1|263|170|>Total*";
    // Card 58 opens page 2 at 35 and the total follows at 39. On the first page the total may
    // stand at 263, a height where no further card is placed.
    QTest::newRow("58") << 58 << 2 << "2|39|170|>Total*";
}

void TstDiarioCartoes::paginaCheia()
{
    QFETCH(int, n);
    QFETCH(int, paginas);
    QFETCH(QString, total);
    auto bd = apoio_listagens::baseDados(QStringLiteral("cartoes57"));
    // The cards share one loading date and have no delivery date, so the number decides the order.
    // It is padded to three digits because K10 would otherwise sort before K2 and K057 would not
    // be the last row at 259.
    bd->exec(QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao, cartaovalor, datacarregamento) "
                            "SELECT n::text, 'K' || lpad(n::text, 3, '0'), 1, '2024-03-01' "
                            "FROM generate_series(1, %1) n").arg(n));
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    DiarioCartoesListagem l(bd->connection(), Filtros{}, FrasesCartoes{});
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QCOMPARE(c.documento->numeroPaginas(), paginas);
    QVERIFY(c.desenhado.contains(QStringLiteral("1|259|44|K057")));
    QVERIFY(c.desenhado.contains(total));
    // Both %1 take the same number, so this looks for the last page's footer: "Página: 2 / 2" for
    // 58 cards.
    QCOMPARE(c.desenhado.filter(QStringLiteral("Página: %1 / %1").arg(paginas)).size(), 1);
}

void TstDiarioCartoes::semRegistos()
{
    auto bd = escritorio();
    RecordingPrompter prompter;
    Filtros f;
    f.codigoEncomenda = QStringLiteral("ENC-9");
    DiarioCartoesListagem l(bd->connection(), f, FrasesCartoes{});
    apoio_listagens::Corrida c;
    // No card has this code. An empty read ends the run with one notice, and escolhas still at 0
    // shows that it stopped before that point.
    QCOMPARE(c.corre(l), FimListagem::SemRegistos);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Não existem registos para imprimir!"));
    QCOMPARE(c.escolhas, 0);
}

void TstDiarioCartoes::totalAlemDaMoeda()
{
    // Three cards of 9 x 10^14 each fit a Moeda; their total does not, and comes out exact.
    auto bd = apoio_listagens::baseDados(QStringLiteral("cartoes_largos"));
    // 3 x 900000000000000 = 2700000000000000. The sum is checked first as a plain number and then
    // as printed on the page.
    bd->exec(QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao, cartaovalor, datacarregamento) "
                            "SELECT n::text, 'K' || n, 900000000000000, '2024-03-01' FROM generate_series(1, 3) n"));
    QCOMPARE(DiarioCartoes::total(DiarioCartoes::ler(bd->connection(), DiarioCartoes::consulta(Filtros{})))
                 ->textoPonto(),
             QStringLiteral("2700000000000000"));
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    DiarioCartoesListagem l(bd->connection(), Filtros{}, FrasesCartoes{});
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QVERIFY(prompter.operations().isEmpty());
    QCOMPARE(c.desenhado.filter(QStringLiteral("|190|>900.000.000.000.000,00")).size(), 3);
    QCOMPARE(c.desenhado.filter(QStringLiteral("|190|>2.700.000.000.000.000,00*")).size(), 1);
    QVERIFY(c.desenhado.filter(QStringLiteral("excede")).isEmpty());

    // A stored value beyond a Moeda itself (numeric(19,4) allows it) is listed, not refused.
    bd->exec(QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao, cartaovalor, datacarregamento) "
                            "VALUES ('4', 'K4', -999999999999999.9999, '2024-03-02')"));
    QCOMPARE(DiarioCartoes::total(DiarioCartoes::ler(bd->connection(), DiarioCartoes::consulta(Filtros{})))
                 ->textoPonto(),
             QStringLiteral("1700000000000000.0001"));
    apoio_listagens::Corrida c2;
    // The same listing object runs a second time and must read the table again, as the fourth card
    // was stored after its first run.
    QCOMPARE(c2.corre(l), FimListagem::Mostrada);
    QVERIFY(prompter.operations().isEmpty());
    QCOMPARE(c2.desenhado.filter(QStringLiteral("|190|>-1.000.000.000.000.000,00")).size(), 1);
    QCOMPARE(c2.desenhado.filter(QStringLiteral("|190|>1.700.000.000.000.000,00*")).size(), 1);
}

// The class is declared in this source file, so its generated .moc has to be included at the end,
// once the class is complete.
ZELVANI_TEST_MAIN(TstDiarioCartoes)
#include "tst_diario_cartoes.moc"
