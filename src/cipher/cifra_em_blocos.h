#pragma once
// The framed cipher buffer shared by the block ciphers of B-byte blocks: a 12-byte header (two
// random values and the data length, little-endian), the data, zero padding to a whole number
// of blocks, chained block by block from an all-zero block. The cipher text is exactly that.

#include "cipher/cifra_bytes.h"

#include <cstring>
#include <functional>

namespace cifra {

// Values from 0 to 2147483647 for the two header words (tests inject fixed ones).
using FonteAleatoria = std::function<std::uint32_t()>;

class CifraEmBlocos : public CifraBytes {
public:
    // The pass phrase (write-only), as the cipher's own rules take it.
    virtual void Key(const std::u16string &New_Value) = 0;

    void EncryptByte(Bytes &ByteArray, const std::u16string &key) override;
    // A cipher text that is not a whole number of blocks of at least 16 bytes, or whose stored
    // length does not fit the buffer, raises the cipher's size-check error.
    void DecryptByte(Bytes &ByteArray, const std::u16string &key) override;

    std::size_t tamanhoBloco() const { return m_bloco; }
    void definirFonteAleatoria(FonteAleatoria fonte) { m_fonte = std::move(fonte); }

protected:
    CifraEmBlocos(const char *nome, std::size_t bloco, bool vazioDaVazio = false);

    // A run of whole blocks in place, chained on `anterior` (the previous cipher block, updated).
    virtual void cifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const = 0;
    virtual void decifrarBlocos(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior) const = 0;
    // Raises when the cipher cannot run yet (before any buffer is touched).
    virtual void verificarChave() const {}

private:
    std::size_t m_bloco;
    FonteAleatoria m_fonte;
};

// Chaining over a run of blocks for a block function on B bytes in place.
template <std::size_t B, class Cifrar>
inline void cbcCifrar(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior, Cifrar &&cifrar)
{
    for (std::size_t b = 0; b < blocos; ++b, dados += B) {
        for (std::size_t i = 0; i < B; ++i)
            dados[i] ^= anterior[i];
        cifrar(dados);
        std::memcpy(anterior, dados, B);
    }
}

template <std::size_t B, class Decifrar>
inline void cbcDecifrar(std::uint8_t *dados, std::size_t blocos, std::uint8_t *anterior, Decifrar &&decifrar)
{
    std::uint8_t atual[B];
    for (std::size_t b = 0; b < blocos; ++b, dados += B) {
        std::memcpy(atual, dados, B);
        decifrar(dados);
        for (std::size_t i = 0; i < B; ++i)
            dados[i] ^= anterior[i];
        std::memcpy(anterior, atual, B);
    }
}

inline std::uint32_t lerBE32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

inline void gravarBE32(std::uint32_t v, std::uint8_t *p)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

inline std::uint32_t lerLE32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

inline void gravarLE32(std::uint32_t v, std::uint8_t *p)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline std::uint32_t rotl32(std::uint32_t x, unsigned n)
{
    return (x << (n & 31)) | (x >> ((32 - n) & 31));
}

inline std::uint32_t rotr32(std::uint32_t x, unsigned n)
{
    return (x >> (n & 31)) | (x << ((32 - n) & 31));
}

} // namespace cifra
