#pragma once
// The modal-runner double: each showing of a dialog runs the next scripted pass (the user's
// part: fill fields, press buttons) on the shown dialog and returns. A dialog still shown
// after its pass is closed with the window's close box. Installed for the object's lifetime.

#include "util/executor_modal.h"

#include <QDialog>
#include <QList>
#include <QtTest>

#include <functional>

class ExecutorModalGuiado final : public ExecutorModal {
public:
    using Passo = std::function<void(QDialog &)>;

    ExecutorModalGuiado() { m_antigo = ExecutorModal::instalar(this); }
    explicit ExecutorModalGuiado(QList<Passo> p) : ExecutorModalGuiado() { passos = std::move(p); }
    ~ExecutorModalGuiado() override { ExecutorModal::instalar(m_antigo); }
    ExecutorModalGuiado(const ExecutorModalGuiado &) = delete;
    ExecutorModalGuiado &operator=(const ExecutorModalGuiado &) = delete;

    QList<Passo> passos; // taken from the front, one per showing
    int mostrados = 0;   // showings so far

    int executa(QDialog &dialogo) override
    {
        ++mostrados;
        dialogo.setResult(0);
        dialogo.show();
        dialogo.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialogo))
            qWarning("modal runner: the dialog did not become active");
        if (!passos.isEmpty())
            passos.takeFirst()(dialogo);
        if (dialogo.isVisible())
            dialogo.close();
        return dialogo.result();
    }

private:
    ExecutorModal *m_antigo = nullptr;
};
