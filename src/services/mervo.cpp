/*
 * Creates the shared Mervo on first call; initialisation is thread-safe.
 */
#include "services/mervo.h"

Mervo &Mervo::partilhado()
{
    static Mervo instancia;
    return instancia;
}
