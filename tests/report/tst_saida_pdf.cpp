// The PDF road: the file reads back through poppler with its texts in order and the
// Liberation fonts embedded, and its pages look like the preview's drawing of them.
#include "report/cprinter.h"
#include "report/documento_relatorio.h"
#include "report/pintor_pagina.h"
#include "report/saida_documento.h"
#include "support/main_teste.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <new>

// The tests draw a document, write it as PDF into the shared temporary folder and read it back
// with the poppler command-line tools through corre. The files stay until the object is destroyed,
// so each test uses file names of its own.
class TstSaidaPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textosEFontesLidosPeloPoppler();
    void paginaIgualAoDesenhoDaPrevisao();
    void documentoLongoEmPartesIgualAoDeUmaVez();
    void partesJuntasPorOrdem_data();
    void partesJuntasPorOrdem();

private:
    static QString corre(const QString &programa, const QStringList &args);
    void desenhaListagem(cPrinter &p);
    QTemporaryDir m_dir;
};

void TstSaidaPdf::initTestCase()
{
    // A skip in initTestCase skips every test of the class, since they all read their files back
    // with poppler.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils is not installed");
    QVERIFY(m_dir.isValid());
}

// Returns only the standard output. A program that is missing or fails gives an empty or partial
// text instead of an error, so the callers have to check for content they expect.
QString TstSaidaPdf::corre(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TstSaidaPdf::desenhaListagem(cPrinter &p)
{
    p.PFont(QStringLiteral("Arial"), 12.0, true);
    p.l(QStringLiteral("Listagem de Viagens"), 10, 0);
    p.PFont(QStringLiteral("Times New Roman"), 10.0, false);
    p.PFill(1, 0, 0xFFFFFF, 0, 0.1);
    p.pBox(14, 0, 190, 6);
    p.l(QStringLiteral("Código"), 19, 2);
    p.r(QStringLiteral("1.234,56"), 19, 190);
    p.pLine(25, 0, 25, 190, 3);
    // Opens the second page, so what follows must come after all of the first page's texts when
    // the file is read back.
    p.PNP();
    p.c(QStringLiteral("Segunda página"), 20);
}

void TstSaidaPdf::textosEFontesLidosPeloPoppler()
{
    ReportDocument doc;
    cPrinter p;
    QCOMPARE(p.initPrint(&doc, QStringLiteral("Viagens"), 1, QStringLiteral("S")), 0);
    desenhaListagem(p);
    QString ficheiro = m_dir.filePath(QStringLiteral("listagem.pdf"));
    p.Show(OpcoesShow{}, ficheiro);
    QVERIFY(QFile::exists(ficheiro));

    const QString texto = corre(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), ficheiro, QStringLiteral("-")});
    // The "Página: 1 / 2" lines are not drawn by desenhaListagem: the printer adds them, and the
    // total can only be right once the last page is known.
    const QStringList esperados = {QStringLiteral("Listagem de Viagens"), QStringLiteral("Código"),
                                   QStringLiteral("1.234,56"), QStringLiteral("Página: 1 / 2"),
                                   QStringLiteral("Segunda página"), QStringLiteral("Página: 2 / 2")};
    // Each search starts where the last match ended, so a text that is present but out of order
    // fails too.
    qsizetype desde = 0;
    for (const QString &e : esperados) {
        const qsizetype at = texto.indexOf(e, desde);
        QVERIFY2(at >= 0, qPrintable(e + QStringLiteral(" in ") + texto));
        desde = at + e.size();
    }
    const QString fontes = corre(QStringLiteral("pdffonts"), {ficheiro});
    // Arial bold and Times New Roman were asked for, and the Liberation families are what the file
    // must contain in their place.
    QVERIFY2(fontes.contains(QStringLiteral("LiberationSans-Bold")), qPrintable(fontes));
    QVERIFY2(fontes.contains(QStringLiteral("LiberationSerif")), qPrintable(fontes));
    // The first two lines that pdffonts prints are the column titles and a row of dashes.
    for (const QString &linha : fontes.split(u'\n').mid(2))
        if (linha.contains(QStringLiteral("Liberation")))
            QVERIFY2(linha.contains(QStringLiteral(" yes ")), qPrintable(linha)); // embedded
    const QString info = corre(QStringLiteral("pdfinfo"), {ficheiro});
    QVERIFY2(info.contains(QStringLiteral("Viagens")), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
}

