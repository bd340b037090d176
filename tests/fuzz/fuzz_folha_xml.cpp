// Any bytes as one XML part of a workbook, through the streaming tokenizer the sheet reader
// uses. A refusal is a RuntimeError; otherwise the tags it gives nest (every end names the
// start it closes, the document ends with none open) and no text passes the limit asked.
// Each part is read twice: through the program's block, and through a block of a few bytes
// that makes every tag, text and comment cross refills. Both readings accept it or both
// refuse it, and what they accept they read alike.
//
// Input: the first byte chooses the text limit and whether texts are read at all and whether
// the part is stored or deflated; the rest is the part.
#include "apoio_fuzz.h"
#include "movements/leitor_folha_xml.h"
#include "util/runtime_error.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// What one reading gave, every tag with its attributes and text; nothing when it was refused
// or a text passed the limit.
std::optional<std::vector<std::string>> le(zip_t *z, std::uint8_t modo, std::size_t bloco)
{
    const std::size_t maximo = (modo >> 2) * 7u;
    std::vector<std::string> lido;
    try {
        OrcamentoLeitura orcamento(QStringLiteral("p.xlsx"), quint64(1) << 22);
        ParteXml p(z, QStringLiteral("p.xml"), orcamento, bloco);
        fuzz::exige(p.existe());
        std::vector<std::string> abertas;
        bool fim = false;
        for (int n = 0; n < 100000 && !fim; ++n) {
            switch (p.seguinte()) {
            case ParteXml::Token::Inicio: {
                abertas.emplace_back(p.nome());
                std::string marca = "<" + std::string(p.nome());
                for (const ParteXml::Atributo &a : p.atributos())
                    marca.append(" ").append(a.nome).append("=").append(p.valor(a));
                marca.append("|").append(p.atributo("r"));
                marca.append("|").append(p.atributoPrefixado("id"));
                if (modo & 2) {
                    // A text past the limit is refused where it stands, as the sheet reader does.
                    std::string texto;
                    if (!p.texto(texto, maximo))
                        return std::nullopt;
                    fuzz::exige(texto.size() <= maximo);
                    marca.append("|").append(texto);
                }
                lido.push_back(std::move(marca));
                break;
            }
            case ParteXml::Token::Fim:
                fuzz::exige(!abertas.empty() && abertas.back() == p.nome());
                abertas.pop_back();
                lido.push_back("/" + std::string(p.nome()));
                break;
            case ParteXml::Token::FimDocumento:
                fuzz::exige(abertas.empty());
                fim = true;
                break;
            }
        }
    } catch (const RuntimeError &e) {
        fuzz::exige(!e.info().description.isEmpty());
        return std::nullopt;
    }
    return lido;
}

} // namespace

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

    const auto inteira = le(z, modo, ParteXml::BlocoPadrao);
    // The small block's size varies with the input, so that refills fall everywhere.
    const std::size_t bloco = 16 + tamanho % 48;
    const auto aos = le(z, modo, bloco);
    fuzz::exige(inteira.has_value() == aos.has_value());
    if (inteira)
        fuzz::exige(*inteira == *aos);
    if (aos && std::size_t(parte.size()) > 2 * bloco)
        fuzz::alcancou("ParteXml::enche");

    zip_discard(z);
    zip_error_fini(&erro);
    return 0;
}
