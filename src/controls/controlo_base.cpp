/*
 * Gives a composite input control the behaviour of a single field around one inner box. The box's
 * events come through eventFilter() and the application's focus changes through quandoFocoMuda();
 * both meet in m_comFoco, which decides when focoGanho() and focoPerdido() run. Pastes from keys,
 * menu and middle button converge on cola(), which asks the virtual colagem() before it touches
 * the text. Colours go from the control's palette to the visible parts by aplicaCores(), run again
 * at each palette or style change. A derived control must call defineCaixa() first, since the
 * filtering and the focus tracking rest on the box it sets.
 */
#include "controls/controlo_base.h"

#include "util/cp1252.h"
#include "util/twips.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Focus taken by a message box, a dialog or a popup: the control keeps it as a unit.
bool focoEmprestado(Qt::FocusReason r)
{
    return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
}

} // namespace

ControloBase::ControloBase(QWidget *parent) : QWidget(parent)
{
    // The box's own FocusOut is not enough: one ignored as borrowed is not followed by another if
    // the focus then comes back to a different widget. The application-wide signal catches that
    // case.
    connect(qApp, &QApplication::focusChanged, this, &ControloBase::quandoFocoMuda);
}

ControloBase::~ControloBase() = default;

int ControloBase::twipsParaPixels(const QWidget *w, int twips, Qt::Orientation o)
{
    return Twips::paraPixels(w, twips, o);
}

int ControloBase::pixelsParaTwips(const QWidget *w, int pixels, Qt::Orientation o)
{
    return Twips::dePixels(w, pixels, o);
}

QRect ControloBase::rectTwips(const QWidget *w, int x, int y, int largura, int altura)
{
    return Twips::paraPixels(w, QRect(x, y, largura, altura));
}

QString ControloBase::tag() const { return property("Tag").toString(); }

void ControloBase::setTag(const QString &tag) { setProperty("Tag", tag); }

void ControloBase::setDisabledPreto(bool valor)
{
    m_disabledPreto = valor;
    aplicaCores();
}

void ControloBase::defineCaixa(QWidget *caixa)
{
    // The event filter is what feeds the focus tracking and the paste checks; the policy is copied
    // so that the control takes Tab and clicks as its box does.
    m_caixa = caixa;
    setFocusProxy(caixa);
    setFocusPolicy(caixa->focusPolicy());
    caixa->installEventFilter(this);
    acrescentaParteVisivel(caixa);
}

void ControloBase::acrescentaParteVisivel(QWidget *parte)
{
    m_partes.append(parte);
    aplicaCores();
}

void ControloBase::filtraColagens()
{
    m_filtraColagens = true;
    // With no box yet only the flag is set, and a box defined later would go on accepting drops;
    // hence defineCaixa() comes before.
    if (m_caixa)
        m_caixa->setAcceptDrops(false);
}

std::optional<QString> ControloBase::colagem(const QString &, const QString &colado, const QString &) const
{
    // By default everything is accepted unchanged; an override can use the text on both sides to
    // judge the result as a whole.
    return colado;
}

bool ControloBase::atalhoDeEdicao(const QKeyEvent *k)
{
    auto *linha = qobject_cast<QLineEdit *>(m_caixa.data());
    if (!linha)
        return false;
    if (k->matches(QKeySequence::SelectAll)) {
        linha->selectAll();
        return true;
    }
    // Without filtering the paste is not claimed here and false leaves it to the box's normal
    // handling.
    if (m_filtraColagens && k->matches(QKeySequence::Paste)) {
        cola(QClipboard::Clipboard);
        return true;
    }
    return false;
}

