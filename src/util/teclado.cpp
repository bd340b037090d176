/*
 * Moves the focus along Qt's tab chain within a form and filters the application's typed input.
 * The filter turns a character into its cp1252 code, lets EDiv::ControlEnter change it by the
 * control's Tag, then passes the key on, drops it, or posts a replacement. Text committed by an
 * input method goes through the same codes but is edited in place. Navigation and filter both use
 * controloDe to get from the focused widget to the control it belongs to.
 */
#include "util/teclado.h"

#include "util/cp1252.h"
#include "util/ediv.h"
#include "util/registo_forms.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QWidget>

namespace Teclado {

QWidget *formaDe(const QWidget *w)
{
    if (!w)
        return nullptr;
    if (QWidget *f = RegistoForms::formaDe(w))
        return f;
    // A widget outside the registered forms, such as one in a dialog, is navigated within its own
    // window.
    return w->window();
}

namespace {

// Where a focus proxy chain ends.
QWidget *fimDoProxy(QWidget *w)
{
    // The limit ends the walk should the proxies form a cycle.
    for (int guarda = 0; w && w->focusProxy() && guarda < 64; ++guarda)
        w = w->focusProxy();
    return w;
}

bool candidato(const QWidget *forma, QWidget *w)
{
    // A widget with a focus proxy is skipped because the focus would land on its proxy, which is
    // judged on its own place in the chain.
    return w && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled()
           && w->isVisibleTo(forma->window()) && w->isVisible() && forma->isAncestorOf(w);
}

} // namespace

QWidget *controloDe(QWidget *foco)
{
    // Climbs from the focused widget towards the form and keeps the outermost parent whose proxy
    // chain ends at it. For a composite control whose inner editor takes the focus, this gives the
    // composite; a plain field gives itself.
    QWidget *controlo = foco;
    const QWidget *forma = RegistoForms::formaDe(foco);
    for (QWidget *p = foco ? foco->parentWidget() : nullptr; p && p != forma && !p->isWindow();
         p = p->parentWidget())
        if (p->focusProxy() && fimDoProxy(p) == foco)
            controlo = p;
    return controlo;
}

QWidget *primeiroControlo(QWidget *forma)
{
    if (!forma)
        return nullptr;
    QWidget *w = forma;
    for (int guarda = 0; guarda < 100000; ++guarda) {
        w = w->nextInFocusChain();
        if (!w || w == forma)
            break;
        // Unlike candidato, this does not ask for a visible or enabled widget, so it also answers
        // for a form not yet shown.
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && forma->isAncestorOf(w))
            return controloDe(w);
    }
    return nullptr;
}

QWidget *proximoControlo(QWidget *forma, QWidget *de, bool avancar)
{
    if (!forma || !de)
        return nullptr;
    QWidget *w = de;
    // The focus chain is a ring through the whole window, so coming back to the start means there
    // is no other candidate. The limit is a second stop for a chain that never returns there.
    for (int guarda = 0; guarda < 100000; ++guarda) {
        w = avancar ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == de)
            return nullptr;
        if (candidato(forma, w))
            return w;
    }
    return nullptr;
}

void moveFoco(bool avancar)
{
    QWidget *foco = QApplication::focusWidget();
    if (!foco)
        return;
    if (QWidget *alvo = proximoControlo(formaDe(foco), foco, avancar))
        alvo->setFocus(avancar ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

} // namespace Teclado

FiltroTeclado::FiltroTeclado()
{
    // Needs the application object to exist already; built earlier, the filter is not installed.
    if (qApp)
        qApp->installEventFilter(this);
}

FiltroTeclado::~FiltroTeclado()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

namespace {

// The typed character's code in the system code page, or -1 when it has none.
int codigoDe(const QKeyEvent *k)
{
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        return 13;
    if (k->key() == Qt::Key_Escape)
        return 27;
    // Keys that type no text, such as arrows or function keys, end here with -1 and reach the
    // widget unfiltered.
    const QString t = k->text();
    if (t.size() != 1)
        return -1;
    const auto c = cp1252::deUnicode(t.at(0).unicode());
    return c ? *c : -1;
}

// A command button with the focus takes Enter as a click before the screen sees the key, as
// the buttons of the platform the screens were drawn for did; a toggle button stays a field.
bool premeBotao(QWidget *w, const QKeyEvent *k)
{
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    auto *botao = qobject_cast<QPushButton *>(w);
    // A button that is the inner part of a composite control is left alone: controloDe then gives
    // the composite, not the button.
    if (!botao || botao->isCheckable() || Teclado::controloDe(w) != w)
        return false;
    // Holding Enter clicks once; the repeats are still consumed, so the screen does not see them.
    if (!k->isAutoRepeat())
        botao->click();
    return true;
}

} // namespace

bool FiltroTeclado::eventFilter(QObject *obj, QEvent *e)
{
    const QEvent::Type tipo = e->type();
    if ((tipo != QEvent::KeyPress && tipo != QEvent::InputMethod) || !obj->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(obj);
    if (!RegistoForms::formaDe(w))
        return false; // not a screen of the program (the message dialog, Qt's own dialogs)

    if (tipo == QEvent::InputMethod) {
        const QString tag = Teclado::controloDe(w)->property("Tag").toString();
        auto *ime = static_cast<QInputMethodEvent *>(e);
        const QString texto = ime->commitString();
        if (texto.isEmpty())
            return false;
        QString limpo;
        for (const QChar ch : texto) {
            const auto c = cp1252::deUnicode(ch.unicode());
            // A character outside cp1252 has no code to hand to ControlEnter and is kept as typed.
            if (!c) {
                limpo += ch;
                continue;
            }
            int codigo = *c;
            EDiv::ControlEnter(codigo, tag);
            // Code 0 drops the character; another value is converted back and takes its place.
            if (codigo != 0)
                limpo += QChar(cp1252::paraUnicode(static_cast<unsigned char>(codigo)));
        }
        // The replacement range is passed again because setCommitString would otherwise reset it
        // to zero. Returning false afterwards lets the widget receive the edited event.
        if (limpo != texto)
            ime->setCommitString(limpo, ime->replacementStart(), ime->replacementLength());
        return false;
    }

    // The replacement keys posted below come back through this filter; without this test they
    // would be translated a second time.
    if (dynamic_cast<TeclaSintetica *>(e))
        return false;
    // Unaccepted key events travel up to the parents: filter them once, at the receiver.
    if (QWidget *foco = QApplication::focusWidget(); foco ? w != foco : !w->isWindow())
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    if (premeBotao(w, k))
        return true;
    // Taken after premeBotao, so an Enter that clicked a button never reaches ControlEnter.
    const int original = codigoDe(k);
    if (original < 0)
        return false;
    int codigo = original;
    EDiv::ControlEnter(codigo, Teclado::controloDe(w)->property("Tag").toString());
    if (codigo == original)
        return false;
    if (codigo != 0) {
        const QString texto(QChar(cp1252::paraUnicode(static_cast<unsigned char>(codigo))));
        // For code 96 the key is changed to match the new text; other replacements keep the key
        // that was pressed.
        const int tecla = codigo == 96 ? int(Qt::Key_QuoteLeft) : k->key();
        // The event must be on the heap, since Qt's queue takes ownership and deletes it after
        // delivery.
        QCoreApplication::postEvent(w, new TeclaSintetica(QEvent::KeyPress, tecla, k->modifiers(), texto));
    }
    // The original key is consumed in both cases: replaced by the posted one, or dropped when the
    // code became 0.
    return true;
}
