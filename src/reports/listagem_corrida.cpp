#include "reports/listagem_corrida.h"

#include "report/catalogo_impressoras.h"
#include "report/cprinter.h"
#include "report/frm_print_alert.h"
#include "report/rodape_listagem.h"
#include "services/espera_excedida.h"
#include "services/leitura_limitada.h"
#include "services/pesquisa_tabelas.h"
#include "util/empresa.h"
#include "util/memoria_esgotada.h"
#include "util/prompter.h"
#include "util/runtime_error.h"

#include <new>

namespace {

void reportaFalha(const Listagem &l, const RuntimeError &e)
{
    PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, l.titulo(), QStringLiteral("Imprimir"));
}

// The rows or the pages outgrew the memory: the report stops, what it held goes, the program goes on.
void reportaMemoria(const Listagem &l)
{
    Prompter::actual().messageBox(MemoriaEsgotada::relatorio(l.titulo()), IconeCaixa::Critico);
}

void rodape(cPrinter &p, const Listagem &l)
{
    Imprime_RodapeListagem(p, l.paisagem() ? 270 : 190, 10, QString(), QString());
}

} // namespace

qsizetype primeiraLeitura(Listagem &l)
{
    AberturaLimitada abertura(QStringLiteral("A listagem «") + l.titulo() + QStringLiteral("» não foi impressa"));
    qsizetype n = 0;
    try {
        n = l.ler();
    } catch (const RuntimeError &e) {
        if (!abertura.assume(e))
            throw;
    }
    abertura.conclui();
    return n;
}

void fonteLinhaListagem(cPrinter &p)
{
    p.PFont(QStringLiteral("Times New Roman"), 8.0, false, false);
}

double cabecalhoListagem(cPrinter &p, const Listagem &l)
{
    p.PFont({}, 18.0, true);
    p.l(DadosEmpresa::actual().EmpresaNome, 8, 9);
    p.PFont({}, 12.0);
    p.l(l.titulo() + l.fraseTitulo(), 14, 9);
    l.linhasProprias(p);
    p.PFont({}, 8.0, true);
    p.PFill(1, 0, 0xFFFFFF, 0, 0.1);
    const double topo = l.topoCaixa();
    p.pBox(topo, 9, l.paisagem() ? 261 : 181, 6, 1, 0, 0);
    l.titulos(p, topo + 5);
    p.PFont({}, 8.0, false);
    return topo + 10;
}

FimListagem correListagem(Listagem &l, const SaidaListagem &saida)
{
    qsizetype n = 0;
    try {
        n = primeiraLeitura(l);
    } catch (const EsperaExcedida &e) {
        e.avisa();
        return FimListagem::Falhou;
    } catch (const RuntimeError &e) {
        reportaFalha(l, e);
        return FimListagem::Falhou;
    } catch (const std::bad_alloc &) {
        reportaMemoria(l);
        return FimListagem::Falhou;
    }
    if (n == 0) {
        Prompter::actual().alertInfo(QStringLiteral("Impressão de Documentos"),
                                     QStringLiteral("Não existem registos para imprimir!"), 0, QStringLiteral("&Ok"));
        return FimListagem::SemRegistos;
    }
    QString impressora;
    const qint16 escolha = saida.escolhe ? saida.escolhe(l.formulario(), impressora)
                                         : frmPrintAlert::ShowPrintAlert(l.formulario(), impressora);
    if (escolha != 1 && escolha != 2)
        return FimListagem::Desistiu;
    const bool paraImpressora = escolha == 2;
    // Told before the pages are drawn, not after.
    if (paraImpressora && !relatorio::impressoraPronta(impressora, l.titulo()))
        return FimListagem::Desistiu;
    const QString modo = paraImpressora ? QStringLiteral("P") : QStringLiteral("S");

    cPrinter p;
    p.setDeviceName(impressora);
    const qint32 inicio = l.paisagem() ? p.initPrint(saida.documento, l.titulo(), 1, modo, 1)
                                       : p.initPrint(saida.documento, l.titulo(), 1, modo);
    if (inicio == -1) {
        p.Abort();
        return FimListagem::InicioFalhou;
    }
    // A long report is looked at while the rest of it is drawn.
    if (!saida.mostra)
        p.setMostraDuranteDesenho(OpcoesShow{});
    try {
        double y = cabecalhoListagem(p, l);
        p.setInicialLine(y - 1);
        fonteLinhaListagem(p);
        bool cancelada = false;
        // A cancel answered while the rows were awaited stops the wait there and then, and the
        // run as one between rows does (the progress window it closed would not tell it again).
        const std::function<bool()> continua = [&] {
            cancelada = cancelada || !p.Wait();
            return !cancelada;
        };
        for (qsizetype i = 0; i < n || (n = l.lerMais(n, continua)) > i; ++i) {
            if (cancelada || !(saida.continua ? saida.continua(p) : p.Wait())) {
                cancelada = true;
                break;
            }
            if (y >= p.mY() - 30) {
                rodape(p, l);
                p.PNP();
                y = cabecalhoListagem(p, l);
                fonteLinhaListagem(p);
            }
            l.linha(p, i, y);
            y += 4;
        }
        // A cancelled print must not reach the printer cut short; the preview keeps what it has.
        if (cancelada && paraImpressora) {
            p.Abort();
            return FimListagem::Cancelada;
        }
        // The page being drawn when the user cancelled keeps no footer: the cut shows.
        if (!cancelada) {
            l.totais(p, y);
            rodape(p, l);
        }
        if (saida.mostra)
            saida.mostra(p);
        else
            p.Show(OpcoesShow{});
        return cancelada ? FimListagem::Cancelada : FimListagem::Mostrada;
    } catch (const RuntimeError &e) {
        // Half a report that looks complete is worse than none.
        p.Abort();
        reportaFalha(l, e);
        return FimListagem::Falhou;
    } catch (const std::bad_alloc &) {
        p.Abort();
        reportaMemoria(l);
        return FimListagem::Falhou;
    }
}
