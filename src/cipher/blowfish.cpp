/*
 * Supplies the Blowfish key schedule and block operations to the base class, which is given a
 * block size of 8 bytes; chaining runs through the shared CBC helpers.
 */
#include "cipher/blowfish.h"

clsCrypBlowfish::clsCrypBlowfish() : CifraEmBlocos("Blowfish", 8) {}

void clsCrypBlowfish::Key(const std::u16string &New_Value)
{
    // Spares the costly key schedule when the phrase has not changed.
    if (New_Value == m_emVigor)
        return;
    const cifra::Bytes bytes = cifra::paraAnsi(New_Value, nome());
    m_nucleo.programar(bytes.data(), bytes.size());
    m_emVigor = New_Value;
}

void clsCrypBlowfish::cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcCifrar<8>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.cifrarBloco(b); });
}

void clsCrypBlowfish::decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcDecifrar<8>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.decifrarBloco(b); });
}
