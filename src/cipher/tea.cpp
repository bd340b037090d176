/*
 * Keys TEA from a pass phrase and applies it in place to 8-byte blocks chained in CBC.
 */
#include "cipher/tea.h"

#include <algorithm>

clsCrypTEA::clsCrypTEA() : CifraEmBlocos("TEA", 8) {}

void clsCrypTEA::Key(const std::u16string &New_Value)
{
    const cifra::Bytes bytes = cifra::paraAnsi(New_Value, nome());
    std::uint8_t chave[16] = {};
    // Bytes past the sixteenth have no effect on the key, but paraAnsi has already converted them,
    // so an unmappable character there still raises.
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 16), chave);
    m_nucleo.programar(chave);
}

void clsCrypTEA::cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcCifrar<8>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.cifrarBloco(b); });
}

void clsCrypTEA::decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcDecifrar<8>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.decifrarBloco(b); });
}
