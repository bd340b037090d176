/*
 * Expands an 8-byte key into sixteen subkeys and passes 64-bit blocks through sixteen Feistel
 * rounds. The published bit tables are turned at compile time into lookup tables, so a block costs
 * table reads rather than single-bit moves. programar fills m_subchaves, which processar reads
 * forwards to encipher and backwards to decipher; the constructor programs a key, so the subkeys
 * are set from the start.
 */
#include "cipher/des_nucleo.h"

#include <cstddef>

namespace cifra {
namespace {

// The standard's tables, 1-based bit numbers as published.
constexpr std::uint8_t kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

constexpr std::uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

// The first 28 entries select C and the last 28 select D. Bits 8, 16 and so on to 64 do not
// appear, which is how the parity bits drop out.
constexpr std::uint8_t kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

// The first 24 entries are at most 28 and so draw on C alone; the last 24 draw on D.
constexpr std::uint8_t kPC2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

// Left rotations before each subkey. They add up to 28, a full turn of each 28-bit half.
constexpr std::uint8_t kRotacoes[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}},
};

// Bit `n` (1-based, 1 = most significant) of a value of `largura` bits.
constexpr std::uint64_t bit(std::uint64_t valor, int n, int largura)
{
    // n must lie between 1 and largura, otherwise the shift count is out of range; n = largura
    // gives the lowest bit.
    return (valor >> (largura - n)) & 1;
}

// A permutation of 64 bits as eight byte-indexed tables: the output is the OR of one entry per
// input byte.
struct Permutacao64 {
    // Indexed by byte position, 0 being the most significant, then by that byte's value.
    std::uint64_t t[8][256];
};

// Each input bit moves independently of the others, so every byte value can be permuted alone and
// the results combined later. tabela[i] names the input bit that becomes output bit i + 1. With
// kIP, byte 0 of value 0x40 is input bit 2; kIP[7] is 2, so the entry is 1 shifted left by 56,
// output bit 8.
constexpr Permutacao64 construirPermutacao(const std::uint8_t *tabela)
{
    Permutacao64 p{};
    for (int byte = 0; byte < 8; ++byte) {
        for (int valor = 0; valor < 256; ++valor) {
            const std::uint64_t entrada = std::uint64_t(valor) << (56 - 8 * byte);
            std::uint64_t saida = 0;
            for (int i = 0; i < 64; ++i)
                saida |= bit(entrada, tabela[i], 64) << (63 - i);
            p.t[byte][valor] = saida;
        }
    }
    return p;
}

struct Inversa {
    std::uint8_t t[64];
};

// Swaps position and value: kIP[0] = 58 gives r.t[57] = 1. The input must hold each number from 1
// to 64 once, or some entries would stay zero.
constexpr Inversa inverter(const std::uint8_t (&tabela)[64])
{
    Inversa r{};
    for (int i = 0; i < 64; ++i)
        r.t[tabela[i] - 1] = static_cast<std::uint8_t>(i + 1);
    return r;
}

constexpr Inversa kFP = inverter(kIP);

constexpr Permutacao64 kPermIP = construirPermutacao(kIP);
constexpr Permutacao64 kPermFP = construirPermutacao(kFP.t);

// Each S-box merged with the permutation P: entry [s][six expansion bits b1..b6, b1 most
// significant] is P of the S-box's four output bits in their place.
struct TabelasSP {
    std::uint32_t t[8][64];
};

constexpr TabelasSP construirSP()
{
    TabelasSP sp{};
    for (int s = 0; s < 8; ++s) {
        for (int v = 0; v < 64; ++v) {
            // The outer bits b1 and b6 choose the row and the four inner bits the column. For v =
            // 27 (011011) the row is 1 and the column 13, and the first box gives 5.
            const int linha = ((v >> 4) & 2) | (v & 1);
            const int coluna = (v >> 1) & 15;
            // Box s delivers the s-th group of four bits from the top, the layout that kP numbers.
            const std::uint32_t saidaS = std::uint32_t(kS[s][linha][coluna]) << (28 - 4 * s);
            std::uint32_t saida = 0;
            for (int i = 0; i < 32; ++i)
                saida |= static_cast<std::uint32_t>(bit(saidaS, kP[i], 32)) << (31 - i);
            sp.t[s][v] = saida;
        }
    }
    return sp;
}

