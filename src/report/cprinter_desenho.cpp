// cPrinter: colours, fills, fonts, boxes and lines; the item log's entries.
#include "report/cprinter.h"

#include "report/documento_relatorio.h"
#include "util/runtime_error.h"

#include <cmath>

// Builds one log entry from the arguments, in millimetres, and from the document's page and font
// at the moment of the call. A caller that wants another font logged must set it first, as
// PrintMemoRTF does.
void cPrinter::regista(const QVariant &valor, float posX, float posY, int tp, int alinhamento, float x2, float y2)
{
    const ReportDocument &d = doc();
    ItemRegisto i;
    i.valor = valor;
    i.posX = posX;
    i.posY = posY;
    i.pagina = d.paginaActual();
    i.fonteNome = d.fonte.nome;
    // Rounds to a whole number, with halves going to the even neighbour in the default rounding
    // mode: 8.5 is logged as 8 and 9.5 as 10.
    i.fonteTamanho = qint16(std::nearbyint(d.fonte.tamanho));
    i.sublinhado = d.fonte.sublinhado;
    i.negrito = d.fonte.negrito;
    i.italico = d.fonte.italico;
    i.tp = tp;
    i.alinhamento = alinhamento;
    i.x2 = x2;
    i.y2 = y2;
    i.pi = ConvertTWmm(m_inicialLine.value_or(0));
    // initPrint sets the jump line to the page height when none was chosen, so that value is
    // logged as 0, the same as no jump line.
    i.pe = (m_jumpLine && *m_jumpLine == d.alturaPagina()) ? 0.f : ConvertTWmm(m_jumpLine.value_or(0));
    m_registo.adiciona(std::move(i));
}

qint32 cPrinter::PColor(qint32 Color)
{
    doc().corTexto = quint32(Color);
    return 0;
}

// These settings stay in the document for later shapes. pBox, pLine and pCircle replace the pen
// width for their own stroke and then put this one back.
qint32 cPrinter::PFill(qint32 BrushStyle, qint32 PenStyle, qint32 BrushColor, qint32 PenColor, double PenWidth_mm)
{
    ReportDocument &d = doc();
    d.pincel.cor = quint32(BrushColor);
    d.pincel.estilo = BrushStyle;
    d.caneta.cor = quint32(PenColor);
    d.caneta.estilo = PenStyle;
    d.caneta.largura = ConvertmmTW(PenWidth_mm);
    return 0;
}

qint32 cPrinter::PFont(std::optional<QString> Name, std::optional<double> Size, std::optional<bool> Bold,
                       std::optional<bool> Italic, std::optional<bool> Underline)
{
    double tamanho = Size.value_or(0);
    // tamanho is a named double, so this call picks the overload taking a reference. The 0 to 8
    // replacement made there changes this local and not the caller's value. Without a Size the
    // current size stays.
    if (Size)
        return PFont(std::move(Name), tamanho, Bold, Italic, Underline);
    ReportDocument &d = doc();
    if (Bold)
        d.fonte.negrito = *Bold;
    if (Name)
        d.fonte.nome = *Name;
    if (Italic)
        d.fonte.italico = *Italic;
    if (Underline)
        d.fonte.sublinhado = *Underline;
    return 0;
}

qint32 cPrinter::PFont(std::optional<QString> Name, double &Size, std::optional<bool> Bold,
                       std::optional<bool> Italic, std::optional<bool> Underline)
{
    ReportDocument &d = doc();
    if (Bold)
        d.fonte.negrito = *Bold;
    if (Name)
        d.fonte.nome = *Name;
    // A size of 0 becomes 8 and is written back, so the caller sees the size really used.
    if (Size == 0)
        Size = 8;
    d.fonte.tamanho = Size;
    if (Italic)
        d.fonte.italico = *Italic;
    if (Underline)
        d.fonte.sublinhado = *Underline;
    return 0;
}

QVariant cPrinter::pBox(double y, double x, double Comprimento, double Altura, double Exp, double Ang1, double Ang2)
{
    ReportDocument &d = doc();
    // Positions count from the top and left margins, while width and height are only converted.
    const double X = double(ConvertmmTW(x)) + d.margens.esquerda;
    const double Y = double(ConvertmmTW(y)) + d.margens.topo;
    const double W = ConvertmmTW(Comprimento);
    const double H = ConvertmmTW(Altura);
    const double antes = d.caneta.largura;
    // Exp is in tenths of a millimetre: 5 gives a 0.5 mm stroke.
    d.caneta.largura = ConvertmmTW(Exp / 10);
    d.rectangulo(X, Y, X + W, Y + H, Ang1, Ang2);
    d.caneta.largura = antes;
    return QVariant();
}

qint32 cPrinter::pLine(double Y1, double X1, std::optional<double> Y2, std::optional<double> X2, double Exp)
{
    // The entry is logged before the end point is checked, with 0 for a missing coordinate.
    regista(QStringLiteral(""), float(X1), float(Y1), 2, 0, float(X2.value_or(0)), float(Y2.value_or(0)));
    if (!Y2 || !X2)
        throw RuntimeError(449, QStringLiteral("Argument not optional"));
    ReportDocument &d = doc();
    const double x1 = double(ConvertmmTW(X1)) + d.margens.esquerda;
    const double y1 = double(ConvertmmTW(Y1)) + d.margens.topo;
    const double x2 = double(ConvertmmTW(*X2)) + d.margens.esquerda;
    const double y2 = double(ConvertmmTW(*Y2)) + d.margens.topo;
    const double antes = d.caneta.largura;
    // A pen style other than 0 draws with width 0 and ignores Exp.
    d.caneta.largura = d.caneta.estilo != 0 ? 0 : double(ConvertmmTW(Exp / 10));
    d.linha(x1, y1, x2, y2);
    d.caneta.largura = antes;
    return 0;
}
