#include "report/wvs_print.h"

#include "app/decora_form.h"
#include "report/catalogo_impressoras.h"
#include "report/registo_itens.h"
#include "report/saida_documento.h"
#include "report/saidas_relatorio.h"
#include "report/vista_pagina.h"
#include "report/wvs_find.h"
#include "report/wvs_processando.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/registo_forms.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const char *const Dicas[] = {"Sair (Esc.)",
                             "Opções de Impressão (Ctrl + S)",
                             "Imprimir (Ctrl + I)",
                             "Procurar (Ctrl + P)",
                             "Exportar para PDF",
                             "Exportar para Excel",
                             "Exportar para Excel - Remover cabeçalho/rodapé"};

} // namespace

std::unique_ptr<JanelaPrevisao> WVSPrint::cria(const QString &titulo)
{
    return std::make_unique<WVSPrint>(titulo);
}

WVSPrint::WVSPrint(const QString &titulo, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WVSPrint"));
    setWindowTitle(titulo);
    m_impressao = [this](ReportDocument &doc, bool dialogo, QWidget *janela) {
        return relatorio::imprime(doc, doc.nomeDispositivo(), dialogo, janela);
    };
    constroi();
    resize(EDiv::ConvertTwipsToPixels(this, 8790), EDiv::ConvertTwipsToPixels(this, 6045));
    // Load: whole page, help context; the surface draws while the window stays hidden.
    try {
        m_doc.setModoZoom(3);
        Decora_Form(this, false, false);
    } catch (...) {
    }
    auto refresca = [this] { ActLabelPag(); };
    connect(&m_doc, &ReportDocument::paginaEmVistaMudou, this, refresca);
    connect(&m_doc, &ReportDocument::numeroPaginasMudou, this, refresca);
    connect(&m_doc, &ReportDocument::documentoMudou, this, refresca);
    connect(&m_doc, &ReportDocument::zoomMudou, this, &WVSPrint::sincronizaZoom);
    RegistoForms::registar(this);
    ActLabelPag();
}

WVSPrint::~WVSPrint()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void WVSPrint::constroi()
{
    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(2);
    m_barra = new QToolBar(this);
    m_barra->setObjectName(QStringLiteral("ToolBar"));
    m_barra->setToolButtonStyle(Qt::ToolButtonIconOnly);
    static const QStyle::StandardPixmap Imagens[] = {
        QStyle::SP_DialogCloseButton, QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogSaveButton,
        QStyle::SP_FileDialogContentsView, QStyle::SP_DriveFDIcon, QStyle::SP_FileIcon, QStyle::SP_FileLinkIcon};
    for (int i = 1; i <= 14; ++i) {
        QAction *a = nullptr;
        if (i % 2 == 0) {
            a = m_barra->addAction(style()->standardIcon(Imagens[i / 2 - 1]), QString::fromUtf8(Dicas[i / 2 - 1]));
            a->setToolTip(QString::fromUtf8(Dicas[i / 2 - 1]));
            connect(a, &QAction::triggered, this, [this, i] { botao(i); });
        } else if (i == 13) {
            a = m_barra->addSeparator();
        } else {
            auto *espaco = new QWidget(m_barra);
            espaco->setFixedWidth(4);
            a = m_barra->addWidget(espaco);
        }
        m_accoes.append(a);
    }
    activaSaidas(true);

    auto *fraZoom = new QGroupBox(QStringLiteral("Zoom"), m_barra);
    fraZoom->setObjectName(QStringLiteral("fraZoom"));
    auto *lz = new QHBoxLayout(fraZoom);
    lz->setContentsMargins(4, 0, 4, 2);
    m_zoom = new QComboBox(fraZoom);
    m_zoom->setObjectName(QStringLiteral("cmbZoom"));
    m_zoom->setEditable(false);
    m_zoom->addItems({QStringLiteral("Página Inteira"), QStringLiteral("Duas Páginas"),
                      QStringLiteral("Red. Várias Pags."), QStringLiteral("Tamanho Real")});
    lz->addWidget(m_zoom);
    m_barra->addWidget(fraZoom);
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this](int entrada) {
        if (m_pronto && !m_sincronizando)
            m_doc.setModoZoom(modoDaEntrada(entrada));
    });

    m_paginas = new QGroupBox(m_barra);
    m_paginas->setObjectName(QStringLiteral("fraButPag"));
    auto *lp = new QHBoxLayout(m_paginas);
    lp->setContentsMargins(4, 0, 4, 2);
    QFont negrito(QStringLiteral("MS Sans Serif"));
    negrito.setPointSizeF(8.25);
    negrito.setBold(true);
    auto botaoPagina = [&](const QString &texto, const QString &nome) {
        auto *b = new QPushButton(texto, m_paginas);
        b->setObjectName(nome);
        b->setFont(negrito);
        b->setAutoDefault(false);
        lp->addWidget(b);
        return b;
    };
    m_primeira = botaoPagina(QStringLiteral("<<"), QStringLiteral("cmdFirst"));
    m_anterior = botaoPagina(QStringLiteral("<"), QStringLiteral("cmdPrev"));
    m_seguinte = botaoPagina(QStringLiteral(">"), QStringLiteral("cmdNext"));
    m_ultima = botaoPagina(QStringLiteral(">>"), QStringLiteral("cmdLast"));
    m_barra->addWidget(m_paginas);
    connect(m_primeira, &QPushButton::clicked, this, [this] { vaiPara(1); });
    connect(m_anterior, &QPushButton::clicked, this, [this] { vaiPara(m_doc.paginaEmVista() - 1); });
    connect(m_seguinte, &QPushButton::clicked, this, [this] { vaiPara(m_doc.paginaEmVista() + 1); });
    connect(m_ultima, &QPushButton::clicked, this, [this] { vaiPara(m_doc.numeroPaginas()); });

    m_vista = new PageView(this);
    m_vista->setDocumento(&m_doc);
    principal->addWidget(m_barra);
    principal->addWidget(m_vista, 1);
}

