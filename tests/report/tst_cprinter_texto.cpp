// The text writers l, r, c and m: boxes, cuts, alignment codes, log entries; fonts, fills,
// boxes and lines.
#include "apoio_relatorio.h"
#include "support/main_teste.h"

#include "report/cprinter.h"
#include "util/runtime_error.h"

#include <QtTest>

using namespace relatorio;

namespace {
// Returns float like the surface's own conversion, so expected values carry the same rounding. The
// sums built on it have a double on the other side and are made in double.
float tw(double mm)
{
    return cPrinter::ConvertmmTW(mm);
}
constexpr double Esquerda = 369; // the base left margin, rounded
// Unlike the left margin, the top one is not rounded: it stays at 368.55 twips. The right one,
// below, is 396.9.
const double Topo = cPrinter::ConvertmmTW(6.5);
const double Direita = cPrinter::ConvertmmTW(7);
} // namespace

class TstCPrinterTexto : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void caixas_data();
    void caixas();
    void lERNaMesmaLinhaDeBaixo();
    void lComLarguraEAlturaCortaNoBuraco();
    void registoDosEscritores();
    void paragrafo();
    void mEmCaixa();
    void pFont();
    void pFillPorOmissao();
    void pBoxEPLine();
    void pLineSemFimFalhaDepoisDoRegisto();

private:
    // Declared before m_p because the surface borrows this document; cleanup() also releases them
    // in the order surface, then document.
    std::unique_ptr<ReportDocument> m_doc;
    std::unique_ptr<cPrinter> m_p;
    // The reference points into the page's own list of items, so ask again after each write
    // instead of keeping the old one.
    const ItemTexto &ultimoTexto() const;
};

void TstCPrinterTexto::init()
{
    m_doc = apoio::documentoFixo();
    m_p = std::make_unique<cPrinter>();
    QCOMPARE(m_p->initPrint(m_doc.get(), QStringLiteral("x"), 1, QStringLiteral("S")), 0);
}

void TstCPrinterTexto::cleanup()
{
    m_p.reset();
    m_doc.reset();
}

const ItemTexto &TstCPrinterTexto::ultimoTexto() const
{
    const auto &itens = m_doc->pagina(m_doc->paginaActual()).itens;
    // Searched from the end, since boxes and lines share the list with the texts and may come
    // after the last one.
    for (auto it = itens.rbegin(); it != itens.rend(); ++it)
        if (const auto *t = std::get_if<ItemTexto>(&*it))
            return *t;
    // qFatal ends the program, so no value has to be returned when the page has no text.
    qFatal("no text");
}

