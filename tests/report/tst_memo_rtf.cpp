// Rich-text memos: the reader's text and formats, and the memo written run by run.
#include "apoio_relatorio.h"
#include "support/main_teste.h"

#include "report/cprinter.h"
#include "report/leitor_rtf.h"

#include <QtTest>

using namespace relatorio;

namespace {
// Feeds short RTF texts to leRtf() and to cPrinter::PrintMemoRTF(), then checks the format of each
// character, the text items on the page, the register entries and the colour and margin left on
// the document. The printing tests first bind a printer to apoio::documentoFixo() with
// initPrint(). Cabeca is a common opening that leaves its outer group open, so a text added to it
// must end with "}". It makes f0, Arial, the default font and f1 Times New Roman; colour 1 is red
// and 2 is blue, after an empty entry 0.
const QString Cabeca = QStringLiteral(
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}");
}

class TstMemoRtf : public QObject {
    Q_OBJECT
private slots:
    void leitor_data();
    void leitor();
    void memoDeUmFormato();
    void primeiraPalavraANegrito();
    void tamanhoFraccionadoUmTrechoPorCaracter();
    void memoPassaAPaginaSeguinte();
    void memoEmBrancoNaoImprime();
    void paragrafoCentradoDepoisDeUmaQuebra();
};

// "text|font|size|b i u s|colour|align" for each run of equal formats.
static QStringList trechos(const TextoRtf &t)
{
    QStringList r;
    // formatos runs parallel to texto, with one format per character, so the same index serves
    // both.
    for (qsizetype i = 0; i < t.texto.size(); ++i) {
        const FormatoCaracter &f = t.formatos[i];
        const QString fmt = QStringLiteral("%1|%2|%3%4%5%6|%7|%8")
                                .arg(f.fonte)
                                .arg(f.tamanho)
                                .arg(int(f.negrito))
                                .arg(int(f.italico))
                                .arg(int(f.sublinhado))
                                .arg(int(f.riscado))
                                .arg(f.cor, 0, 16)
                                .arg(f.alinhamento);
        QString ch = t.texto.mid(i, 1);
        // Breaks and tabs are spelled out so that the expected strings can show them.
        ch.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
        // Everything after the first '#' is the format. If it equals the new one, the character
        // goes in before the '#', so "O#fmt" and then "l" become "Ol#fmt". This works because no
        // test text contains a '#'.
        if (!r.isEmpty() && r.last().section(u'#', 1) == fmt)
            r.last() = r.last().section(u'#', 0, 0) + ch + u'#' + fmt;
        else
            r << ch + u'#' + fmt;
    }
    return r;
}

void TstMemoRtf::leitor_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QStringList>("esperado");
    // RTF sizes are in half points, so \fs20 is 10. The blank after it ends the control word and
    // is not text.
    QTest::newRow("simples") << Cabeca + "\\f1\\fs20 Ola}" << QStringList{"Ola#Times New Roman|10|0000|0|0"};
    // Closing the inner group ends the bold, and the blank after the brace is text, so the second
    // run starts with it.
    QTest::newRow("negrito e normal") << Cabeca + "\\fs24{\\b Um} dois}"
                                      << QStringList{"Um#Arial|12|1000|0|0", " dois#Arial|12|0000|0|0"};
    // \par becomes CR LF in the format of the paragraph it ends, \line a lone LF. No size is
    // given, so 12 applies; centred reads as 2 and right as 1.
    QTest::newRow("paragrafos e alinhamento")
        << Cabeca + "\\qc Titulo\\par\\pard\\qr\\cf1 Fim\\line x\\tab y}"
        << QStringList{"Titulo\\r\\n#Arial|12|0000|0|2", "Fim\\nx\\ty#Arial|12|0000|ff|1"};
    QTest::newRow("codigos e unicode") << Cabeca + "\\i\\ul Ol\\'e1 \\u8364?\\ulnone\\strike x\\plain y}"
                                       << QStringList{"Olá €#Arial|12|0110|0|0", "x#Arial|12|0101|0|0",
                                                      "y#Arial|12|0000|0|0"};
    // The generator and info groups leave no text, while escaped braces and backslashes do. Blue
    // reads ff0000 because red is in the lowest byte.
    QTest::newRow("destinos ignorados")
        << Cabeca + "{\\*\\generator Gerador;}{\\info{\\title T}}\\qj\\cf2 a\\{b\\}\\\\}"
        << QStringList{"a{b}\\#Arial|12|0000|ff0000|3"};
}

