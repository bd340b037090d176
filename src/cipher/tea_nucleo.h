#pragma once
// The published TEA block function (32 cycles, delta 9E3779B9), words most significant byte
// first in this system.

#include <array>
#include <cstdint>

namespace cifra {

class TeaNucleo {
public:
    TeaNucleo() = default; // four zero key words

    void programar(const std::array<std::uint32_t, 4> &k) { m_k = k; }
    // Key words from 16 bytes, most significant first.
    void programar(const std::uint8_t chave[16]);

    void cifrar(std::uint32_t &y, std::uint32_t &z) const;
    void decifrar(std::uint32_t &y, std::uint32_t &z) const;
    void cifrarBloco(std::uint8_t *bloco) const;
    void decifrarBloco(std::uint8_t *bloco) const;

    const std::array<std::uint32_t, 4> &palavras() const { return m_k; }

private:
    std::array<std::uint32_t, 4> m_k{};
};

} // namespace cifra