void ControloBase::cola(QClipboard::Mode modo)
{
    auto *linha = qobject_cast<QLineEdit *>(m_caixa.data());
    if (!linha || linha->isReadOnly())
        return;
    const QString texto = linha->text();
    // Without a selection selectionStart() is -1, so the cursor serves as both ends. With "34"
    // selected in "12345", inicio is 2 and fim 4, and colagem() gets "12" before and "5" after.
    const int inicio = linha->hasSelectedText() ? linha->selectionStart() : linha->cursorPosition();
    const int fim = linha->hasSelectedText() ? linha->selectionEnd() : inicio;
    const std::optional<QString> peca =
        colagem(texto.left(inicio), QGuiApplication::clipboard()->text(modo), texto.mid(fim));
    // insert() replaces the selection and still honours the box's validator and maximum length. An
    // empty string deletes the selection, while nullopt leaves it alone.
    if (peca)
        linha->insert(*peca);
}

// The box's own menu, its paste checked like a typed one.
void ControloBase::menuDeContexto(const QPoint &posicaoGlobal)
{
    // Not checked for null: eventFilter() calls this only when the box is a QLineEdit.
    auto *linha = qobject_cast<QLineEdit *>(m_caixa.data());
    QMenu *menu = linha->createStandardContextMenu();
    // The paste action is known by its connection, not by its text: disconnect() is true only if
    // that connection existed. Both forms are tried because one made with SIGNAL/SLOT strings is
    // not undone by the member-pointer form.
    for (QAction *a : menu->actions())
        if (disconnect(a, &QAction::triggered, linha, &QLineEdit::paste)
            || disconnect(a, SIGNAL(triggered()), linha, SLOT(paste())))
            connect(a, &QAction::triggered, this, [this] { cola(QClipboard::Clipboard); });
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(posicaoGlobal);
}

int ControloBase::alturaMinima() const
{
    // At 96 pixels per logical inch 315 twips are 315 * 96 / 1440 = 21 pixels; a larger font
    // raises the result through the box's size hint.
    const int minima = twipsParaPixels(this, kAlturaMinimaTwips);
    return m_caixa ? qMax(minima, m_caixa->minimumSizeHint().height()) : minima;
}

bool ControloBase::eventFilter(QObject *obj, QEvent *e)
{
    if (obj == m_caixa) {
        if (e->type() == QEvent::FocusIn) {
            // After a borrowed focus m_comFoco is still true, so the return of the keyboard does
            // not count as a new gain.
            if (!m_comFoco) {
                m_comFoco = true;
                focoGanho();
            }
        } else if (e->type() == QEvent::FocusOut) {
            if (!focoEmprestado(static_cast<QFocusEvent *>(e)->reason()))
                perde();
        } else if (m_filtraColagens && qobject_cast<QLineEdit *>(m_caixa.data())) {
            if (e->type() == QEvent::ContextMenu) {
                menuDeContexto(static_cast<QContextMenuEvent *>(e)->globalPos());
                return true;
            }
            // The selection's text, pasted where the middle button let go.
            if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::MiddleButton
                && QGuiApplication::clipboard()->supportsSelection()) {
                // With the selection dropped, cola() inserts at the cursor instead of replacing
                // the selected text. The event is consumed even if the paste is refused, or the
                // box would paste it unchecked.
                static_cast<QLineEdit *>(m_caixa.data())->deselect();
                cola(QClipboard::Selection);
                return true;
            }
        }
    }
    return QWidget::eventFilter(obj, e);
}

// A focus change seen after the window lent the keyboard away: the control lost the focus
// when it went to another widget of its own window.
void ControloBase::quandoFocoMuda(QWidget * /*antes*/, QWidget *agora)
{
    // A null `agora` means that the application has no focus widget, which is no loss yet. A
    // widget in another window, such as a dialog's, is passed over below for the same reason.
    if (!m_comFoco || !agora || agora == m_caixa || isAncestorOf(agora))
        return;
    if (agora->window() == window())
        perde();
}

void ControloBase::perde()
{
    if (!m_comFoco)
        return;
    // Cleared before the call, so that a message shown by focoPerdido() cannot start it again. An
    // ordinary move seen by both the filter and focusChanged is also told once.
    m_comFoco = false;
    focoPerdido();
}

