// cPrinter: start of a document, units, margins, paper, page flow and progress.
#include "report/cprinter.h"

#include "report/documento_relatorio.h"
#include "report/janela_previsao.h"
#include "report/wvs_processando.h"
#include "util/prompter.h"

#include <QCoreApplication>

#include <cmath>

namespace {
// The static is built on first use, so a factory can be installed while other globals are still
// being constructed.
JanelaPrevisao::Fabrica &fabricaInstalada()
{
    static JanelaPrevisao::Fabrica f;
    return f;
}
} // namespace

JanelaPrevisao::Fabrica JanelaPrevisao::fabrica()
{
    return fabricaInstalada();
}

// Hands back the factory that was in place, so a caller can restore it later. With an empty one
// installed, initPrint fails unless it is given a document.
JanelaPrevisao::Fabrica JanelaPrevisao::instalarFabrica(Fabrica f)
{
    Fabrica antes = std::move(fabricaInstalada());
    fabricaInstalada() = std::move(f);
    return antes;
}

cPrinter::cPrinter(QObject *parent) : QObject(parent) {}

// Signals are disconnected first, so nothing the document raises while its window closes reaches
// the slots of an object being destroyed.
cPrinter::~cPrinter()
{
    for (const auto &c : m_ligacoes)
        disconnect(c);
    m_imagens.assign(1, QImage());
    m_registo.limpa();
    if (m_janela)
        m_janela->fecha();
    m_janela.reset();
}

// The checked way to the document: drawing calls made before initPrint, or after the document was
// let go, end in an exception here instead of a null dereference.
ReportDocument &cPrinter::doc() const
{
    if (!m_doc)
        throw RuntimeError(ErroNumero::ObjectoNaoDefinido, QStringLiteral("Object variable not set"));
    return *m_doc;
}

// Old connections go first, otherwise a second initPrint on the same document would run each slot
// twice. They are direct, so the slots change margins, font and cursor inside the document's own
// call, before it carries on.
void cPrinter::ligaDocumento()
{
    for (const auto &c : m_ligacoes)
        disconnect(c);
    m_ligacoes.clear();
    m_ligacoes << connect(m_doc, &ReportDocument::novaLinha, this, &cPrinter::aoNovaLinha, Qt::DirectConnection)
               << connect(m_doc, &ReportDocument::fimPagina, this, &cPrinter::aoFimPagina, Qt::DirectConnection)
               << connect(m_doc, &ReportDocument::novaPaginaAberta, this, &cPrinter::aoNovaPagina,
                          Qt::DirectConnection)
               << connect(m_doc, &ReportDocument::fimDocumento, this, &cPrinter::aoFimDocumento,
                          Qt::DirectConnection);
}

