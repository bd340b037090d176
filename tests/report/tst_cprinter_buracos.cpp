// Boxed characters, digit groups and check boxes, read back from the logged items; pictures
// and circles.
#include "apoio_relatorio.h"
#include "support/main_teste.h"
#include "support/regionais_guard.h"

#include "report/cprinter.h"
#include "util/runtime_error.h"

#include <QtTest>

using namespace relatorio;

// The tests draw through cPrinter and then look in two places: its item log, read by logados, and
// the page of the document, read by itensDe. Some drawings appear on the page but not in the log,
// and the counts check that too.
class TstCPrinterBuracos : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void grupos_data();
    void grupos();
    void caracteres_data();
    void caracteres();
    void checkBox();
    void imagens();
    void circulo();

private:
    QStringList logados(qsizetype desde = 0) const;
    std::unique_ptr<RegionaisGuard> m_regionais;
    std::unique_ptr<ReportDocument> m_doc;
    std::unique_ptr<cPrinter> m_p;
};

void TstCPrinterBuracos::init()
{
    // The guard is made first and released last, so it covers the whole life of the document and
    // the printer.
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
    m_doc = apoio::documentoFixo();
    m_p = std::make_unique<cPrinter>();
    m_p->initPrint(m_doc.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
}

void TstCPrinterBuracos::cleanup()
{
    // The reverse of init: the printer refers to the document and has to go before it.
    m_p.reset();
    m_doc.reset();
    m_regionais.reset();
}

// "text@PosX" of the logged items (l and c record the column they were given).
QStringList TstCPrinterBuracos::logados(qsizetype desde) const
{
    // Items before the given index are skipped. The position is the column in mm as the caller
    // passed it, before any margin is added.
    QStringList r;
    const auto &itens = m_p->registo().itens();
    for (size_t i = size_t(desde); i < itens.size(); ++i)
        r << QStringLiteral("%1@%2").arg(itens[i].valor.toString()).arg(double(itens[i].posX));
    return r;
}

// Digits are placed from the right. In the first row the decimals stand at 95 and 90; the integer
// part then starts 12 left of the edge, at 88, so its first digit is at 83. Each next group starts
// 20 further left: 63, then 43.
void TstCPrinterBuracos::grupos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("digitos");
    QTest::addColumn<bool>("tira");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<bool>("filtraZeros");
    QTest::addColumn<bool>("parentesis");
    QTest::addColumn<QStringList>("esperado");
    // Right edge 100, box pitch 5, group pitch 20, after the decimals 12.
    QTest::newRow("milhoes com decimais") << "1.234.567,89" << 3 << true << 2 << false << false
                                          << QStringList{"9@95", "8@90", "7@83", "6@78", "5@73", "4@63", "3@58",
                                                         "2@53", "1@43"};
    // With no decimals the 89 counts as ordinary digits, and the groups are cut from the end of
    // all nine: 789, 456, 123.
    QTest::newRow("sem decimais") << "1.234.567,89" << 3 << true << 0 << false << false
                                  << QStringList{"9@95", "8@90", "7@85", "6@75", "5@70", "4@65", "3@55", "2@50",
                                                 "1@45"};
    // Two digits are used up as the decimals, so no integer part is printed.
    QTest::newRow("so decimais") << "12" << 3 << true << 2 << false << false << QStringList{"2@95", "1@90"};
    // The closing parenthesis stands half a mm inside the right edge, and the opening one a box to
    // the left of the last digit: 63 - 5 = 58.
    QTest::newRow("negativo entre parentesis")
        << "-1.234,50" << 3 << true << 2 << false << true
        << QStringList{")@99.5", "0@95", "5@90", "4@83", "3@78", "2@73", "1@63", "(@58"};
    // Without parentheses the minus is left out, and the digits stay where they were.
    QTest::newRow("negativo sem parentesis") << "-1.234,50" << 3 << true << 2 << false << false
                                             << QStringList{"0@95", "5@90", "4@83", "3@78", "2@73", "1@63"};
    // The minus goes to the first box of the next group, at 63, and not to the free box at 73
    // beside the 1.
    QTest::newRow("separadores mantidos") << "-12,00" << 3 << false << 2 << false << false
                                          << QStringList{"0@95", "0@90", "2@83", "1@78", "-@63"};
    // The same text as the next row: the filter for zeros suppresses the whole value, decimals
    // included.
    QTest::newRow("zero filtrado") << "0,00" << 3 << true << 2 << true << false << QStringList{};
    QTest::newRow("zero impresso") << "0,00" << 3 << true << 2 << false << false
                                   << QStringList{"0@95", "0@90", "0@83"};
    // A group size of 0 means no grouping: after the decimals the digits run on at the plain pitch
    // of 5.
    QTest::newRow("grupos de 0 digitos") << "1.234,56" << 0 << true << 2 << false << false
                                         << QStringList{"6@95", "5@90", "4@83", "3@78", "2@73", "1@68"};
}

