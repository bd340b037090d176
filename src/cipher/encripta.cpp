/*
 * Maps a cipher number to one of the facade's own cipher objects and passes it the text with
 * hexadecimal form switched on. Both directions share the same two early exits, blank buffer and
 * unknown number; after those, the chosen object's result or exception goes straight to the
 * caller.
 */
#include "cipher/encripta.h"

namespace {

bool soBrancos(const std::u16string &texto)
{
    // An empty text also counts as blank; a tab or line break does not.
    return texto.find_first_not_of(u' ') == std::u16string::npos;
}

} // namespace

cifra::CifraTexto *clsEncripta::cifra(std::int32_t Tipo)
{
    switch (Tipo) {
    case 0: return &m_blowfish;
    case 1: return &m_des;
    case 2: return &m_gost;
    case 3: return &m_rc4;
    case 4: return &m_rijndael;
    case 5: return &m_serpent;
    case 6: return &m_skipjack;
    case 7: return &m_tea;
    case 8: return &m_twofish;
    default: return nullptr;
    }
}

std::u16string clsEncripta::Encripta(std::int32_t Tipo, std::u16string Password, std::u16string Buffer)
{
    if (soBrancos(Buffer))
        return {};
    cifra::CifraTexto *escolhida = cifra(Tipo);
    return escolhida ? escolhida->EncryptString(Buffer, Password, true) : std::u16string();
}

std::u16string clsEncripta::Desencripta(std::int32_t Tipo, std::u16string Password, std::u16string Buffer)
{
    if (soBrancos(Buffer))
        return {};
    cifra::CifraTexto *escolhida = cifra(Tipo);
    // Buffer is our own copy: the decoded form the cipher leaves in it stays here.
    return escolhida ? escolhida->DecryptString(Buffer, Password, true) : std::u16string();
}
