// The page model: box text, flowing text with its page events, paper, find.
#include "apoio_relatorio.h"
#include "support/main_teste.h"

#include <QtTest>

using namespace relatorio;

class TstDocumentoRelatorio : public QObject {
    Q_OBJECT
private slots:
    void caixa_data();
    void caixa();
    void caixaJustificadaEsticaMenosAUltima();
    void paragrafoQuebraPaginaComEventos();
    void paragrafoRetomaOndeOsEventosDeixam();
    void linhaQueNuncaCabeNaoFicaEmCiclo();
    void textoNoFimDaPaginaFicaNela();
    void pedacosContinuamALinha();
    void papel_data();
    void papel();
    void medidas();
    void procura();
    void paginaAbertaPorCima();
};

void TstDocumentoRelatorio::caixa_data()
{
    // The alignment codes 0 to 8 used here read as column plus three times row: 0, 1, 2 are left,
    // centre, right at the top, 4 is centre and middle, 6 and 8 are left and right at the bottom.
    // "abc" is 300 wide, so centring it in 1000 gives (1000 - 300) / 2 = 350.
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("largura");
    QTest::addColumn<double>("altura");
    QTest::addColumn<int>("alinhamento");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("esquerda topo") << "abc" << 1000.0 << 400.0 << 0 << QStringList{"abc@0,0"};
    QTest::newRow("centro topo") << "abc" << 1000.0 << 400.0 << 1 << QStringList{"abc@350,0"};
    QTest::newRow("direita topo") << "abc" << 1000.0 << 400.0 << 2 << QStringList{"abc@700,0"};
    QTest::newRow("centro meio") << "abc" << 1000.0 << 400.0 << 4 << QStringList{"abc@350,100"};
    QTest::newRow("esquerda fundo") << "abc" << 1000.0 << 400.0 << 6 << QStringList{"abc@0,200"};
    QTest::newRow("direita fundo") << "abc" << 1000.0 << 400.0 << 8 << QStringList{"abc@700,200"};
    // "aa bb" is exactly 500 wide and still fits, and the blank at the break is drawn on neither
    // line.
    QTest::newRow("quebra em brancos") << "aa bb cc" << 500.0 << 400.0 << 0 << QStringList{"aa bb@0,0", "cc@0,200"};
    // A word wider than the box is cut by characters, three to a line at width 300.
    QTest::newRow("palavra larga partida") << "abcdefgh" << 300.0 << 600.0 << 0
                                           << QStringList{"abc@0,0", "def@0,200", "gh@0,400"};
    // CR LF counts as one break, so four lines come out and no empty one between a and b.
    QTest::newRow("CR LF, CR e LF") << "a\r\nb\rc\nd" << 1000.0 << 800.0 << 0
                                    << QStringList{"a@0,0", "b@0,200", "c@0,400", "d@0,600"};
    // Three lines are 600 high in a box of 200. Bottom alignment keeps the last line at the
    // bottom, so the first starts at 200 - 600 = -400, and nothing is clipped.
    QTest::newRow("maior que a caixa transborda") << "a b c" << 100.0 << 200.0 << 6
                                                  << QStringList{"a@0,-400", "b@0,-200", "c@0,0"};
    QTest::newRow("largura igual ao texto") << "abc" << 300.0 << 200.0 << 6 << QStringList{"abc@0,0"};
    // Empty text still yields one empty line, not an empty list.
    QTest::newRow("vazio") << "" << 300.0 << 200.0 << 0 << QStringList{"@0,0"};
}

void TstDocumentoRelatorio::caixa()
{
    QFETCH(QString, texto);
    QFETCH(double, largura);
    QFETCH(double, altura);
    QFETCH(int, alinhamento);
    QFETCH(QStringList, esperado);
    auto d = apoio::documentoFixo();
    d->iniciaDocumento();
    d->alinhamento = alinhamento;
    d->textoCaixa(texto, 0, 0, largura, altura);
    QCOMPARE(apoio::linhas(d->pagina(1)), esperado);
}

