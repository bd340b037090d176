// cPrinter: cutting texts to widths and holes, justifying, measuring in mm.
#include "report/cprinter.h"

#include "report/documento_relatorio.h"
#include "util/ediv.h"

#include <cmath>

namespace {

// Texts whose prefixes shape like the whole text does, up to the glyphs at the cut: Latin
// letters, punctuation and currency signs, one line, no controls or soft hyphens.
bool formasLocais(QStringView texto)
{
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || (u >= 0x300 && (u < 0x2000 || u >= 0x20D0)))
            return false;
    }
    return true;
}

// Where the search for a cut to `largura` with `fim` after the text starts, and the length
// (0 if none) a probe found well beyond the width. Adding characters to a Latin text never
// narrows it by more than a kerning pair or a join, far less than two line heights: once a
// prefix is that much too wide, every longer one is too wide as well. The probes fall at the
// same lengths for texts of about the same size, so texts sharing their beginning (a column of
// similar motives) find their widths already kept.
struct InicioCorte {
    qsizetype inicio = 0;
    qsizetype longoDemais = 0;
};

InicioCorte inicioCorte(const ReportDocument &d, const QString &texto, const QString &fim, double largura)
{
    if (!formasLocais(texto) || !formasLocais(fim))
        return {texto.size(), 0};
    const double limite = largura + 2 * d.medidor().alturaLinha(d.fonte);
    qsizetype abaixo = 0;
    qsizetype longoDemais = texto.size() + 1;
    qsizetype passo = 1;
    while (passo * 2 <= texto.size())
        passo *= 2;
    for (; passo >= 4; passo /= 2) {
        const qsizetype n = abaixo + passo;
        if (n >= longoDemais)
            continue;
        if (d.larguraTexto(texto.left(n) + fim) > limite)
            longoDemais = n;
        else
            abaixo = n;
    }
    return {longoDemais - 1, longoDemais <= texto.size() ? longoDemais : 0};
}

} // namespace

QString cPrinter::FitStringToWidth(const QString &texto, double largura, bool pontinhos) const
{
    const ReportDocument &d = doc();
    if (d.larguraTexto(texto) <= largura)
        return texto;
    const QString fim = pontinhos ? QStringLiteral("...") : QString();
    // The last cut proved every length from its probe up too wide and the ones between too
    // wide as well: a text that begins with the same characters up to that probe cuts alike.
    UltimoCorte &u = m_ultimoCorte;
    if (u.comprimento > 0 && u.medidor == &d.medidor() && u.fonte == d.fonte && u.largura == largura
        && u.pontinhos == pontinhos && texto.startsWith(u.prefixo) && formasLocais(texto))
        return texto.left(u.comprimento) + fim;
    const InicioCorte inicio = inicioCorte(d, texto, fim, largura);
    QString candidato;
    for (qsizetype n = inicio.inicio; n >= 1; --n) {
        candidato = texto.left(n) + fim;
        if (d.larguraTexto(candidato) <= largura) {
            if (inicio.longoDemais > 0)
                u = UltimoCorte{&d.medidor(), d.fonte, largura, pontinhos, texto.left(inicio.longoDemais), n};
            return candidato;
        }
    }
    return candidato;
}

