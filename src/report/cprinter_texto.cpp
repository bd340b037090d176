// cPrinter: the text writers l, r, c and m.
#include "report/cprinter.h"

#include "report/documento_relatorio.h"
#include "util/cls_msxml.h"
#include "util/ediv.h"

#include <QSqlField>

#include <cmath>

namespace {

// The regional value-to-text conversion; a value without text form gives "".
QString textoDe(const QVariant &valor)
{
    QVariant v = valor;
    // A QSqlField sits whole inside the variant, so its value is taken out before the null test
    // below can judge it.
    if (v.typeId() == qMetaTypeId<QSqlField>())
        v = v.value<QSqlField>().value();
    if (!v.isValid() || v.isNull())
        return QString();
    return clsMSXML::textoDeValor(v);
}

// Codes 0 to 8 run in rows of three, so the remainder is the horizontal group: 7 gives 1. Groups
// 0, 1 and 2 match the last argument that l, c and r pass to regista; 9 to 11 give 3, and other
// codes fall back to 0.
int grupoRegisto(int codigo)
{
    if (codigo >= 0 && codigo <= 8)
        return codigo % 3;
    if (codigo >= 9 && codigo <= 11)
        return 3;
    return 0;
}

// Puts the margins back in the order left, right, bottom, footer, header, top.
void repoeMargens(ReportDocument &d, const ReportDocument::Margens &m)
{
    d.margens.esquerda = m.esquerda;
    d.margens.direita = m.direita;
    d.margens.fundo = m.fundo;
    d.margens.rodape = m.rodape;
    d.margens.cabecalho = m.cabecalho;
    d.margens.topo = m.topo;
}

} // namespace

// An empty string still measures as one line, because alturaTexto starts counting at 1; r and c
// use that for their default height.
double cPrinter::alturaBloco(const QString &texto) const
{
    return doc().medeBloco(texto).height();
}

// Linha is the bottom edge of the box, in millimetres below the top margin: Linha 50 with height
// 10 puts the top edge at 40.
qint32 cPrinter::l(const QVariant &strToPrint, double Linha, double Coluna, std::optional<double> Wid,
                   std::optional<double> height, bool Fil, bool Pontinhos, std::optional<QVariant> AlignForMemo)
{
    if (!m_doc)
        return 0;
    ReportDocument &d = *m_doc;
    const ReportDocument::Margens margens = d.margens;
    try {
        // An exception from regista is swallowed so that the text is still drawn.
        regista(strToPrint, float(Coluna), float(Linha), 1, 0);
    } catch (...) {
    }
    const QString texto = textoDe(strToPrint);
    QString desenho = texto;
    double largura = 0;
    try {
        // Without a positive width the box is as wide as the widest line of the text, so
        // textoCaixa has nothing to wrap.
        if (!Wid || *Wid <= 0) {
            largura = d.larguraTexto(texto);
        } else {
            largura = ConvertmmTW(*Wid);
            if (!height) {
                desenho = FitStringToWidth(texto, largura, Pontinhos);
            } else {
                QString resto;
                desenho = FitMemoToHole(texto, qint32(std::nearbyint(*height)), qint32(std::nearbyint(*Wid)), resto,
                                        true);
            }
        }
    } catch (...) {
    }
    // Measured on desenho, the text as fitted. If the fitting threw, desenho is still the full
    // text and textoCaixa wraps it to largura.
    const double altura = height ? double(ConvertmmTW(*height)) : alturaBloco(desenho);
    const double esquerda = double(ConvertmmTW(Coluna)) + margens.esquerda;
    const double topo = double(ConvertmmTW(Linha)) + margens.topo - altura;
    const int alinhamento = d.alinhamento;
    // AlignForMemo counts by its presence, its value is not read: m has then already set the
    // alignment on the document. Otherwise 6 applies, which is left (6 % 3 = 0) and bottom (6 / 3
    // = 2).
    if (!AlignForMemo)
        d.alinhamento = 6;
    d.textoCaixa(desenho, esquerda, topo, largura, altura, Fil);
    if (!AlignForMemo)
        d.alinhamento = alinhamento;
    repoeMargens(d, margens);
    return 0;
}

// Coluna marks the right side, and the box ends 1 mm before it: Coluna 100 with Wid 30 covers 69
// to 99 mm from the left margin.
qint32 cPrinter::r(const QVariant &strToPrint, double Linha, double Coluna, std::optional<double> Wid,
                   std::optional<double> height, bool Fil)
{
    if (!m_doc)
        return 0;
    ReportDocument &d = *m_doc;
    const ReportDocument::Margens margens = d.margens;
    try {
        regista(strToPrint, float(Coluna), float(Linha), 1, 2);
    } catch (...) {
    }
    const QString texto = textoDe(strToPrint);
    // One line high whatever the text holds. With the bottom alignment 8, further lines rise above
    // the box and the last one stays on Linha.
    const double altura = height ? double(ConvertmmTW(*height)) : alturaBloco(QString());
    QString desenho = texto;
    double largura = 0;
    if (!Wid || *Wid <= 0) {
        largura = d.larguraTexto(texto);
    } else {
        largura = ConvertmmTW(*Wid);
        desenho = FitStringToWidth(texto, largura, true);
    }
    const double esquerda = double(ConvertmmTW(Coluna - 1)) + margens.esquerda - largura;
    const double topo = double(ConvertmmTW(Linha)) + margens.topo - altura;
    const int alinhamento = d.alinhamento;
    d.alinhamento = 8;
    d.textoCaixa(desenho, esquerda, topo, largura, altura, Fil);
    d.alinhamento = alinhamento;
    repoeMargens(d, margens);
    return 0;
}

