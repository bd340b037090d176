#pragma once
// The Blowfish block function and key schedule. This system's Blowfish deals the initial
// S-box words round-robin over the four boxes and gathers key words with an accumulating OR;
// the published arrangement and key words are kept alongside so that the shared code can be
// checked against the published cipher.

#include <array>
#include <cstddef>
#include <cstdint>

namespace cifra {

extern const std::array<std::uint32_t, 1042> kPalavrasDePi;

enum class ArranjoBlowfish {
    Alternado, // word n of the published S words to box n mod 4, entry n div 4 (this system)
    Publicado, // word n to box n div 256, entry n mod 256
};

enum class PalavraChaveBlowfish {
    OuAcumulado, // k0·2^24 + (k0|k1)·2^16 + (k0|k1|k2)·2^8 + (k0|k1|k2|k3) (this system)
    Publicada,   // k0·2^24 + k1·2^16 + k2·2^8 + k3
};

class BlowfishNucleo {
public:
    explicit BlowfishNucleo(ArranjoBlowfish arranjo = ArranjoBlowfish::Alternado,
                            PalavraChaveBlowfish palavra = PalavraChaveBlowfish::OuAcumulado);

    // Back to the initial tables, then the schedule of these key bytes (none: initial tables).
    void programar(const std::uint8_t *chave, std::size_t n);

    void cifrar(std::uint32_t &L, std::uint32_t &R) const;
    void decifrar(std::uint32_t &L, std::uint32_t &R) const;
    // One 8-byte block in place, words most significant byte first.
    void cifrarBloco(std::uint8_t *bloco) const;
    void decifrarBloco(std::uint8_t *bloco) const;

    const std::array<std::uint32_t, 18> &P() const { return m_P; }
    const std::array<std::array<std::uint32_t, 256>, 4> &S() const { return m_S; }

private:
    void repor();
    std::uint32_t F(std::uint32_t x) const
    {
        return ((m_S[0][x >> 24] + m_S[1][(x >> 16) & 0xFF]) ^ m_S[2][(x >> 8) & 0xFF]) + m_S[3][x & 0xFF];
    }

    ArranjoBlowfish m_arranjo;
    PalavraChaveBlowfish m_palavra;
    std::array<std::uint32_t, 18> m_P;
    std::array<std::array<std::uint32_t, 256>, 4> m_S;
};

} // namespace cifra
