// Painting kept text shapes gives what drawing each text afresh gives: the same PDF text at
// the same places, the same underlines and strike-outs, the same pixels on screen.
#include "apoio_relatorio.h"
#include "report/medidor_texto.h"
#include "report/pintor_pagina.h"
#include "support/main_teste.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace relatorio;

namespace {

using apoio::fonte;

// Builds one page of repeated texts and paints it in two ways, with pintaPagina() and with plain
// drawText calls in pintaAfresco(), then compares the results as PDF and as a screen image. Both
// outputs start from the same PaginaRelatorio, so a difference can come only from the painting.
// pintaPagina() is run several times before its result is used, so that the comparison meets
// shapes that are already kept. The PDF side relies on the pdftotext and pdftoppm programs. This
// function makes a one-line item whose box and line rectangle are both the measured size of the
// text.
ItemTexto texto(const QString &t, double x, double y, const Fonte &f, CorWin cor = 0)
{
    const double w = medidorQt()->largura(f, t);
    const double h = medidorQt()->alturaLinha(f);
    ItemTexto i;
    i.caixa = QRectF(x, y, w, h);
    i.linhas.append(LinhaTexto{t, QRectF(x, y, w, h), false});
    i.fonte = f;
    i.cor = cor;
    return i;
}

// Texts repeated down the page, as listings repeat dates, amounts and headings.
PaginaRelatorio pagina()
{
    PaginaRelatorio p;
    // A4 in twips, at 1440 to the inch.
    p.tamanho = QSizeF(11906, 16838);
    const Fonte normal = fonte(QStringLiteral("Times New Roman"), 8);
    // The last style has all four flags on, so underline and strike-out are also tried together.
    const Fonte estilos[] = {normal,
                             fonte(QStringLiteral("Arial"), 7, true),
                             fonte(QStringLiteral("Times New Roman"), 10, false, true),
                             fonte(QStringLiteral("Arial"), 9, false, false, true),
                             fonte(QStringLiteral("Courier New"), 8, false, false, false, true),
                             fonte(QStringLiteral("Times New Roman"), 12, true, true, true, true)};
    // One text ends in blanks, where the length of an underline could differ between the two ways
    // of painting.
    const QString textos[] = {QStringLiteral("12/03/2026"), QStringLiteral("1.234,56"),
                              QStringLiteral("Conceição Magalhães — Évora"), QStringLiteral("AVATAR Wolf fi fl  "),
                              QStringLiteral("Carregamento para deslocação núm...")};
    double y = 600;
    for (int volta = 0; volta < 3; ++volta)
        for (const Fonte &f : estilos) {
            double x = 600;
            for (const QString &t : textos) {
                // The third round repeats the same texts and fonts in another colour, so a kept
                // shape must not bring back the colour of its first use.
                p.itens.emplace_back(texto(t, x, y, f, volta == 2 ? 255 : 0));
                x += medidorQt()->largura(f, t) + 300;
            }
            // Eighteen rows of 400 twips starting at 600 end at 7400, well inside the page, and
            // leave room between lines even at 12 points.
            y += 400;
        }
    ItemTexto justificada = texto(QStringLiteral("linha esticada até à margem"), 600, y, normal);
    // Widened beyond the natural width, so that justifying has space to share out between the
    // words.
    justificada.linhas[0].rect.setWidth(6000);
    justificada.linhas[0].justificada = true;
    p.itens.emplace_back(justificada);
    // A rule after the texts checks that the pen is set again when the kind of item changes.
    p.itens.emplace_back(ItemLinha{QPointF(600, y + 400), QPointF(6000, y + 400), Caneta{}});
    return p;
}

// Every text drawn afresh with drawText, the way pages were painted before shapes were kept.
void pintaAfresco(QPainter &painter, const PaginaRelatorio &p)
{
    painter.save();
    for (const ItemPagina &item : p.itens) {
        if (const auto *t = std::get_if<ItemTexto>(&item)) {
            const QFont f = fonteQt(t->fonte);
            painter.setFont(f);
            painter.setPen(corQt(t->cor));
            for (const LinhaTexto &l : t->linhas) {
                // Justified text needs a rectangle to stretch to; the other form takes just a
                // starting point.
                if (l.justificada)
                    painter.drawText(l.rect, Qt::AlignJustify | Qt::AlignTop | Qt::TextSingleLine, l.texto);
                else
                    painter.drawText(QPointF(l.rect.left(), l.rect.top() + QFontMetricsF(f).ascent()), l.texto);
            }
        } else if (const auto *l = std::get_if<ItemLinha>(&item)) {
            QPen pen(corQt(l->caneta.cor));
            // A cosmetic pen stays one device pixel wide whatever the painter's scale.
            pen.setCosmetic(true);
            pen.setWidthF(1);
            painter.setPen(pen);
            painter.drawLine(l->inicio, l->fim);
        }
    }
    painter.restore();
}

void escrevePdf(const QString &caminho, const std::function<void(QPainter &)> &pinta)
{
    QPdfWriter pdf(caminho);
    // At 1440 dots per inch one painter unit is one twip, so page coordinates need no scaling.
    // This and the page setup come before the painter, which starts the first page.
    pdf.setResolution(1440);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Declared after the writer, so it is destroyed first and finishes the document before the
    // function returns.
    QPainter painter(&pdf);
    pinta(painter);
}

QString corre(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    // A program that cannot start, takes over a minute or ends with an error gives a marker text
    // with its error output, which then shows up in the failed comparison.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(programa, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Palavra {
    QString texto;
    QRectF caixa;
};

std::vector<Palavra> palavras(const QString &bbox)
{
    // Groups 1 to 4 are the left, top, right and bottom edges, and group 5 is the word. Static, so
    // the pattern is compiled once.
    static const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    std::vector<Palavra> r;
    for (auto it = re.globalMatch(bbox); it.hasNext();) {
        const auto m = it.next();
        r.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return r;
}

int pixelsDiferentes(const QImage &a, const QImage &b)
{
    // Different sizes give -1, which no caller takes for a match, and keep the loops from reading
    // outside the smaller image.
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

} // namespace

class TstPintorPagina : public QObject {
    Q_OBJECT
private slots:
    void pdfComoDesenhadoAfresco();
    void ecraComoDesenhadoAfresco();
};

void TstPintorPagina::pdfComoDesenhadoAfresco()
{
    QTemporaryDir pasta;
    const PaginaRelatorio p = pagina();
    const QString afresco = pasta.filePath(QStringLiteral("afresco.pdf"));
    const QString pintado = pasta.filePath(QStringLiteral("pintado.pdf"));
    escrevePdf(afresco, [&](QPainter &painter) { pintaAfresco(painter, p); });
    // Painted again and again: the last time every text has its shape kept.
    for (int vez = 0; vez < 4; ++vez)
        escrevePdf(pintado, [&](QPainter &painter) { pintaPagina(painter, p); });

    const QString textoAfresco = corre(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), afresco, QStringLiteral("-")});
    // Without this, two failed runs of pdftotext could give equal error texts and pass as a match.
    QVERIFY(textoAfresco.contains(QStringLiteral("Conceição Magalhães — Évora")));
    QCOMPARE(corre(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pintado, QStringLiteral("-")}), textoAfresco);

    const std::vector<Palavra> esperadas =
        palavras(corre(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), afresco, QStringLiteral("-")}));
    const std::vector<Palavra> obtidas =
        palavras(corre(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pintado, QStringLiteral("-")}));
    // Guards against a pattern that finds nothing, since two empty lists would agree.
    QVERIFY(esperadas.size() > 50);
    QCOMPARE(obtidas.size(), esperadas.size());
    for (size_t i = 0; i < esperadas.size(); ++i) {
        QCOMPARE(obtidas[i].texto, esperadas[i].texto);
        const QRectF &a = esperadas[i].caixa;
        const QRectF &b = obtidas[i].caixa;
        // Allows for rounding in the printed coordinates, but not for a shift that could be seen.
        QVERIFY2(std::abs(a.left() - b.left()) < 0.01 && std::abs(a.top() - b.top()) < 0.01
                     && std::abs(a.right() - b.right()) < 0.01 && std::abs(a.bottom() - b.bottom()) < 0.01,
                 qPrintable(esperadas[i].texto));
    }

    // Underlines and strike-outs come out where they did: the rendered pages match.
    for (const QString &f : {afresco, pintado})
        corre(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                                           QStringLiteral("-png"), QStringLiteral("-singlefile"), f, f});
    const QImage imgAfresco(afresco + QStringLiteral(".png"));
    const QImage imgPintado(pintado + QStringLiteral(".png"));
    // Two images that failed to load have the same empty size and would count zero different
    // pixels.
    QVERIFY(!imgAfresco.isNull());
    QCOMPARE(pixelsDiferentes(imgAfresco, imgPintado), 0);
}

void TstPintorPagina::ecraComoDesenhadoAfresco()
{
    const PaginaRelatorio p = pagina();
    // The preview paints twips scaled down to the screen.
    const auto pinta = [&](const std::function<void(QPainter &)> &f) {
        // At this scale an A4 page is 800 pixels wide and about 1131 high, so the image takes in
        // practically all of it.
        QImage img(800, 1130, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        // Both ways of painting go through this lambda, with the same hints and scale, so these
        // cannot cause a difference.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(800.0 / 11906, 800.0 / 11906);
        f(painter);
        return img;
    };
    const QImage afresco = pinta([&](QPainter &painter) { pintaAfresco(painter, p); });
    // These images are thrown away; the passes only give the shapes time to be kept before the one
    // that counts.
    for (int vez = 0; vez < 3; ++vez)
        pinta([&](QPainter &painter) { pintaPagina(painter, p); });
    const QImage pintado = pinta([&](QPainter &painter) { pintaPagina(painter, p); });
    QCOMPARE(pixelsDiferentes(afresco, pintado), 0);
}

ZELVANI_TEST_MAIN(TstPintorPagina)
#include "tst_pintor_pagina.moc"