// At width 600 the text breaks into "aa bb" and "cc". The first line reports the full 600 instead
// of its natural 500, and the last keeps its own width.
void TstDocumentoRelatorio::caixaJustificadaEsticaMenosAUltima()
{
    auto d = apoio::documentoFixo();
    d->iniciaDocumento();
    d->alinhamento = 9;
    d->textoCaixa(QStringLiteral("aa bb cc"), 0, 0, 600, 400);
    const auto t = apoio::itensDe<ItemTexto>(d->pagina(1));
    QCOMPARE(t.size(), size_t(1));
    QCOMPARE(t[0].linhas.size(), 2);
    QVERIFY(t[0].linhas[0].justificada);
    QCOMPARE(t[0].linhas[0].rect.width(), 600.0);
    QVERIFY(!t[0].linhas[1].justificada);
}

// A page 1200 x 1000 with margins 100: lines of ten characters, four lines a page.
static std::unique_ptr<ReportDocument> paginaPequena()
{
    // Width 1200 less two margins of 100 leaves 1000, ten characters. Height 1000 less the margins
    // leaves 800, four lines, the last starting at y 700 and ending at 900.
    auto d = apoio::documentoFixo();
    d->setCodigoPapel(256);
    d->setLarguraPagina(1200);
    d->setAlturaPagina(1000);
    d->margens = {100, 100, 100, 100, 0, 0};
    return d;
}

