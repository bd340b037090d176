// The real measurer: widths kept per font are the widths QFontMetricsF gives, before and after
// its store fills up; Latin texts summed from their characters measure and place their glyphs
// as Qt's shaping does; cutting texts with it gives what trying every length would.
#include "apoio_relatorio.h"
#include "report/cache_textos.h"
#include "report/cprinter.h"
#include "report/documento_relatorio.h"
#include "report/formas_texto.h"
#include "report/larguras_latinas.h"
#include "report/medidor_texto.h"
#include "support/main_teste.h"

#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QTextLayout>
#include <QtTest>

using relatorio::Fonte;

// Compares the kept widths from relatorio::medidorQt() with fresh QFontMetricsF values, the glyphs
// from FormasTexto with those of a QTextLayout, and cPrinter::FitStringToWidth with the slow
// search in tentaTodos(). CacheTextos is also tried by itself, with a tiny size, to see what it
// drops. References are worked out apart from the code under test, so an error in a kept value
// shows as a difference. The declaration here lets Fonte travel as a QTest data column, and it has
// to stand outside any namespace.
Q_DECLARE_METATYPE(relatorio::Fonte)

namespace {

using apoio::fonte;

// Builds new metrics on each call, so nothing kept from an earlier measurement can colour the
// reference value.
double larguraDirecta(const Fonte &f, const QString &texto)
{
    return QFontMetricsF(relatorio::fonteQt(f)).horizontalAdvance(texto);
}

// Accents, an em dash, an ordinal sign and a euro sign in one string; it serves both as a width
// row and as a text to cut.
const QString TextoLongo = QStringLiteral(
    "Deslocação a Lisboa para reunião com o cliente, visita às instalações de Alcântara e regresso no "
    "próprio dia; alojamento não incluído — ver nota de despesas nº 1234/2026 (€ 1.234,56)");

// Trying every length from the longest down is what a cut must come to.
QString tentaTodos(const ReportDocument &doc, const QString &texto, double largura, bool pontinhos)
{
    const QString fim = pontinhos ? QStringLiteral("...") : QString();
    // A text that fits comes back whole and without dots; the dots are for texts that lose
    // something.
    if (doc.larguraTexto(texto) <= largura)
        return texto;
    QString candidato;
    // With dots, "abc" is tried as "abc...", "ab..." and "a...": the first candidate is longer
    // than the text itself, and at least one character stays.
    for (qsizetype n = texto.size(); n >= 1; --n) {
        candidato = texto.left(n) + fim;
        if (doc.larguraTexto(candidato) <= largura)
            return candidato;
    }
    // Reached when nothing fits: the one-character candidate is returned although it is too wide.
    // An empty text that fails the first test gives a null string.
    return candidato;
}

} // namespace

// QtTest runs a slot once for each row of the slot with the same name plus _data, and once if
// there is none.
class TstMedidorTexto : public QObject {
    Q_OBJECT
private slots:
    void larguraIgualAQt_data();
    void larguraIgualAQt();
    void latinoComoQt_data();
    void latinoComoQt();
    void larguraIgualDepoisDeEncher();
    void cacheGuardaOsUsadosSempre();
    void cortaComoTentarTodos_data();
    void cortaComoTentarTodos();
    void cortaColunaComoTentarTodos();
};

void TstMedidorTexto::larguraIgualAQt_data()
{
    QTest::addColumn<Fonte>("f");
    QTest::addColumn<QString>("texto");
    const Fonte fontes[] = {fonte(QStringLiteral("Times New Roman"), 8),
                            fonte(QStringLiteral("Arial"), 7, true),
                            fonte(QStringLiteral("Courier New"), 10, false, true),
                            fonte(QStringLiteral("Times New Roman"), 12, true, true, true),
                            fonte(QStringLiteral("MS Sans Serif"), 8.5)};
    // Includes the empty text, blanks alone, a soft hyphen with a tab, and Cyrillic with Japanese,
    // which go beyond plain Latin letters. Eleven texts in five fonts make 55 rows.
    const QString textos[] = {QString(),
                              QStringLiteral(" "),
                              QStringLiteral("   "),
                              QStringLiteral("12/03/2026"),
                              QStringLiteral("1.234.567,89"),
                              QStringLiteral("Conceição Magalhães Évora"),
                              QStringLiteral("  blancos à volta  "),
                              QStringLiteral("AVATAR Wolf fi fl"),
                              QStringLiteral("Ana\u00ADMaria\tLopes"),
                              QStringLiteral("Москва → 東京, Lisboa"),
                              TextoLongo};
    // Font and size repeat for eleven texts in a row, so the running number is what keeps row
    // names distinct.
    int i = 0;
    for (const Fonte &f : fontes)
        for (const QString &t : textos)
            QTest::addRow("%d %s %.1f", i++, qPrintable(f.nome), f.tamanho) << f << t;
}

