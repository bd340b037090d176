/*
 * Builds and runs the application's main window: its menus, status bar, progress bar and the
 * workspace that hosts the screens. The constructor makes the widgets and installs the window and
 * its host globally; the first show runs Form_Load, and closing or quitting ends in fecho, which
 * undoes it once. Menu choices go from escolheEntrada through the hook porta, so access rights,
 * login and program end stay replaceable. Form_Load and fecho share the flags m_entrou, m_fechou
 * and m_fimSessao, which decide whether an exit is logged and whether the login returns.
 */
#include "shell/wmenu.h"

#include "app/acessos_direitos.h"
#include "app/adatabase.h"
#include "app/frm_icons.h"
#include "app/loggeral.h"
#include "app/registo_ecras.h"
#include "app/verifica_regionais.h"
#include "controls/controlo_base.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "shell/anfitriao_mdi.h"
#include "shell/cor_windows.h"
#include "shell/frm_about.h"
#include "shell/menu_zelvani.h"
#include "shell/proposta_seguranca.h"
#include "app/param_empresa.h"
#include "shell/versao_programa.h"
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/empresa.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/relogio.h"
#include "util/sessao.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The "Entrou" and "Fechou" records both use these two texts, so a change here affects both ends
// of a session in the log.
const QString OpcaoLog = QStringLiteral("Menu do Zelvani");
const QString DescricaoLog = QStringLiteral("Zelvani");

// Every step of the load and of the close ignores its own failure; the next one runs.
template <typename F>
void passo(F &&f)
{
    // Only exceptions derived from std::exception are swallowed, and nothing is reported; anything
    // else still leaves through the caller.
    try {
        f();
    } catch (const std::exception &) {
    }
}

// A twip is 1/1440 inch, so the progress bar's height of 195 twips comes to 13 pixels at 96 dpi.
int px(const QWidget *w, int twips, Qt::Orientation o) { return ControloBase::twipsParaPixels(w, twips, o); }

} // namespace

GanchosWMenu GanchosWMenu::programa()
{
    GanchosWMenu g;
    g.porta = [](const EntradaEcra &ecra, bool modal) {
        return Acessos::partilhado().FormAcessos(ecra.form, true, modal);
    };
    // The window is looked up by object name when the hook runs, because these hooks are built as
    // the constructor's default argument, before the window exists. If no top-level widget has
    // that name, the proposal gets a null parent.
    g.segurancaAutomatica = [](int entradaSaida) {
        QWidget *menu = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"WMenu")
                menu = w;
        PropostaSeguranca::propoe(entradaSaida, menu);
    };
    g.regressoLogin = [] { QCoreApplication::quit(); };
    g.terminar = [] { TerminaProgramaJa(); };
    return g;
}

