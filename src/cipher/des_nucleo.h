#pragma once
// The DES block function and key schedule (FIPS 46-3), block bits in the standard's order:
// bit 1 is the most significant bit of the first byte.

#include <array>
#include <cstdint>

namespace cifra {

class DesNucleo {
public:
    DesNucleo(); // the key of eight zero bytes

    // The schedule of 8 key bytes; parity bits are ignored and weak keys accepted.
    void programar(const std::uint8_t chave[8]);

    std::uint64_t cifrar(std::uint64_t bloco) const { return processar(bloco, false); }
    std::uint64_t decifrar(std::uint64_t bloco) const { return processar(bloco, true); }
    void cifrarBloco(std::uint8_t *bloco) const;
    void decifrarBloco(std::uint8_t *bloco) const;

    // Subkey r (0-based), its 48 bits as eight 6-bit groups in S-box order.
    const std::array<std::uint8_t, 8> &subchave(int r) const { return m_subchaves[r]; }

private:
    std::uint64_t processar(std::uint64_t bloco, bool inverso) const;

    std::array<std::array<std::uint8_t, 8>, 16> m_subchaves;
};

} // namespace cifra