// pdftoppm at 72 dpi against the page painted into an image the way the preview paints it.
void TstSaidaPdf::paginaIgualAoDesenhoDaPrevisao()
{
    // initTestCase looks for pdftotext only, so this tool needs a check of its own.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdftoppm is not installed");
    ReportDocument doc;
    cPrinter p;
    p.initPrint(&doc, QStringLiteral("Viagens"), 1, QStringLiteral("S"));
    desenhaListagem(p);
    doc.terminaDocumento();
    const QString ficheiro = m_dir.filePath(QStringLiteral("pagina.pdf"));
    QVERIFY(relatorio::escrevePdf(doc, ficheiro));
    const QString base = m_dir.filePath(QStringLiteral("pagina"));
    // At 72 dpi one pixel is one PDF point. With -singlefile the image is named exactly base plus
    // .png, with no page number added.
    corre(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                       QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                       QStringLiteral("-png"), QStringLiteral("-singlefile"), ficheiro, base});
    QImage poppler(base + QStringLiteral(".png"));
    QVERIFY(!poppler.isNull());
    poppler = poppler.convertToFormat(QImage::Format_Grayscale8);

    // Taking poppler's size makes the cells of both images line up. A new QImage holds undefined
    // pixels, so it must be filled before painting.
    QImage nosso(poppler.size(), QImage::Format_Grayscale8);
    nosso.fill(Qt::white);
    {
        // The block ends the painter before the image is saved or read.
        QPainter painter(&nosso);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The page is drawn in units of 1/1440 inch and the image has 72 pixels to the inch, so
        // 1440 units become 72 pixels.
        painter.scale(72.0 / 1440, 72.0 / 1440);
        relatorio::pintaPagina(painter, doc.pagina(1));
    }
    if (qEnvironmentVariableIsSet("RELATORIO_IMAGENS")) {
        nosso.save(QStringLiteral("/tmp/report_nosso.png"));
        poppler.save(QStringLiteral("/tmp/report_poppler.png"));
    }
    // Ink in the same places: 8 x 8 pixel cells, each inked cell of one image matched by ink in
    // the same cell of the other or a neighbour (anti-aliasing moves edges by a pixel).
    const int lado = 8;
    // Whole cells only: a width of 595 gives 74 columns, and the last 3 pixels are left out of the
    // comparison.
    const int colunas = nosso.width() / lado;
    const int linhas = nosso.height() / lado;
    // A cell has ink when at least one of its pixels is darker than 200, where 0 is black and 255
    // white. Pixel (17, 9) falls in column 2 of row 1, index colunas + 2.
    auto tinta = [&](const QImage &img) {
        std::vector<bool> t(size_t(colunas * linhas));
        for (int y = 0; y < linhas * lado; ++y) {
            const uchar *l = img.constScanLine(y);
            for (int x = 0; x < colunas * lado; ++x)
                if (l[x] < 200)
                    t[size_t((y / lado) * colunas + x / lado)] = true;
        }
        return t;
    };
    const std::vector<bool> a = tinta(nosso);
    const std::vector<bool> b = tinta(poppler);
    // Tries the cell and the eight around it. The limits are tested before the index is used,
    // since cells at the border have fewer neighbours.
    auto vizinha = [&](const std::vector<bool> &t, int c, int l) {
        for (int dl = -1; dl <= 1; ++dl)
            for (int dc = -1; dc <= 1; ++dc) {
                const int cc = c + dc, ll = l + dl;
                if (cc >= 0 && ll >= 0 && cc < colunas && ll < linhas && t[size_t(ll * colunas + cc)])
                    return true;
            }
        return false;
    };
    int comTinta = 0;
    int diferentes = 0;
    for (int l = 0; l < linhas; ++l)
        for (int c = 0; c < colunas; ++c) {
            const bool ta = a[size_t(l * colunas + c)];
            const bool tb = b[size_t(l * colunas + c)];
            comTinta += ta ? 1 : 0;
            // Compared in both directions, so ink missing from the PDF and ink that only the PDF
            // has both count.
            if ((ta && !vizinha(b, c, l)) || (tb && !vizinha(a, c, l)))
                ++diferentes;
        }
    // Two blank pages would agree perfectly, so a minimum of ink is required as well.
    QVERIFY(comTinta > 50);
    QVERIFY2(diferentes == 0, qPrintable(QStringLiteral("%1 of %2").arg(diferentes).arg(comTinta)));
}

