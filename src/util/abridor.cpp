/*
 * Keeps the process-wide opener in a pointer that starts at the desktop's and is never null, so
 * actual() can dereference it without a check.
 */
#include "util/abridor.h"

#include <QDesktopServices>

namespace {

class AbridorDesktop final : public Abridor {
public:
    bool abrir(const QUrl &endereco, QWidget *) override { return QDesktopServices::openUrl(endereco); }
};

AbridorDesktop g_desktop;
Abridor *g_actual = &g_desktop;

} // namespace

Abridor &Abridor::actual() { return *g_actual; }

Abridor *Abridor::instalar(Abridor *a)
{
    Abridor *antigo = g_actual;
    g_actual = a ? a : &g_desktop;
    return antigo;
}
