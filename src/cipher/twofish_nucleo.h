#pragma once
// The Twofish block function and key schedule, with the key-dependent S-boxes computed in full
// and merged with the MDS multiplication. Keys of 16, 24 and 32 bytes give published Twofish;
// this system also keys it with 8 bytes, where the function h keeps its last key layer only.

#include <array>
#include <cstddef>
#include <cstdint>

namespace cifra {

class TwofishNucleo {
public:
    TwofishNucleo() = default;

    // `n` is 8, 16, 24 or 32 key bytes.
    void programar(const std::uint8_t *chave, std::size_t n);

    // Four words, least significant byte first, as published.
    void cifrar(std::uint32_t x[4]) const;
    void decifrar(std::uint32_t x[4]) const;
    void cifrarBloco(std::uint8_t *bloco) const;
    void decifrarBloco(std::uint8_t *bloco) const;

    static std::uint8_t q0(std::uint8_t x);
    static std::uint8_t q1(std::uint8_t x);
    const std::array<std::uint32_t, 40> &subchaves() const { return m_K; }

private:
    std::uint32_t g0(std::uint32_t x) const
    {
        return m_G[0][x & 0xFF] ^ m_G[1][(x >> 8) & 0xFF] ^ m_G[2][(x >> 16) & 0xFF] ^ m_G[3][x >> 24];
    }
    std::uint32_t g3(std::uint32_t x) const
    {
        return m_G[0][x >> 24] ^ m_G[1][x & 0xFF] ^ m_G[2][(x >> 8) & 0xFF] ^ m_G[3][(x >> 16) & 0xFF];
    }

    std::array<std::uint32_t, 40> m_K{};
    std::array<std::array<std::uint32_t, 256>, 4> m_G{};
};

} // namespace cifra
