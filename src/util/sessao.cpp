/*
 * Holds the session's single login state, created on first use, and decides which logins escape
 * the access restrictions.
 */
#include "util/sessao.h"

EstadoLogin &EstadoLogin::actual()
{
    static EstadoLogin estado;
    return estado;
}

bool EstadoLogin::semRestricoes(const QString &login) const
{
    const QString m = login.toUpper();
    if (m == u"SUPERVISOR" || m == u"SA")
        return true;
    // An empty login is ruled out first, since it would equal a UtilizadorActual that is still
    // empty.
    return SuperUtilizador && !login.isEmpty() && login.compare(UtilizadorActual, Qt::CaseInsensitive) == 0;
}
