// Any bytes as one XML part of a workbook, through the streaming tokenizer the sheet reader
// uses. A refusal is a RuntimeError; otherwise the tags it gives nest (every end names the
// start it closes, the document ends with none open) and no text passes the limit asked.
//
// Input: the first byte chooses the text limit and whether texts are read at all and whether
// the part is stored or deflated; the rest is the part.
#include "apoio_fuzz.h"
#include "movements/leitor_folha_xml.h"
#include "util/runtime_error.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    if (tamanho < 1)
        return 0;
    const std::uint8_t modo = dados[0];
    const QByteArray parte = fuzz::bytes(dados + 1, tamanho - 1);
    const QByteArray zip = fuzz::arquivo({{QStringLiteral("p.xml"), parte}}, modo & 1);

    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t *origem = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &erro);
    fuzz::exige(origem != nullptr);
    zip_t *z = zip_open_from_source(origem, ZIP_RDONLY, &erro);
    fuzz::exige(z != nullptr);

    const std::size_t maximo = (modo >> 2) * 7u;
    try {
        OrcamentoLeitura orcamento(QStringLiteral("p.xlsx"), quint64(1) << 22);
        ParteXml p(z, QStringLiteral("p.xml"), orcamento);
        fuzz::exige(p.existe());
        std::vector<std::string> abertas;
        bool fim = false;
        for (int n = 0; n < 100000 && !fim; ++n) {
            switch (p.seguinte()) {
            case ParteXml::Token::Inicio: {
                abertas.emplace_back(p.nome());
                for (const ParteXml::Atributo &a : p.atributos())
                    (void)p.valor(a);
                (void)p.atributo("r");
                (void)p.atributoPrefixado("id");
                if (modo & 2) {
                    std::string texto;
                    if (p.texto(texto, maximo))
                        fuzz::exige(texto.size() <= maximo);
                }
                break;
            }
            case ParteXml::Token::Fim:
                fuzz::exige(!abertas.empty() && abertas.back() == p.nome());
                abertas.pop_back();
                break;
            case ParteXml::Token::FimDocumento:
                fuzz::exige(abertas.empty());
                fim = true;
                break;
            }
        }
    } catch (const RuntimeError &) {
    }
    zip_discard(z);
    zip_error_fini(&erro);
    return 0;
}