void TstCPrinterTexto::caixas_data()
{
    QTest::addColumn<QString>("escritor");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QVariantList>("args"); // Linha, Coluna, Wid or Coluna2 (absent: invalid)
    QTest::addColumn<bool>("pontinhos");
    QTest::addColumn<QRectF>("caixa");
    QTest::addColumn<QString>("desenhado");
    QTest::addColumn<int>("alinhamento");

    // The row gives the bottom of the text: 567 twips plus the top margin, less one line height of
    // 200, puts the top at 735.55.
    const double topo10 = double(tw(10)) + Topo - 200;
    // Without a width the box is as wide as the text, at 100 twips a character here: 300 for
    // "abc".
    QTest::newRow("l sem largura") << "l" << "abc" << QVariantList{10, 20, {}} << true
                                   << QRectF(tw(20) + Esquerda, topo10, 300, 200) << "abc" << 6;
    QTest::newRow("l largura 0 como sem") << "l" << "abc" << QVariantList{10, 20, 0} << true
                                          << QRectF(tw(20) + Esquerda, topo10, 300, 200) << "abc" << 6;
    // 7 mm is 396.9 twips and "abcdef" needs 600, so it is cut. Even "a..." needs 400, but one
    // character and the dots are kept.
    QTest::newRow("l corta com pontinhos") << "l" << "abcdef" << QVariantList{10, 20, 7} << true
                                           << QRectF(tw(20) + Esquerda, topo10, tw(7), 200) << "a..." << 6;
    // 5 mm is 283.5 twips: "ab" takes 200 and fits, while "abc" would need 300.
    QTest::newRow("l corta sem pontinhos") << "l" << "abcdef" << QVariantList{10, 20, 5} << false
                                           << QRectF(tw(20) + Esquerda, topo10, tw(5), 200) << "ab" << 6;
    // The box keeps the 2 mm asked for, 113.4 twips, although the shortest cut text is wider than
    // that.
    QTest::newRow("l nem o primeiro cabe") << "l" << "abcdef" << QVariantList{10, 20, 2} << true
                                           << QRectF(tw(20) + Esquerda, topo10, tw(2), 200) << "a..." << 6;
    // The right edge is 1 mm left of column 100, at 5982.3 twips with the margin, and the box
    // reaches 300 twips back from there.
    QTest::newRow("r sem largura") << "r" << "abc" << QVariantList{10, 100, {}} << true
                                   << QRectF(tw(99) + Esquerda - 300, topo10, 300, 200) << "abc" << 8;
    // 9 mm is 510.3 twips, enough for the five characters of "ab...".
    QTest::newRow("r corta sempre com pontinhos")
        << "r" << "abcdef" << QVariantList{10, 100, 9} << false
        << QRectF(tw(99) + Esquerda - double(tw(9)), topo10, tw(9), 200) << "ab..." << 8;
    // The width between the margins is 11140.1 twips, so text centred on it has its middle 5570.05
    // twips from the left margin.
    const double util = 11906 - Esquerda - Direita;
    QTest::newRow("c entre as margens") << "c" << "abc" << QVariantList{10, {}, {}} << true
                                        << QRectF(Esquerda + util / 2 - 150, topo10, 300, 200) << "abc" << 1;
    QTest::newRow("c de Coluna a margem direita")
        << "c" << "abc" << QVariantList{10, 20, {}} << true
        << QRectF(Esquerda + double(tw(20)) + (util - double(tw(20))) / 2 - 150, topo10, 300, 200) << "abc" << 1;
    // With both columns given, the box is the whole span between them, 1134 twips, and the text is
    // centred inside it; in the two rows above the box is only as wide as the text.
    QTest::newRow("c entre colunas") << "c" << "abc" << QVariantList{10, 20, 40} << true
                                     << QRectF(Esquerda + double(tw(20)), topo10, double(tw(40)) - double(tw(20)), 200)
                                     << "abc" << 1;
    // The span is 567 twips: ten characters need 1000, and "ab..." needs 500.
    QTest::newRow("c corta com pontinhos")
        << "c" << "abcdefghij" << QVariantList{10, 20, 30} << false
        << QRectF(Esquerda + double(tw(20)), topo10, double(tw(30)) - double(tw(20)), 200) << "ab..." << 1;
}

void TstCPrinterTexto::caixas()
{
    QFETCH(QString, escritor);
    QFETCH(QString, texto);
    QFETCH(QVariantList, args);
    QFETCH(bool, pontinhos);
    QFETCH(QRectF, caixa);
    QFETCH(QString, desenhado);
    QFETCH(int, alinhamento);
    // An empty entry in the arguments becomes "not given", whereas a 0 is passed on as 0, which
    // keeps those two rows of the table distinct.
    auto opcional = [](const QVariant &v) { return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt; };
    // Code 3 differs from every code the writers use here (6, 8 and 1), so finding it afterwards
    // shows that it was restored and not merely left alone.
    m_doc->alinhamento = 3;
    // Only l is told about pontinhos. The calls to r and c do not pass it, and their rows expect
    // the dots although the column says false.
    if (escritor == u"l")
        m_p->l(texto, args[0].toDouble(), args[1].toDouble(), opcional(args[2]), {}, false, pontinhos);
    else if (escritor == u"r")
        m_p->r(texto, args[0].toDouble(), args[1].toDouble(), opcional(args[2]));
    else
        m_p->c(texto, args[0].toDouble(), opcional(args[1]), opcional(args[2]));
    const ItemTexto &t = ultimoTexto();
    QCOMPARE(t.caixa.left(), caixa.left());
    QCOMPARE(t.caixa.top(), caixa.top());
    QCOMPARE(t.caixa.width(), caixa.width());
    QCOMPARE(t.caixa.height(), caixa.height());
    // A cut text still wider than its box wraps in it (and overflows it).
    QString junto;
    for (const auto &l : t.linhas)
        junto += l.texto;
    QCOMPARE(junto, desenhado);
    QCOMPARE(t.alinhamento, alinhamento);
    QCOMPARE(m_doc->alinhamento, 3); // put back
    QCOMPARE(m_doc->margens.esquerda, Esquerda);
}

void TstCPrinterTexto::lERNaMesmaLinhaDeBaixo()
{
    m_p->l(QStringLiteral("Código"), 40, 0);
    // Copied as a number, because the next writer adds an item to the same page.
    const double fundoL = ultimoTexto().linhas[0].rect.bottom();
    m_p->r(QStringLiteral("12,50"), 40, 190);
    QCOMPARE(ultimoTexto().linhas[0].rect.bottom(), fundoL);
    // r of a narrow text ends 1 mm left of Coluna.
    QCOMPARE(ultimoTexto().linhas[0].rect.right(), double(tw(189)) + Esquerda);
}