void TstDocumentoRelatorio::paragrafoQuebraPaginaComEventos()
{
    // Ten words of four letters pair up into five lines, since a third word would need 1400 of the
    // 1000 available. One line is therefore left for page 2.
    auto d = paginaPequena();
    QStringList eventos;
    connect(d.get(), &ReportDocument::novaLinha, this, [&] { eventos << QStringLiteral("L%1").arg(d->curY); });
    connect(d.get(), &ReportDocument::fimPagina, this, [&] { eventos << QStringLiteral("F%1").arg(d->paginaActual()); });
    connect(d.get(), &ReportDocument::novaPaginaAberta, this,
            [&] { eventos << QStringLiteral("N%1").arg(d->paginaActual()); });
    connect(d.get(), &ReportDocument::fimDocumento, this, [&] { eventos << QStringLiteral("D"); });
    d->iniciaDocumento();
    // Opening the document opens page 1 and signals it, so the handlers have to be connected
    // before iniciaDocumento() to see N1.
    QCOMPARE(eventos, QStringList{"N1"});
    d->curY = 100;
    d->paragrafo(QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj"));
    // novaLinha comes before each line is placed, with curY where it would start. The fifth is
    // announced at 900, does not fit, and causes F1 and N2; it is then drawn on page 2 without a
    // second novaLinha.
    QCOMPARE(eventos, (QStringList{"N1", "L100", "L300", "L500", "L700", "L900", "F1", "N2"}));
    QCOMPARE(apoio::linhas(d->pagina(1)).size(), 4);
    QCOMPARE(apoio::linhas(d->pagina(2)), QStringList{"iiii jjjj@100,100"});
    QCOMPARE(d->curX, 100.0);
    QCOMPARE(d->curY, 300.0);
    d->terminaDocumento();
    // The first eight events were compared above. Ending the document closes the open page 2
    // before signalling its own end, and adds no page.
    QCOMPARE(eventos.mid(8), (QStringList{"F2", "D"}));
    QCOMPARE(d->numeroPaginas(), 2);
}

void TstDocumentoRelatorio::paragrafoRetomaOndeOsEventosDeixam()
{
    auto d = paginaPequena();
    d->iniciaDocumento();
    // Connected after iniciaDocumento(), so it runs for page 2 and not for page 1. The flow must
    // read curY and the left margin after this handler: "cccc" lands at 300,500 instead of
    // 100,100.
    connect(d.get(), &ReportDocument::novaPaginaAberta, this, [&] {
        d->curY = 500;
        d->margens.esquerda = 300;
    });
    // A line at 700 ends exactly at the limit of 900 and still fits; the next one starts the new
    // page.
    d->curY = 700;
    d->paragrafo(QStringLiteral("aaaa bbbb cccc"));
    QCOMPARE(apoio::linhas(d->pagina(1)), QStringList{"aaaa bbbb@100,700"});
    QCOMPARE(apoio::linhas(d->pagina(2)), QStringList{"cccc@300,500"});
}

// A fresh page takes one line even when the line is higher than the usable space. Without that
// rule each new page would refuse the line again and paging would not end.
void TstDocumentoRelatorio::linhaQueNuncaCabeNaoFicaEmCiclo()
{
    auto d = paginaPequena();
    d->setAlturaPagina(300); // usable height 100, lines 200
    d->iniciaDocumento();
    d->paragrafo(QStringLiteral("aaaaaaaaaa bbbbbbbbbb cccccccccc"));
    QCOMPARE(d->numeroPaginas(), 3);
    for (int p = 1; p <= 3; ++p)
        QCOMPARE(apoio::linhas(d->pagina(p)).size(), 1);
}

// Flowing text drawn while a page ends stays on that page instead of ending it again.
void TstDocumentoRelatorio::textoNoFimDaPaginaFicaNela()
{
    auto d = paginaPequena();
    d->iniciaDocumento();
    connect(d.get(), &ReportDocument::fimPagina, this, [&] {
        // A line at 850 ends at 1050, past the limit of 900, and would normally break the page.
        // The handler's curY does not carry over either: the remaining text starts page 2 at 100.
        d->curY = 850;
        d->paragrafo(QStringLiteral("rodape a b"));
    });
    d->curY = 700;
    d->paragrafo(QStringLiteral("aaaa bbbb cccc"));
    QCOMPARE(d->numeroPaginas(), 2);
    QCOMPARE(apoio::linhas(d->pagina(1)), (QStringList{"aaaa bbbb@100,700", "rodape a b@100,850"}));
    QCOMPARE(apoio::linhas(d->pagina(2)), QStringList{"cccc@100,100"});
}

void TstDocumentoRelatorio::pedacosContinuamALinha()
{
    auto d = paginaPequena();
    d->iniciaDocumento();
    // "ab" moves curX from 100 to 300, and "cd ef" moves it to 800 although the font changed to
    // bold between the two.
    d->continuaTexto(QStringLiteral("ab"));
    d->fonte.negrito = true;
    d->continuaTexto(QStringLiteral("cd ef"));
    QCOMPARE(d->curX, 800.0);
    QCOMPARE(d->curY, 100.0);
    // Seven more characters would reach 1500, past the right limit of 1100. The piece moves to the
    // next line, loses its leading blank, and its six letters leave curX at 700.
    d->continuaTexto(QStringLiteral(" ghijkl"));
    QCOMPARE(apoio::linhas(d->pagina(1)), (QStringList{"ab@100,100", "cd ef@300,100", "ghijkl@100,300"}));
    QCOMPARE(d->curY, 300.0);
    QCOMPARE(d->curX, 700.0);
}

void TstDocumentoRelatorio::papel_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<int>("orientacao");
    QTest::addColumn<double>("largura");
    QTest::addColumn<double>("altura");
    QTest::newRow("A4") << 9 << 0 << 11906.0 << 16838.0;
    // Orientation 1 swaps the two sides of the same paper code.
    QTest::newRow("A4 deitado") << 9 << 1 << 16838.0 << 11906.0;
    QTest::newRow("Letter") << 1 << 0 << 12240.0 << 15840.0;
    QTest::newRow("A3") << 8 << 0 << 16838.0 << 23811.0;
    QTest::newRow("A5") << 11 << 0 << 8391.0 << 11906.0;
    // A code with no size of its own here gets A4 measures.
    QTest::newRow("outro codigo e A4") << 5 << 0 << 11906.0 << 16838.0;
}

void TstDocumentoRelatorio::papel()
{
    QFETCH(int, codigo);
    QFETCH(int, orientacao);
    QFETCH(double, largura);
    QFETCH(double, altura);
    auto d = apoio::documentoFixo();
    d->setCodigoPapel(codigo);
    d->setOrientacao(orientacao);
    QCOMPARE(d->larguraPagina(), largura);
    QCOMPARE(d->alturaPagina(), altura);
    // The height alone keeps the width.
    d->setCodigoPapel(256);
    d->setAlturaPagina(5000);
    QCOMPARE(d->larguraPagina(), largura);
    QCOMPARE(d->alturaPagina(), 5000.0);
    // Setting the height leaves the paper code at 256. The width kept is the one already turned by
    // the orientation, 16838 for the landscape row.
    QCOMPARE(d->codigoPapel(), 256);
}

