/*
 * Draws a listing from two callbacks, one giving the row count and the other the text of a field
 * in a row. It checks that there are rows, asks for the output, connects the page header and
 * footer, starts the document, draws row by row and hands the result over for display. Functions
 * set in SaidaListagem replace the output chooser, the test for going on and the final display.
 * The header sets the line where rows begin, and both the first row and the rows after a page
 * break start from it.
 */
#include "backup/impressao_log_segurancas.h"

#include "report/catalogo_impressoras.h"
#include "report/cprinter.h"
#include "report/frm_print_alert.h"
#include "report/rodape_listagem.h"
#include "util/empresa.h"
#include "util/prompter.h"

#include <cmath>

namespace {

const QString Fonte = QStringLiteral("Times New Roman");
constexpr qint16 AlturaLinha = 4;
// The "Caminho" title in cabecalho stands at this same x; the two have to move together.
constexpr double XDestino = 150;

// Runs at the start of a page and leaves the start line at 44, below the titles and rule at 39.
// The x positions of the titles are repeated in the row loop of imprimeLogSegurancas, so a column
// is moved in both places.
void cabecalho(cPrinter &p, const FiltrosImpressaoLog &f)
{
    p.PFont(Fonte, 15.0, true);
    p.l(DadosEmpresa::actual().EmpresaNome, 8, 0);
    p.PFont({}, 12.0);
    p.l(QStringLiteral("Registo do histórico de Cópias de Segurança / Reposições efectuadas"), 14, 0);
    p.PFont(Fonte, 8.0, false);
    auto filtro = [&p](const QString &rotulo, const QString &valor, double y) {
        p.l(rotulo, y, 0);
        p.l(valor, y, 15);
    };
    filtro(QStringLiteral("Data Inicial:"), f.dataInicial.isEmpty() ? QStringLiteral("Todas") : f.dataInicial, 18);
    filtro(QStringLiteral("Data Final:"), f.dataFinal.isEmpty() ? QStringLiteral("Todas") : f.dataFinal, 22);
    filtro(QStringLiteral("Acção:"), f.accao, 26);
    filtro(QStringLiteral("Utilizador:"), f.utilizador.trimmed().isEmpty() ? QStringLiteral("Todos") : f.utilizador,
           30);
    p.pLine(34, 0, 34, p.mX(), 1);
    p.PFont({}, 10.0, true);
    for (const auto &[titulo, x] : {std::pair{"Data", 0}, std::pair{"Hora", 18}, std::pair{"Acção", 32},
                                    std::pair{"Utilizador", 50}, std::pair{"Sucesso", 92}, std::pair{"Posto", 112},
                                    std::pair{"Caminho", 150}})
        p.l(QString::fromUtf8(titulo), 39, x);
    p.pLine(39, 0, 39, p.mX(), 1);
    p.setInicialLine(44);
}

// Rounding matters because a plain cast truncates: a start line read back as 43.999 would become
// 43 instead of 44.
qint16 linhaInicial(const cPrinter &p) { return qint16(std::lround(p.InicialLine())); }

// The line after one of `altura` mm, on a new page when it reaches the break line.
qint16 verificaFimPagina(cPrinter &p, qint16 linha, qint16 altura)
{
    // With a break line of 284, a row at 276 leads to 280 and stays on the page; one at 280 leads
    // to 284, opens a new page and goes on at 44.
    const qint16 seguinte = qint16(linha + altura);
    // The break line comes back from twips: a whole millimetre may read a hair above itself.
    if (seguinte + 0.001 >= p.JumpLine()) {
        p.PNP();
        return linhaInicial(p);
    }
    return seguinte;
}

// Called again before each row and each piece of a destination, because a page break in between
// runs the header, which leaves another font set.
void fonteLinha(cPrinter &p) { p.PFont(Fonte, 9.0, false); }

} // namespace

