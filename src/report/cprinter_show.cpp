// cPrinter: finishing a document (page numbers, configured page texts) and its output roads.
#include "report/cprinter.h"

#include "report/catalogo_impressoras.h"
#include "report/documento_relatorio.h"
#include "report/janela_previsao.h"
#include "report/numero_inicial.h"
#include "report/saida_documento.h"
#include "report/saidas_relatorio.h"
#include "util/memoria_esgotada.h"
#include "util/prompter.h"

#include <new>

namespace {

// Accepts True and False in any case, or a number where non-zero is true: "-1" is true, "0" false.
// Other text, blank included, throws, and textosConfigurados then keeps the font it had.
bool verdade(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw RuntimeError(ErroNumero::TiposIncompativeis, QStringLiteral("Type mismatch"));
    return v != 0;
}

// Turns a list that is too short into an exception the callers' try blocks can catch, instead of
// an access out of bounds.
const QString &em(const QStringList &lista, qsizetype k)
{
    if (k < 0 || k >= lista.size())
        throw RuntimeError(ErroNumero::IndiceForaDoAlcance, QStringLiteral("Subscript out of range"));
    return lista[k];
}

} // namespace

// Reopens each finished page, since the total is known only at the end. An error on one page does
// not stop the rest, and fechaPagina stands outside the try so that the page is closed either way.
void cPrinter::numeraPaginas()
{
    ReportDocument &d = doc();
    const int n = d.numeroPaginas();
    for (int i = 1; i <= n; ++i) {
        try {
            d.abrePagina(i);
            // mY() takes off the bottom margin, so clearing it first puts the number 5 mm above
            // the end of the larger area.
            d.margens.fundo = 0;
            r(QStringLiteral("Página: ") + QString::number(i) + QStringLiteral(" / ") + QString::number(n), mY() - 5,
              mX());
        } catch (...) {
        }
        d.fechaPagina();
    }
    // A preview open while drawing stays on the page the user went to.
    if (!m_mostradaCedo)
        d.setPaginaEmVista(1);
}

// Each setting is a list split at "<@>", and entry k of all of them describes one text. The X list
// fixes how many there are: "10<@>150" puts two on each page, such as "3 / 12".
void cPrinter::textosConfigurados(const OpcoesShow &o)
{
    ReportDocument &d = doc();
    const QString sep = QStringLiteral("<@>");
    const QStringList xs = o.ConfDoc_TotPag_X.split(sep);
    const QStringList ys = o.ConfDoc_TotPag_Y.split(sep);
    const QStringList comps = o.ConfDoc_TotPag_Comp.split(sep);
    const QStringList aligns = o.ConfDoc_TotPagAlign.split(sep);
    const QStringList nomes = o.ConfDoc_TotPagFontName.split(sep);
    const QStringList tamanhos = o.ConfDoc_TotPagFontSize.split(sep);
    const QStringList negritos = o.ConfDoc_TotPag_Bold.split(sep);
    const QStringList italicos = o.ConfDoc_TotPag_Italic.split(sep);
    const QStringList sublinhados = o.ConfDoc_TotPag_Underline.split(sep);
    const QStringList cores = o.ConfDoc_TotPag_Color.split(sep);
    const int n = d.numeroPaginas();
    for (int i = 1; i <= n; ++i) {
        d.abrePagina(i);
        const QString texto = QString::number(i) + QStringLiteral(" / ") + QString::number(n);
        for (qsizetype k = 0; k < xs.size(); ++k) {
            // Colour, font and position fail separately: a bad colour or font leaves the current
            // one in use and the text is still tried, while a bad position or alignment loses just
            // that text.
            try {
                PColor(qint32(numeroInicial(em(cores, k))));
            } catch (...) {
            }
            try {
                // The arguments are all evaluated before PFont runs, so one bad entry leaves the
                // whole font unchanged.
                PFont(em(nomes, k), numeroInicial(em(tamanhos, k)), verdade(em(negritos, k)), verdade(em(italicos, k)),
                      verdade(em(sublinhados, k)));
            } catch (...) {
            }
            try {
                const double x = numeroInicial(em(xs, k));
                const double y = numeroInicial(em(ys, k));
                const double comp = numeroInicial(em(comps, k));
                switch (int(numeroInicial(em(aligns, k)))) {
                case 0: l(texto, y, x, comp); break;
                case 1: r(texto, y, x, comp); break;
                // With x 100 and comp 40 the last two arguments are 60 and 100.
                case 2: c(texto, y, x - comp, x); break;
                default: break;
                }
            } catch (...) {
            }
        }
        d.fechaPagina();
    }
    d.setPaginaEmVista(1);
}

