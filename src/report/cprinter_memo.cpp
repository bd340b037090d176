// cPrinter: rich-text memos, written run by run as flowing text inside a rectangle.
#include "report/cprinter.h"

#include "report/documento_relatorio.h"
#include "report/leitor_rtf.h"

#include <cmath>

namespace {

// A stretch of characters with the same formatting. It has no end of its own: it runs to the next
// one's inicio or to the end of the text.
struct Trecho {
    qsizetype inicio = 0; // 0-based
    int alinhamento = 0;
    QString fonte;
    double tamanho = 0;
    bool negrito = false, italico = false, sublinhado = false, riscado = false;
    quint32 cor = 0;
};

// Compares each character's format with the last one seen and opens a run where they differ.
// formatos is read with the index of texto, so it needs an entry for each character.
QList<Trecho> trechos(const TextoRtf &t)
{
    QList<Trecho> r;
    FormatoCaracter visto;
    // With no font and size 0 to compare against, a first character that has either opens a run at
    // 0.
    visto.fonte.clear();
    visto.tamanho = 0;
    for (qsizetype i = 0; i < t.texto.size(); ++i) {
        const FormatoCaracter &f = t.formatos[i];
        const double inteiro = std::nearbyint(visto.tamanho);
        const bool mudou = f.fonte != visto.fonte || f.tamanho != inteiro || f.negrito != visto.negrito
                           || f.italico != visto.italico || f.sublinhado != visto.sublinhado
                           || f.riscado != visto.riscado || f.cor != visto.cor || f.alinhamento != visto.alinhamento;
        if (!mudou)
            continue;
        visto = f;
        Trecho tr;
        tr.inicio = i;
        tr.alinhamento = f.alinhamento;
        // A blank font name takes the previous run's font, or Times New Roman at the start.
        tr.fonte = !f.fonte.trimmed().isEmpty() ? f.fonte
                   : r.isEmpty()                 ? QStringLiteral("Times New Roman")
                                                 : r.last().fonte;
        tr.tamanho = std::nearbyint(f.tamanho);
        tr.negrito = f.negrito;
        tr.italico = f.italico;
        tr.sublinhado = f.sublinhado;
        tr.riscado = f.riscado;
        tr.cor = f.cor;
        r.append(tr);
    }
    return r;
}

} // namespace

// Turns the rectangle into page margins, lets the text flow run by run and returns the cursor
// height in millimetres. While m_imprimindoMemo is set, a page break restores the memo's margins,
// colour, font and spacing from the members filled here. Blank text leaves the cursor where it
// was.
float cPrinter::PrintMemoRTF(const QString &TextRTF, double PosY, double PosX, double MaxWidth, double MaxHeight,
                             std::optional<double> LineDistance)
{
    ReportDocument &d = doc();
    m_imprimindoMemo = true;
    const TextoRtf lido = leRtf(TextRTF);
    if (lido.texto.trimmed().isEmpty() || TextRTF.isEmpty()) {
        m_imprimindoMemo = false;
        return ConvertTWmm(d.curY);
    }
    const QList<Trecho> runs = trechos(lido);

    const double x = ConvertmmTW(PosX);
    const double y = ConvertmmTW(PosY);
    // A zero limit means the space available. Both are worked out before the margins change,
    // because mX and mY depend on them.
    if (MaxHeight == 0)
        MaxHeight = mY();
    if (MaxWidth == 0)
        MaxWidth = mX() - PosX;
    const double largura = ConvertmmTW(MaxWidth);
    const double altura = ConvertmmTW(MaxHeight);
    d.curX = x;
    d.curY = y;
    const ReportDocument::Margens antes = d.margens;
    m_corAntesMemo = d.corTexto;
    d.margens.esquerda = x;
    // PosX and PosY count from the page edge here, not from the margins. On a 210 mm page, PosX 20
    // and width 100 leave a right margin of 90.
    d.margens.direita = d.larguraPagina() - x - largura;
    d.margens.topo = y;
    d.margens.fundo = d.alturaPagina() - y - altura;
    d.recuo = 0;
    m_margensMemo = {d.margens.esquerda, d.margens.direita, d.margens.topo, d.margens.fundo};
    if (!LineDistance) {
        d.espacoLinhas = EspacoLinhas{};
    } else {
        d.espacoLinhas = EspacoLinhas::fixoTwips(ConvertmmTW(*LineDistance));
    }
    m_espacoMemoFixo = d.espacoLinhas.fixo;
    m_espacoMemoValor = d.espacoLinhas.valor;

    // regista reads the document's font, so the first run's font is lent to it and then taken
    // back. A failure here does not stop the memo from printing.
    try {
        const Trecho &primeiro = runs.front();
        const relatorio::Fonte fonte = d.fonte;
        d.fonte.nome = primeiro.fonte;
        d.fonte.tamanho = primeiro.tamanho;
        d.fonte.negrito = primeiro.negrito;
        d.fonte.italico = primeiro.italico;
        // The log swaps codes 1 and 2; any other alignment is logged as 0.
        const int alinhamento = primeiro.alinhamento == 1 ? 2 : primeiro.alinhamento == 2 ? 1 : 0;
        regista(lido.texto, float(PosX), float(PosY), 0, alinhamento);
        d.fonte = fonte;
    } catch (...) {
    }

    for (qsizetype k = 0; k < runs.size(); ++k) {
        const Trecho &t = runs[k];
        try {
            PFont(t.fonte, std::optional<double>(t.tamanho), t.negrito, t.italico, t.sublinhado);
            // Kept before the text is written, since writing it can break the page and
            // aoNovaPagina then needs this run's font; the same goes for m_corMemo.
            m_fonteMemo = {t.fonte, t.tamanho, t.negrito, t.italico, t.sublinhado, t.riscado};
            d.fonte.riscado = t.riscado;
            PColor(qint32(t.cor));
            m_corMemo = t.cor;
            // With runs starting at 0 and 12 in a text of 20, the pieces are characters 0-11 and
            // 12-19.
            const qsizetype fim = k + 1 < runs.size() ? runs[k + 1].inicio : lido.texto.size();
            QString pedaco = lido.texto.mid(t.inicio, fim - t.inicio);
            if (t.alinhamento == 0)
                d.alinhamento = 9;
            else if (t.alinhamento == 1)
                d.alinhamento = 8;
            else if (t.alinhamento == 2)
                d.alinhamento = 7;
            // At most one leading break character is dropped; a piece that was nothing else is not
            // written.
            if (pedaco.startsWith(u'\r') || pedaco.startsWith(u'\n'))
                pedaco.remove(0, 1);
            if (!pedaco.isEmpty())
                d.continuaTexto(pedaco);
        } catch (...) {
        }
    }

    d.margens.esquerda = antes.esquerda;
    d.margens.direita = antes.direita;
    d.margens.topo = antes.topo;
    d.margens.fundo = antes.fundo;
    d.corTexto = m_corAntesMemo;
    m_imprimindoMemo = false;
    return ConvertTWmm(d.curY);
}