void TstCPrinterBuracos::grupos()
{
    QFETCH(QString, texto);
    QFETCH(int, digitos);
    QFETCH(bool, tira);
    QFETCH(int, decimais);
    QFETCH(bool, filtraZeros);
    QFETCH(bool, parentesis);
    QFETCH(QStringList, esperado);
    // The 50 is the line, 100 the right edge, 5 the box pitch, 20 the group pitch and 12 the step
    // after the decimals.
    m_p->PrintGruposNosBuracos(texto, digitos, 50, 100, 5, 20, tira, decimais, 12, filtraZeros, parentesis);
    QCOMPARE(logados(), esperado);
    // Only the closing parenthesis is logged with alignment 0; digits, the minus and the opening
    // parenthesis have 1.
    for (const auto &i : m_p->registo().itens())
        QCOMPARE(i.alinhamento, i.valor.toString() == u")" ? 0 : 1);
}

// Boxes are 4 wide at a pitch of 5. From the right the last character starts at 100 - 4 = 96 and
// the one before at 91; from the left they start at 100 and 105. An unknown direction prints
// nothing.
void TstCPrinterBuracos::caracteres_data()
{
    QTest::addColumn<QString>("sentido");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("da direita, minuscula") << "r" << QStringList{"B@96", "A@91"};
    QTest::newRow("da esquerda") << "L" << QStringList{"A@100", "B@105"};
    QTest::newRow("outro sentido") << "X" << QStringList{};
}

void TstCPrinterBuracos::caracteres()
{
    QFETCH(QString, sentido);
    QFETCH(QStringList, esperado);
    // The blanks around the text take no boxes, otherwise the two letters would be shifted.
    m_p->PrintStringNosBuracos(QStringLiteral("  AB  "), 50, 100, 5, 4, sentido, false);
    QCOMPARE(logados(), esperado);
    // Each character is centred between its box's edges.
    const auto textos = apoio::itensDe<ItemTexto>(m_doc->pagina(1));
    // The expected width is the difference of the two converted edges, since converting 4 mm
    // directly could round differently. The unknown direction has no item to measure.
    if (!textos.empty())
        QCOMPARE(textos[0].caixa.width(), double(cPrinter::ConvertmmTW(sentido == u"r" ? 100 : 104))
                                              - double(cPrinter::ConvertmmTW(sentido == u"r" ? 96 : 100)));
}

// Draws an outlined box without a tick, then a tick without an outline, and finally checks which
// drawing settings the calls leave behind.
void TstCPrinterBuracos::checkBox()
{
    // Sets a brush and a pen that differ from what the box uses, so the checks at the end can see
    // whether they were put back.
    m_p->PFill(3, 2, 0x00FF00, 0x0000FF, 1);
    m_p->PrintCheckBox(1, 10, 20, 4, 4, true, 2, 3, 0.5);
    auto rects = apoio::itensDe<ItemRectangulo>(m_doc->pagina(1));
    QCOMPARE(rects.size(), size_t(1));
    QCOMPARE(rects[0].caneta.largura, double(cPrinter::ConvertmmTW(0.3)));
    QCOMPARE(rects[0].pincel.estilo, 1);
    QVERIFY(apoio::itensDe<ItemLinha>(m_doc->pagina(1)).empty());
    // Outline off, ticked: the cross only, logged as two lines.
    m_p->PrintCheckBox(-1, 10, 20, 4, 6, false, 2, 3, 0.5);
    // Still the one rectangle of the first call, as the list covers the whole page.
    QCOMPARE(apoio::itensDe<ItemRectangulo>(m_doc->pagina(1)).size(), size_t(1));
    const auto cruz = apoio::itensDe<ItemLinha>(m_doc->pagina(1));
    QCOMPARE(cruz.size(), size_t(2));
    QCOMPARE(cruz[0].inicio, QPointF(double(cPrinter::ConvertmmTW(20.5)) + 369, double(cPrinter::ConvertmmTW(10.5)) + cPrinter::ConvertmmTW(6.5)));
    QCOMPARE(cruz[0].fim, QPointF(double(cPrinter::ConvertmmTW(25.5)) + 369, double(cPrinter::ConvertmmTW(13.5)) + cPrinter::ConvertmmTW(6.5)));
    // Both calls together log two items, so the rectangle of the first one is not in the log.
    QCOMPARE(m_p->registo().contagem(), 2);
    QCOMPARE(m_p->registo().itens()[0].tp, 2);
    // Brush and pen put back, but not the 0.1 mm pen width.
    QCOMPARE(m_doc->pincel, (Pincel{0x00FF00, 3}));
    QCOMPARE(m_doc->caneta.estilo, 2);
    QCOMPARE(m_doc->caneta.cor, 0x0000FFu);
    QCOMPARE(m_doc->caneta.largura, double(cPrinter::ConvertmmTW(0.1)));
}

