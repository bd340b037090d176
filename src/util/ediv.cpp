/*
 * Fills the lower-case month names in calendar order and hands out the shared instance.
 */
#include "util/ediv.h"

EDiv::EDiv()
    : m_nomesMeses{QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("março"),
                   QStringLiteral("abril"), QStringLiteral("maio"), QStringLiteral("junho"),
                   QStringLiteral("julho"), QStringLiteral("agosto"), QStringLiteral("setembro"),
                   QStringLiteral("outubro"), QStringLiteral("novembro"), QStringLiteral("dezembro")}
{
}

EDiv &EDiv::partilhado()
{
    // Constructed on the first call, then kept until the program exits.
    static EDiv instancia;
    return instancia;
}
