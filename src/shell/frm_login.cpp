/*
 * Builds the login window and acts as the view that `m_procedimento` drives. Clicks, the choice of
 * authentication and the leaving of the login box go to the procedure, which reads and sets the
 * boxes through the `VistaLogin` overrides. The constructor ends in `Form_Load`, which shows the
 * window, so outside inventory mode a constructed window is already on screen. `Abrir` takes the
 * registered window or makes one, then lets the procedure prepare it. `closeEvent` tells the
 * procedure of the unload once and takes the window off the register.
 */
#include "shell/frm_login.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "controls/selopta.h"
#include "lists/pesquisa_codigos.h"
#include "shell/wmenu.h"
#include "util/ediv.h"
#include "util/registo_forms.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace {

// Horizontal and vertical measures are converted apart, as a screen's two resolutions may differ.
// At 96 dpi (15 twips a pixel) the server box, 1560, 510, 3840, 315, becomes 104, 34, 256, 21.
QRect rectTwips(const QWidget *w, int x, int y, int largura, int altura)
{
    const auto h = [w](int t) { return ControloBase::twipsParaPixels(w, t, Qt::Horizontal); };
    const auto v = [w](int t) { return ControloBase::twipsParaPixels(w, t, Qt::Vertical); };
    return {h(x), v(y), h(largura), v(altura)};
}

void marca(QWidget *w) { w->setProperty("Tag", QStringLiteral("1")); }

QFont negrito(QFont f)
{
    f.setBold(true);
    return f;
}

// Controls, top to bottom, in twips of the window's inner area.
constexpr int Esquerda = 120;
constexpr int Coluna = 1560;
constexpr int Largura = 3840;
constexpr int Altura = 315;
// Distance between the tops of two rows: with boxes 315 high it leaves a gap of 75. Row 2 starts
// at 120 + 2 * 390 = 900.
constexpr int Passo = 390;

} // namespace

