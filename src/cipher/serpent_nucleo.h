#pragma once
// Serpent with a 256-bit key (32 rounds, the published S-boxes, linear transformation and key
// schedule), in this system's byte mapping: the published cipher in the NESSIE byte convention
// with the 4-byte groups of key, plain block and cipher block each taken in reverse order.

#include <array>
#include <cstddef>
#include <cstdint>

namespace cifra {

class SerpentNucleo {
public:
    // 32 key bytes; bytes 28-31 give the first prekey, bytes 0-3 the last.
    explicit SerpentNucleo(const std::uint8_t chave[32]);

    // One 16-byte block; bytes 12-15 give the first state word, bytes 0-3 the last.
    void cifrarBloco(const std::uint8_t *entrada, std::uint8_t *saida) const;
    void decifrarBloco(const std::uint8_t *entrada, std::uint8_t *saida) const;

    // kBlocosPorGrupo consecutive blocks at once, each as the one-block members give it; the
    // input and output may be the same bytes.
    static constexpr std::size_t kBlocosPorGrupo = 8;
    void cifrarGrupo(const std::uint8_t *entrada, std::uint8_t *saida) const;
    void decifrarGrupo(const std::uint8_t *entrada, std::uint8_t *saida) const;

    // S-box i (or its inverse) over four words at once: bit b of x0..x3 is the 4-bit input at
    // position b, x0 least significant.
    static void aplicarCaixa(int i, bool inversa, std::uint32_t x[4]);

    const std::array<std::array<std::uint32_t, 4>, 33> &subchaves() const { return m_k; }

private:
    std::array<std::array<std::uint32_t, 4>, 33> m_k;
};

} // namespace cifra
