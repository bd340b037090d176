/*
 * Keeps one process-wide pointer to the installed runner; actual() reads it on each call and falls
 * back to Qt's exec() while it is null, so a caller always gets a usable runner.
 */
#include "util/executor_modal.h"

#include <QDialog>

namespace {

class ExecutorModalQt final : public ExecutorModal {
public:
    int executa(QDialog &dialogo) override { return dialogo.exec(); }
};

ExecutorModalQt &executorQt()
{
    static ExecutorModalQt e;
    return e;
}

ExecutorModal *&instalado()
{
    static ExecutorModal *e = nullptr;
    return e;
}

} // namespace

ExecutorModal &ExecutorModal::actual()
{
    ExecutorModal *e = instalado();
    return e ? *e : executorQt();
}

ExecutorModal *ExecutorModal::instalar(ExecutorModal *e)
{
    ExecutorModal *antigo = instalado();
    instalado() = e;
    return antigo;
}