void TstMemoRtf::leitor()
{
    QFETCH(QString, rtf);
    QFETCH(QStringList, esperado);
    QCOMPARE(trechos(leRtf(rtf)), esperado);
}

// A memo of one format: one run, written once, logged once as kind 0.
void TstMemoRtf::memoDeUmFormato()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S")); // a caller's document: still printed
    p.PColor(0x00FF00);
    // The top comes before the left: 50 mm down and 20 mm across. Zero for width and height still
    // prints the text, on one line.
    const float y = p.PrintMemoRTF(Cabeca + "\\f1\\fs20 um dois}", 50, 20, 0, 0);
    const auto textos = apoio::itensDe<ItemTexto>(d->pagina(1));
    QCOMPARE(textos.size(), size_t(1));
    QCOMPARE(textos[0].linhas[0].texto, QStringLiteral("um dois"));
    QCOMPARE(textos[0].linhas[0].rect.topLeft(), QPointF(cPrinter::ConvertmmTW(20), cPrinter::ConvertmmTW(50)));
    QCOMPARE(textos[0].fonte.nome, QStringLiteral("Times New Roman"));
    QCOMPARE(textos[0].fonte.tamanho, 10.0);
    QCOMPARE(y, 50.f); // the top of the last line written
    // The memo began at 20 mm, yet the document's left margin reads 369 afterwards and the colour
    // is the one set before the call.
    QCOMPARE(d->margens.esquerda, 369.0);
    QCOMPARE(d->corTexto, 0x00FF00u);
    const auto &itens = p.registo().itens();
    QCOMPARE(itens.size(), size_t(1));
    QCOMPARE(itens[0].tp, 0);
    QCOMPARE(itens[0].valor.toString(), QStringLiteral("um dois"));
    QCOMPARE(itens[0].fonteTamanho, qint16(10));
    // The register holds the position in millimetres, while the page item above holds twips.
    QCOMPARE(itens[0].posX, 20.f);
}

void TstMemoRtf::primeiraPalavraANegrito()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    p.PrintMemoRTF(Cabeca + "{\\b Um} dois\\par tres}", 50, 20, 100, 0);
    // The fixed document counts 100 twips a character and 200 a line, so "Um" pushes " dois" 200
    // to the right and "tres" starts 200 lower, back at the left edge.
    QCOMPARE(apoio::linhas(d->pagina(1)),
             (QStringList{QStringLiteral("Um@%1,%2").arg(double(cPrinter::ConvertmmTW(20))).arg(double(cPrinter::ConvertmmTW(50))),
                          QStringLiteral(" dois@%1,%2").arg(double(cPrinter::ConvertmmTW(20)) + 200).arg(double(cPrinter::ConvertmmTW(50))),
                          QStringLiteral("tres@%1,%2").arg(double(cPrinter::ConvertmmTW(20))).arg(double(cPrinter::ConvertmmTW(50)) + 200)}));
    const auto textos = apoio::itensDe<ItemTexto>(d->pagina(1));
    QVERIFY(textos[0].fonte.negrito);
    QVERIFY(!textos[1].fonte.negrito);
    QCOMPARE(textos[0].alinhamento, 9);
}

void TstMemoRtf::tamanhoFraccionadoUmTrechoPorCaracter()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    p.PrintMemoRTF(QStringLiteral("{\\rtf1\\fs21 abc}"), 50, 20, 100, 0);
    const auto textos = apoio::itensDe<ItemTexto>(d->pagina(1));
    // The three letters have equal formats, yet each gets its own item, because a size of 10.5 is
    // not gathered into one run.
    QCOMPARE(textos.size(), size_t(3));
    for (const auto &t : textos) {
        QCOMPARE(t.fonte.tamanho, 10.0); // 10.5 rounded half to even
        QCOMPARE(t.fonte.nome, QStringLiteral("Times New Roman")); // no font name given
    }
}