void TstDocumentoRelatorio::medidas()
{
    auto d = paginaPequena();
    // The width is that of the widest line, "abcd", and CR LF makes two lines, not three.
    QCOMPARE(d->larguraTexto(QStringLiteral("ab\r\nabcd")), 400.0);
    QCOMPARE(d->alturaTexto(QStringLiteral("ab\r\nabcd")), 400.0);
    // An empty block has no width but still the height of one line.
    QCOMPARE(d->medeBloco(QString()), QSizeF(0, 200));
    // Ten characters a line between the margins.
    QCOMPARE(d->medeParagrafo(QStringLiteral("aaaa bbbb cccc")), 400.0);
    // A bare number is a percentage of the line height, 200 x 1.5 = 300, while a value in mm
    // replaces it.
    d->espacoLinhas = EspacoLinhas::deTexto(QStringLiteral("150"));
    QCOMPARE(d->alturaLinha(), 300.0);
    d->espacoLinhas = EspacoLinhas::deTexto(QStringLiteral("4.5mm"));
    // The expected value is computed in float and then widened. The same product in double differs
    // by more than QCOMPARE's tolerance for doubles.
    QCOMPARE(d->alturaLinha(), double(4.5f * 56.7f));
}

// Matches come in reading order, not drawing order: the box at y 100 is found before the one at
// 300 although it was drawn later. Page 2 is empty and is passed over.
void TstDocumentoRelatorio::procura()
{
    auto d = paginaPequena();
    d->iniciaDocumento();
    d->textoCaixa(QStringLiteral("xx Total"), 100, 300, 1000, 200);
    d->textoCaixa(QStringLiteral("total"), 100, 100, 1000, 200);
    d->novaPagina();
    d->novaPagina();
    // Eleven characters need the full 1100, so both words stay on one line and the second match
    // starts at 100 + 6 x 100 = 700.
    d->textoCaixa(QStringLiteral("TOTAL total"), 100, 100, 1100, 200);
    std::optional<QPointF> pos;
    QStringList achados;
    int primeira = 1; // the position counts on the first page only: the caller moves it on
    for (int i = 0; i < 6; ++i) {
        const int p = d->procura(QStringLiteral("total"), false, primeira, 3, pos);
        // A match on a later page becomes the new starting page. The position is cleared and the
        // search repeated, so that pos marks the first match there and the next turn finds the
        // second.
        if (p > primeira) {
            primeira = p;
            pos.reset();
            QCOMPARE(d->procura(QStringLiteral("total"), false, primeira, 3, pos), p);
        }
        if (p < 0) {
            achados << QStringLiteral("fim");
            break;
        }
        const QRectF r = d->rectanguloEncontrado();
        achados << QStringLiteral("%1:%2,%3,%4").arg(p).arg(r.left()).arg(r.top()).arg(r.width());
    }
    QCOMPARE(achados, (QStringList{"1:100,100,500", "1:400,300,500", "3:100,100,500", "3:700,100,500", "fim"}));
    pos.reset();
    // With case respected, "total" and "Total" on page 1 do not match, so page 3 is the first hit.
    QCOMPARE(d->procura(QStringLiteral("TOTAL"), true, 1, 3, pos), 3);
    QCOMPARE(d->rectanguloEncontrado().left(), 100.0);
    pos.reset();
    // A first page beyond the last one finds nothing, even though page 3 holds matches.
    QCOMPARE(d->procura(QStringLiteral("total"), false, 3, 1, pos), -1);
}

void TstDocumentoRelatorio::paginaAbertaPorCima()
{
    auto d = paginaPequena();
    d->iniciaDocumento();
    d->novaPagina();
    d->terminaDocumento();
    // A page can be opened again after the document has ended, and what is drawn goes on top of
    // that page. Page 2 is compared too, to show that text drawn with no page open does not fall
    // onto the last one.
    QVERIFY(d->abrePagina(1));
    d->textoCaixa(QStringLiteral("x"), 0, 0, 100, 200);
    d->fechaPagina();
    d->textoCaixa(QStringLiteral("nada"), 0, 0, 400, 200); // no page open: nothing
    QCOMPARE(apoio::linhas(d->pagina(1)), QStringList{"x@0,0"});
    QVERIFY(apoio::linhas(d->pagina(2)).isEmpty());
}

ZELVANI_TEST_MAIN(TstDocumentoRelatorio)
#include "tst_documento_relatorio.moc"
