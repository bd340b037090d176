#pragma once
// The mouse pointer of the whole program: one value, not a stack. Setting it again only
// changes the shape; `normal` removes every override, whoever set it.

#include <Qt>
#include <optional>

namespace Ponteiro {

void definir(Qt::CursorShape forma);
void normal();
// The shape in force, or nothing for the default pointer.
std::optional<Qt::CursorShape> actual();
// Puts back what `actual` gave.
void repor(std::optional<Qt::CursorShape> forma);

// Hourglass for a scope; the pointer in force before comes back at the end.
class Ocupado {
public:
    Ocupado() : m_antes(actual()) { definir(Qt::WaitCursor); }
    ~Ocupado() { repor(m_antes); }
    Ocupado(const Ocupado &) = delete;
    Ocupado &operator=(const Ocupado &) = delete;

private:
    std::optional<Qt::CursorShape> m_antes;
};

} // namespace Ponteiro