// A long document is painted in page ranges side by side and joined: it reads back exactly as
// the file painted in one pass, with the same title, pages and page sizes.
void TstSaidaPdf::documentoLongoEmPartesIgualAoDeUmaVez()
{
    ReportDocument doc;
    doc.setNomeDocumento(QStringLiteral("Diário de Viagens"));
    doc.iniciaDocumento();
    // Going past the single-pass size makes the document qualify for splitting, and the check on
    // partesPdf below confirms it.
    const int total = int(relatorio::PaginasPdfDeUmaVez) + 37;
    for (int i = 1; i <= total; ++i) {
        if (i > 1) {
            // Pages 3, 10, 17 and so on are landscape. The orientation is set before novaPagina
            // because it applies to the page being opened.
            doc.setOrientacao(i % 7 == 3 ? 1 : 0); // landscape pages in between
            doc.novaPagina();
        }
        doc.curX = 1000;
        doc.curY = 1000;
        doc.paragrafo(QStringLiteral("Página %1 — ação, coração & <Évora> \"Ílhavo\" ç €").arg(i));
        doc.linha(1000, 2000, 5000, 2000);
    }
    doc.terminaDocumento();
    QVERIFY(relatorio::partesPdf(doc.paginas().size(), 8) > 1);
    QCOMPARE(relatorio::partesPdf(relatorio::PaginasPdfDeUmaVez - 1, 8), size_t(1));

    const QString umaVez = m_dir.filePath(QStringLiteral("uma_vez.pdf"));
    const QString emPartes = m_dir.filePath(QStringLiteral("em_partes.pdf"));
    // With 1 the file is painted in one pass and serves as the reference for the one painted with
    // 5.
    QVERIFY(relatorio::escrevePdf(doc, umaVez, 1));
    QVERIFY(relatorio::escrevePdf(doc, emPartes, 5));

    const QString texto = corre(QStringLiteral("pdftotext"), {umaVez, QStringLiteral("-")});
    const QString ultima = QStringLiteral("Página %1 — ação, coração & <Évora> \"Ílhavo\" ç €").arg(total);
    // The reference must hold the last page's text. Otherwise two empty outputs from pdftotext
    // would compare as equal.
    QVERIFY(texto.contains(ultima));
    QCOMPARE(corre(QStringLiteral("pdftotext"), {emPartes, QStringLiteral("-")}), texto);
    QCOMPARE(corre(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), emPartes, QStringLiteral("-")}),
             corre(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), umaVez, QStringLiteral("-")}));

    // Title, creator, page count and every page's size and rotation.
    auto info = [&](const QString &f) {
        // With a page range pdfinfo prints size and rotation for each page. The filter keeps the
        // stable lines and drops those such as the creation date, which may differ between two
        // files with the same content.
        QStringList linhas = corre(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                              QStringLiteral("-l"), QString::number(total), f})
                                 .split(u'\n');
        linhas.removeIf([](const QString &l) {
            return !(l.startsWith(QStringLiteral("Title")) || l.startsWith(QStringLiteral("Creator"))
                     || l.startsWith(QStringLiteral("Pages")) || l.startsWith(QStringLiteral("Page ")));
        });
        return linhas;
    };
    const QStringList esperado = info(umaVez);
    QVERIFY2(esperado.contains(QStringLiteral("Title:           Diário de Viagens")),
             qPrintable(esperado.join(u'\n')));
    QVERIFY(esperado.contains(QStringLiteral("Pages:           %1").arg(total)));
    // Confirms that the landscape pages really are in the reference, so that the comparison of
    // sizes has something to catch.
    QVERIFY(esperado.filter(QStringLiteral("842 x 595")).size() > 50);
    QCOMPARE(info(emPartes), esperado);
}

