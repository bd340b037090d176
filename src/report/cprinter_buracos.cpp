// cPrinter: one character per box, digit groups, check boxes.
#include "report/cprinter.h"

#include "report/documento_relatorio.h"
#include "util/numeros.h"
#include "util/regionais.h"

namespace {
// Takes out both separators of the current regional settings: with "." and ",", "1.234,56" becomes
// "123456". The place of the decimals is then gone from the text, so the caller has to know how
// many there are.
QString semSeparadores(QString t)
{
    const DefRegionais &r = DefRegionais::actuais();
    if (!r.SeparadorMilhares.isEmpty())
        t.remove(r.SeparadorMilhares);
    if (!r.SeparadorDecimal.isEmpty())
        t.remove(r.SeparadorDecimal);
    return t;
}
} // namespace

// Each character gets its own box, DistChar apart. For "123" at sngCol 100, DistChar 5 and
// WidthBuracos 4, "R" puts 3 in 96-100, 2 in 91-95 and 1 in 86-90; "L" puts 1 in 100-104 and 2 in
// 105-109. Sentido works in either case, and other values print nothing.
void cPrinter::PrintStringNosBuracos(const QString &strToPrint, double sngLinha, double sngCol, double DistChar,
                                     double WidthBuracos, const QString &Sentido, bool TiraSeparadores)
{
    QString t = strToPrint.trimmed();
    if (t.isEmpty())
        return;
    if (TiraSeparadores)
        t = semSeparadores(t);
    const QString sentido = Sentido.toUpper();
    if (sentido == u"R") {
        for (qsizetype k = 0; k < t.size(); ++k) {
            const double direita = sngCol - double(k) * DistChar;
            c(QString(t.at(t.size() - 1 - k)), sngLinha, direita - WidthBuracos, direita);
        }
    } else if (sentido == u"L") {
        for (qsizetype k = 0; k < t.size(); ++k) {
            const double esquerda = sngCol + double(k) * DistChar;
            c(QString(t.at(k)), sngLinha, esquerda, esquerda + WidthBuracos);
        }
    }
}

void cPrinter::PrintGruposNosBuracos(const QString &strToPrint, qint32 NumDigGrupo, double sngLinha, double sngCol,
                                     double DistChar, double DistGrupos, bool TiraSeparadores, qint32 NumDecimais,
                                     double DistGruposDec, bool FiltraZeros, bool ParentesisNeg)
{
    if (strToPrint.isEmpty())
        return;
    Moeda valor;
    try {
        // Text that does not convert counts as zero: FiltraZeros then suppresses it, otherwise its
        // characters are still drawn.
        valor = TextoParaMoeda(strToPrint);
    } catch (...) {
        valor = Moeda();
    }
    const bool negativo = valor < Moeda();
    if (FiltraZeros && valor == Moeda())
        return;
    QString t = strToPrint;
    if (TiraSeparadores) {
        t = semSeparadores(t);
        if (negativo)
            t.remove(u'-');
    }
    struct Grupo {
        QString texto;
        bool decimais = false;
    };
    // One empty group is there from the start, so grupos.last() is valid even when no text is
    // left; corta fills it before appending others.
    QList<Grupo> grupos{Grupo{}};
    auto corta = [&grupos](const QString &g, bool decimais) {
        if (grupos.last().texto.isEmpty())
            grupos.last() = Grupo{g, decimais};
        else
            grupos.append(Grupo{g, decimais});
    };
    QString pendente;
    bool decimaisCortados = false;
    // Groups are cut from the right. "123456" with NumDecimais 2 and NumDigGrupo 3 gives "56" as
    // decimals, then "234", then "1". The decimals are tested first, so they win when both sizes
    // are equal.
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        pendente.prepend(t.at(i));
        if (NumDecimais > 0 && !decimaisCortados && pendente.size() == NumDecimais) {
            corta(pendente, true);
            decimaisCortados = true;
            pendente.clear();
        }
        if (NumDigGrupo > 0 && pendente.size() == NumDigGrupo) {
            corta(pendente, false);
            pendente.clear();
        }
    }
    if (!pendente.isEmpty())
        corta(pendente, false);
    if (negativo && ParentesisNeg) {
        l(QStringLiteral(")"), sngLinha, sngCol - 0.5);
        // The last group in the list is the leftmost on paper, so the bracket takes the box before
        // the first digit.
        grupos.last().texto.prepend(u'(');
    }
    double borda = sngCol;
    for (const Grupo &g : grupos) {
        PrintStringNosBuracos(g.texto, sngLinha, borda, DistChar, DistChar, QStringLiteral("R"), true);
        // The distances run from right edge to right edge, so they must include the width of the
        // group just drawn: three digits at DistChar 5 already fill 15.
        borda -= g.decimais ? DistGruposDec : DistGrupos;
    }
}

void cPrinter::PrintCheckBox(qint32 Value, double y, double x, double BoxHeight, double BoxWidth, bool PrintOutLine,
                             double GrossRisco, double GrossCaixa, double Folga)
{
    ReportDocument &d = doc();
    const relatorio::Pincel pincel = d.pincel;
    const int estiloCaneta = d.caneta.estilo;
    const relatorio::CorWin corCaneta = d.caneta.cor;
    PFill(1, 0, 0xFFFFFF, 0, 0.1);
    if (PrintOutLine)
        pBox(y, x, BoxWidth, BoxHeight, GrossCaixa, 0, 0);
    // Only -1 draws the cross; 1 leaves the box blank. GrossRisco is in tenths of a millimetre, as
    // pLine expects.
    if (Value == -1) {
        pLine(y + Folga, x + Folga, y + BoxHeight - Folga, x + BoxWidth - Folga, GrossRisco);
        pLine(y + BoxHeight - Folga, x + Folga, y + Folga, x + BoxWidth - Folga, GrossRisco);
    }
    d.pincel.estilo = pincel.estilo;
    d.pincel.cor = pincel.cor;
    d.caneta.estilo = estiloCaneta;
    d.caneta.cor = corCaneta;
}