WMenu::WMenu(GanchosWMenu ganchos) : m_ganchos(std::move(ganchos))
{
    setObjectName(QStringLiteral("WMenu"));
    setWindowTitle(QStringLiteral("Zelvani"));
    // Qt deletes the window after its close is accepted, so it has to be created with new and not
    // be deleted again by its owner.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *centro = new QWidget(this);
    auto *coluna = new QVBoxLayout(centro);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    m_area = new QMdiArea(centro);
    m_area->setObjectName(QStringLiteral("Picture1"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    coluna->addWidget(m_area, 1);
    m_prg = new QProgressBar(centro);
    m_prg->setObjectName(QStringLiteral("prgMenu"));
    m_prg->setTextVisible(false);
    m_prg->setFixedHeight(px(this, 195, Qt::Vertical));
    m_prg->setRange(0, 100);
    m_prg->hide();
    coluna->addWidget(m_prg);
    setCentralWidget(centro);

    // The menus and the status bar come before the clock starts, since actualizaRelogio writes
    // straight into m_paineis without a null check.
    constroiMenus();
    constroiBarraEstado();

    m_relogio.setInterval(1000);
    connect(&m_relogio, &QTimer::timeout, this, &WMenu::actualizaRelogio);
    // Fills the date and time panels at once; the timer's first tick comes only a second later.
    actualizaRelogio();
    m_relogio.start();

    // The host needs m_area, so it is made after the workspace. What was installed before is kept
    // in the two "Anterior" pointers, for liberta to put back.
    m_anfitriao = std::make_unique<AnfitriaoMdi>(m_area, this);
    m_anfitriaoAnterior = AnfitriaoEcras::instalar(m_anfitriao.get());
    m_janelaAnterior = JanelaPrincipal::instalar(this);
    m_instalada = true;
    RegistoForms::registar(this);

    // The desktop's log-out or shutdown closes the main window as the user would.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
        // Set before close(), because fecho runs inside it and reads the flag to decide against
        // returning to the login.
        m_fimSessao = true;
        close();
    });
    // Covers a quit that did not pass through closeEvent. After a normal close, m_fechou turns
    // this second call into nothing.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        m_fimSessao = true;
        fecho();
    });

    // A desktop without a window manager cannot maximise: the window covers the screen itself.
    if (const QScreen *ecra = QGuiApplication::primaryScreen())
        setGeometry(ecra->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Covers a window destroyed without being closed. The destructor body runs before m_anfitriao is
// destroyed, so the global host pointer does not outlive its object.
WMenu::~WMenu() { liberta(); }

void WMenu::liberta()
{
    // fecho and the destructor both come here; the flag lets only the first call restore the
    // previous host and window.
    if (!m_instalada)
        return;
    m_instalada = false;
    // instalar returns whatever was installed until now. If A was there before this window's host
    // B and C came later, installing A returns C, which is not B, so C goes back in. The main
    // window pointer follows the same pattern.
    if (AnfitriaoEcras *a = AnfitriaoEcras::instalar(m_anfitriaoAnterior); a != m_anfitriao.get())
        AnfitriaoEcras::instalar(a); // another host came in meanwhile: keep it
    if (JanelaPrincipal *j = JanelaPrincipal::instalar(m_janelaAnterior); j != this)
        JanelaPrincipal::instalar(j);
}

// --- Menus ---

void WMenu::constroiMenus()
{
    QMenuBar *barra = menuBar();
    // Entries are matched to their menu by control name, so one whose menu name fits no top menu
    // does not appear at all. Within a menu they keep the order of entradas().
    for (const MenuTopo &topo : MenuZelvani::menus()) {
        QMenu *menu = barra->addMenu(topo.caption);
        menu->setObjectName(topo.controlo);
        connect(menu, &QMenu::aboutToShow, this, &WMenu::actualizaEntradas);
        for (const EntradaMenu &e : MenuZelvani::entradas()) {
            if (e.menu != topo.controlo)
                continue;
            QAction *a = menu->addAction(e.caption);
            a->setObjectName(e.controlo);
            // The entry is captured by copy, so the handler does not depend on the lifetime of the
            // list it came from.
            connect(a, &QAction::triggered, this, [this, e] { escolheEntrada(e); });
        }
    }
    // The log-off is an action placed directly on the bar, with no drop-down, and goes through the
    // same close as the window's own button.
    QAction *logoff = barra->addAction(MenuZelvani::CaptionLogoff);
    logoff->setObjectName(MenuZelvani::Logoff);
    connect(logoff, &QAction::triggered, this, [this] { passo([this] { close(); }); });

    // The tick pop-up that the lists borrow: a menu never placed on the bar.
    m_rotinas = new QMenu(QStringLiteral("Rotinas"), this);
    m_rotinas->setObjectName(QStringLiteral("Rotinas"));
    m_inverte = m_rotinas->addMenu(QStringLiteral("ListView_Inverte"));
    m_inverte->setObjectName(QStringLiteral("ListView_Inverte"));
    const struct {
        const char *nome;
        const char *caption;
        bool *bandeira;
    } entradas[] = {
        {"Inverte_Select", "Inverte Seleção", &LVW_InverteSeleccao},
        {"Inverte_Select_Liga", "Ligar Todos", &LVW_LigaTodos},
        {"Inverte_Select_Desliga", "Desligar Todos", &LVW_DesligaTodos},
    };
    for (const auto &e : entradas) {
        QAction *a = m_inverte->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromUtf8(e.nome));
        // The pointer is copied out because the table and the loop variable are gone by the time
        // the action fires. The handler only raises the flag, so whoever reads it has to lower it
        // before the next use.
        bool *bandeira = e.bandeira;
        connect(a, &QAction::triggered, this, [bandeira] { *bandeira = true; });
    }
    // Sets the first enabled state; later each opening of a menu computes it again through
    // aboutToShow.
    actualizaEntradas();
}

// Searches the children at all depths, so it also finds the log-off on the bar and the actions of
// the tick pop-up. With duplicate names the first one found wins.
QAction *WMenu::accao(const QString &controlo) const
{
    for (QAction *a : findChildren<QAction *>())
        if (a->objectName() == controlo)
            return a;
    return nullptr;
}

