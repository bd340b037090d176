#pragma once
// The loaded forms of the program. Every screen registers itself when it is built and
// leaves when it is unloaded or destroyed; "loaded" means registered. The main window is
// named "WMenu", the login window "frmLogin" (the QObject name is the form's name).

#include <QList>
#include <QString>

class QWidget;

namespace RegistoForms {

// Registers `form` (once); it leaves the registry by itself when destroyed.
void registar(QWidget *form);
void remover(const QWidget *form);
bool registada(const QWidget *form);

// The loaded forms, in load order.
QList<QWidget *> formas();

// The registered form that holds `w` (the form itself when `w` is one), or nullptr; the
// search ends at the first window that is not a registered form.
QWidget *formaDe(const QWidget *w);

// Unloads `form`: closes it (an MDI child through its sub-window) and lets Qt delete it
// later, so a loop running inside processEvents keeps its objects. A form that refuses to
// close stays loaded; returns whether it closed.
bool descarregar(QWidget *form);

} // namespace RegistoForms