void TstCPrinterTexto::lComLarguraEAlturaCortaNoBuraco()
{
    // A hole 10 mm wide (five characters) and 8 mm high (two lines): what fits, with "...".
    m_p->l(QStringLiteral("aaaa bbbb cccc"), 10, 20, 10.0, 8.0);
    const ItemTexto &t = ultimoTexto();
    QCOMPARE(t.linhas.size(), 2);
    QCOMPARE(t.linhas[0].texto, QStringLiteral("aaaa"));
    QCOMPARE(t.linhas[1].texto, QStringLiteral("bb..."));
    QCOMPARE(t.caixa.height(), double(tw(8)));
    // The row is the bottom of the hole, which extends 8 mm upwards from it. Two lines of 200
    // twips fit in its 453.6, a third does not.
    QCOMPARE(t.caixa.top(), double(tw(10)) + Topo - double(tw(8)));
}

void TstCPrinterTexto::registoDosEscritores()
{
    m_p->l(QStringLiteral("a"), 10, 20);
    // A number can be written directly; it is drawn as text, but the log keeps it as a number.
    m_p->r(12.5, 11, 30);
    m_p->c(QStringLiteral("c"), 12);
    m_p->m(QStringLiteral("m"), 50, 5, {}, {}, 7);
    m_p->pLine(1, 2, 3, 4);
    const auto &itens = m_p->registo().itens();
    QCOMPARE(itens.size(), size_t(5));
    // Each entry is kind, alignment, x, y. Kind is 1 for l, r and c, 0 for the free paragraph and
    // 2 for a line. The log has its own alignment codes (l 0, c 1, r 2), so the paragraph's 7 is
    // stored as 1. c without columns is logged at 98, half of the 196 mm usable width.
    const QList<QList<float>> esperado = {{1, 0, 20, 10}, {1, 2, 30, 11}, {1, 1, 98, 12}, {0, 1, 5, 50}, {2, 0, 2, 1}};
    for (size_t i = 0; i < itens.size(); ++i) {
        const auto &e = esperado[qsizetype(i)];
        QCOMPARE(float(itens[i].tp), e[0]);
        QCOMPARE(float(itens[i].alinhamento), e[1]);
        QCOMPARE(itens[i].posX, e[2]);
        QCOMPARE(itens[i].posY, e[3]);
        QCOMPARE(itens[i].pagina, 1);
        QCOMPARE(itens[i].fonteNome, QStringLiteral("Times New Roman"));
    }
    QCOMPARE(itens[1].valor, QVariant(12.5)); // the value itself, not its text
    // pLine takes row before column for both ends, so 1, 2, 3, 4 is logged as the point (2, 1) to
    // the point (4, 3).
    QCOMPARE(itens[4].x2, 4.f);
    QCOMPARE(itens[4].y2, 3.f);
}

void TstCPrinterTexto::paragrafo()
{
    // From x 20 mm over 60 mm (34 characters a line); the first line ends at y (from the
    // page's top edge).
    const qint32 y = m_p->m(QStringLiteral("aaaa bbbb"), 50, 20, {}, 60.0, 0, false, {}, true, false);
    const ItemTexto &t = ultimoTexto();
    QCOMPARE(t.linhas[0].rect.left(), Esquerda + double(tw(20)));
    QCOMPARE(t.linhas[0].rect.bottom(), double(tw(50)));
    QCOMPARE(y, 50);
    // The column and width hold for this paragraph alone; the document's margins must be as
    // before, or the next writer would start at the wrong place.
    QCOMPARE(m_doc->margens.esquerda, Esquerda);
    QCOMPARE(m_doc->margens.direita, Direita);
    // Here the result counts from the top margin instead of the page edge: 50 less 6.5 is 43.5,
    // and a half goes to the even number, 44.
    QCOMPARE(m_p->m(QStringLiteral("aaaa bbbb"), 50, 20, {}, 60.0, 0, false, 4.0, true, true), 44); // 43.5 -> 44
    QCOMPARE(m_doc->espacoLinhas, EspacoLinhas::deTexto(QStringLiteral("4.0000mm"))); // kept afterwards
    // Without Width: from x to the right margin.
    m_doc->espacoLinhas = {};
    // 120 characters at 100 twips need 12000, more than the 11140.1 between the margins, so the
    // text has to wrap before the right one.
    m_p->m(QString(QStringLiteral("a ")).repeated(60), 100, 0);
    QCOMPARE(ultimoTexto().linhas[0].rect.left(), Esquerda);
    QVERIFY(ultimoTexto().linhas[0].rect.right() <= 11906 - Direita);
}