// Prepares one document and returns 0, or shows an alert and returns -1 if a step throws. Without
// VPrinter the installed factory supplies a preview window and its document; otherwise the
// caller's document is used and no window is created. Paper and margins are set before
// iniciaDocumento. A blank PrtScreen is changed to "S" in the caller's string.
qint32 cPrinter::initPrint(ReportDocument *VPrinter, const QString &Nome, qint16 Modal, QString &PrtScreen,
                           std::optional<qint32> POri, std::optional<qint32> PPaper, bool PhisicalPage,
                           std::optional<double> PageHeight, std::optional<double> PageWidth)
{
    try {
        m_imprimindoMemo = false;
        m_logOnly = false;
        m_mostradaCedo = false;
        m_relogioEventos.invalidate();
        m_registo.inicia();
        if (PrtScreen.trimmed().isEmpty())
            PrtScreen = QStringLiteral("S");
        if (!VPrinter) {
            const JanelaPrevisao::Fabrica f = JanelaPrevisao::fabrica();
            if (!f)
                throw RuntimeError(ErroNumero::ObjectoNaoDefinido, QStringLiteral("No preview window"));
            m_janela = f(Nome);
            m_doc = &m_janela->documento();
            m_temJanelaPropria = true;
        } else {
            m_doc = VPrinter;
            m_temJanelaPropria = false;
        }
        ligaDocumento();
        m_tituloDocumento = Nome;
        ReportDocument &d = *m_doc;
        d.setNomeDispositivo(m_deviceName);
        d.setManterDocumento(true);
        d.setNomeDocumento(Nome);
        // The comparison is exact: "s" or " S" takes the printer road.
        if (PrtScreen == u"S") {
            m_saidaEcra = true;
        } else {
            m_saidaEcra = false;
            d.setDefinicaoImpressora(false);
        }
        // Top 6.5 mm, left 6.5, bottom 0, right 7, then header and footer 0.
        SetMargens(6.5, 6.5, 0, 7, 0, 0);
        m_modalPrevisao = Modal;
        d.setPaginaFisica(PhisicalPage);
        d.setDefinicaoFixa1(2);
        d.setDefinicaoFixa2(0);
        if (PPaper)
            d.setCodigoPapel(*PPaper);
        // Explicit dimensions override PPaper, since code 256 is set after it. One dimension may
        // be given alone; the other is then not set here.
        if (PageHeight || PageWidth) {
            d.setCodigoPapel(256);
            if (PageHeight)
                d.setAlturaPagina(ConvertmmTW(*PageHeight));
            if (PageWidth)
                d.setLarguraPagina(ConvertmmTW(*PageWidth));
        }
        if (POri)
            d.setOrientacao(*POri);
        // aoFimPagina and aoNovaPagina go back to this left margin before raising their events,
        // whatever a paragraph or memo had set. It must therefore be read after SetMargens.
        m_margemEsquerdaBase = qint32(std::nearbyint(d.margens.esquerda));
        // Read after paper, size and orientation, so the default matches the final page height. A
        // jump line chosen before initPrint is kept.
        if (!m_jumpLine || *m_jumpLine == 0)
            m_jumpLine = d.alturaPagina();
        d.iniciaDocumento();
        d.fonte = relatorio::Fonte{};
        return 0;
    } catch (...) {
        Prompter::actual().alertError(QStringLiteral("Impressão de Documentos"), QStringLiteral("Init"), 0, 0,
                                      QString());
        return -1;
    }
}

qint32 cPrinter::initPrint(ReportDocument *VPrinter, const QString &Nome, qint16 Modal, const QString &PrtScreen,
                           std::optional<qint32> POri, std::optional<qint32> PPaper, bool PhisicalPage,
                           std::optional<double> PageHeight, std::optional<double> PageWidth)
{
    // The copy takes the "S" that may be written back and, not being const, selects the overload
    // that does the work.
    QString modo = PrtScreen;
    return initPrint(VPrinter, Nome, Modal, modo, POri, PPaper, PhisicalPage, PageHeight, PageWidth);
}

qint32 cPrinter::initPrint(ReportDocument *VPrinter, const QString &Nome, qint16 Modal)
{
    QString modo = QStringLiteral("S");
    return initPrint(VPrinter, Nome, Modal, modo);
}

float cPrinter::JumpLine() const
{
    return m_jumpLine ? ConvertTWmm(*m_jumpLine) : 0.f;
}

// Stored in twips, read back in millimetres. Without a value aoNovaLinha makes no check, until
// initPrint sets the page height as the default.
void cPrinter::setJumpLine(std::optional<double> mm)
{
    m_jumpLine = mm ? std::optional<double>(ConvertmmTW(*mm)) : std::nullopt;
}

float cPrinter::InicialLine() const
{
    return m_inicialLine ? ConvertTWmm(*m_inicialLine) : 0.f;
}

// This is the height at which a paragraph or memo goes on after a page break; unset counts as 0.
void cPrinter::setInicialLine(std::optional<double> mm)
{
    m_inicialLine = mm ? std::optional<double>(ConvertmmTW(*mm)) : std::nullopt;
}

// --- Page flow ---

qint32 cPrinter::PNP()
{
    doc().novaPagina();
    return 0;
}

// Width between the side margins in whole millimetres: a 210 mm page with margins of 10 and 10
// gives 190.
qint32 cPrinter::mX() const
{
    const ReportDocument &d = doc();
    return qint32(std::nearbyint(ConvertTWmm(d.larguraPagina() - d.margens.esquerda - d.margens.direita)));
}

// Unlike mX this also takes off the header and footer, so changing any of these margins moves
// positions worked out from it.
qint32 cPrinter::mY() const
{
    const ReportDocument &d = doc();
    const auto &m = d.margens;
    return qint32(std::nearbyint(ConvertTWmm(d.alturaPagina() - m.topo - m.fundo - m.rodape - m.cabecalho)));
}