void TstMedidorTexto::larguraIgualAQt()
{
    QFETCH(Fonte, f);
    QFETCH(QString, texto);
    const auto medidor = relatorio::medidorQt();
    const double esperada = larguraDirecta(f, texto);
    // The first answer is measured, the second kept; both must be the very same number.
    QCOMPARE(medidor->largura(f, texto), esperada);
    QCOMPARE(medidor->largura(f, QStringView(texto)), esperada);
    // This constructor copies the characters to a new buffer, so the answer has to depend on the
    // content and not on where the string lies.
    const QString copia = QString(texto.constData(), texto.size()); // another string, same text
    QCOMPARE(medidor->largura(f, copia), esperada);
}

void TstMedidorTexto::latinoComoQt_data()
{
    // Three fonts, four styles and two sizes give 24 rows. The low bit of estilo is bold and the
    // next bit is the flag after it, so 0 to 3 cover neither, each alone and both.
    QTest::addColumn<Fonte>("f");
    for (const char *nome : {"Times New Roman", "Arial", "Courier New"})
        for (int estilo = 0; estilo < 4; ++estilo)
            for (const double tamanho : {7.0, 10.5})
                QTest::addRow("%s %d %.1f", nome, estilo, tamanho)
                    << fonte(QString::fromLatin1(nome), tamanho, estilo & 1, estilo & 2);
}

// Every served character in texts of every sort, kerning pairs, would-be ligatures and blanks
// among them: the widths are Qt's, and the glyphs kept for painting are the ones Qt's layout
// gives, at the same places.
void TstMedidorTexto::latinoComoQt()
{
    QFETCH(Fonte, f);
    QString servidos;
    // The bound stays below 0xFFFF because a char16_t wraps to 0 after that value, and a loop that
    // included it would not end.
    for (char16_t c = 1; c < 0xFFFF; ++c)
        if (relatorio::LargurasLatinas::indice(c) >= 0)
            servidos += QChar(c);
    // Ties the scan to the declared count: a character added to the table without updating
    // Caracteres, or the reverse, stops the test here.
    QCOMPARE(servidos.size(), relatorio::LargurasLatinas::Caracteres);
    // The last entry strings all served characters together, so each is measured at least once
    // whatever the random texts pick.
    QStringList textos = {QStringLiteral("ffi ffl fi fl ff Th st ct"), QStringLiteral("AVATAR WAVY Tyre LTV, P.A."),
                          QStringLiteral("«Évora» — “Faro”… ‘Tavira’ • 1.234,56 €"), QStringLiteral("  "),
                          QStringLiteral("T.Y.A.V.W.L'"), servidos};
    // A fixed seed gives the same 300 texts in every run, so a failing one comes back.
    QRandomGenerator gerador(2026);
    for (int i = 0; i < 300; ++i) {
        QString t;
        // bounded(40) gives 0 to 39, so lengths run from 1 to 40 and no random text is empty.
        for (int n = 1 + int(gerador.bounded(40)); n > 0; --n)
            t += servidos[int(gerador.bounded(servidos.size()))];
        textos << t;
    }
    const QFont qf = relatorio::fonteQt(f);
    const QFontMetricsF metricas(qf);
    // Measurer and shapes live through the whole loop, so later texts meet whatever the earlier
    // ones left in them.
    const auto medidor = relatorio::medidorQt();
    relatorio::FormasTexto formas;
    for (const QString &t : textos) {
        QCOMPARE(medidor->largura(f, t), metricas.horizontalAdvance(t));

        QTextLayout layout(t, qf);
        QTextOption opcao;
        // No wrapping and a huge line width keep the text on one line, which is why a single
        // createLine() is enough.
        opcao.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(opcao);
        layout.beginLayout();
        QTextLine linha = layout.createLine();
        linha.setLineWidth(1e9);
        // With the line's top left at the origin, its glyph positions can be compared directly
        // with the kept ones, without an offset.
        linha.setPosition(QPointF(0, 0));
        layout.endLayout();
        const QList<QGlyphRun> esperadas = linha.glyphRuns();
        // One run means one font supplied all the glyphs. The comparisons below look at run 0
        // alone, so they depend on this.
        QCOMPARE(esperadas.size(), 1);

        // An empty optional means no shape was given; for served characters that counts as a
        // failure, and the text is printed.
        const std::optional<relatorio::FormasTexto::Forma> forma = formas.forma(f, t);
        QVERIFY2(forma, qPrintable(t));
        QCOMPARE(forma->ascendente, linha.ascent());
        QCOMPARE(forma->corridas.size(), 1);
        QCOMPARE(forma->corridas[0].glyphIndexes(), esperadas[0].glyphIndexes());
        QCOMPARE(forma->corridas[0].positions(), esperadas[0].positions());
    }
}

