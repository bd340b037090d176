/*
 * Enciphers and deciphers 64-bit blocks held as two 32-bit halves. programar loads the eight key
 * words, which the const block methods then only read while they mix the halves through f. The
 * tables behind f are built at compile time from the S-boxes, so a round costs one addition and
 * four look-ups. A new object works with zero key words until programar is called.
 */
#include "cipher/gost_nucleo.h"

#include "cipher/cifra_em_blocos.h"

namespace cifra {
namespace {

// RFC 8891, section 4.1: pi'_0 .. pi'_7, S-box i acting on 4-bit group i.
constexpr std::uint8_t kCaixas[8][16] = {
    {12, 4, 6, 2, 10, 5, 11, 9, 14, 8, 13, 7, 0, 3, 15, 1},
    {6, 8, 2, 3, 9, 10, 5, 12, 1, 14, 4, 7, 11, 13, 0, 15},
    {11, 3, 5, 8, 2, 15, 10, 13, 14, 1, 7, 4, 12, 9, 6, 0},
    {12, 8, 2, 1, 13, 4, 15, 6, 7, 0, 10, 5, 3, 14, 9, 11},
    {7, 15, 5, 10, 8, 1, 6, 13, 0, 9, 3, 14, 11, 4, 2, 12},
    {5, 13, 15, 6, 9, 2, 12, 10, 11, 7, 8, 1, 4, 3, 14, 0},
    {8, 14, 2, 5, 6, 9, 1, 12, 15, 4, 11, 0, 13, 10, 3, 7},
    {1, 7, 14, 13, 0, 5, 8, 3, 4, 15, 10, 6, 9, 12, 11, 2},
};

// Round tables: for byte b of the sum (b = 0 least significant), the contribution of its two
// substituted nibbles after the byte reversal and the rotation by 11.
struct TabelasRonda {
    std::uint32_t t[4][256];
};

constexpr TabelasRonda construirTabelas()
{
    TabelasRonda r{};
    for (int b = 0; b < 4; ++b) {
        // After the reversal, sum byte b is byte 3 - b, holding nibbles 2(3-b) and 2(3-b)+1.
        const int destino = 3 - b;
        for (int x = 0; x < 256; ++x) {
            const std::uint32_t baixo = kCaixas[2 * destino][x & 15];
            const std::uint32_t alto = kCaixas[2 * destino + 1][x >> 4];
            // For b = 0 and x = 0, S-boxes 6 and 7 give 8 and 1, so v is 0x18000000, and the
            // rotation by 11 makes it 0xC0.
            const std::uint32_t v = (baixo | (alto << 4)) << (8 * destino);
            r.t[b][x] = (v << 11) | (v >> 21);
        }
    }
    return r;
}

constexpr TabelasRonda kTabelas = construirTabelas();

inline std::uint32_t f(std::uint32_t R, std::uint32_t K)
{
    const std::uint32_t x = R + K;
    // The four contributions share no bits, so XOR joins them just as OR would.
    return kTabelas.t[0][x & 0xFF] ^ kTabelas.t[1][(x >> 8) & 0xFF] ^ kTabelas.t[2][(x >> 16) & 0xFF]
           ^ kTabelas.t[3][x >> 24];
}

} // namespace

GostNucleo::GostNucleo() = default;

void GostNucleo::programar(const std::uint8_t chave[32])
{
    for (int j = 0; j < 8; ++j)
        m_K[j] = lerLE32(chave + 4 * j);
}

std::uint32_t GostNucleo::funcaoRonda(std::uint32_t R, std::uint32_t K)
{
    return f(R, K);
}

// Unlike f, this applies neither the byte reversal nor the rotation.
std::uint32_t GostNucleo::substituir(std::uint32_t x)
{
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        r |= std::uint32_t(kCaixas[i][(x >> (4 * i)) & 15]) << (4 * i);
    return r;
}

void GostNucleo::cifrar(std::uint32_t &L, std::uint32_t &R) const
{
    std::uint32_t l = L, r = R;
    // The rounds change r and l in turn instead of swapping them: 24 rounds take the key words
    // upwards, the last 8 downwards.
    for (int vez = 0; vez < 3; ++vez) {
        for (int j = 0; j < 8; j += 2) {
            r ^= f(l, m_K[j]);
            l ^= f(r, m_K[j + 1]);
        }
    }
    for (int j = 7; j > 0; j -= 2) {
        r ^= f(l, m_K[j]);
        l ^= f(r, m_K[j - 1]);
    }
    L = l;
    R = r;
}

void GostNucleo::decifrar(std::uint32_t &L, std::uint32_t &R) const
{
    std::uint32_t l = L, r = R;
    // Undoes cifrar from its last round backwards; that round changed l with m_K[0], so l comes
    // first here.
    for (int j = 0; j < 8; j += 2) {
        l ^= f(r, m_K[j]);
        r ^= f(l, m_K[j + 1]);
    }
    for (int vez = 0; vez < 3; ++vez) {
        for (int j = 7; j > 0; j -= 2) {
            l ^= f(r, m_K[j]);
            r ^= f(l, m_K[j - 1]);
        }
    }
    L = l;
    R = r;
}

void GostNucleo::cifrarBloco(std::uint8_t *bloco) const
{
    // Block words are big-endian although key words are little-endian; using one order for both
    // would change the cipher text.
    std::uint32_t L = lerBE32(bloco), R = lerBE32(bloco + 4);
    cifrar(L, R);
    gravarBE32(L, bloco);
    gravarBE32(R, bloco + 4);
}

void GostNucleo::decifrarBloco(std::uint8_t *bloco) const
{
    std::uint32_t L = lerBE32(bloco), R = lerBE32(bloco + 4);
    decifrar(L, R);
    gravarBE32(L, bloco);
    gravarBE32(R, bloco + 4);
}

} // namespace cifra
