#include "util/ponteiro.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {

// Only a process with windows has a pointer. In one without (a worker process, a test with no
// screens) Qt's pointer functions write into an application object of the wrong type.
bool temPonteiro()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

namespace Ponteiro {

void definir(Qt::CursorShape forma)
{
    if (!temPonteiro())
        return;
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(forma));
    else
        QGuiApplication::setOverrideCursor(QCursor(forma));
}

void normal()
{
    if (!temPonteiro())
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

std::optional<Qt::CursorShape> actual()
{
    if (!temPonteiro())
        return std::nullopt;
    if (const QCursor *c = QGuiApplication::overrideCursor())
        return c->shape();
    return std::nullopt;
}

void repor(std::optional<Qt::CursorShape> forma)
{
    if (forma)
        definir(*forma);
    else
        normal();
}

} // namespace Ponteiro
