/*
 * Keeps the list of loaded forms as guarded pointers, finds the form around a widget, and unloads
 * forms. Each function reaches the list through lista(), which first drops the entries whose form
 * was destroyed.
 */
#include "util/registo_forms.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace {

QList<QPointer<QWidget>> &lista()
{
    static QList<QPointer<QWidget>> formas;
    formas.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
    return formas;
}

} // namespace

namespace RegistoForms {

void registar(QWidget *form)
{
    // The test keeps a form from being listed twice; registering it again leaves its place in the
    // load order unchanged.
    if (form && !registada(form))
        lista().append(form);
}

void remover(const QWidget *form)
{
    lista().removeIf([form](const QPointer<QWidget> &p) { return p.data() == form; });
}

bool registada(const QWidget *form)
{
    if (!form)
        return false;
    for (const QPointer<QWidget> &p : lista())
        if (p.data() == form)
            return true;
    return false;
}

QList<QWidget *> formas()
{
    QList<QWidget *> r;
    for (const QPointer<QWidget> &p : lista())
        r << p.data();
    return r;
}

QWidget *formaDe(const QWidget *w)
{
    // A window of its own (a message box or a dialog over a screen) is not that screen's.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        // Tested before isWindow(), so a registered form that is itself a top-level window is
        // still found.
        if (registada(p))
            return const_cast<QWidget *>(p);
        if (p->isWindow())
            return nullptr;
    }
    return nullptr;
}

bool descarregar(QWidget *form)
{
    if (!form)
        return false;
    form->setAttribute(Qt::WA_DeleteOnClose);
    QWidget *janela = form;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
        sub->setAttribute(Qt::WA_DeleteOnClose);
        janela = sub;
    }
    const bool fechou = janela->close();
    // Deletion comes later, so the guarded pointer is not null yet; without this the closed form
    // would still count as loaded.
    if (fechou)
        remover(form);
    return fechou;
}

} // namespace RegistoForms
