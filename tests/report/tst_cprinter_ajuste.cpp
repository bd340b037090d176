// Fitting texts: cut to a width, cut to a hole, cut to a line, justified; measures in mm.
// One character is 1 mm wide and one line 4 mm high.
#include "report/cprinter.h"
#include "report/documento_relatorio.h"
#include "support/main_teste.h"

#include <QtTest>

namespace {
// Widths are in twips: an inch has 1440 twips and 25.4 mm, so 1 mm is about 56.7 and the 226.8 of
// a line is 4 mm. With these sizes the tests can count characters instead of measuring.
class MedidorMm : public relatorio::MedidorTexto {
public:
    double largura(const relatorio::Fonte &, QStringView t) const override
    {
        // Blanks are added with their own width, so a test can change them without touching the
        // letters.
        double w = 0;
        for (QChar c : t)
            w += c == u' ' ? espaco : 56.7;
        return w;
    }
    double alturaLinha(const relatorio::Fonte &) const override { return 226.8; }
    double ascendente(const relatorio::Fonte &) const override { return 180; }
    // Public so that a test can alter it after the document has been made.
    double espaco = 56.7;
};
} // namespace

// The expected texts follow from MedidorMm: a width in mm is a number of characters, and a height
// divided by 4 is a number of lines.
class TstCPrinterAjuste : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fitStringToWidth_data();
    void fitStringToWidth();
    void fitMemoToHole_data();
    void fitMemoToHole();
    void fitMemoToHoleRepoeMargensEPosicao();
    void fitMemoToHoleDescascaLinhas();
    void fitStringToComp_data();
    void fitStringToComp();
    void justifyString_data();
    void justifyString();
    void justifyStringComBrancoSemLargura();
    void medidasEmMm();

private:
    // Shared with the document, so a change made through this pointer affects its next
    // measurement.
    std::shared_ptr<MedidorMm> m_medidor;
    std::unique_ptr<ReportDocument> m_doc;
    std::unique_ptr<cPrinter> m_p;
};

// Qt Test runs this before each test function and each data row, so margins, position and line
// spacing left by one case never reach the next.
void TstCPrinterAjuste::init()
{
    m_medidor = std::make_shared<MedidorMm>();
    m_doc = std::make_unique<ReportDocument>(nullptr, m_medidor);
    m_p = std::make_unique<cPrinter>();
    // Gives the printer its document; the fitting and measuring methods called by the tests come
    // after this.
    m_p->initPrint(m_doc.get(), QStringLiteral("x"), 1, QStringLiteral("S"));
}

void TstCPrinterAjuste::cleanup()
{
    // The printer holds a plain pointer to the document, so it goes first.
    m_p.reset();
    m_doc.reset();
}

// The three dots count in the width: 6 mm leaves room for "abc" and the dots. The first character
// is kept even when it does not fit, so 2 mm still gives "a...", which is 4 mm wide.
void TstCPrinterAjuste::fitStringToWidth_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("mm");
    QTest::addColumn<bool>("pontinhos");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("cabe") << "abcde" << 5.0 << true << "abcde";
    QTest::newRow("corta com pontinhos") << "abcdefgh" << 6.0 << true << "abc...";
    QTest::newRow("corta sem pontinhos") << "abcdefgh" << 6.0 << false << "abcdef";
    QTest::newRow("nem o primeiro com pontinhos") << "abcdefgh" << 2.0 << true << "a...";
    QTest::newRow("nem o primeiro sem pontinhos") << "abcdefgh" << 0.5 << false << "a";
}

void TstCPrinterAjuste::fitStringToWidth()
{
    QFETCH(QString, texto);
    QFETCH(double, mm);
    QFETCH(bool, pontinhos);
    QFETCH(QString, esperado);
    QCOMPARE(m_p->FitStringToWidth(texto, cPrinter::ConvertmmTW(mm), pontinhos), esperado);
}