// `m_procedimento` is the first member, so it is built before the box pointers are initialised:
// its constructor must not call the view back.
frmLogin::frmLogin(GanchosLogin ganchos, QString baseDados, QSettings *settings)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_procedimento(*this, std::move(ganchos), std::move(baseDados), settings)
{
    setObjectName(QStringLiteral("frmLogin"));
    // The window deletes itself, and the procedure inside it, after it closes; a pointer kept from
    // `Abrir` does not outlive that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zelvani"));
    setFixedSize(rectTwips(this, 0, 0, 5550, 2460).size());

    const auto rotulo = [this](const QString &texto, int linha, bool forte) {
        auto *l = new QLabel(texto, this);
        // Labels start 30 twips below the top of their box (150 against 120) and end 60 before the
        // box column.
        l->setGeometry(rectTwips(this, Esquerda, 150 + linha * Passo, Coluna - Esquerda - 60, Altura));
        if (forte)
            l->setFont(negrito(l->font()));
        return l;
    };
    const auto caixaTexto = [this](const char *nome, int linha, int largura, int maximo, bool forte) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setGeometry(rectTwips(this, Coluna, 120 + linha * Passo, largura, Altura));
        e->setMaxLength(maximo);
        if (forte)
            e->setFont(negrito(e->font()));
        marca(e);
        return e;
    };

    QLabel *lblTipo = rotulo(QStringLiteral("Autenticação"), 0, false);
    m_tipo = new SelOpta(this);
    m_tipo->setObjectName(QStringLiteral("eselTipoAutenticacao"));
    m_tipo->setGeometry(rectTwips(this, Coluna, 120, Largura, Altura));
    m_tipo->ActFontSize();
    m_tipo->setTag(QStringLiteral("1"));
    lblTipo->setBuddy(m_tipo);

    // Each call makes the box, stores its pointer and ties the label to it in one expression. The
    // password takes at most 20 characters, the other two boxes 128.
    rotulo(QStringLiteral("Servidor"), 1, false)->setBuddy(m_servidor = caixaTexto("txtServidor", 1, Largura, 128, false));
    rotulo(QStringLiteral("Utilizador"), 2, true)->setBuddy(m_login = caixaTexto("txtLogin", 2, Largura, 128, true));
    rotulo(QStringLiteral("Password"), 3, true)->setBuddy(m_password = caixaTexto("txtPassword", 3, 2400, 20, true));
    m_password->setEchoMode(QLineEdit::Password);
    // Character 42 is the asterisk, shown in place of the style's own mask.
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    const auto botao = [this](const char *nome, const QString &caption, int x) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setGeometry(rectTwips(this, x, 1740, 1665, 615));
        b->setAutoDefault(false);
        b->setProperty(PropriedadeGraphical, true);
        marca(b);
        return b;
    };
    m_ok = botao("cmdOK", QStringLiteral("O&K"), 1995);
    m_fechar = botao("cmdFechar", QStringLiteral("&Fechar"), 3735);

    // Each pair starts with the control that ended the one before; Qt needs the calls in this
    // sequence to form one chain.
    setTabOrder(m_tipo, m_servidor);
    setTabOrder(m_servidor, m_login);
    setTabOrder(m_login, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_fechar);

    connect(m_tipo, &SelOpta::SelClick, this, [this] { m_procedimento.SelClick(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { m_procedimento.cmdOK_Click(); });
    connect(m_fechar, &QPushButton::clicked, this, [this] { m_procedimento.cmdFechar_Click(); });
    // "&Fechar" is the cancel button: Esc presses it before the keyboard routine sees the key.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, m_fechar, &QPushButton::click);
    // Both boxes are watched for entry, but only the login for being left.
    m_login->installEventFilter(this);
    m_password->installEventFilter(this);

    // Registered before the load, so that `Abrir` finds this window from then on and does not make
    // a second one.
    RegistoForms::registar(this);
    Form_Load();
}

frmLogin::~frmLogin() = default;

void frmLogin::Form_Load()
{
    if (CriandoAcessos)
        return;
    EDiv::CenterForm(this);
    setWindowIcon(IconeAplicacao());
    show();
    // The keyboard goes to the login at once (Enter and Esc act on the active window).
    activateWindow();
    Prepara_Form(this);
}

GanchosLogin frmLogin::ganchosPrograma()
{
    GanchosLogin g;
    g.escolheLogin = [](const QString &servidor) { return PesquisaCodigos::partilhado().Utilizadores_SQL(servidor); };
    g.mostraMenu = [] {
        GanchosWMenu ganchos = GanchosWMenu::programa();
        // A log-off comes back through `Abrir(false)`, which makes a new login window when the
        // earlier one has closed.
        ganchos.regressoLogin = [] { frmLogin::Abrir(false); };
        auto *menu = new WMenu(std::move(ganchos));
        menu->show();
    };
    g.terminar = TerminaJa;
    return g;
}

frmLogin *frmLogin::Abrir(bool blnPrimeiraEntrada)
{
    frmLogin *janela = nullptr;
    // There is no early exit: were several login windows registered, the last would be taken.
    for (QWidget *f : RegistoForms::formas())
        if (auto *l = qobject_cast<frmLogin *>(f))
            janela = l;
    if (!janela)
        janela = new frmLogin();
    janela->m_procedimento.Abrir(blnPrimeiraEntrada);
    return janela;
}

QLineEdit *frmLogin::caixa(Caixa c) const
{
    switch (c) {
    case Caixa::Servidor: return m_servidor;
    case Caixa::Login: return m_login;
    case Caixa::Password: return m_password;
    }
    // Reached only by a value outside the three cases, so the callers never get null.
    return m_servidor;
}

void frmLogin::setCaption(const QString &caption) { setWindowTitle(caption); }
void frmLogin::setListaTipos(const QString &lista) { m_tipo->setLista(lista); }
void frmLogin::setTipo(const QString &chave) { m_tipo->setChave(chave); }
QString frmLogin::tipo() const { return m_tipo->chave(); }
QString frmLogin::texto(Caixa c) const { return caixa(c)->text(); }
void frmLogin::setTexto(Caixa c, const QString &texto)
{
    caixa(c)->setText(texto);
    // Only text set by the program widens the window; typing in the box does not.
    if (c == Caixa::Servidor)
        mostraServidorInteiro();
}

// A server given as a socket folder ("/home/.../cluster:5432") is often longer than the box: the
// box and the window widen to show it whole, as far as the screen allows; what still does not fit
// shows from its start, where the folder is told apart.
void frmLogin::mostraServidorInteiro()
{
    const int larguraBase = rectTwips(this, 0, 0, Largura, 0).width();
    const int janelaBase = rectTwips(this, 0, 0, 5550, 0).width();
    const int margens = m_servidor->width() - m_servidor->contentsRect().width() + 12; // frame and text margins
    // The base width is the floor, so a shorter server shrinks the box back. At 96 dpi the base is
    // 256 and the window 370: a text needing 420 with its margins gives 420, while a screen 1920
    // wide would allow 256 + (1920 - 40 - 370) = 1766.
    int largura = std::max(larguraBase, m_servidor->fontMetrics().horizontalAdvance(m_servidor->text()) + margens);
    if (const QScreen *ecra = screen())
        largura = std::min(largura, larguraBase + std::max(0, ecra->availableGeometry().width() - 40 - janelaBase));
    if (largura != m_servidor->width()) {
        m_servidor->resize(largura, m_servidor->height());
        // The window grows by what the box gained: 370 + 420 - 256 = 534. An unchanged width skips
        // this, so a window the user has moved is not centred again.
        setFixedSize(janelaBase + largura - larguraBase, height());
        if (!CriandoAcessos)
            EDiv::CenterForm(this);
    }
    m_servidor->setCursorPosition(0);
}
// Asks for the box's state relative to the window: while `setActiva(false)` holds, `isEnabled`
// would report every box as off.
bool frmLogin::caixaActiva(Caixa c) const { return caixa(c)->isEnabledTo(this); }
void frmLogin::setCaixaActiva(Caixa c, bool activa) { caixa(c)->setEnabled(activa); }
void frmLogin::foco(Caixa c) { caixa(c)->setFocus(Qt::OtherFocusReason); }
bool frmLogin::activa() const { return isEnabled(); }
void frmLogin::setActiva(bool activa)
{
    setEnabled(activa);
    if (!activa)
        return;
    // A disabled window loses its focus; back at work, with no box to take it (the password
    // box is off under Windows authentication), the keyboard finds OK again.
    activateWindow();
    const QWidget *foco = QApplication::focusWidget();
    // Focus held by another window counts as none here.
    if (!foco || !isAncestorOf(foco))
        m_ok->setFocus(Qt::OtherFocusReason);
}

void frmLogin::mostra()
{
    show();
    activateWindow();
    // Paints at once instead of waiting for the event loop, so the window is drawn even if the
    // caller goes on working.
    repaint();
}

void frmLogin::repinta() { repaint(); }

void frmLogin::descarrega() { RegistoForms::descarregar(this); }

void frmLogin::closeEvent(QCloseEvent *event)
{
    // The unload keeps the choices, once, whatever closed the window.
    if (!m_descarregada) {
        // Set before the call, so a close caused by `Descarregou` itself does not run it again.
        m_descarregada = true;
        m_procedimento.Descarregou();
    }
    // Deletion comes later than the close; off the register, the dying window cannot be picked up
    // by `Abrir`.
    RegistoForms::remover(this);
    event->accept();
}

bool frmLogin::eventFilter(QObject *obj, QEvent *e)
{
    if (e->type() == QEvent::FocusIn && (obj == m_login || obj == m_password)) {
        EDiv::SelAoEntrar(static_cast<QLineEdit *>(obj));
    } else if (e->type() == QEvent::FocusOut && obj == m_login) {
        // A message box or pop-up taking the keyboard for a moment is no leaving.
        const Qt::FocusReason razao = static_cast<QFocusEvent *>(e)->reason();
        // The call is queued so that `SaidaLogin` runs once the focus change is complete; with
        // `this` as context it is dropped if the window is destroyed first.
        if (razao != Qt::PopupFocusReason && razao != Qt::ActiveWindowFocusReason)
            QMetaObject::invokeMethod(this, [this] { m_procedimento.SaidaLogin(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(obj, e);
}
