// The company description file of a table-level copy: any bytes read as Lida, SemLinhas or
// Invalida, never a crash; what is read, written again and read back, is the same company.
#include "apoio_fuzz.h"
#include "backup/info_empresa_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    InfoEmpresaXML::Empresa lida;
    const auto r = InfoEmpresaXML::le(fuzz::escreve(InfoEmpresaXML::NomeFicheiro, fuzz::bytes(dados, tamanho)), lida);
    if (r != InfoEmpresaXML::Leitura::Lida)
        return 0;
    const QString copia = fuzz::ficheiro(QStringLiteral("copia.xml"));
    fuzz::exige(InfoEmpresaXML::escreve(copia, lida));
    InfoEmpresaXML::Empresa relida;
    fuzz::exige(InfoEmpresaXML::le(copia, relida) == InfoEmpresaXML::Leitura::Lida);
    fuzz::exige(relida.codigo == lida.codigo && relida.nome == lida.nome);
    return 0;
}
