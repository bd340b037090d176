#include "util/empresa.h"

DadosEmpresa &DadosEmpresa::actual()
{
    static DadosEmpresa dados;
    return dados;
}