// The window goes with the document it holds.
void cPrinter::fechaJanelaPropria()
{
    if (!m_janela)
        return;
    // initPrint took m_doc from this window, so the pointer must not outlive it; a caller's own
    // document is left alone.
    if (m_temJanelaPropria)
        m_doc = nullptr;
    m_janela->fecha();
    m_janela.reset();
    m_temJanelaPropria = false;
    m_mostradaCedo = false;
}

void cPrinter::limpeza()
{
    m_registo.apagaFicheiro();
}

qint32 cPrinter::Show(const OpcoesShow &opcoes)
{
    QString nome;
    return Show(opcoes, nome);
}

// Finishes the document, then takes the first road that applies: log only, e-mail, PDF, preview or
// printer. The result is 0 on each of them, so it does not tell whether output was made. Errors in
// the finishing steps are swallowed and the chosen road still runs.
qint32 cPrinter::Show(const OpcoesShow &o, QString &strNomeFicheiro)
{
    if (!m_doc)
        return 0;
    // The user closed the preview while the report was drawn: nothing more to show.
    if (m_mostradaCedo && m_janela && m_janela->fechadaDuranteDesenho()) {
        fechaJanelaPropria();
        limpeza();
        return 0;
    }
    ReportDocument &d = *m_doc;
    // The document ends before pages are numbered, so the total is final.
    try {
        if (o.EndDoc)
            d.terminaDocumento();
    } catch (...) {
    }
    try {
        // The built-in numbering wins over the configured texts; the two are not combined.
        if (m_printPageNumbers)
            numeraPaginas();
        else if (o.ConfDoc_PrintPageCount)
            textosConfigurados(o);
    } catch (...) {
    }
    auto fechaJanela = [this] { fechaJanelaPropria(); };

    // Set by ListagemToECN. It is tested first, so no mail, file, preview or print follows.
    if (m_logOnly) {
        m_registo.grava();
        limpeza();
        return 0;
    }
    if (!o.strEmailDestino.isEmpty()) {
        try {
            const SaidasRelatorio &saidas = SaidasRelatorio::actuais();
            if (saidas.EnviaListagemEmail) {
                if (!strNomeFicheiro.trimmed().isEmpty()) {
                    saidas.EnviaListagemEmail(*this, o.strEmailDestino, strNomeFicheiro);
                } else {
                    // Without a file name the document's own name is passed, in a local copy. The
                    // sender gets this object, so the window and its document are closed only
                    // afterwards.
                    QString base = d.nomeDocumento();
                    saidas.EnviaListagemEmail(*this, o.strEmailDestino, base);
                }
            }
        } catch (...) {
        }
        fechaJanela();
        return 0;
    }
    if (!strNomeFicheiro.isEmpty()) {
        try {
            relatorio::escrevePdf(d, strNomeFicheiro);
        } catch (const std::bad_alloc &) {
            Prompter::actual().messageBox(MemoriaEsgotada::relatorio(d.nomeDocumento()), IconeCaixa::Critico);
        } catch (...) {
        }
        limpeza();
        return 0;
    }
    if (m_saidaEcra && m_temJanelaPropria) {
        try {
            // A preview already on screen since the drawing keeps the size and zoom it has.
            if (o.Maximize && !m_mostradaCedo) {
                m_janela->maximiza();
                d.setModoZoom(o.ZoomMode);
            }
        } catch (...) {
        }
        // The log is written while the preview opens; its spreadsheet export waits for it.
        m_registo.gravaEmFundo();
        m_janela->setFileNameExcel(m_registo.ficheiro());
        if (!o.SoEmail) {
            if (m_modalPrevisao == 1) {
                // The folder is only lent here: the log still owns it, and limpeza below deletes
                // the file once mostraModal returns.
                m_janela->tomaPastaItens(m_registo.pasta());
                m_janela->mostraModal();
            } else {
                // The preview outlives this call: it keeps the log and deletes it on closing.
                m_janela->tomaPastaItens(m_registo.tomaPasta());
                m_janela->mostraSemModo();
                return 0;
            }
        }
        limpeza();
        return 0;
    }
    // SoEmail skips printing but still closes the window and removes the log.
    if (!o.SoEmail) {
        m_registo.grava();
        // A blank device name means the catalogue's default printer.
        const QString impressora =
            m_deviceName.trimmed().isEmpty() ? PrinterCatalog::actual().defaultName() : m_deviceName;
        // No such printer here: the user is told so in words and nothing is printed.
        if (relatorio::impressoraPronta(impressora, m_tituloDocumento)) {
            try {
                relatorio::imprime(d, impressora);
            } catch (...) {
            }
        }
    }
    fechaJanela();
    limpeza();
    return 0;
}

// The arguments are not used. It just marks the document so that Show takes the log road;
// initPrint clears the mark, so the call belongs between the two.
void cPrinter::ListagemToECN(const QString &, const QString &, const QString &, const QString &, const QString &,
                             const QString &, const QString &, bool, QObject *, const QString &, bool)
{
    m_logOnly = true;
}
