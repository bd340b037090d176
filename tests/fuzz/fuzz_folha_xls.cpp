// Any bytes as an .xls through the sheet reader's public entry, which hands the file to the
// reading process, under the limits the program gives it (processo_leitor.h). Whatever that
// process meets, the caller gets a refusal (RuntimeError) or a sheet within the format's
// limits, and never waits past those limits. The process gives libFuzzer no coverage: see
// scripts/fuzz.sh.
//
// A reading process that dies (a crash or a sanitizer report in it) fails the input too: the
// caller survives it, but it is a fault of the reader all the same.
//
// Input: the file; the compound-file signature is put in front when it is missing, so that
// every input takes the .xls path.
#include "processo_leitor.h"
#include "verifica_folha.h"
#include "util/runtime_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    static const QByteArray assinatura = QByteArray::fromHex("d0cf11e0a1b11ae1");
    QByteArray livro = fuzz::bytes(dados, tamanho);
    if (!livro.startsWith(assinatura))
        livro.prepend(assinatura);
    static const LimitesLeitorXls limites = fuzz::limitesProcesso();
    try {
        const LeitorFolha folha(fuzz::escreve(QStringLiteral("livro.xls"), livro), limites);
        fuzz::verificaFolha(folha);
        fuzz::alcancou("LeitorFolha::leXls");
    } catch (const RuntimeError &e) {
        fuzz::exige(!e.info().description.isEmpty());
        fuzz::exige(!fuzz::processoMorreu(e.info().description));
    }
    return 0;
}
