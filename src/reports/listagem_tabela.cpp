/*
 * Prints one master table straight from an open reader, holding a single current row instead of
 * the whole result. correListagemTabela drives the run: the first read opens the reader and stands
 * on row one, then each turn of the loop draws the current row and moves on. linha uses the reader
 * without testing it, so ler must have found a row before it is called.
 */
#include "reports/listagem_tabela.h"

#include "report/catalogo_impressoras.h"
#include "report/cprinter.h"
#include "report/frm_print_alert.h"
#include "report/rodape_listagem.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "util/prompter.h"
#include "util/runtime_error.h"

namespace {

void reportaFalha(const ListagemTabela &l, const RuntimeError &e)
{
    Prompter::actual().alertError(l.titulo(), QStringLiteral("cmdImprimir_Click"), 0, 0, QString(), &e.info());
}

void rodape(cPrinter &p) { Imprime_RodapeListagem(p, 190, 10, QString(), QString()); }

} // namespace

ListagemTabela::ListagemTabela(QSqlDatabase db, const ListagemTabelaDescricao &d, QString ordem, QString regiao)
    : m_db(std::move(db)), m_d(d), m_ordem(std::move(ordem)), m_regiao(std::move(regiao))
{
}

qsizetype ListagemTabela::ler()
{
    // Any earlier reader is destroyed before the new statement is built, so calling ler again
    // starts from the first row.
    m_leitor.reset();
    m_leitor.emplace(m_db, m_d, ListagensTabelas::consulta(m_d, m_ordem, m_regiao));
    return proxima() ? 1 : 0;
}

// With no reader open this answers false, the same as at the end of the rows.
bool ListagemTabela::proxima() { return m_leitor && m_leitor->proxima(); }

void ListagemTabela::fecha()
{
    if (m_leitor)
        m_leitor->fecha();
}

void ListagemTabela::titulos(cPrinter &p, double y) const
{
    for (const ColunaListagemTabela &c : m_d.colunas)
        p.l(c.titulo, y, c.x);
}

void ListagemTabela::linha(cPrinter &p, qsizetype, double &y)
{
    for (qsizetype i = 0; i < m_d.colunas.size(); ++i) {
        const ColunaListagemTabela &c = m_d.colunas[i];
        // Values are fetched by position, so the reader's columns must come in the same order as
        // m_d.colunas. A null leaves its place on the line blank.
        const QVariant v = m_leitor->valor(i);
        if (v.isNull())
            continue;
        p.l(c.simNao ? QVariant(Mervo::SimNao_Ret_str(v.toInt())) : v, y, c.x, c.corte);
    }
}

FimListagem correListagemTabela(ListagemTabela &l, const SaidaListagem &saida)
{
    try {
        if (primeiraLeitura(l) == 0) {
            l.fecha();
            Prompter::actual().alertInfo(QStringLiteral("Impressão de Documentos"),
                                         QStringLiteral("Não existem registos para imprimir!"), 0,
                                         QStringLiteral("&Ok"));
            return FimListagem::SemRegistos;
        }
    } catch (const EsperaExcedida &e) {
        e.avisa();
        return FimListagem::Falhou;
    } catch (const RuntimeError &e) {
        // A statement that cannot run says so: the table is not taken for empty.
        reportaFalha(l, e);
        return FimListagem::Falhou;
    }
    QString impressora;
    const qint16 escolha = saida.escolhe ? saida.escolhe(l.formulario(), impressora)
                                         : frmPrintAlert::ShowPrintAlert(l.formulario(), impressora);
    // 1 draws for the preview (mode "S") and 2 for the printer (mode "P"); any other answer ends
    // the run before a document is started.
    if (escolha != 1 && escolha != 2)
        return FimListagem::Desistiu;
    // Told before the pages are drawn, not after.
    if (escolha == 2 && !relatorio::impressoraPronta(impressora, l.titulo()))
        return FimListagem::Desistiu;

    cPrinter p;
    p.setDeviceName(impressora);
    FimListagem fim = FimListagem::Mostrada;
    if (p.initPrint(saida.documento, l.titulo(), 1, escolha == 2 ? QStringLiteral("P") : QStringLiteral("S")) < 0) {
        p.Abort();
        fim = FimListagem::InicioFalhou;
    } else {
        if (!saida.mostra)
            p.setMostraDuranteDesenho(OpcoesShow{});
        double y = cabecalhoListagem(p, l);
        p.setInicialLine(y - 1);
        // ler has already moved to the first row, so the loop draws before it advances; calling
        // proxima first would lose that row.
        for (bool haLinha = true; haLinha;) {
            // The cancel test comes before the row is drawn, so the row waiting at that point is
            // left out.
            if (!(saida.continua ? saida.continua(p) : p.Wait())) {
                fim = FimListagem::Cancelada;
                break;
            }
            // The last 30 units of the page are kept free for the footer. If mY() were 297, rows
            // would run from 30 to 266 in steps of 4, 60 to a page, and the next y, 270, would
            // turn the page.
            if (y >= p.mY() - 30) {
                rodape(p);
                p.PNP();
                y = cabecalhoListagem(p, l);
            }
            fonteLinhaListagem(p);
            l.linha(p, 0, y);
            y += 4;
            try {
                haLinha = l.proxima();
            } catch (const RuntimeError &e) {
                // Part of a table that looks like all of it is worse than none: nothing is shown.
                l.fecha();
                p.Abort();
                reportaFalha(l, e);
                return FimListagem::Falhou;
            }
        }
        l.fecha();
        // A cancelled run leaves its last page without a footer, which shows that the listing was
        // cut short.
        if (fim == FimListagem::Mostrada)
            rodape(p);
    }
    if (saida.mostra)
        saida.mostra(p);
    else
        p.Show(OpcoesShow{});
    return fim;
}
