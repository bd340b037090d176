#pragma once
// The Rijndael block cipher for block and key lengths of 4, 6 or 8 words. With Nb = 4 it is
// AES; this system enciphers with Nb = 8 and Nk = 8 (14 rounds, ShiftRows offsets 1, 3, 4).

#include <array>
#include <cstdint>

namespace cifra {

class RijndaelNucleo {
public:
    // `chave` holds 4·Nk bytes.
    RijndaelNucleo(const std::uint8_t *chave, int Nk, int Nb);

    // One block of 4·Nb bytes, byte 4c + r being row r of column c.
    void cifrarBloco(const std::uint8_t *entrada, std::uint8_t *saida) const;
    void decifrarBloco(const std::uint8_t *entrada, std::uint8_t *saida) const;

    int Nb() const { return m_Nb; }
    int Nr() const { return m_Nr; }

    static std::uint8_t sbox(std::uint8_t x);

private:
    int m_Nb, m_Nr;
    std::array<std::uint32_t, 120> m_cifrar{};   // round keys, columns with row 0 least significant
    std::array<std::uint32_t, 120> m_decifrar{}; // the same in reverse, inner ones through InvMixColumns
};

} // namespace cifra
