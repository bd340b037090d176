/*
 * Keys Twofish from a pass phrase zero-padded to a supported size, then runs 16-byte blocks
 * through it in CBC. Key must complete once before verificarChave passes.
 */
#include "cipher/twofish.h"

#include "cipher/cipher_error.h"

clsCrypTwofish::clsCrypTwofish() : CifraEmBlocos("Twofish", 16) {}

void clsCrypTwofish::Key(std::int32_t MinKeyLength, const std::u16string &New_Value)
{
    cifra::Bytes bytes = cifra::paraAnsi(New_Value, nome());
    long long bits = static_cast<long long>(bytes.size()) * 8;
    // Five characters are 40 bits; with MinKeyLength 128 they are padded to 16 bytes and take the
    // 16-byte form.
    if (bits < MinKeyLength) {
        bytes.resize(static_cast<std::size_t>(MinKeyLength / 8), 0);
        bits = MinKeyLength;
    }
    // A key of 32 bits or fewer has no whole 64-bit group: it is taken in the 64-bit form.
    const std::size_t tamanho = bits > 192 ? 32 : bits > 128 ? 24 : bits > 64 ? 16 : 8;
    // Pads up to the chosen size, or cuts a phrase longer than 32 bytes to its first 32.
    bytes.resize(tamanho, 0);
    m_nucleo.programar(bytes.data(), tamanho);
    // Set last, so a first Key call that raises during conversion leaves the cipher unkeyed.
    m_chaveada = true;
}

void clsCrypTwofish::verificarChave() const
{
    if (!m_chaveada)
        cifra::lancarErroIndice();
}

void clsCrypTwofish::cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcCifrar<16>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.cifrarBloco(b); });
}

void clsCrypTwofish::decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const
{
    cifra::cbcDecifrar<16>(dados, blocos, anterior, [this](std::uint8_t *b) { m_nucleo.decifrarBloco(b); });
}