void ControloBase::changeEvent(QEvent *e)
{
    // Parts under DisabledPreto hold a copy of the colours, so setBackCor() and setForeCor() reach
    // their disabled look through here.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        aplicaCores();
    QWidget::changeEvent(e);
}

void ControloBase::aplicaCores()
{
    for (const QPointer<QWidget> &parte : std::as_const(m_partes)) {
        if (!parte)
            continue;
        // Starts from the parent's palette, not the part's own, so that colours copied earlier do
        // not stick.
        QPalette p = parte->parentWidget() ? parte->parentWidget()->palette() : QApplication::palette(parte);
        if (m_disabledPreto) {
            for (const QPalette::ColorRole papel :
                 {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::AlternateBase, QPalette::Text,
                  QPalette::Button, QPalette::ButtonText, QPalette::PlaceholderText, QPalette::Highlight,
                  QPalette::HighlightedText, QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark,
                  QPalette::Shadow})
                p.setColor(QPalette::Disabled, papel, p.color(QPalette::Active, papel));
            parte->setPalette(p);
        } else {
            // An empty palette drops the part's overrides and lets it inherit again.
            parte->setPalette(QPalette());
        }
    }
}

int ControloBase::codigoCaracter(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    const Qt::KeyboardModifiers m = e->modifiers();
    // Ctrl+A gives 1 and Ctrl+Z 26. Ctrl with Alt is left out because AltGr can arrive as that
    // pair and types a real character, taken from the text below.
    if ((m & Qt::ControlModifier) && !(m & Qt::AltModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        return e->key() - Qt::Key_A + 1;
    const QString t = e->text();
    if (t.size() != 1)
        return -1;
    // The euro sign, U+20AC, becomes 128. Characters outside the code page, and the 127 that
    // Delete may carry as text, count as typing nothing.
    const auto c = cp1252::deUnicode(t.at(0).unicode());
    if (!c || *c == 127)
        return -1;
    return *c;
}

int ControloBase::codigoTecla(const QKeyEvent *e)
{
    const int k = e->key();
    const bool teclado = e->modifiers() & Qt::KeypadModifier;
    // Qt's codes for digits and letters equal the virtual-key ones, so they pass as they are; the
    // keypad's digits start at 96, so its 5 gives 101.
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return teclado ? 96 + (k - Qt::Key_0) : k;
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    // Qt reports the character, not the physical key, so these are told apart by the keypad
    // modifier. Off the keypad an asterisk counts as the 8 key (56), and plus shares 187 with
    // equal.
    case Qt::Key_Asterisk: return teclado ? 106 : 56;
    case Qt::Key_Plus: return teclado ? 107 : 187;
    case Qt::Key_Minus: return teclado ? 109 : 189;
    case Qt::Key_Period: return teclado ? 110 : 190;
    case Qt::Key_Slash: return teclado ? 111 : 191;
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_QuoteLeft: return 192;
    case Qt::Key_BracketLeft: return 219;
    case Qt::Key_Backslash: return 220;
    case Qt::Key_BracketRight: return 221;
    case Qt::Key_Apostrophe: return 222;
    default: return 0;
    }
}

int ControloBase::mascaraShift(Qt::KeyboardModifiers m)
{
    // The bits add up: Ctrl+Shift gives 3. Other modifiers, such as the keypad's, are ignored.
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) | ((m & Qt::AltModifier) ? 4 : 0);
}

QColor ControloBase::BackCor() const { return palette().color(QPalette::Active, QPalette::Base); }

void ControloBase::setBackCor(const QColor &cor)
{
    QPalette p = palette();
    // Without a colour group setColor() sets active, inactive and disabled alike; working on a
    // copy of the palette keeps the other roles.
    p.setColor(QPalette::Base, cor);
    setPalette(p);
}

QColor ControloBase::ForeCor() const { return palette().color(QPalette::Active, QPalette::Text); }

void ControloBase::setForeCor(const QColor &cor)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, cor);
    setPalette(p);
}
