/*
 * Turns a pass phrase into 32 key bytes for the block function and runs that function in CBC over
 * 8-byte blocks in both directions.
 */
#include "cipher/gost.h"

#include "cipher/cipher_error.h"

clsCrypGost::clsCrypGost() : CifraEmBlocos("Gost", 8, true) {}

void clsCrypGost::Key(const std::u16string &New_Value)
{
    if (New_Value == m_emVigor)
        return;
    if (New_Value.empty())
        cifra::lancarErroDivisao();
    const cifra::Bytes bytes = cifra::paraAnsi(New_Value, nome());
    std::uint8_t chave[32];
    // A short phrase is repeated from its start: with 5 bytes, chave[5] takes byte 0 again and
    // chave[31] takes byte 1.
    for (std::size_t i = 0; i < 32; ++i)
        chave[i] = bytes[i % bytes.size()];
    m_nucleo.programar(chave);
    m_emVigor = New_Value;
}

void clsCrypGost::cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcCifrar<8>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.cifrarBloco(b); });
}

void clsCrypGost::decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcDecifrar<8>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.decifrarBloco(b); });
}
