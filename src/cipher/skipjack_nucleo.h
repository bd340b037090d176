#pragma once
// The Skipjack block function with the published F-table and step rules, reading its keyed
// permutation G for step k from bytes 4k..4k+3 of a 128-byte key buffer. With the buffer made
// of a 10-byte key repeated it is published Skipjack under that key.

#include <array>
#include <cstdint>

namespace cifra {

class SkipjackNucleo {
public:
    SkipjackNucleo() = default; // all-zero key buffer

    void programar(const std::array<std::uint8_t, 128> &K) { m_K = K; }

    // Four 16-bit words, changed in place.
    void cifrar(std::uint16_t w[4]) const;
    void decifrar(std::uint16_t w[4]) const;
    // One 8-byte block in place, words high byte first.
    void cifrarBloco(std::uint8_t *bloco) const;
    void decifrarBloco(std::uint8_t *bloco) const;

    static const std::array<std::uint8_t, 256> &tabelaF();
    const std::array<std::uint8_t, 128> &buffer() const { return m_K; }

private:
    std::uint16_t G(int k, std::uint16_t x) const;
    std::uint16_t Ginv(int k, std::uint16_t y) const;

    std::array<std::uint8_t, 128> m_K{};
};

} // namespace cifra