void TstCPrinterTexto::mEmCaixa()
{
    m_doc->alinhamento = 0;
    // With a height given, m draws in a box 30 mm wide and 10 mm high.
    m_p->m(QStringLiteral("abc"), 20, 10, 10.0, 30.0, 4);
    const ItemTexto &t = ultimoTexto();
    QCOMPARE(t.alinhamento, 4);
    // The row is the top of the box here, unlike in l: its bottom is at 20 + 10 mm and the height
    // is taken off again, the same way round as in the drawing so that the rounding agrees.
    QCOMPARE(t.caixa.top(), double(tw(30)) + Topo - double(tw(10)));
    QCOMPARE(t.caixa.width(), double(tw(30)));
    QCOMPARE(m_doc->alinhamento, 0);
    // A boxed text is logged as kind 1, like those of l, r and c, and not as the kind 0 of a free
    // paragraph.
    QCOMPARE(m_p->registo().itens().back().tp, 1);
    QCOMPARE(m_p->registo().itens().back().alinhamento, 0);
}

void TstCPrinterTexto::pFont()
{
    m_p->PFont(QStringLiteral("Arial"), 9.0, true, true, true);
    // What is left out stays as it was: the name and the three styles come from the call before,
    // and only the size changes.
    m_p->PFont({}, 10.0);
    QCOMPARE(m_doc->fonte, (Fonte{QStringLiteral("Arial"), 10, true, true, true, false}));
    double tamanho = 0;
    // A size of 0 is replaced by 8, and the caller's variable receives the size really used.
    m_p->PFont({}, tamanho);
    QCOMPARE(tamanho, 8.0);
    QCOMPARE(m_doc->fonte.tamanho, 8.0);
}

void TstCPrinterTexto::pFillPorOmissao()
{
    m_p->PFill(3, 2, 255, 255, 1);
    // Unlike PFont, leaving everything out does not keep the earlier values: brush and pen return
    // to fixed defaults, with a pen 0.1 mm wide.
    m_p->PFill();
    QCOMPARE(m_doc->pincel, (Pincel{0xFFFFFF, 0}));
    QCOMPARE(m_doc->caneta, (Caneta{0, 0, double(tw(0.1))}));
}

void TstCPrinterTexto::pBoxEPLine()
{
    m_p->PFill(1, 0, 0xFFFFFF, 0, 0.5);
    // The order is row, column, width, height: 20 mm down, 9 mm across, 181 wide and 6 high, with
    // the margins added to the position only.
    m_p->pBox(20, 9, 181, 6);
    // The last argument is the thickness in tenths of a millimetre: 3 draws a 0.3 mm line whatever
    // width PFill has set.
    m_p->pLine(25, 0, 25, 190, 3);
    m_p->PFill(1, 2, 0xFFFFFF, 0, 0.5);
    m_p->pLine(26, 0, 26, 190, 3);
    const auto rects = apoio::itensDe<ItemRectangulo>(m_doc->pagina(1));
    QCOMPARE(rects.size(), size_t(1));
    QCOMPARE(rects[0].rect, QRectF(double(tw(9)) + Esquerda, double(tw(20)) + Topo, tw(181), tw(6)));
    // The frame is always drawn 0.1 mm thick, not with the 0.5 given to PFill.
    QCOMPARE(rects[0].caneta.largura, double(tw(0.1)));
    QCOMPARE(rects[0].pincel.estilo, 1);
    const auto linhas = apoio::itensDe<ItemLinha>(m_doc->pagina(1));
    QCOMPARE(linhas.size(), size_t(2));
    QCOMPARE(linhas[0].caneta.largura, double(tw(0.3)));
    QCOMPARE(linhas[0].inicio, QPointF(Esquerda, double(tw(25)) + Topo));
    QCOMPARE(linhas[1].caneta.largura, 0.0); // a styled pen draws the thinnest line
    // Boxes and lines change the pen only while they draw; the width from PFill is back
    // afterwards.
    QCOMPARE(m_doc->caneta.largura, double(tw(0.5)));
}

void TstCPrinterTexto::pLineSemFimFalhaDepoisDoRegisto()
{
    // The log entry is made before the missing end point is noticed, so a failed line still counts
    // in the log although nothing reaches the page.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, m_p->pLine(1, 2));
    QCOMPARE(m_p->registo().contagem(), 1);
    QVERIFY(apoio::itensDe<ItemLinha>(m_doc->pagina(1)).empty());
}

ZELVANI_TEST_MAIN(TstCPrinterTexto)
#include "tst_cprinter_texto.moc"