void WVSPrint::activaSaidas(bool activas)
{
    const SaidasRelatorio &saidas = SaidasRelatorio::actuais();
    m_accoes[3]->setEnabled(activas);
    m_accoes[5]->setEnabled(activas);
    m_accoes[7]->setEnabled(activas);
    m_accoes[9]->setEnabled(activas && bool(saidas.ShowExport));
    m_accoes[11]->setEnabled(activas && bool(saidas.ExportExcel));
    m_accoes[13]->setEnabled(activas && bool(saidas.ExportExcelClean));
}

QAction *WVSPrint::accao(int indice) const
{
    return (indice >= 1 && indice <= m_accoes.size()) ? m_accoes[indice - 1] : nullptr;
}

int WVSPrint::entradaDoModo(int modo)
{
    switch (modo) {
    case 3: return 0;
    case 2: return 1;
    case 1: return 2;
    default: return 3;
    }
}

int WVSPrint::modoDaEntrada(int entrada)
{
    static const int modos[] = {3, 2, 1, 4};
    return (entrada >= 0 && entrada < 4) ? modos[entrada] : 4;
}

void WVSPrint::ActLabelPag()
{
    const int pagina = m_doc.paginaEmVista();
    const int total = m_doc.numeroPaginas();
    m_paginas->setTitle(QStringLiteral("Página ") + QString::number(pagina) + QStringLiteral(" de ")
                        + QString::number(total));
    m_primeira->setEnabled(pagina != 1);
    m_anterior->setEnabled(pagina != 1);
    m_seguinte->setEnabled(pagina != total);
    m_ultima->setEnabled(pagina != total);
}

void WVSPrint::vaiPara(int pagina)
{
    try {
        const double factor = m_doc.factorZoom();
        m_doc.setPaginaEmVista(pagina);
        m_doc.setFactorZoom(factor);
        ActLabelPag();
    } catch (const std::exception &e) {
        Prompter::actual().alertError(windowTitle(), QStringLiteral("Navegar"), 0, 0, QString::fromUtf8(e.what()));
        retomaActivacao();
    }
}

void WVSPrint::sincronizaZoom()
{
    m_sincronizando = true;
    m_zoom->setCurrentIndex(entradaDoModo(m_doc.modoZoom()));
    m_sincronizando = false;
}

void WVSPrint::botao(int indice)
{
    if (indice == 2) {
        close();
        return;
    }
    // Half a document is neither printed, searched nor exported.
    if (m_desenhando)
        return;
    const auto retoma = qScopeGuard([this] { retomaActivacao(); });
    try {
        const SaidasRelatorio &saidas = SaidasRelatorio::actuais();
        if (indice == 10 && saidas.ShowExport)
            saidas.ShowExport(this, m_doc);
        else if (indice == 12 && saidas.ExportExcel && registoPronto())
            saidas.ExportExcel(this, m_ficheiroExcel, windowTitle());
        else if (indice == 14 && saidas.ExportExcelClean && registoPronto())
            saidas.ExportExcelClean(this, m_ficheiroExcel, windowTitle());
        // The dialog offers the printers there are; printing at once takes the document's own.
        if (indice == 4 || indice == 6) {
            const QString impressora =
                indice == 6 ? m_doc.nomeDispositivo() : PrinterCatalog::actual().names().value(0);
            if (!relatorio::impressoraPronta(impressora, windowTitle()))
                return;
        }
        const double factor = m_doc.factorZoom();
        if (indice == 4) {
            m_vista->hide();
            m_impressao(m_doc, true, this);
            m_vista->show();
            m_doc.setFactorZoom(factor);
            QCoreApplication::processEvents();
            QApplication::restoreOverrideCursor();
            m_vista->setCursor(Qt::ArrowCursor);
            m_vista->unsetCursor();
        } else if (indice == 6) {
            m_vista->repaint();
            m_vista->hide();
            m_impressao(m_doc, false, this);
            m_vista->show();
            m_doc.setFactorZoom(factor);
        } else if (indice == 8) {
            qint16 primeira = qint16(m_doc.paginaEmVista());
            qint16 ultima = qint16(m_doc.numeroPaginas());
            WVSFind::ShowProcurar(m_doc, primeira, ultima, QString(), this);
        }
    } catch (const std::exception &e) {
        Prompter::actual().alertError(windowTitle(), QStringLiteral("ToolBar_ButtonClick"), 0, 0,
                                      QString::fromUtf8(e.what()));
    }
}

