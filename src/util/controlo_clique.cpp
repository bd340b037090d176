#include "util/controlo_clique.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QWindow>

namespace {

// What the user does to a window: it waits while that window's press is being delivered.
bool entradaDoUtilizador(const QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

// The widget, or the box it lends its focus to, holds its window's focus (the window may not
// be the active one yet when the press arrives).
bool temFoco(const QWidget *w)
{
    const QWidget *foco = w->window()->focusWidget();
    return foco && (foco == w || foco == w->focusProxy());
}

} // namespace

OrdemDoClique::OrdemDoClique()
{
    if (qApp)
        qApp->installEventFilter(this);
}

OrdemDoClique::~OrdemDoClique()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool OrdemDoClique::eventFilter(QObject *obj, QEvent *e)
{
    if (obj->isWindowType() && entradaDoUtilizador(e)) {
        if (m_janela && obj == m_janela) {
            m_adiados.emplace_back(e->clone());
            return true;
        }
        if (!m_janela && e->type() == QEvent::MouseButtonPress && e->spontaneous()) {
            entrega(obj, e);
            return true;
        }
    } else if (e->type() == QEvent::Shortcut && obj->isWidgetType()) {
        // A button's access key presses it where the focus stands: the focus goes to it first,
        // as with a click, so that the field left runs its check; a field that refuses its value
        // keeps the focus, and the button is not pressed.
        auto *botao = qobject_cast<QAbstractButton *>(obj);
        if (botao && botao->isEnabled() && botao->focusPolicy() != Qt::NoFocus
            && !static_cast<QShortcutEvent *>(e)->isAmbiguous() && !temFoco(botao)) {
            botao->setFocus(Qt::ShortcutFocusReason);
            if (!temFoco(botao))
                return true;
        }
    } else if (m_janela && !m_alvo && e->type() == QEvent::MouseButtonPress && obj->isWidgetType()) {
        // The press reaches its widget after the focus moved and the field left ran its check.
        auto *w = static_cast<QWidget *>(obj);
        if (w->window()->windowHandle() == m_janela) {
            m_alvo = w;
            m_alvoTinhaFoco = !(w->focusPolicy() & Qt::ClickFocus) || temFoco(w);
        }
    }
    return QObject::eventFilter(obj, e);
}

void OrdemDoClique::entrega(QObject *janela, QEvent *e)
{
    const QPointer<QObject> guarda(janela);
    m_janela = janela;
    m_alvo = nullptr;
    m_alvoTinhaFoco = true;
    janela->event(e);

    // A field that took the focus back refused its value: the press makes no click.
    const QPointer<QWidget> alvo = m_alvo;
    const bool recusado = alvo && !m_alvoTinhaFoco;
    std::vector<std::unique_ptr<QEvent>> adiados;
    adiados.swap(m_adiados);
    m_janela = nullptr;
    m_alvo = nullptr;

    bool largou = false;
    for (std::unique_ptr<QEvent> &a : adiados) {
        if (!guarda)
            return;
        if (a->type() == QEvent::MouseButtonPress && a->spontaneous()) {
            entrega(janela, a.get());
            continue;
        }
        if (recusado && !largou && alvo && a->type() == QEvent::MouseButtonRelease) {
            largou = true;
            const auto *m = static_cast<const QMouseEvent *>(a.get());
            const QPointF fora = alvo->mapTo(alvo->window(), QPointF(-1, -1));
            a = std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, fora, fora,
                                              alvo->mapToGlobal(QPointF(-1, -1)), m->button(), m->buttons(),
                                              m->modifiers(), m->pointingDevice());
        }
        janela->event(a.get());
    }
}
