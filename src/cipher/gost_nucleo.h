#pragma once
// This system's GOST-shaped block function: 32 rounds in the key order of GOST 28147-89,
// (R + K) mod 2^32, eight 4-bit S-boxes and a rotation by 11, but with the sum byte-reversed
// before the substitution and no final swap. The S-boxes are the published fixed set of
// RFC 8891 (the "Magma" cipher of GOST R 34.12-2015, also id-tc26-gost-28147-param-Z).

#include <array>
#include <cstdint>

namespace cifra {

class GostNucleo {
public:
    GostNucleo(); // eight zero key words

    // Key words K0..K7, each from four key bytes least significant first.
    void programar(const std::uint8_t chave[32]);

    void cifrar(std::uint32_t &L, std::uint32_t &R) const;
    void decifrar(std::uint32_t &L, std::uint32_t &R) const;
    // One 8-byte block in place, words most significant byte first.
    void cifrarBloco(std::uint8_t *bloco) const;
    void decifrarBloco(std::uint8_t *bloco) const;

    // The round function f(R, K) of this system.
    static std::uint32_t funcaoRonda(std::uint32_t R, std::uint32_t K);
    // The substitution alone: 4-bit group i (bits 4i..4i+3) through S-box i.
    static std::uint32_t substituir(std::uint32_t x);

    const std::array<std::uint32_t, 8> &palavras() const { return m_K; }

private:
    std::array<std::uint32_t, 8> m_K{};
};

} // namespace cifra