// Pictures are stored once under numbers that start at 1 and drawn by number. The store outlives a
// change of document and is emptied by LimpaTudo.
void TstCPrinterBuracos::imagens()
{
    QImage img(96, 48, QImage::Format_RGB32); // 1 x 0.5 inch at 96 dpi
    img.fill(Qt::red);
    qint32 n = 0;
    m_p->PDrawImg(n, 0, 0); // empty store: nothing
    QCOMPARE(n, 0);
    QCOMPARE(m_p->PNewImg(img), 1);
    // Storing the same picture again gives a new number; equal pictures are not merged.
    QCOMPARE(m_p->PNewImg(img), 2);
    QCOMPARE(m_p->PNewImg(img.scaled(48, 48)), 3);
    // Number 0 stands for the last picture stored, and the number used is written back, which is
    // why the argument has to be a variable.
    m_p->PDrawImg(n, 0, 0);
    QCOMPARE(n, 3);
    qint32 um = 1;
    // Only a width is given; the height follows from the 2 to 1 shape of the picture, so 50 mm
    // gives 25.
    m_p->PDrawImg(um, 10, 20, 50.0);
    const auto imagens = apoio::itensDe<ItemImagem>(m_doc->pagina(1));
    QCOMPARE(imagens.size(), size_t(2));
    QCOMPARE(imagens[0].rect.topLeft(), QPointF(369, cPrinter::ConvertmmTW(6.5))); // the corner of the margins
    // 48 pixels at 96 dpi are half an inch, or 720 twips; the tolerance allows for rounding.
    QVERIFY(qAbs(imagens[0].rect.width() - 720) < 0.5);         // its own size, 0.5 inch at 96 dpi
    QCOMPARE(imagens[1].rect.width(), double(cPrinter::ConvertmmTW(50)));
    QCOMPARE(imagens[1].rect.height(), double(cPrinter::ConvertmmTW(50)) / 2);
    qint32 fora = 4;
    // Three pictures are stored, so number 4 has to throw and not fall back to another one.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, m_p->PDrawImg(fora, 0, 0));
    QCOMPARE(m_p->registo().contagem(), 0);
    // A new document on the same surface still has the pictures.
    auto outro = apoio::documentoFixo();
    m_p->initPrint(outro.get(), QStringLiteral("y"), 1, QStringLiteral("S"));
    qint32 dois = 2;
    m_p->PDrawImg(dois, 0, 0);
    QCOMPARE(apoio::itensDe<ItemImagem>(outro->pagina(1)).size(), size_t(1));
    // Drops the document and the pictures, so numbering starts at 1 again. It also clears the
    // pointer to outro, which dies at the end of this test while the printer lives on until
    // cleanup.
    m_p->LimpaTudo();
    QVERIFY(m_p->VSPrinter() == nullptr);
    QCOMPARE(m_p->PNewImg(img), 1);
}

// The point given is the centre and the 10 a radius, so the ellipse is 20 mm wide and is centred
// on the corner of the margins.
void TstCPrinterBuracos::circulo()
{
    m_p->PFill(1, 0, 0xFFFFFF, 255, 0.4);
    m_p->pCircle(0, 0, 10, 5);
    const auto e = apoio::itensDe<ItemElipse>(m_doc->pagina(1));
    QCOMPARE(e.size(), size_t(1));
    QCOMPARE(e[0].rect.center(), QPointF(369, cPrinter::ConvertmmTW(6.5)));
    QCOMPARE(e[0].rect.width(), 2 * double(cPrinter::ConvertmmTW(10)));
    // The last argument of pCircle is a pen width in tenths of a mm: 5 gives 0.5. It holds for the
    // circle only, and the 0.4 set by PFill is back afterwards.
    QCOMPARE(e[0].caneta, (Caneta{255, 0, double(cPrinter::ConvertmmTW(0.5))}));
    QCOMPARE(m_doc->caneta.largura, double(cPrinter::ConvertmmTW(0.4)));
    QCOMPARE(m_p->registo().contagem(), 0);
}

ZELVANI_TEST_MAIN(TstCPrinterBuracos)
#include "tst_cprinter_buracos.moc"
