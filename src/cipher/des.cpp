/*
 * Connects DesNucleo to the framed buffer: Key reduces the pass phrase to eight bytes and programs
 * the subkeys, which the block overrides then use through the shared chaining templates.
 */
#include "cipher/des.h"

#include <algorithm>

clsCrypDES::clsCrypDES() : CifraEmBlocos("DES", 8) {}

void clsCrypDES::Key(const std::u16string &New_Value)
{
    if (New_Value == m_emVigor)
        return;
    const cifra::Bytes bytes = cifra::paraAnsi(New_Value, nome());
    std::uint8_t chave[8] = {};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 8), chave);
    m_nucleo.programar(chave);
    // Recorded last, so if the conversion throws, m_emVigor still matches the schedule in force.
    m_emVigor = New_Value;
}

void clsCrypDES::cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcCifrar<8>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.cifrarBloco(b); });
}

void clsCrypDES::decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcDecifrar<8>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.decifrarBloco(b); });
}
