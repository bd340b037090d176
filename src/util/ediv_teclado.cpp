// EDiv: the keyboard routine of every screen and the focus helpers.
#include "util/ediv.h"

#include "util/runtime_error.h"
#include "util/teclado.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

void EDiv::ControlEnter(int &KeyAscii, const QString &Tag)
{
    // Apostrophes would break the SQL texts: they become back-quotes, which stay.
    if (KeyAscii == 39) {
        KeyAscii = 96;
        return;
    }
    // Esc never moves back from the first field, whatever its Tag; an active control whose
    // place in the tab order cannot be read swallows it too.
    if (KeyAscii == 27) {
        if (QWidget *foco = QApplication::focusWidget()) {
            QWidget *controlo = Teclado::controloDe(foco);
            const QWidget *primeiro = Teclado::primeiroControlo(Teclado::formaDe(controlo));
            if (!primeiro || primeiro == controlo) {
                KeyAscii = 0;
                return;
            }
        }
    }
    // Bare accent keys.
    switch (KeyAscii) {
    case 126:
    case 94:
    case 96:
    case 180:
    case 168: KeyAscii = 0; return;
    default: break;
    }
    if ((KeyAscii == 13 || KeyAscii == 27) && Tag == QLatin1String("1")) {
        if (KeyAscii == 13)
            kTAB();
        else
            kShiftTAB();
        KeyAscii = 0;
    }
}

void EDiv::kTAB()
{
    if (qApp)
        QMetaObject::invokeMethod(qApp, [] { Teclado::moveFoco(true); }, Qt::QueuedConnection);
}

void EDiv::kShiftTAB()
{
    if (qApp)
        QMetaObject::invokeMethod(qApp, [] { Teclado::moveFoco(false); }, Qt::QueuedConnection);
}

void EDiv::MandaTeclas(qint64 Key)
{
    if (Key < 0 || Key > 255)
        throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Overflow"));
    int tecla = Qt::Key_unknown;
    QString texto;
    switch (Key) {
    case 8: tecla = Qt::Key_Backspace; texto = QStringLiteral("\b"); break;
    case 9: tecla = Qt::Key_Tab; texto = QStringLiteral("\t"); break;
    case 13: tecla = Qt::Key_Return; texto = QStringLiteral("\r"); break;
    case 27: tecla = Qt::Key_Escape; texto = QString(QChar(27)); break;
    case 35: tecla = Qt::Key_End; break;
    case 36: tecla = Qt::Key_Home; break;
    case 37: tecla = Qt::Key_Left; break;
    case 38: tecla = Qt::Key_Up; break;
    case 39: tecla = Qt::Key_Right; break;
    case 40: tecla = Qt::Key_Down; break;
    case 46: tecla = Qt::Key_Delete; break;
    default: break;
    }
    QWidget *foco = QApplication::focusWidget();
    if (!foco)
        return;
    // Queued like the original's input queue: handled after the current event.
    QCoreApplication::postEvent(foco, new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier, texto));
    QCoreApplication::postEvent(foco, new QKeyEvent(QEvent::KeyRelease, tecla, Qt::NoModifier, texto));
}

namespace {

// The widget that takes the focus and the selection for a field given by its control.
QWidget *campoDe(QWidget *w) { return w->focusProxy() ? w->focusProxy() : w; }

void seleccionaTudo(QWidget *alvo)
{
    if (auto *e = qobject_cast<QLineEdit *>(alvo))
        e->selectAll();
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(alvo))
        s->selectAll();
    else if (auto *t = qobject_cast<QTextEdit *>(alvo))
        t->selectAll();
    else if (auto *p = qobject_cast<QPlainTextEdit *>(alvo))
        p->selectAll();
}

// Watches an editable box just entered, its whole text selected. The first click into it is
// part of the entry: its press places the caret (after every focus-in handler has run, when
// the click is what brings the focus), so the text is selected again when the click is over,
// before the box handles the release. A drag keeps what it selects and a Shift-click extends
// from where the caret was before the entry. Waiting ends there, at the first key (the text
// is selected again first, so the key replaces it), at another button's press and when the
// focus leaves for another widget. One per box, made the first time it is needed.
class SeleccaoDoClique final : public QObject {
public:
    static void espera(QLineEdit *caixa)
    {
        SeleccaoDoClique *s = nullptr;
        for (QObject *o : caixa->children())
            if ((s = dynamic_cast<SeleccaoDoClique *>(o)))
                break;
        if (!s)
            s = new SeleccaoDoClique(caixa);
        if (s->m_estado == Estado::Livre)
            s->m_cursorAntes = caixa->cursorPosition();
        s->m_estado = Estado::Espera;
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (m_estado == Estado::Livre)
            return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            const auto *m = static_cast<QMouseEvent *>(e);
            if (m_estado != Estado::Espera) {
                termina(false);
            } else if (m->button() != Qt::LeftButton) {
                termina(m->button() == Qt::RightButton); // the menu finds the text selected
            } else if (m->modifiers() & Qt::ShiftModifier) {
                caixa()->setCursorPosition(m_cursorAntes);
                termina(false);
            } else {
                m_estado = Estado::Premido;
                m_inicio = m->position().toPoint();
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto *m = static_cast<QMouseEvent *>(e);
            if (m_estado == Estado::Premido && (m->buttons() & Qt::LeftButton)
                && (m->position().toPoint() - m_inicio).manhattanLength() >= QApplication::startDragDistance())
                termina(false);
            break;
        }
        case QEvent::MouseButtonRelease:
            if (m_estado == Estado::Premido && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
                termina(true);
            break;
        case QEvent::MouseButtonDblClick: termina(false); break;
        case QEvent::KeyPress:
        case QEvent::InputMethod: termina(m_estado == Estado::Espera); break;
        case QEvent::FocusOut: {
            // A message box or a popup lending the keyboard for a moment is no leaving.
            const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
            if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
                termina(false);
            break;
        }
        default: break;
        }
        return false;
    }

private:
    enum class Estado { Livre, Espera, Premido };

    explicit SeleccaoDoClique(QLineEdit *caixa) : QObject(caixa) { caixa->installEventFilter(this); }

    QLineEdit *caixa() const { return static_cast<QLineEdit *>(parent()); }

    void termina(bool selecciona)
    {
        m_estado = Estado::Livre;
        if (selecciona)
            caixa()->selectAll();
    }

    Estado m_estado = Estado::Livre;
    int m_cursorAntes = 0;
    QPoint m_inicio;
};

} // namespace

void EDiv::SelAoEntrar(QWidget *Hwnd)
{
    if (!Hwnd)
        return;
    QWidget *alvo = campoDe(Hwnd);
    if (auto *caixa = qobject_cast<QLineEdit *>(alvo); caixa && !caixa->isReadOnly())
        SeleccaoDoClique::espera(caixa);
    seleccionaTudo(alvo);
}

void EDiv::Sel(QWidget *Hwnd)
{
    if (!Hwnd)
        return;
    QPointer<QWidget> campo(Hwnd);
    QCoreApplication::processEvents();
    if (!campo)
        return;
    campo->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    if (!campo)
        return;
    SelAoEntrar(campo);
    QCoreApplication::processEvents();
}