QString cPrinter::FitMemoToHole(QString strMemo, qint32 HoleHeight, qint32 HoleWidth, QString &RestoDaString,
                                bool PoeTresPontinhosNoFim, bool blnNaoSeparaPalavras, float LineDistance)
{
    ReportDocument &d = doc();
    const double alturaBuraco = std::nearbyint(ConvertmmTW(HoleHeight));
    const double larguraBuraco = std::nearbyint(ConvertmmTW(HoleWidth));
    RestoDaString.clear();
    const ReportDocument::Margens antes = d.margens;
    const double xAntes = d.curX;
    const double yAntes = d.curY;
    d.margens.topo = d.margens.fundo = d.margens.esquerda = d.margens.direita = 0;
    d.margens.fundo = d.alturaPagina() - alturaBuraco;
    d.margens.direita = d.larguraPagina() - larguraBuraco;
    d.curX = d.curY = 0;
    if (LineDistance != 0)
        d.espacoLinhas = EspacoLinhas::deTexto(
            EDiv::CurToSQL(Moeda::deBruto(std::llround(double(LineDistance) * double(Moeda::Escala)))) + QStringLiteral("mm"));

    QString resultado;
    if (d.medeParagrafo(strMemo) <= alturaBuraco) {
        resultado = strMemo;
    } else if (!blnNaoSeparaPalavras) {
        RestoDaString = strMemo;
        const QString fim = PoeTresPontinhosNoFim ? QStringLiteral("...") : QString();
        for (qsizetype n = strMemo.size(); n >= 1; --n) {
            const QString candidato = strMemo.left(n) + fim;
            if (d.medeParagrafo(candidato) <= alturaBuraco) {
                resultado = candidato;
                RestoDaString = strMemo.mid(n);
                break;
            }
        }
    } else {
        QStringList palavras;
        EDiv::FastStripString(strMemo, QStringLiteral(" "), palavras);
        palavras.removeAll(QString());
        QString tomadas;
        bool demasiado = false;
        for (qsizetype i = 0; i < palavras.size(); ++i) {
            const QString candidato = i == 0 ? palavras[0] : tomadas + u' ' + palavras[i];
            if (d.medeParagrafo(candidato) > alturaBuraco) {
                resultado = tomadas;
                for (qsizetype k = i; k < palavras.size(); ++k)
                    RestoDaString += u' ' + palavras[k];
                demasiado = true;
                break;
            }
            tomadas = candidato;
        }
        // Too tall only because of runs of blanks: every word fits once they are single.
        if (!demasiado)
            resultado = tomadas;
    }
    d.margens.topo = antes.topo;
    d.margens.fundo = antes.fundo;
    d.margens.esquerda = antes.esquerda;
    d.margens.direita = antes.direita;
    d.curX = xAntes;
    d.curY = yAntes;
    return resultado;
}

QString cPrinter::FitStringToComp(const QString &LineToPrint, float MaxWidth, QString &resto, bool SeparaPalavas,
                                  bool Justifica) const
{
    const ReportDocument &d = doc();
    const float maximo = ConvertmmTW(MaxWidth);
    if (float(d.larguraTexto(LineToPrint)) <= maximo) {
        resto.clear();
        return LineToPrint;
    }
    QString parte;
    if (!SeparaPalavas) {
        for (qsizetype i = 0; i < LineToPrint.size(); ++i) {
            if (d.larguraTexto(parte + LineToPrint.at(i)) > maximo) {
                resto = LineToPrint.mid(i);
                break;
            }
            parte += LineToPrint.at(i);
        }
    } else {
        const QStringList palavras = LineToPrint.split(u' ');
        bool transbordou = false;
        for (qsizetype k = 0; k < palavras.size(); ++k) {
            const QString peca = (parte.isEmpty() ? QString() : QStringLiteral(" ")) + palavras[k];
            if (d.larguraTexto(parte + peca) <= maximo) {
                parte += peca;
                continue;
            }
            transbordou = true;
            if (d.larguraTexto(peca) > maximo) {
                qsizetype j = 0;
                for (; j < peca.size(); ++j) {
                    if (d.larguraTexto(parte + peca.at(j)) >= maximo)
                        break;
                    parte += peca.at(j);
                }
                resto = peca.mid(j);
            } else {
                resto = peca;
            }
            for (qsizetype m = k + 1; m < palavras.size(); ++m)
                resto += u' ' + palavras[m];
            break;
        }
        if (!transbordou) {
            // Fits only once the runs of blanks are single: every word, nothing left over.
            QStringList cheias = palavras;
            cheias.removeAll(QString());
            parte = cheias.join(u' ');
            resto.clear();
        }
    }
    if (Justifica)
        parte = JustifyString(parte, maximo);
    qsizetype i = 0;
    while (i < resto.size() && resto.at(i) == u' ')
        ++i;
    resto = resto.mid(i);
    return parte;
}

QString cPrinter::JustifyString(const QString &texto, float largura) const
{
    const ReportDocument &d = doc();
    QString t = EDiv::TrimBrancos(texto);
    qsizetype pos = t.indexOf(u' ');
    if (pos < 0)
        return t;
    for (;;) {
        const double antes = d.larguraTexto(t);
        if (d.larguraTexto(t + u' ') >= largura)
            break;
        t.insert(pos + 1, u' ');
        // A blank that adds no width would never reach the width.
        if (d.larguraTexto(t) <= antes)
            break;
        qsizetype j = pos;
        while (j < t.size() && t.at(j) == u' ')
            ++j;
        pos = t.indexOf(u' ', j);
        if (pos < 0)
            pos = t.indexOf(u' ');
    }
    return t;
}

float cPrinter::WidthOfString(const QString &strToSee) const
{
    return ConvertTWmm(doc().medeBloco(strToSee).width());
}

float cPrinter::HeightOfString(const QString &strToSee) const
{
    return ConvertTWmm(doc().medeBloco(strToSee).height());
}
