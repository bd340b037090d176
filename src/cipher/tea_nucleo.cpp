/*
 * Loads four big-endian key words and runs TEA's 32 cycles on two 32-bit halves. The block methods
 * wrap the word methods, reading both halves before writing the result over the same 8 bytes.
 */
#include "cipher/tea_nucleo.h"

#include "cipher/cifra_em_blocos.h"

namespace cifra {
namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9;

} // namespace

void TeaNucleo::programar(const std::uint8_t chave[16])
{
    for (int j = 0; j < 4; ++j)
        m_k[j] = lerBE32(chave + 4 * j);
}

void TeaNucleo::cifrar(std::uint32_t &y, std::uint32_t &z) const
{
    std::uint32_t a = y, b = z, soma = 0;
    for (int ciclo = 0; ciclo < 32; ++ciclo) {
        soma += kDelta;
        // Unsigned arithmetic wraps modulo 2^32, which lets decifrar undo each addition by
        // subtraction.
        a += ((b << 4) + m_k[0]) ^ (b + soma) ^ ((b >> 5) + m_k[1]);
        b += ((a << 4) + m_k[2]) ^ (a + soma) ^ ((a >> 5) + m_k[3]);
    }
    y = a;
    z = b;
}

void TeaNucleo::decifrar(std::uint32_t &y, std::uint32_t &z) const
{
    // The sum that cifrar ends with: 32 times kDelta is 0x13C6EF3720, cut to 32 bits.
    std::uint32_t a = y, b = z, soma = 0xC6EF3720;
    for (int ciclo = 0; ciclo < 32; ++ciclo) {
        // Undoes a cycle backwards: b goes first because cifrar computed it from the already
        // updated a.
        b -= ((a << 4) + m_k[2]) ^ (a + soma) ^ ((a >> 5) + m_k[3]);
        a -= ((b << 4) + m_k[0]) ^ (b + soma) ^ ((b >> 5) + m_k[1]);
        soma -= kDelta;
    }
    y = a;
    z = b;
}

void TeaNucleo::cifrarBloco(std::uint8_t *bloco) const
{
    std::uint32_t y = lerBE32(bloco), z = lerBE32(bloco + 4);
    cifrar(y, z);
    gravarBE32(y, bloco);
    gravarBE32(z, bloco + 4);
}

void TeaNucleo::decifrarBloco(std::uint8_t *bloco) const
{
    std::uint32_t y = lerBE32(bloco), z = lerBE32(bloco + 4);
    decifrar(y, z);
    gravarBE32(y, bloco);
    gravarBE32(z, bloco + 4);
}

} // namespace cifra