void WMenu::actualizaEntradas()
{
    const RegistoEcras &registo = RegistoEcras::programa();
    for (const EntradaMenu &e : MenuZelvani::entradas()) {
        // Entries without a gate, for which comPorta() is false, are skipped and keep the state
        // they have.
        if (!e.comPorta())
            continue;
        const EntradaEcra *ecra = registo.entrada(e.form);
        if (QAction *a = accao(e.controlo))
            a->setEnabled(ecra && ecra->temFabrica());
    }
}

// The two entries served by the window itself are handled first; the rest are looked up in the
// registry and passed to the gate. The gate has three outcomes: true ends quietly, an exception is
// a failure to decide, and false is a refusal.
void WMenu::escolheEntrada(const EntradaMenu &entrada)
{
    if (entrada.controlo == MenuZelvani::ActualizaBD) {
        actualizaBaseDados();
        return;
    }
    if (entrada.controlo == MenuZelvani::Informa) {
        mostraInformacoes();
        return;
    }
    const EntradaEcra *ecra = RegistoEcras::programa().entrada(entrada.form);
    if (!ecra || !m_ganchos.porta)
        return;
    try {
        if (m_ganchos.porta(*ecra, ecra->modal))
            return;
    } catch (const EsperaExcedida &) {
        // Another session's lock, told already by the gate: no refusal of rights.
        return;
    } catch (const RuntimeError &e) {
        // The rights could not be read: no refusal either. A lost connection's report stays
        // silent, the reconnection telling that the entry must be chosen again.
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, ecra->caption,
                                            QStringLiteral("FormAcessos"));
        return;
    }
    // Reached only when the gate returned false; both exception paths return earlier so that a
    // technical failure is not shown as missing rights.
    Prompter::actual().alertInfo(windowTitle(), QStringLiteral("Acesso negado à opção!"), 2, QStringLiteral("&Ok"));
}

void WMenu::actualizaBaseDados()
{
    Prompter &p = Prompter::actual();
    if (p.alertYesNo(QStringLiteral("CONFIRMAÇÃO"), QString(), QStringLiteral("Confirma a actualização da Base de Dados"),
                     1, QStringLiteral("&Sim"), QStringLiteral("&Não"), 1, 2) // Esc never upgrades
        != 1)
        return;
    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(Ligacao::geral(), true);
    // Handles events that piled up during the update, such as repaints, before the next message
    // box opens.
    QCoreApplication::processEvents();
    if (r.estado == ADataBase::EstadoEstrutura::SemPermissao) {
        p.alertInfo(QStringLiteral("Actualização da Base de Dados"), r.erro, 2, QStringLiteral("&Ok"));
        return;
    }
    // A pass that failed is not announced as finished.
    if (r.estado == ADataBase::EstadoEstrutura::Falhou) {
        PesquisaTabelas::partilhado().Erros(r.numero, r.erro, QStringLiteral("Actualização da Base de Dados"),
                                            QStringLiteral("ActualizaEstrutura"));
        return;
    }
    // A pass that ended with notes shows them under the ending text; the plain message below is
    // left for an empty aviso.
    if (!r.aviso.isEmpty()) {
        p.alertInfo(QStringLiteral("Actualização da Base de Dados"),
                    QStringLiteral("Fim da Actualização da Base de Dados.\r\r") + r.aviso, 2, QStringLiteral("&Ok"));
        return;
    }
    p.alertInfo(QString(), QStringLiteral("Fim da Actualização da Base de Dados."), 0, QStringLiteral("&Ok"));
}

void WMenu::mostraInformacoes()
{
    // exec() blocks until the dialog closes, so it can live on the stack.
    frmAbout sobre(this);
    sobre.exec();
}

// --- Status bar and clock ---

void WMenu::constroiBarraEstado()
{
    QStatusBar *barra = statusBar();
    barra->setObjectName(QStringLiteral("stbBarra"));
    barra->setSizeGripEnabled(false);
    // Names count from 1 while the array counts from 0: "Panel1" is m_paineis[0]. The first panel
    // takes the spare width and the other four sit at the right as permanent widgets.
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(barra);
        l->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        l->setContentsMargins(6, 0, 6, 0);
        m_paineis[i] = l;
        if (i == 0)
            barra->addWidget(l, 1);
        else
            barra->addPermanentWidget(l);
    }
    // A name saved in the general parameters shows at once, not at the next login.
    connect(&AvisoEmpresa::actual(), &AvisoEmpresa::mudou, this,
            [this] { m_paineis[0]->setText(DadosEmpresa::actual().EmpresaNome); });
}

