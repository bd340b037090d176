#include "util/ponteiro.h"

#include <QCursor>
#include <QGuiApplication>

namespace Ponteiro {

void definir(Qt::CursorShape forma)
{
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(forma));
    else
        QGuiApplication::setOverrideCursor(QCursor(forma));
}

void normal()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

std::optional<Qt::CursorShape> actual()
{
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