void TstMedidorTexto::larguraIgualDepoisDeEncher()
{
    const auto medidor = relatorio::medidorQt();
    const Fonte f = fonte(QStringLiteral("Arial"), 9);
    const Fonte outra = fonte(QStringLiteral("Arial"), 9, true);
    const QString primeiro = QStringLiteral("Primeiro texto medido");
    // Taken before the store fills, and compared again after 50000 other texts have gone through
    // the same font.
    const double wPrimeiro = larguraDirecta(f, primeiro);
    QCOMPARE(medidor->largura(f, primeiro), wPrimeiro);
    QCOMPARE(medidor->largura(outra, primeiro), larguraDirecta(outra, primeiro));
    // More distinct texts than a font keeps: old and new answers stay right.
    for (int i = 0; i < 50000; ++i) {
        const QString t = QStringLiteral("Cartão %1").arg(i);
        const double w = medidor->largura(f, t);
        // Checks six texts spread over the loop, from i = 0 to i = 49865, because building metrics
        // for all 50000 would be slow.
        if (i % 9973 == 0)
            QCOMPARE(w, larguraDirecta(f, t));
    }
    QCOMPARE(medidor->largura(f, primeiro), wPrimeiro);
    // The loop's last text, which the sampling above does not reach.
    QCOMPARE(medidor->largura(f, QStringLiteral("Cartão 49999")), larguraDirecta(f, QStringLiteral("Cartão 49999")));
    // One font filling up leaves the others' answers alone.
    QCOMPARE(medidor->largura(outra, primeiro), larguraDirecta(outra, primeiro));
}

void TstMedidorTexto::cacheGuardaOsUsadosSempre()
{
    // Size 4 against 20 insertions makes old entries drop out within a few rounds.
    relatorio::CacheTextos<int> cache(4);
    cache.insere(QStringLiteral("data"), 1);
    cache.insere(QStringLiteral("uma vez"), 2);
    for (int i = 0; i < 20; ++i) {
        // The lookup comes before each insertion, so "data" is used between any two new entries
        // and has to survive them all.
        QVERIFY2(cache.procura(u"data"), qPrintable(QString::number(i)));
        QCOMPARE(*cache.procura(u"data"), 1);
        cache.insere(QStringLiteral("cartão %1").arg(i), i);
    }
    // Asked for here and not earlier, since a lookup in the loop could count as a use and keep the
    // entry.
    QVERIFY(!cache.procura(u"uma vez"));
    QVERIFY(!cache.procura(u"cartão 0"));
    // The last ones are still kept, in one generation or the other.
    QCOMPARE(*cache.procura(u"cartão 19"), 19);
    QCOMPARE(*cache.procura(u"cartão 18"), 18);
    QVERIFY(!cache.procura(u"nunca visto"));
}

