// Any bytes as the answer of the .xls reading process (which the process gives on request,
// as a damaged reader could): the sheet reader must check every record it is handed, so it
// refuses (RuntimeError) or keeps a sheet within the limits, cells only where the answer's
// own dimensions allow.
#include "processo_leitor.h"
#include "verifica_folha.h"
#include "util/runtime_error.h"
#include "xls/protocolo_leitor_xls.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    static const LimitesLeitorXls limites = fuzz::limitesProcesso();
    static const QString caminho =
        fuzz::escreve(QStringLiteral("livro.xls"), QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'));
    const QByteArray pedido = "resposta:" + fuzz::bytes(dados, tamanho).toHex();
    ::setenv(ProtocoloLeitorXls::VariavelFalha, pedido.constData(), 1);
    try {
        const LeitorFolha folha(caminho, limites);
        fuzz::verificaFolha(folha);
    } catch (const RuntimeError &e) {
        fuzz::exige(!e.info().description.isEmpty());
    }
    return 0;
}
