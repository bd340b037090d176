/*
 * Keys Skipjack from a pass phrase and runs whole 8-byte blocks through it in CBC, with the
 * chaining value passed in anterior.
 */
#include "cipher/skipjack.h"

clsCrypSkipjack::clsCrypSkipjack() : CifraEmBlocos("Skipjack", 8) {}

void clsCrypSkipjack::Key(const std::u16string &New_Value)
{
    // Ruling out an empty phrase here also keeps the modulo below from dividing by zero.
    if (New_Value.empty() || New_Value == m_emVigor)
        return;
    const cifra::Bytes bytes = cifra::paraAnsi(New_Value, nome());
    std::array<std::uint8_t, 128> K;
    // With "abc", K[126] is 'a' and K[127] is 'b'.
    for (std::size_t i = 0; i < K.size(); ++i)
        K[i] = bytes[i % bytes.size()];
    m_nucleo.programar(K);
    m_emVigor = New_Value;
}

void clsCrypSkipjack::cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcCifrar<8>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.cifrarBloco(b); });
}

void clsCrypSkipjack::decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcDecifrar<8>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.decifrarBloco(b); });
}