void TstMedidorTexto::cortaComoTentarTodos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("nomeFonte");
    QTest::addColumn<bool>("negrito");
    QTest::newRow("motivo longo") << TextoLongo << "Times New Roman" << false;
    QTest::newRow("negrito") << TextoLongo << "Times New Roman" << true;
    // Kerning makes a prefix's width differ from the sum of its letters, so a cut found by adding
    // up widths could land one character off.
    QTest::newRow("sans com kerning") << QStringLiteral("AVATAR WAVY Tyre LTV, P.A. Wolf-Yvette 'quoted'") << "Arial"
                                      << false;
    QTest::newRow("blancos seguidos") << QStringLiteral("Lisboa     /     Porto          /    Faro  ")
                                      << "Courier New" << false;
    // Arabic letters change form with their neighbours, so a cut inside the word can alter the
    // width of what remains.
    QTest::newRow("fora do latim") << QStringLiteral("Москва → 東京 → القاهرة → Lisboa") << "Arial" << false;
    QTest::newRow("com quebra") << QStringLiteral("primeira linha longa\r\nsegunda") << "Arial" << false;
    // At narrow widths not even one letter fits, which leads to the too-wide fallback.
    QTest::newRow("uma letra") << QStringLiteral("W") << "Arial" << false;
    QTest::newRow("motivo numerado") << QStringLiteral("Carregamento para deslocação número 98765") << "Times New Roman"
                                     << false;
    // A prefix may measure the same with or without a trailing zero-width space; the longer one
    // has to win.
    QTest::newRow("espaço de largura nula") << QStringLiteral("Ana\u200BMaria\u200B Lopes\u200B da\u200B Silva")
                                            << "Arial" << false;
}

void TstMedidorTexto::cortaComoTentarTodos()
{
    QFETCH(QString, texto);
    QFETCH(QString, nomeFonte);
    QFETCH(bool, negrito);
    ReportDocument doc;
    cPrinter p;
    p.initPrint(&doc, QStringLiteral("x"), 1, QStringLiteral("S"));
    // Set on the document itself, so the cut and the reference are measured in the same font.
    doc.fonte = fonte(nomeFonte, 8, negrito);
    const double total = doc.larguraTexto(texto);
    // Starts below zero, where no text fits, and ends past the full width, where the text must
    // come back uncut.
    for (double largura = -10; largura <= total + 50; largura += 11)
        for (const bool pontinhos : {true, false})
            QCOMPARE(p.FitStringToWidth(texto, largura, pontinhos), tentaTodos(doc, texto, largura, pontinhos));
}

// A column of texts alike, one after the other: each is cut as if it were the only one.
void TstMedidorTexto::cortaColunaComoTentarTodos()
{
    ReportDocument doc;
    cPrinter p;
    p.initPrint(&doc, QStringLiteral("x"), 1, QStringLiteral("S"));
    const QString base = QStringLiteral("Carregamento para deslocação número ");
    // Neighbours share a long beginning, with some breaking the pattern: one that stops early, one
    // that turns into wide letters and one that starts in Cyrillic.
    const QStringList coluna = {base + QStringLiteral("1"),
                                base + QStringLiteral("22"),
                                base + QStringLiteral("98765"),
                                QStringLiteral("Carregamento para deslocação"),
                                base + QStringLiteral("1 e ainda mais umas quantas palavras"),
                                QStringLiteral("Carregamento para WWWWWWWWWWWWWWWWWWWWWWWWWW"),
                                QStringLiteral("Carregamento para deslocação nº 7"),
                                base + QStringLiteral("333"),
                                QStringLiteral("Carregamento"),
                                base + QStringLiteral("4444"),
                                QStringLiteral("Москва Carregamento para deslocação número 5"),
                                base + QStringLiteral("55555")};
    for (const double mm : {15.0, 25.0, 40.0, 50.0}) {
        const double largura = p.ConvertmmTW(mm);
        for (const bool pontinhos : {true, false})
            for (const Fonte &f : {fonte(QStringLiteral("Times New Roman"), 8), fonte(QStringLiteral("Arial"), 7, true)}) {
                // The printer stays the same while width, dots and font change, so anything it
                // keeps from the previous cut must not be applied to a different setting.
                doc.fonte = f;
                for (const QString &t : coluna)
                    QCOMPARE(p.FitStringToWidth(t, largura, pontinhos), tentaTodos(doc, t, largura, pontinhos));
                // Twice round, so each text also follows the column's last one.
                for (const QString &t : coluna)
                    QCOMPARE(p.FitStringToWidth(t, largura, pontinhos), tentaTodos(doc, t, largura, pontinhos));
            }
    }
}

ZELVANI_TEST_MAIN(TstMedidorTexto)
#include "tst_medidor_texto.moc"