// Parts taken by whichever thread is free join the file in their own order, and a part that
// cannot be painted leaves the whole file refused, not cut short. A part whose painter throws
// (memory running out) hands the exception to the caller once every thread has ended.
void TstSaidaPdf::partesJuntasPorOrdem_data()
{
    QTest::addColumn<int>("partes");
    QTest::addColumn<int>("fios");
    QTest::addColumn<int>("falha"); // the part that cannot be painted, or -1
    QTest::addColumn<int>("lanca"); // the part whose painter throws std::bad_alloc, or -1
    QTest::newRow("more parts than threads") << 7 << 3 << -1 << -1;
    QTest::newRow("one thread") << 4 << 1 << -1 << -1;
    QTest::newRow("more threads than parts") << 2 << 8 << -1 << -1;
    QTest::newRow("a part fails") << 6 << 3 << 4 << -1;
    QTest::newRow("the first part fails") << 3 << 2 << 0 << -1;
    QTest::newRow("a part runs out of memory") << 6 << 3 << -1 << 4;
    QTest::newRow("the first part runs out of memory") << 3 << 2 << -1 << 0;
}

void TstSaidaPdf::partesJuntasPorOrdem()
{
    QFETCH(int, partes);
    QFETCH(int, fios);
    QFETCH(int, falha);
    QFETCH(int, lanca);
    // The row's four numbers go into the name, so the check that a refused file does not exist
    // cannot meet the file of another row.
    const QString ficheiro = m_dir.filePath(QStringLiteral("partes_%1_%2_%3_%4.pdf").arg(partes).arg(fios).arg(falha).arg(lanca));
    bool ok = false;
    bool semMemoria = false;
    try {
        // The painter gets the part number, the number of the thread running it and a writer to
        // paint on. It may run on several threads at once, so it only reads the captured values.
        ok = relatorio::pintaEmPartes(
            std::size_t(partes), fios,
            [&](std::size_t k, std::size_t fio, QPdfWriter &pdf) {
                if (int(k) == lanca)
                    throw std::bad_alloc();
                // A thread number outside 0 to fios - 1 is treated as a failed part too, which
                // would make the rows that expect a file fail.
                if (int(k) == falha || fio >= std::size_t(fios))
                    return false;
                QPainter p(&pdf);
                // A new PDF writer already has its first page, so newPage is called only between
                // the two sheets. Calling it for the first one would put an empty page in front of
                // every part.
                for (int pagina = 0; pagina < 2; ++pagina) {
                    if (pagina > 0)
                        pdf.newPage();
                    p.drawText(QPointF(100, 100), QStringLiteral("Parte %1 folha %2").arg(k).arg(pagina));
                }
                return p.end();
            },
            ficheiro);
    } catch (const std::bad_alloc &) {
        // The exception skips the assignment, so ok keeps its initial false and the checks below
        // treat the row as a refused file.
        semMemoria = true;
    }
    QCOMPARE(semMemoria, lanca >= 0);
    QCOMPARE(ok, falha < 0 && lanca < 0);
    if (!ok) {
        QVERIFY(!QFileInfo::exists(ficheiro));
        return;
    }
    QStringList esperado;
    for (int k = 0; k < partes; ++k)
        esperado << QStringLiteral("Parte %1 folha 0").arg(k) << QStringLiteral("Parte %1 folha 1").arg(k);
    // pdftotext ends each page with a form feed, which would stand in front of the next page's
    // first line. Unless it is removed, the filter on "Parte" would drop every sheet after the
    // first.
    QStringList lido = corre(QStringLiteral("pdftotext"), {ficheiro, QStringLiteral("-")}).remove(u'\f').split(u'\n');
    lido.removeIf([](const QString &l) { return !l.startsWith(QStringLiteral("Parte")); });
    QCOMPARE(lido, esperado);
}

ZELVANI_TEST_MAIN(TstSaidaPdf)
#include "tst_saida_pdf.moc"
