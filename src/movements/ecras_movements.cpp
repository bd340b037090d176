#include "movements/ecras_movements.h"

#include "app/registo_ecras.h"

// One registration per screen.
void RegistaEcrasMovements(RegistoEcras &registo)
{
    (void)registo;
}