qint32 cPrinter::c(const QVariant &strToPrint, double Linha, std::optional<double> Coluna,
                   std::optional<double> Coluna2, std::optional<double> height, bool Fil)
{
    ReportDocument &d = doc();
    const ReportDocument::Margens margens = d.margens;
    regista(strToPrint, Coluna ? float(*Coluna) : float(mX()) / 2, float(Linha), 1, 1);
    const QString texto = textoDe(strToPrint);
    const double altura = height ? double(ConvertmmTW(*height)) : alturaBloco(QString());
    const double col1 = Coluna ? double(ConvertmmTW(*Coluna)) : 0.0;
    double col2 = 0;
    double largura = 0;
    // Without Coluna2 the text is centred between Coluna, or the left margin, and the right
    // margin. With 20 and 80 the box is 60 wide around the midpoint 50, so it covers 20 to 80.
    if (!Coluna2) {
        col2 = d.larguraPagina() - margens.esquerda - margens.direita;
        largura = d.larguraTexto(texto);
    } else {
        col2 = ConvertmmTW(*Coluna2);
        largura = col2 - col1;
    }
    const QString desenho = FitStringToWidth(texto, largura, true);
    const double esquerda = margens.esquerda + col1 + (col2 - col1) / 2 - largura / 2;
    const double topo = double(ConvertmmTW(Linha)) + margens.topo - altura;
    const int alinhamento = d.alinhamento;
    d.alinhamento = 1;
    d.textoCaixa(desenho, esquerda, topo, largura, altura, Fil);
    d.alinhamento = alinhamento;
    repoeMargens(d, margens);
    return 0;
}

// Without a height the text flows as a paragraph and may cross pages; with one it is drawn in a
// box by l. The result is the document's curY in whole millimetres, which the box drawing itself
// does not move.
qint32 cPrinter::m(const QVariant &StringToPrint, double y, double x, std::optional<double> height,
                   std::optional<double> Width, qint32 Align, bool Fil, std::optional<double> LineDistance,
                   bool SetIndentFirstToZero, bool DevolvePosYCerta)
{
    if (!m_doc)
        return 0;
    ReportDocument &d = *m_doc;
    const QString texto = textoDe(StringToPrint);
    const double alturaTexto = d.alturaTexto(texto);
    if (!height) {
        const double xTw = ConvertmmTW(x);
        const double largura = Width ? double(ConvertmmTW(*Width))
                                     : d.larguraPagina() - d.margens.esquerda - d.margens.direita - xTw;
        const double esquerdaAntes = d.margens.esquerda;
        const double direitaAntes = d.margens.direita;
        const int alinhamentoAntes = d.alinhamento;
        d.curX = esquerdaAntes + xTw;
        // y is where the text would end if no line wrapped, so the start lies higher by the
        // measured height; wrapped lines run on below y.
        d.curY = double(ConvertmmTW(y)) - alturaTexto;
        // abreLinha and fechaLinha return curX to the left margin, so the margin itself has to
        // move for wrapped lines to start at x.
        d.margens.esquerda = d.curX;
        // The right margin is what remains beyond the paragraph: page 11906, left edge 1567 and
        // width 3000 leave 7339.
        d.margens.direita = d.larguraPagina() - (esquerdaAntes + xTw + largura);
        m_esquerdaParagrafo = qint32(std::nearbyint(esquerdaAntes + xTw));
        d.alinhamento = Align;
        m_imprimindoParagrafo = true;
        if (LineDistance)
            d.espacoLinhas = EspacoLinhas::deTexto(
                EDiv::CurToSQL(Moeda::deBruto(std::llround(*LineDistance * double(Moeda::Escala)))) + QStringLiteral("mm"));
        if (SetIndentFirstToZero)
            d.recuo = 0;
        try {
            regista(StringToPrint, float(x), float(y), 0, grupoRegisto(d.alinhamento));
        } catch (...) {
        }
        // An exception must not skip the lines below, or the narrowed margins would stay on the
        // document.
        try {
            d.paragrafo(texto);
        } catch (...) {
        }
        m_imprimindoParagrafo = false;
        d.margens.esquerda = esquerdaAntes;
        d.alinhamento = alinhamentoAntes;
        d.margens.direita = direitaAntes;
    } else {
        const int alinhamentoAntes = d.alinhamento;
        d.alinhamento = Align;
        // l expects the bottom edge, hence y plus height: y 20 and height 15 pass 35, and l comes
        // back to 20 for the top.
        l(StringToPrint, y + *height, x, Width, height, Fil, true, QVariant(Align));
        d.alinhamento = alinhamentoAntes;
    }
    const float mm = ConvertTWmm(d.curY) - (DevolvePosYCerta ? ConvertTWmm(d.margens.topo) : 0.f);
    return qint32(std::nearbyint(mm));
}
