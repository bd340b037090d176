/*
 * Supplies the current time through a replaceable clock, with the system clock as the default.
 */
#include "util/relogio.h"

namespace {
const Relogio g_sistema;
const Relogio *g_actual = &g_sistema;
}

QDateTime Relogio::agora() const
{
    const QDateTime local = QDateTime::currentDateTime();
    // Relabels the local reading without converting it: 14:30 local stays 14:30, so later
    // arithmetic meets no daylight-saving jump.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

const Relogio &Relogio::actual() { return *g_actual; }

const Relogio *Relogio::instalar(const Relogio *r)
{
    const Relogio *antigo = g_actual;
    g_actual = r ? r : &g_sistema;
    return antigo;
}
