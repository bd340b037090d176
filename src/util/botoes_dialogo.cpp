/*
 * Clears the default flags of a dialog's push buttons and gives them one shared event filter that
 * moves the focus on a shortcut event.
 */
#include "util/botoes_dialogo.h"

#include <QEvent>
#include <QObject>
#include <QPushButton>

namespace {

class FocoNaMnemonica final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if (e->type() == QEvent::Shortcut) {
            auto *b = static_cast<QPushButton *>(obj);
            if (b->isEnabled() && b->focusPolicy() != Qt::NoFocus)
                b->setFocus(Qt::ShortcutFocusReason);
        }
        // False lets the event go on to the button, which acts with the focus already moved.
        return false;
    }
};

} // namespace

void PreparaBotoesDialogo(QWidget *dialogo)
{
    if (!dialogo)
        return;
    auto *filtro = new FocoNaMnemonica(dialogo);
    for (QPushButton *b : dialogo->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(filtro);
    }
}