// Heights and widths are in mm. What does not fit comes back as the rest, with or without a blank
// in front depending on where the cut falls.
void TstCPrinterAjuste::fitMemoToHole_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("altura");
    QTest::addColumn<int>("largura");
    QTest::addColumn<bool>("pontinhos");
    QTest::addColumn<bool>("palavras");
    QTest::addColumn<QString>("parte");
    QTest::addColumn<QString>("resto");
    // The text wraps at blanks: "aaaa" fills the first line and "bbbb cc" the second. Without that
    // wrap all 14 characters would fit in two lines of seven.
    QTest::newRow("cabe inteiro") << "aa bb" << 4 << 10 << true << true << "aa bb" << "";
    // 7 mm: seven characters a line, two lines.
    QTest::newRow("caracteres corta numa palavra") << "aaaa bbbb cccc" << 8 << 7 << false << false << "aaaa bbbb cc"
                                                   << "cc";
    // The dots take space on the last line: "bbbb..." is exactly seven wide, and the rest keeps
    // the blank before "cccc".
    QTest::newRow("caracteres com pontinhos") << "aaaa bbbb cccc" << 8 << 7 << true << false << "aaaa bbbb..."
                                              << " cccc";
    // The hole is lower than one line of 4 mm, so nothing is placed and the whole text is the
    // rest.
    QTest::newRow("nem um caracter") << "abc" << 2 << 6 << false << false << "" << "abc";
    QTest::newRow("palavras") << "aaaa bbbb cccc" << 8 << 7 << false << true << "aaaa bbbb" << " cccc";
    // The first word needs two lines of six and the hole has one. The part is empty, and the rest
    // is the text with a blank put in front, so a caller must stop on an empty part.
    QTest::newRow("primeira palavra alta de mais") << "aaaaaaaaaa bb" << 4 << 6 << false << true << ""
                                                   << " aaaaaaaaaa bb";
    // Too tall only because of a run of blanks, which the word split collapses: every word,
    // nothing left over (else a caller looping on the rest never ends).
    QTest::newRow("palavras e brancos seguidos") << "aa      bb" << 4 << 6 << false << true << "aa bb" << "";
}

void TstCPrinterAjuste::fitMemoToHole()
{
    QFETCH(QString, memo);
    QFETCH(int, altura);
    QFETCH(int, largura);
    QFETCH(bool, pontinhos);
    QFETCH(bool, palavras);
    QFETCH(QString, parte);
    QFETCH(QString, resto);
    // Starts with junk, so a call that does not set the rest is noticed.
    QString r = QStringLiteral("lixo");
    QCOMPARE(m_p->FitMemoToHole(memo, altura, largura, r, pontinhos, palavras), parte);
    QCOMPARE(r, resto);
}

// Fitting a text is only a measurement, so the caller's margins and position must be the same
// afterwards. The line spacing given as the last argument is the exception.
void TstCPrinterAjuste::fitMemoToHoleRepoeMargensEPosicao()
{
    const ReportDocument::Margens margens = m_doc->margens;
    // Positions unlike the starting ones, so that a reset to the start would not pass for a
    // restore.
    m_doc->curX = 1000;
    m_doc->curY = 2000;
    QString resto;
    m_p->FitMemoToHole(QStringLiteral("aaaa bbbb cccc"), 4, 6, resto, false, false, 5);
    QCOMPARE(m_doc->margens, margens);
    QCOMPARE(m_doc->curX, 1000.0);
    QCOMPARE(m_doc->curY, 2000.0);
    QCOMPARE(m_doc->espacoLinhas, EspacoLinhas::deTexto(QStringLiteral("5.0000mm"))); // left as set
}

// The backup-log listing's loop: a one-line hole and the text's own variable as the rest.
void TstCPrinterAjuste::fitMemoToHoleDescascaLinhas()
{
    QString texto = QStringLiteral("uma linha comprida de mais");
    QStringList linhas;
    // At most 20 turns, so a rest that never shrinks fails the comparison below instead of hanging
    // the test. Three parts are expected, and the fourth call gets an empty text.
    for (int i = 0; i < 20; ++i) {
        // The same variable is the memo and the rest, so the method must not write the rest while
        // it still needs the memo.
        const QString parte = m_p->FitMemoToHole(texto, 4, 10, texto);
        if (parte.isEmpty())
            break;
        linhas << parte;
    }
    // The parts joined give back the 26 characters of the text: 10, 10 and 6, with no blank
    // dropped at a cut.
    QCOMPARE(linhas, (QStringList{"uma linha ", "comprida d", "e mais"}));
}