qint32 cPrinter::CurX() const
{
    return qint32(std::nearbyint(ConvertTWmm(doc().curX)));
}

qint32 cPrinter::CurY() const
{
    return qint32(std::nearbyint(ConvertTWmm(doc().curY)));
}

// Omitted margins keep their value, but header and footer are overwritten on each call.
qint32 cPrinter::SetMargens(std::optional<double> t, std::optional<double> l, std::optional<double> b,
                            std::optional<double> r, double H, double f)
{
    auto &m = doc().margens;
    if (t)
        m.topo = ConvertmmTW(*t);
    if (l)
        m.esquerda = ConvertmmTW(*l);
    if (b)
        m.fundo = ConvertmmTW(*b);
    if (r)
        m.direita = ConvertmmTW(*r);
    m.cabecalho = ConvertmmTW(H);
    m.rodape = ConvertmmTW(f);
    return 0;
}

// Null pointers are skipped, so a caller can ask for just the margins it needs.
qint32 cPrinter::GetMargens(float *t, float *l, float *b, float *r, float *H, float *f) const
{
    const auto &m = doc().margens;
    if (t)
        *t = ConvertTWmm(m.topo);
    if (l)
        *l = ConvertTWmm(m.esquerda);
    if (b)
        *b = ConvertTWmm(m.fundo);
    if (r)
        *r = ConvertTWmm(m.direita);
    if (H)
        *H = ConvertTWmm(m.cabecalho);
    if (f)
        *f = ConvertTWmm(m.rodape);
    return 0;
}

qint32 cPrinter::SetPageSize(std::optional<double> height, std::optional<double> Width)
{
    ReportDocument &d = doc();
    d.setCodigoPapel(256);
    if (height)
        d.setAlturaPagina(ConvertmmTW(*height));
    if (Width)
        d.setLarguraPagina(ConvertmmTW(*Width));
    return 0;
}

qint32 cPrinter::GetPageSize(float *height, float *Width) const
{
    if (height)
        *height = ConvertTWmm(doc().alturaPagina());
    if (Width)
        *Width = ConvertTWmm(doc().larguraPagina());
    return 0;
}

void cPrinter::aoNovaLinha()
{
    ReportDocument &d = *m_doc;
    // Once the cursor passes the jump line, the bottom margin is raised to meet it: on a 297 mm
    // page with the line at 250 it becomes 47. The font is kept for aoNovaPagina. While PageEnd
    // runs the check is off, so a footer may be written below the line.
    if (m_jumpLine && d.curY > *m_jumpLine && !m_emFimPagina) {
        m_fonteQuebra = {d.fonte.nome, d.fonte.tamanho, d.fonte.negrito, d.fonte.italico, d.fonte.sublinhado};
        d.margens.fundo = d.alturaPagina() - *m_jumpLine;
    }
}

// PageEnd handlers draw with the base left margin and, inside a memo, with the colour from before
// it. The paragraph's margin and cursor return afterwards, so the interrupted text can go on.
void cPrinter::aoFimPagina()
{
    ReportDocument &d = *m_doc;
    m_emFimPagina = true;
    if (m_imprimindoMemo)
        d.corTexto = m_corAntesMemo;
    d.margens.esquerda = m_margemEsquerdaBase;
    int pagina = d.paginaActual();
    emit PageEnd(pagina);
    if (m_imprimindoParagrafo) {
        d.margens.esquerda = m_esquerdaParagrafo;
        d.curX = m_esquerdaParagrafo;
    }
    m_emFimPagina = false;
}

