/*
 * Builds each shared object once, on its first use.
 */
#include "util/empresa.h"

DadosEmpresa &DadosEmpresa::actual()
{
    static DadosEmpresa dados;
    return dados;
}

AvisoEmpresa &AvisoEmpresa::actual()
{
    static AvisoEmpresa aviso;
    return aviso;
}