// A memo longer than its rectangle continues on the next page at the memo's left margin below
// the header, in its run's font and colour; the page's end is drawn in the colour before it.
void TstMemoRtf::memoPassaAPaginaSeguinte()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    QList<quint32> coresNoFim;
    // Connected before printing starts, to note the document's colour at the moment each page
    // ends.
    connect(&p, &cPrinter::PageEnd, this, [&](int &) { coresNoFim << d->corTexto; });
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    p.setInicialLine(40);
    p.PColor(0x123456);
    QString palavras;
    // Thirty words at two a line make 15 lines, well over the five that fit, so a new page is
    // certain.
    for (int i = 0; i < 30; ++i)
        palavras += QStringLiteral("palavra ");
    // 30 mm wide (17 characters: two words a line), 20 mm high (5 lines a page).
    const float y = p.PrintMemoRTF(Cabeca + "\\f1\\cf1\\b " + palavras + "}", 100, 30, 30, 20);
    // value(0) gives 0 when no page end was signalled, so the comparison fails instead of reading
    // past an empty list.
    QCOMPARE(coresNoFim.value(0), 0x123456u);
    QVERIFY(d->numeroPaginas() >= 2);
    const auto pag2 = apoio::itensDe<ItemTexto>(d->pagina(2));
    // Across, the memo keeps its own 30 mm; down, it starts at the 40 mm set as initial line and
    // not at the 100 mm of the first page.
    QCOMPARE(pag2.front().linhas[0].rect.topLeft(),
             QPointF(cPrinter::ConvertmmTW(30), cPrinter::ConvertmmTW(40)));
    QCOMPARE(pag2.front().cor, 0x0000FFu);
    QVERIFY(pag2.front().fonte.negrito);
    QCOMPARE(d->corTexto, 0x123456u);
    QCOMPARE(d->margens.esquerda, 369.0);
    // After a page change the result is the current position on the last page, in millimetres.
    QCOMPARE(y, cPrinter::ConvertTWmm(d->curY));
}

void TstMemoRtf::memoEmBrancoNaoImprime()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    // 1134 twips are 20 mm. A blank memo returns this current position and not the 50 mm it was
    // asked to start at.
    d->curY = 1134;
    QCOMPARE(p.PrintMemoRTF(Cabeca + " \\par }", 50, 20, 0, 0), 20.f);
    QCOMPARE(p.PrintMemoRTF(QString(), 50, 20, 0, 0), 20.f);
    QVERIFY(apoio::linhas(d->pagina(1)).isEmpty());
    QCOMPARE(p.registo().contagem(), 0);
}

void TstMemoRtf::paragrafoCentradoDepoisDeUmaQuebra()
{
    auto d = apoio::documentoFixo();
    cPrinter p;
    p.initPrint(d.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
    // 100 mm from x 20: "meio" (400 twips) centred in 5670.
    p.PrintMemoRTF(Cabeca + "um\\par\\qc meio\\par}", 50, 20, 100, 0);
    const auto textos = apoio::itensDe<ItemTexto>(d->pagina(1));
    // The closing \par adds no item of its own.
    QCOMPARE(textos.size(), size_t(2));
    QCOMPARE(textos[1].linhas[0].texto, QStringLiteral("meio"));
    // (5670 - 400) / 2 puts "meio" 2635 twips in from the memo's left edge; centring uses the
    // memo's width and not the page's.
    QCOMPARE(textos[1].linhas[0].rect.left(), double(cPrinter::ConvertmmTW(20)) + (double(cPrinter::ConvertmmTW(100)) - 400) / 2);
    QCOMPARE(textos[1].linhas[0].rect.top(), double(cPrinter::ConvertmmTW(50)) + 200);
}

ZELVANI_TEST_MAIN(TstMemoRtf)
#include "tst_memo_rtf.moc"