// n counts from 1: painel(5) gives m_paineis[4], while 0 and 6 give nullptr.
QLabel *WMenu::painel(int n) const { return n >= 1 && n <= 5 ? m_paineis[n - 1] : nullptr; }

void WMenu::actualizaRelogio()
{
    // Date and time come from one reading of the clock, so the two panels cannot disagree at
    // midnight.
    const QDateTime agora = Relogio::actual().agora();
    m_paineis[2]->setText(ConversaoRegional::formatarData(agora.date()));
    m_paineis[3]->setText(EDiv::partilhado().GHora(QVariant(agora.time()), true, false));
}

// --- Progress bar and tick pop-up ---

bool WMenu::prgVisivel() const { return m_prg->isVisibleTo(this); }

void WMenu::setPrgVisivel(bool visivel) { m_prg->setVisible(visivel); }

void WMenu::setPrgValor(float valor)
{
    // The value is stored as given and only the bar is limited, since QProgressBar ignores values
    // outside its range. With a maximum of 50, 80.7 draws as 50 but prgValor() still returns 80.7.
    m_prgValor = valor;
    m_prg->setValue(std::clamp(static_cast<int>(valor), m_prg->minimum(), m_prg->maximum()));
}

void WMenu::setPrgMax(float max)
{
    m_prgMax = max;
    // The maximum is kept at 1 or more, because a range of 0 to 0 turns a QProgressBar into a busy
    // indicator. The stored value is then applied again: 80 shown as 50 under a maximum of 50
    // becomes 80 once the maximum is 100.
    m_prg->setMaximum(std::max(1, static_cast<int>(max)));
    setPrgValor(m_prgValor);
}

// repaint() draws immediately, so progress shows even while the caller's loop keeps the event loop
// waiting.
void WMenu::prgRefresh() { m_prg->repaint(); }

void WMenu::mostraMenuInverte(std::optional<QPoint> pontoTwips)
{
    // Without a point the menu opens at the mouse. A given point is in twips from the workspace's
    // top left corner, not from the screen's.
    QPoint onde = QCursor::pos();
    if (pontoTwips)
        onde = m_area->viewport()->mapToGlobal(
            QPoint(px(this, pontoTwips->x(), Qt::Horizontal), px(this, pontoTwips->y(), Qt::Vertical)));
    // exec() waits for the menu to close, so the caller can test the three flags as soon as this
    // returns.
    m_inverte->exec(onde);
}

// --- Colour ---

void WMenu::setBackColor(qint64 cor)
{
    // The number is kept even when it has no matching colour, so backColor() returns what was set
    // while the workspace shows the palette's dark brush.
    m_backColor = cor;
    if (const std::optional<QColor> c = corWindows(cor))
        m_area->setBackground(*c);
    else
        m_area->setBackground(palette().brush(QPalette::Dark));
    m_area->viewport()->update();
}

void WMenu::aplicaCorUtilizador()
{
    Ligacao conn = Ligacao::geral();
    const QString texto = Mervo::SelectRetornaValor(QStringLiteral("TabUtilizadores"), QStringLiteral("WMenu_BackColor"),
                                                    QStringLiteral("Utilizador"),
                                                    EstadoLogin::actual().UtilizadorActual, FragmentoSql(), conn);
    // A stored text that cannot be read as a colour becomes -1, the value m_backColor starts with.
    setBackColor(leCorWindows(texto).value_or(-1));
}

// --- Load ---

void WMenu::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_carregou)
        return;
    // Set before the load, which shows messages and processes events; a further show event during
    // it must not start a second load.
    m_carregou = true;
    Form_Load();
}

