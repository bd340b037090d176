// EDiv: the keyboard routine of every screen and the focus helpers.
#include "util/ediv.h"

#include "util/runtime_error.h"
#include "util/teclado.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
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
    QWidget *alvo = campo->focusProxy() ? campo->focusProxy() : campo.data();
    if (auto *e = qobject_cast<QLineEdit *>(alvo))
        e->selectAll();
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(alvo))
        s->selectAll();
    else if (auto *t = qobject_cast<QTextEdit *>(alvo))
        t->selectAll();
    else if (auto *p = qobject_cast<QPlainTextEdit *>(alvo))
        p->selectAll();
    QCoreApplication::processEvents();
}