FimImpressaoLog imprimeLogSegurancas(const QString &titulo, const FiltrosImpressaoLog &filtros,
                                     const LinhasImpressaoLog &linhas, const SaidaListagem &saida)
{
    auto texto = [&linhas](const char *campo, qint32 i) {
        return linhas.texto ? linhas.texto(QString::fromLatin1(campo), i) : QString();
    };
    // A missing count function is treated as an empty grid.
    const qint32 n = linhas.contagem ? linhas.contagem() : 0;
    if (n <= 0) {
        Prompter::actual().alertInfo(titulo, QStringLiteral("Não existem registos a imprimir na grelha!"), 0,
                                     QStringLiteral("&Ok"));
        return FimImpressaoLog::SemLinhas;
    }
    QString impressora;
    const qint16 escolha =
        saida.escolhe ? saida.escolhe(titulo, impressora) : frmPrintAlert::ShowPrintAlert(titulo, impressora);
    // Choice 1 starts the document with "S" and choice 2 with "P", the latter after a check of the
    // printer. Other values end the run with nothing drawn.
    if (escolha != 1 && escolha != 2)
        return FimImpressaoLog::Desistiu;
    // Told before the pages are drawn, not after.
    if (escolha == 2 && !relatorio::impressoraPronta(impressora, titulo))
        return FimImpressaoLog::Desistiu;

    cPrinter p;
    // The handlers are connected before initPrint so that the first page has them too; the start
    // line read after it is the one cabecalho sets.
    p.setDeviceName(impressora);
    // Every page, those that a long destination opens included, gets its header and footer here.
    QObject::connect(&p, &cPrinter::PageBegin, [&p, &filtros](int &) { cabecalho(p, filtros); });
    QObject::connect(&p, &cPrinter::PageEnd,
                     [&p](int &) { Imprime_RodapeListagem(p, 190, 10, QString(), QString()); });
    if (p.initPrint(saida.documento, titulo, 1, escolha == 2 ? QStringLiteral("P") : QStringLiteral("S")) != 0)
        return FimImpressaoLog::InicioFalhou;

    qint16 linha = linhaInicial(p);
    // The footer moves it to mY - 14 from the end of page 1 on.
    p.setJumpLine(p.mY() - 15);
    const double larguraDestino = p.mX() - XDestino;
    FimImpressaoLog fim = FimImpressaoLog::Mostrada;
    // Rows count from 1, as LinhasImpressaoLog expects. The test for going on comes before a row
    // is drawn, so a cancelled listing ends on a whole row, and it still reaches the display step
    // below.
    for (qint32 i = 1; i <= n; ++i) {
        if (!(saida.continua ? saida.continua(p) : p.Wait())) {
            p.Abort();
            fim = FimImpressaoLog::Cancelada;
            break;
        }
        fonteLinha(p);
        p.l(texto("Data", i), linha, 0);
        p.l(texto("Hora", i), linha, 18);
        p.l(texto("Accao", i), linha, 32);
        p.l(texto("Utilizador", i), linha, 50);
        p.l(texto("Sucesso", i), linha, 92);
        p.l(texto("Posto", i), linha, 112, 38);
        QString resto;
        QString peca = p.FitMemoToHole(texto("Destino", i), AlturaLinha, qint32(larguraDestino), resto, false, false, 0);
        // An empty destination skips this loop and the row takes one line. A destination of three
        // pieces starting at 44 uses 44, 48 and 52, and the next row goes to 56. The line moves on
        // only when another piece with visible text follows, so the last piece opens no page for
        // nothing.
        while (!peca.isEmpty()) {
            fonteLinha(p);
            p.l(peca, linha, XDestino, larguraDestino);
            peca = p.FitMemoToHole(resto, AlturaLinha, qint32(larguraDestino), resto, false, false, 0);
            if (!peca.trimmed().isEmpty())
                linha = verificaFimPagina(p, linha, AlturaLinha);
        }
        // No step is taken after the last row; otherwise a listing that just fills its page would
        // end with an empty one.
        if (i < n)
            linha = verificaFimPagina(p, linha, AlturaLinha);
    }
    if (saida.mostra)
        saida.mostra(p);
    else
        p.Show(OpcoesShow{});
    return fim;
}