// Here the width is in mm, not twips. In word mode the blank at the cut belongs to neither the
// part nor the rest.
void TstCPrinterAjuste::fitStringToComp_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<float>("mm");
    QTest::addColumn<bool>("palavras");
    QTest::addColumn<QString>("parte");
    QTest::addColumn<QString>("resto");
    QTest::newRow("cabe") << "abc def" << 7.f << true << "abc def" << "";
    QTest::newRow("caracteres") << "abcdefgh" << 5.f << false << "abcde" << "fgh";
    // "abc defgh" would be 9 wide in a line of 7, so the second word moves whole to the rest.
    QTest::newRow("palavra que nao cabe vai inteira") << "abc defgh ij" << 7.f << true << "abc" << "defgh ij";
    // A first word longer than the line has to be split or the rest would never shrink. It gives
    // four characters for 5 mm, while the character mode above fills all five.
    QTest::newRow("palavra maior que a largura partida") << "abcdefghij kl" << 5.f << true << "abcd"
                                                         << "efghij kl";
    // Six characters with the blanks in front but three without them, so it fits once they are
    // dropped.
    QTest::newRow("so cabe sem os brancos da frente") << "   abc" << 4.f << true << "abc" << "";
}

void TstCPrinterAjuste::fitStringToComp()
{
    QFETCH(QString, linha);
    QFETCH(float, mm);
    QFETCH(bool, palavras);
    QFETCH(QString, parte);
    QFETCH(QString, resto);
    QString r = QStringLiteral("lixo");
    QCOMPARE(m_p->FitStringToComp(linha, mm, r, palavras), parte);
    QCOMPARE(r, resto);
}

void TstCPrinterAjuste::justifyString_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<float>("mm");
    QTest::addColumn<QString>("esperado");
    // The text is 8 wide and 11.5 leaves room for three more blanks, as a fourth would make 12.
    // They go to the first gap, the second and the first again, which gives gaps of 3 and 2.
    QTest::newRow("brancos de esquerda para a direita") << "aa bb cc" << 11.5f << "aa   bb  cc";
    // With no blank between words there is nothing to widen: the outer blanks go and the text
    // stays short.
    QTest::newRow("sem brancos") << " abc " << 12.f << "abc";
    QTest::newRow("ja cheio") << "aa bb" << 5.f << "aa bb";
}

void TstCPrinterAjuste::justifyString()
{
    QFETCH(QString, texto);
    QFETCH(float, mm);
    QFETCH(QString, esperado);
    QCOMPARE(m_p->JustifyString(texto, cPrinter::ConvertmmTW(mm)), esperado);
}

// A font whose blank has no width: the justification stops instead of adding blanks forever.
void TstCPrinterAjuste::justifyStringComBrancoSemLargura()
{
    // The document measures with this same object, so blanks added from now on no longer bring the
    // text nearer to 20 mm.
    m_medidor->espaco = 0;
    const QString r = m_p->JustifyString(QStringLiteral("aa bb"), cPrinter::ConvertmmTW(20));
    // Only the ends are checked, not the number of blanks; that the call returns at all is the
    // point.
    QVERIFY(r.startsWith(QStringLiteral("aa ")));
    QVERIFY(r.endsWith(QStringLiteral(" bb")));
}

void TstCPrinterAjuste::medidasEmMm()
{
    QCOMPARE(m_p->WidthOfString(QStringLiteral("abc")), 3.f);
    // The two-character line break counts once: two lines of 4 mm.
    QCOMPARE(m_p->HeightOfString(QStringLiteral("a\r\nb")), 8.f);
    // An empty text still has the height of one line.
    QCOMPARE(m_p->HeightOfString(QString()), 4.f);
}

ZELVANI_TEST_MAIN(TstCPrinterAjuste)
#include "tst_cprinter_ajuste.moc"