// A message box (a window without a parent) or a window a command opened over the preview leaves
// no window of the program active when it closes, wherever no window manager hands the activation
// back (X without one, the offscreen platform): the next key then has no control to go to, or
// lands on the main window, which the modal preview blocks, and is lost. The preview takes the
// activation back itself once a command is over, and a focused control with it.
void WVSPrint::retomaActivacao()
{
    if (!isVisible())
        return;
    if (QApplication::activeWindow() != this) {
        raise();
        activateWindow();
    }
    if (!focusWidget())
        m_zoom->setFocus(Qt::ActiveWindowFocusReason);
}

// The item log is written in the background while the preview opens: the export waits for
// it, with the progress window up; false when the user gives up waiting.
bool WVSPrint::registoPronto()
{
    if (!m_pastaItens || !m_pastaItens->emCurso())
        return true;
    const QString titulo = windowTitle();
    bool continua = true;
    while (continua && m_pastaItens->emCurso()) {
        continua = WVSProcessando::ActInfo(QStringLiteral("A preparar a exportação..."), titulo) != 0;
        QThread::msleep(50);
    }
    WVSProcessando::descarrega();
    if (continua)
        m_pastaItens->espera();
    return continua;
}

bool WVSPrint::tecla(QKeyEvent *k)
{
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
        return false;
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    if (k->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (ctrl && k->key() == Qt::Key_S) {
        botao(4);
        return true;
    }
    if (ctrl && k->key() == Qt::Key_P) {
        botao(8);
        return true;
    }
    if (ctrl && k->key() == Qt::Key_I) {
        botao(6);
        return true;
    }
    // Every other character is eaten, here and in every control.
    return !k->text().isEmpty();
}

// The keys of this window, whichever of its controls (or none) has the focus. Enter on a
// focused push button stays the button's, as on every screen.
bool WVSPrint::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress || !o->isWidgetType() || static_cast<QWidget *>(o)->window() != this)
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && qobject_cast<QPushButton *>(o))
        return false;
    return tecla(k);
}

bool WVSPrint::event(QEvent *e)
{
    // The window reads its keys before the program's keyboard routine, which would take Esc on
    // the first control (the zoom list, focused on opening) for a move back and swallow it: an
    // application filter installed last runs first, so it goes in again at every show and every
    // activation (a window opened over it may have put a filter of its own in front).
    if (e->type() == QEvent::Show || e->type() == QEvent::WindowActivate)
        qApp->installEventFilter(this);
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) {
        m_pronto = false;
        m_zoom->setCurrentIndex(entradaDoModo(m_doc.modoZoom()));
        m_pronto = true;
    }
    return QDialog::event(e);
}

void WVSPrint::closeEvent(QCloseEvent *e)
{
    WVSFind::fechaAberta();
    QDialog::closeEvent(e);
    // The surface still draws into the document: it stops and lets it go.
    if (m_desenhando)
        return;
    // The document goes with the window; so does a log the window took over.
    m_doc.largaDocumento();
    m_pastaItens.reset();
}

void WVSPrint::tomaPastaItens(std::shared_ptr<FicheiroRegisto> pasta)
{
    m_pastaItens = std::move(pasta);
}

void WVSPrint::maximiza()
{
    // Where the window manager does not maximise windows (or there is none), the window takes
    // the free part of its screen itself; one that does maximise it later changes nothing.
    if (const QScreen *ecra = screen()) {
        const QRect janela = geometry(), moldura = frameGeometry();
        const QMargins margens(janela.left() - moldura.left(), janela.top() - moldura.top(),
                               moldura.right() - janela.right(), moldura.bottom() - janela.bottom());
        setGeometry(ecra->availableGeometry().marginsRemoved(margens));
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

void WVSPrint::mostraModal()
{
    if (m_desenhando) {
        m_desenhando = false;
        activaSaidas(true);
        // The last pages and the page numbers came after the view was painted.
        m_vista->actualiza();
        ActLabelPag();
        if (!isVisible())
            return;
    }
    setModal(true);
    exec();
}

bool WVSPrint::mostraDuranteDesenho(bool maximizar, int modoZoom)
{
    m_desenhando = true;
    activaSaidas(false);
    if (maximizar) {
        maximiza();
        m_doc.setModoZoom(modoZoom);
    }
    setModal(true);
    show();
    return true;
}

void WVSPrint::mostraSemModo()
{
    setModal(false);
    show();
}

void WVSPrint::fecha()
{
    if (isVisible())
        close();
}