// The order matters: PageBegin handlers first draw at the base margin and may change the font,
// then the state of the interrupted text is put back over whatever they left. The memo comes last,
// so its margins and cursor win over the paragraph's.
void cPrinter::aoNovaPagina()
{
    ReportDocument &d = *m_doc;
    d.margens.esquerda = m_margemEsquerdaBase;
    int pagina = d.paginaActual();
    emit PageBegin(pagina);
    // A blank name means no line has passed the jump line yet, so there is no font to restore.
    if (!m_fonteQuebra.nome.trimmed().isEmpty()) {
        d.fonte.nome = m_fonteQuebra.nome;
        d.fonte.tamanho = m_fonteQuebra.tamanho;
        d.fonte.negrito = m_fonteQuebra.negrito;
        d.fonte.italico = m_fonteQuebra.italico;
        d.fonte.sublinhado = m_fonteQuebra.sublinhado;
    }
    if (m_imprimindoParagrafo) {
        d.margens.esquerda = m_esquerdaParagrafo;
        d.curY = m_inicialLine.value_or(0);
        d.curX = m_esquerdaParagrafo;
    }
    if (m_imprimindoMemo) {
        d.margens.esquerda = m_margensMemo.esquerda;
        d.margens.direita = m_margensMemo.direita;
        d.margens.topo = m_margensMemo.topo;
        d.margens.fundo = m_margensMemo.fundo;
        d.corTexto = m_corMemo;
        d.curY = m_inicialLine.value_or(0);
        d.curX = d.margens.esquerda;
        d.espacoLinhas = {m_espacoMemoFixo, m_espacoMemoValor};
        if (!m_fonteMemo.nome.trimmed().isEmpty()) {
            // Wrapping the size in an optional avoids the overload taking a reference, which could
            // write 8 into m_fonteMemo.
            PFont(m_fonteMemo.nome, std::optional<double>(m_fonteMemo.tamanho), m_fonteMemo.negrito,
                  m_fonteMemo.italico, m_fonteMemo.sublinhado);
            d.fonte.riscado = m_fonteMemo.riscado;
        }
    }
}

void cPrinter::aoFimDocumento()
{
    if (m_temJanelaPropria) {
        WVSProcessando::descarrega();
        QCoreApplication::processEvents();
    }
}

// The preview shown while drawing answers the user a few dozen times a second: doing it for
// every row of a long report costs more than the drawing.
constexpr qint64 IntervaloEventosMs = 30;

// Called between pieces of a report; false tells the caller to stop drawing. It keeps an early
// preview responsive, or tries to open one, or else updates the progress window. With a caller's
// document there is no window to serve, so the answer is true.
bool cPrinter::Wait()
{
    if (!m_doc || !m_temJanelaPropria)
        return true;
    if (m_mostradaCedo) {
        // Rows taking 1 ms each let events through about once in 30 rows. The closed check below
        // still runs on every call.
        if (!m_relogioEventos.isValid() || m_relogioEventos.elapsed() >= IntervaloEventosMs) {
            QCoreApplication::processEvents();
            m_relogioEventos.start();
        }
        return !m_janela->fechadaDuranteDesenho();
    }
    if (abrePrevisaoCedo())
        return !m_janela->fechadaDuranteDesenho();
    if (WVSProcessando::ActInfo(QStringLiteral("Imprimindo Página ") + QString::number(m_doc->paginaActual()),
                                m_tituloDocumento))
        return true;
    WVSProcessando::descarrega();
    return false;
}

// The options serve one attempt: abrePrevisaoCedo clears them, so they must be set again for
// another document.
void cPrinter::setMostraDuranteDesenho(const OpcoesShow &opcoes)
{
    m_mostraDuranteDesenho = opcoes;
}

// Once the first page is whole, the preview takes the progress window's place.
bool cPrinter::abrePrevisaoCedo()
{
    if (!m_mostraDuranteDesenho || !m_saidaEcra || m_modalPrevisao != 1 || !m_janela || m_doc->numeroPaginas() < 2)
        return false;
    WVSProcessando::descarrega();
    const bool maximizar = m_mostraDuranteDesenho->Maximize;
    const qint32 zoom = m_mostraDuranteDesenho->ZoomMode;
    // Cleared before the window is asked to show itself, so a refusal is not retried on each Wait
    // and the progress window carries on. The two values needed are copied first.
    m_mostraDuranteDesenho.reset();
    if (!m_janela->mostraDuranteDesenho(maximizar, zoom))
        return false;
    m_mostradaCedo = true;
    QCoreApplication::processEvents();
    m_relogioEventos.start();
    return true;
}

// Closing an early preview also drops its document, so a later Show finds none and returns at
// once.
bool cPrinter::Abort()
{
    WVSProcessando::descarrega();
    // Half a document shown while drawing goes away with the drawing.
    if (m_mostradaCedo)
        fechaJanelaPropria();
    return false;
}
