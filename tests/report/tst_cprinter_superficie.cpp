// The report surface: start of a document, units, margins, paper and the page flow.
#include "apoio_relatorio.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include "report/cprinter.h"
#include "report/janela_previsao.h"
#include "report/wvs_processando.h"

#include <QtTest>

using namespace relatorio;

// There is no shared fixture: each test that needs a document makes its own and hands it to the
// surface, so no preview window has to be created. The document is declared before the surface and
// thus outlives it.
class TstCPrinterSuperficie : public QObject {
    Q_OBJECT
private slots:
    void unidades();
    void inicioComDocumentoDado();
    void areaUtil_data();
    void areaUtil();
    void tamanhoDaPaginaSoLargura();
    void pageBeginCorreAntesDeInitPrintVoltar();
    void jumpLineDadoAntesFica();
    void falhaDeInitPrintReportada();
    void setMargensPoeCabecalhoERodapeAZero();
    void quebraForcadaNoParagrafo();
    void pnpLevantaEventosComCopia();
    void waitSemJanelaPropria();
};

void TstCPrinterSuperficie::unidades()
{
    // One millimetre is 56.7 twips, with float results: 6.5 mm gives 368.55, and 567 twips give
    // back 10 mm.
    QCOMPARE(cPrinter::ConvertmmTW(1), 56.7f);
    QCOMPARE(cPrinter::ConvertTWmm(567), 10.f);
    QCOMPARE(cPrinter::ConvertmmTW(6.5), 368.55f);
}

void TstCPrinterSuperficie::inicioComDocumentoDado()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    // Set before initPrint, the name must survive it and reach the document, even though no such
    // printer is looked up at this point.
    p.setDeviceName(QStringLiteral("Nenhuma"));
    QString modo = QStringLiteral("  ");
    QCOMPARE(p.initPrint(d.get(), QStringLiteral("Listagem"), 1, modo), 0);
    // A blank mode is taken as the screen, and the chosen mode is written back to the caller's
    // variable.
    QCOMPARE(modo, QStringLiteral("S"));
    QVERIFY(p.saidaEcra());
    QCOMPARE(p.VSPrinter(), d.get());
    QCOMPARE(d->nomeDocumento(), QStringLiteral("Listagem"));
    QCOMPARE(d->nomeDispositivo(), QStringLiteral("Nenhuma"));
    QCOMPARE(d->numeroPaginas(), 1);
    // The order is top, left, bottom, right, header, footer. Starting from -1, which none of the
    // expected values equals, shows that each one was really written.
    float t = -1, l = -1, b = -1, r = -1, h = -1, f = -1;
    p.GetMargens(&t, &l, &b, &r, &h, &f);
    // Page 1 began with the base left margin, rounded to a whole twip.
    QCOMPARE(QList<float>({t, l, b, r, h, f}), QList<float>({6.5f, cPrinter::ConvertTWmm(369), 0.f, 7.f, 0.f, 0.f}));
    QCOMPARE(d->fonte, Fonte{});
    QCOMPARE(d->definicaoFixa1(), 2);
    QCOMPARE(d->definicaoFixa2(), 0);
    // No forced break until a caller sets one: JumpLine is the page height.
    QCOMPARE(p.JumpLine(), cPrinter::ConvertTWmm(d->alturaPagina()));
    QVERIFY(p.janelaPropria() == nullptr);
}

void TstCPrinterSuperficie::areaUtil_data()
{
    QTest::addColumn<int>("orientacao");
    QTest::addColumn<int>("mX");
    QTest::addColumn<int>("mY");
    // Width: 11906 twips less 369 on the left and 396.9 on the right leaves 11140.1, or 196.47 mm,
    // cut to 196. Height: 16838 less 368.55 at the top leaves 290.47 mm, with a bottom margin of
    // 0.
    QTest::newRow("A4 ao alto") << 0 << 196 << 290;
    // The sides change places: 16838 less 765.9 twips is 283.46 mm across, and 11906 less 368.55
    // is 203.48 mm down.
    QTest::newRow("A4 deitado") << 1 << 283 << 203;
}

void TstCPrinterSuperficie::areaUtil()
{
    QFETCH(int, orientacao);
    QFETCH(int, mX);
    QFETCH(int, mY);
    auto d = apoio::documentoFixo();
    cPrinter p;
    QCOMPARE(p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"), orientacao, 9), 0);
    QCOMPARE(p.mX(), mX);
    QCOMPARE(p.mY(), mY);
    QCOMPARE(p.CurX(), 6); // 368.55 twips: 6.5 mm, halves to even
    QCOMPARE(p.CurY(), 6);
}

void TstCPrinterSuperficie::tamanhoDaPaginaSoLargura()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    // Only the width is given, 100 mm or 5670 twips. The height stays that of the A4 sheet, while
    // the paper code changes to 256.
    QCOMPARE(p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"), {}, 9, false, {}, 100.0), 0);
    QCOMPARE(d->codigoPapel(), 256);
    QCOMPARE(d->larguraPagina(), double(cPrinter::ConvertmmTW(100)));
    QCOMPARE(d->alturaPagina(), 16838.0);
    float h = 0, w = 0;
    // A size given alone is the height, and the width set earlier is kept. GetPageSize also
    // returns the height first.
    p.SetPageSize(200.0);
    p.GetPageSize(&h, &w);
    QCOMPARE(h, 200.f);
    QCOMPARE(w, 100.f);
}

void TstCPrinterSuperficie::pageBeginCorreAntesDeInitPrintVoltar()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    QList<int> paginas;
    // Connected before initPrint, which already raises the event for page 1; a later connection
    // would miss it.
    connect(&p, &cPrinter::PageBegin, this, [&](int &n) {
        paginas << n;
        n = 99; // a copy: changes nothing
        // A value set by the handler during initPrint must still hold when initPrint returns, so
        // page set-up can be done here.
        p.setInicialLine(40);
    });
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    QCOMPARE(paginas, QList<int>{1});
    QCOMPARE(p.InicialLine(), 40.f);
    p.PNP();
    QCOMPARE(paginas, (QList<int>{1, 2}));
    QCOMPARE(d->paginaActual(), 2);
}

