/*
 * Holds the process-wide picker pointer; it starts null, so callers of actual() must test it.
 */
#include "util/seletor_contactos.h"

namespace {
SeletorContactos *g_actual = nullptr;
} // namespace

SeletorContactos *SeletorContactos::actual() { return g_actual; }

SeletorContactos *SeletorContactos::instalar(SeletorContactos *s)
{
    SeletorContactos *antigo = g_actual;
    g_actual = s;
    return antigo;
}
