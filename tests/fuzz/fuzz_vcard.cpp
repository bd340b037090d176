// Any bytes as a vCard address book: contacts, or nothing with the reason, and what is built
// stays within the reader's limits.
#include "apoio_fuzz.h"
#include "report/contactos_vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    QString erro;
    const auto contactos = leContactosVcard(fuzz::bytes(dados, tamanho), erro, QStringLiteral("livro.vcf"));
    if (!contactos) {
        fuzz::exige(!erro.isEmpty());
        return 0;
    }
    fuzz::exige(contactos->size() <= LimitesVcard::Contactos);
    qsizetype enderecos = 0;
    for (const ContactoVcard &c : *contactos) {
        fuzz::exige(c.email.size() <= LimitesVcard::EnderecosLista);
        enderecos += c.email.size();
    }
    fuzz::exige(enderecos <= LimitesVcard::EnderecosLivro + qsizetype(contactos->size()) * LimitesVcard::Linha);
    return 0;
}