void TstCPrinterSuperficie::jumpLineDadoAntesFica()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.setJumpLine(250);
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    // The line is kept in twips and read back in millimetres, so the expected value makes the same
    // round trip instead of being written as 250.
    QCOMPARE(p.JumpLine(), cPrinter::ConvertTWmm(cPrinter::ConvertmmTW(250)));
}

void TstCPrinterSuperficie::falhaDeInitPrintReportada()
{
    RecordingPrompter prompter;
    // With no factory and no document handed in, initPrint has nowhere to get a document from: it
    // reports an error and returns -1.
    const auto antes = JanelaPrevisao::instalarFabrica({});
    cPrinter p;
    QCOMPARE(p.initPrint(), -1);
    // Put back before the remaining checks, because a failing one leaves the test at once.
    JanelaPrevisao::instalarFabrica(antes);
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].operation, QStringLiteral("alertError"));
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Impressão de Documentos"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Init"));
}

void TstCPrinterSuperficie::setMargensPoeCabecalhoERodapeAZero()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    p.SetMargens(1, 2, 3, 4, 5, 6);
    // Leaving out header and footer sets them to 0, so the earlier 5 and 6 are lost. Leaving out
    // one of the four page margins keeps its value instead.
    p.SetMargens(10, 20, 30, 40);
    float h = -1, f = -1, t = -1;
    p.GetMargens(&t, nullptr, nullptr, nullptr, &h, &f);
    QCOMPARE(t, 10.f);
    QCOMPARE(h, 0.f);
    QCOMPARE(f, 0.f);
    p.SetMargens({}, 7);
    p.GetMargens(&t);
    QCOMPARE(t, 10.f); // not given: kept
}

// A paragraph running past JumpLine continues on the next page at InicialLine and at the
// paragraph's left edge, in the font it had at the break; the footer drawn at the page's end
// does not break again; the bottom margin stays where the break put it.
void TstCPrinterSuperficie::quebraForcadaNoParagrafo()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    int rodapes = 0;
    connect(&p, &cPrinter::PageEnd, this, [&](int &) {
        ++rodapes;
        // Row 285 lies past the limit of 270 while the page is being closed. If this text could
        // break the page too, PageEnd would be raised again from inside itself.
        p.l(QStringLiteral("rodape"), 285, 0); // below JumpLine
    });
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    p.setInicialLine(30);
    p.setJumpLine(270);
    p.PFont(QStringLiteral("Arial"), 12.0, true);
    QString texto;
    for (int i = 0; i < 40; ++i)
        texto += QStringLiteral("palavra%1 ").arg(i, 2, 10, QChar(u'0'));
    // The paragraph starts 8 mm above the limit, and 40 words of ten characters in a 50 mm column
    // need far more room than that.
    p.m(texto, 262, 20, {}, 50.0);
    QCOMPARE(d->numeroPaginas(), 2);
    // One footer for two pages: page 2 is still open, so it has not ended yet.
    QCOMPARE(rodapes, 1);
    // The limit becomes a bottom margin: 16838 less 15309 twips (270 mm) leaves 1529.
    QCOMPARE(d->margens.fundo, d->alturaPagina() - double(cPrinter::ConvertmmTW(270)));
    const auto pagina2 = apoio::itensDe<ItemTexto>(d->pagina(2));
    QVERIFY(!pagina2.empty());
    // InicialLine counts from the edge of the sheet; the top margin is not added to it.
    QCOMPARE(pagina2.front().linhas[0].rect.top(), double(cPrinter::ConvertmmTW(30)));
    // 368.55 plus 1134 twips is 1502.55, which is rounded to the whole twip 1503.
    QCOMPARE(pagina2.front().linhas[0].rect.left(), std::nearbyint(cPrinter::ConvertmmTW(6.5) + cPrinter::ConvertmmTW(20)));
    QCOMPARE(pagina2.front().fonte.nome, QStringLiteral("Arial"));
    QCOMPARE(pagina2.front().fonte.tamanho, 12.0);
    QVERIFY(pagina2.front().fonte.negrito);
}

void TstCPrinterSuperficie::pnpLevantaEventosComCopia()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    QStringList eventos;
    connect(&p, &cPrinter::PageBegin, this, [&](int &n) { eventos << QStringLiteral("B%1").arg(n); });
    connect(&p, &cPrinter::PageEnd, this, [&](int &n) { eventos << QStringLiteral("E%1").arg(n); });
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    p.PNP();
    p.PNP();
    // "B1" comes from initPrint itself. Each PNP then ends the old page before beginning the new
    // one, so a footer handler still draws on the page it belongs to.
    QCOMPARE(eventos, (QStringList{"B1", "E1", "B2", "E2", "B3"}));
    QCOMPARE(d->margens.esquerda, 369.0); // the base left margin, rounded
}

void TstCPrinterSuperficie::waitSemJanelaPropria()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    QVERIFY(p.Wait());
    // With a document handed in there is no window to wait for: Wait answers true without loading
    // the progress window, and nothing counts as aborted.
    QVERIFY(WVSProcessando::carregada() == nullptr);
    QVERIFY(!p.Abort());
}

ZELVANI_TEST_MAIN(TstCPrinterSuperficie)
#include "tst_cprinter_superficie.moc"