constexpr TabelasSP kSP = construirSP();

// The eight entries occupy different output bits, so OR joins them without loss.
std::uint64_t permutar(const Permutacao64 &p, std::uint64_t x)
{
    std::uint64_t r = 0;
    for (int byte = 0; byte < 8; ++byte)
        r |= p.t[byte][(x >> (56 - 8 * byte)) & 0xFF];
    return r;
}

// The masks keep both shift counts below 32 for any n. processar depends on this: for s = 7 its
// count is -1 converted to unsigned, which rotates by 31.
inline std::uint32_t rodarDireita(std::uint32_t x, unsigned n)
{
    return (x >> (n & 31)) | (x << ((32 - n) & 31));
}

} // namespace

DesNucleo::DesNucleo()
{
    const std::uint8_t zero[8] = {};
    programar(zero);
}

void DesNucleo::programar(const std::uint8_t chave[8])
{
    std::uint64_t k = 0;
    for (int i = 0; i < 8; ++i)
        k = (k << 8) | chave[i];
    std::uint32_t C = 0, D = 0;
    for (int i = 0; i < 28; ++i) {
        C = (C << 1) | static_cast<std::uint32_t>(bit(k, kPC1[i], 64));
        D = (D << 1) | static_cast<std::uint32_t>(bit(k, kPC1[28 + i], 64));
    }
    for (int r = 0; r < 16; ++r) {
        for (int n = 0; n < kRotacoes[r]; ++n) {
            // Bit 27 wraps round to bit 0, and the mask drops the bit pushed above the 28-bit
            // half. C and D are not reset between rounds, so the rotations accumulate.
            C = ((C << 1) | (C >> 27)) & 0x0FFFFFFF;
            D = ((D << 1) | (D >> 27)) & 0x0FFFFFFF;
        }
        const std::uint64_t CD = (std::uint64_t(C) << 28) | D;
        std::uint64_t sub = 0;
        for (int i = 0; i < 48; ++i)
            sub = (sub << 1) | bit(CD, kPC2[i], 56);
        // The shift falls from 42 to 0, so group 0 receives the top six bits of the subkey.
        for (int s = 0; s < 8; ++s)
            m_subchaves[r][s] = static_cast<std::uint8_t>((sub >> (42 - 6 * s)) & 0x3F);
    }
}

std::uint64_t DesNucleo::processar(std::uint64_t bloco, bool inverso) const
{
    const std::uint64_t x = permutar(kPermIP, bloco);
    std::uint32_t L = static_cast<std::uint32_t>(x >> 32), R = static_cast<std::uint32_t>(x);
    for (int ronda = 0; ronda < 16; ++ronda) {
        // The rounds undo themselves when the subkeys are taken in reverse order, so one loop
        // serves both directions.
        const auto &k = m_subchaves[inverso ? 15 - ronda : ronda];
        // Group s of the expansion E is the six bits of R starting at bit 4s (bit 0 = bit 32).
        std::uint32_t f = 0;
        // For s = 0, rotating right by 27 leaves bit 32 followed by bits 1 to 5 in the low six
        // places. The entries already include P, so combining them completes the round function.
        for (int s = 0; s < 8; ++s)
            f ^= kSP.t[s][(rodarDireita(R, static_cast<unsigned>(27 - 4 * s)) ^ k[s]) & 0x3F];
        const std::uint32_t novo = L ^ f;
        L = R;
        R = novo;
    }
    // R goes in the upper half, cancelling the last round's exchange; without this the reversed
    // subkeys would not restore the block.
    return permutar(kPermFP, (std::uint64_t(R) << 32) | L);
}

void DesNucleo::cifrarBloco(std::uint8_t *bloco) const
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | bloco[i];
    v = cifrar(v);
    // Stores from the last byte backwards, because v gives up its lowest byte first.
    for (int i = 7; i >= 0; --i, v >>= 8)
        bloco[i] = static_cast<std::uint8_t>(v);
}

void DesNucleo::decifrarBloco(std::uint8_t *bloco) const
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | bloco[i];
    v = decifrar(v);
    for (int i = 7; i >= 0; --i, v >>= 8)
        bloco[i] = static_cast<std::uint8_t>(v);
}

} // namespace cifra