void WMenu::Form_Load()
{
    // Leaves with m_entrou still false, so fecho later skips the log, the backup proposal and the
    // release of the connection.
    if (CriandoAcessos)
        return;
    if (!Ligacao::geral().aberta()) {
        Prompter::actual().alertInfo(QStringLiteral("Falha de Ligação"),
                                     QStringLiteral("Detectou-se que a conexão ao servidor não foi corretamente "
                                                    "estabelecida!\rA aplicação vai terminar."),
                                     2, QStringLiteral("&Ok"));
        if (m_ganchos.terminar)
            m_ganchos.terminar();
        return;
    }
    // Set ahead of the steps: even if some of them fail, the close still writes the exit and
    // releases the connection.
    m_entrou = true;

    passo([this] { setWindowIcon(IconeAplicacao()); });
    passo([this] { aplicaCorUtilizador(); });
    passo([this] { move(0, 0); });
    passo([] { Carrega_ParamEmpresa(Ligacao::geral()); });
    passo([] {
        QVariant nome;
        if (EDiv::GetMachineName(nome))
            EstadoLogin::actual().NomeMaquina = nome.toString();
    });
    passo([] { Grava_LogGeral(Ligacao::geral(), OpcaoLog, QStringLiteral("Entrou"), DescricaoLog, QString()); });
    // Lets the window paint itself before the notices screen opens.
    QCoreApplication::processEvents();
    passo([this] { abreAvisos(); });
    // Fills panels 1, 2 and 5; panels 3 and 4 belong to the clock.
    passo([this] {
        m_paineis[0]->setText(DadosEmpresa::actual().EmpresaNome);
        m_paineis[1]->setText(QStringLiteral(" ") + EstadoLogin::actual().UtilizadorActual + QStringLiteral(" "));
        m_paineis[4]->setText(TextoVersao());
    });
    // Last, because the proposal waits for its screen and would hold back any step placed after
    // it.
    passo([this] { SegurancaAutomatica(0); });
}

void WMenu::abreAvisos()
{
    const EntradaEcra *avisos = RegistoEcras::programa().entrada(QStringLiteral("frmAvisos"));
    // The gate is asked only if the screen is registered and a hook exists. An exception from it
    // ends in the passo around this call in Form_Load.
    if (!avisos || !m_ganchos.porta || !m_ganchos.porta(*avisos, false))
        return; // refused: nothing shown, no message
    // The first check at once, as a press of "&Verificar".
    if (QWidget *janela = AnfitriaoEcras::actual().aberto(avisos->form))
        if (auto *verificar = janela->findChild<QAbstractButton *>(QStringLiteral("cmdRefresh")))
            verificar->click();
}

void WMenu::SegurancaAutomatica(int intEntradaSaida)
{
    if (m_ganchos.segurancaAutomatica)
        m_ganchos.segurancaAutomatica(intEntradaSaida);
}

// --- Close ---

void WMenu::OutLogoff() { passo([this] { close(); }); }

void WMenu::closeEvent(QCloseEvent *event)
{
    // The close cannot be refused: the steps run first and the event is then accepted whatever
    // they met.
    fecho();
    event->accept();
}

void WMenu::fecho()
{
    if (m_fechou)
        return;
    // Set before any step, because the events processed below, or a quit, can ask for the close
    // again while it is under way.
    m_fechou = true;
    m_relogio.stop();

    // A window whose load stopped before the entry (inventory mode) writes no exit either.
    if (m_entrou) {
        // Written first, while the shared connection is still open; it is closed further down.
        passo([] { Grava_LogGeral(Ligacao::geral(), OpcaoLog, QStringLiteral("Fechou"), DescricaoLog, QString()); });
        passo([this] { SegurancaAutomatica(1); });
        QCoreApplication::processEvents();
    }
    passo([] {
        QString acessos = QStringLiteral("frmAcessos");
        if (Mervo::IsLoaded(acessos))
            Mervo::Form_Fecha(acessos);
    });
    passo([] { Mervo::Form_Fecha_TODAS(); });
    if (m_entrou) {
        // Runs after the screens are closed and before the connection is, so both still have it
        // available.
        passo([] { Mervo::Utilizador_Saida(EstadoLogin::actual().UtilizadorActual); });
        passo([] {
            Ligacao geral = Ligacao::geral();
            Mervo::Fecha_Conneccao(geral);
            PesquisaTabelas::partilhado().FechaLigacaoErros();
        });
    }
    // Restores the previous host and main window before the login hook runs, so this closing
    // window is no longer the installed one.
    liberta();
    // An ordinary log-off after a complete entry passes all four tests. A desktop shutdown or an
    // application quit sets m_fimSessao and stops here without a login.
    if (m_entrou && !CriandoAcessos && !m_fimSessao && m_ganchos.regressoLogin)
        passo([this] { m_ganchos.regressoLogin(); });
}
