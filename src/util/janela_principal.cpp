/*
 * Holds one process-wide pointer, null at start: instalar swaps it, actual reads it.
 */
#include "util/janela_principal.h"

namespace {
JanelaPrincipal *g_actual = nullptr;
}

JanelaPrincipal *JanelaPrincipal::actual() { return g_actual; }

JanelaPrincipal *JanelaPrincipal::instalar(JanelaPrincipal *j)
{
    JanelaPrincipal *antigo = g_actual;
    g_actual = j;
    return antigo;
}
