#include "util/sessao.h"

EstadoLogin &EstadoLogin::actual()
{
    static EstadoLogin estado;
    return estado;
}
