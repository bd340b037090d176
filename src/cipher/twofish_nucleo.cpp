/*
 * Turns a key into 40 subkeys and four 256-entry tables, then runs 16 rounds over a 16-byte block
 * in either direction. The key-independent permutations and MDS products are worked out once, at
 * compile time, in `kFixas`. `programar` combines them with the key into `m_K` and `m_G`, and
 * `cifrar` and `decifrar` only read those two through `g0` and `g3`. A key must therefore be
 * programmed before blocks are processed. The block methods wrap the word methods and work in
 * place.
 */
#include "cipher/twofish_nucleo.h"

#include "cipher/cifra_em_blocos.h"

namespace cifra {
namespace {

// The permutations q0 and q1 from their four 4-bit tables, as the cipher defines them.
constexpr std::uint8_t kT[2][4][16] = {
    {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
     {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
     {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
     {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
    {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
     {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
     {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
     {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}},
};

// Rotates a 4-bit value right by one; the mask drops what `x << 3` pushes above bit 3, so 0x3
// gives 0x9.
constexpr std::uint8_t ror4(std::uint8_t x)
{
    return static_cast<std::uint8_t>(((x >> 1) | (x << 3)) & 0xF);
}

constexpr std::uint8_t permutacaoQ(int q, std::uint8_t x)
{
    std::uint8_t a = x >> 4, b = x & 0xF;
    for (int fase = 0; fase < 2; ++fase) {
        const std::uint8_t a1 = a ^ b;
        // After the mask, `8 * a` adds only the low bit of `a`, as bit 3.
        const std::uint8_t b1 = static_cast<std::uint8_t>((a ^ ror4(b) ^ (8 * a)) & 0xF);
        a = kT[q][2 * fase][a1];
        b = kT[q][2 * fase + 1][b1];
    }
    // The halves come out swapped, `b` on top: for q = 0, x = 0 the phases give (8, E), then (9,
    // A), hence 0xA9.
    return static_cast<std::uint8_t>((b << 4) | a);
}

struct TabelasFixas {
    std::uint8_t q[2][256];
    std::uint32_t mds[4][256];
};

// Products in the MDS field (x^8 + x^6 + x^5 + x^3 + 1) by 5B and EF, through two feedback steps.
constexpr std::uint8_t mdsF1(std::uint8_t x)
{
    return static_cast<std::uint8_t>((x >> 1) ^ ((x & 1) ? 0xB4 : 0));
}

// Divides by x twice in that field: each bit shifted out folds the polynomial back in, 0xB4 being
// 0x169 >> 1 and 0x5A half of that.
constexpr std::uint8_t mdsF2(std::uint8_t x)
{
    return static_cast<std::uint8_t>((x >> 2) ^ ((x & 2) ? 0xB4 : 0) ^ ((x & 1) ? 0x5A : 0));
}

constexpr std::uint32_t palavra(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    return std::uint32_t(b0) | (std::uint32_t(b1) << 8) | (std::uint32_t(b2) << 16) | (std::uint32_t(b3) << 24);
}

constexpr TabelasFixas construirFixas()
{
    TabelasFixas t{};
    for (int i = 0; i < 256; ++i) {
        t.q[0][i] = permutacaoQ(0, static_cast<std::uint8_t>(i));
        t.q[1][i] = permutacaoQ(1, static_cast<std::uint8_t>(i));
    }
    // Each entry already includes the last q of h, so `camadas` must stop before it. X multiplies
    // by 5B and Y by EF: for x = 1, `mdsF1` gives B4 and `mdsF2` 5A, so X is 5B and Y is EF.
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t a = t.q[0][i], b = t.q[1][i];
        const auto X = [](std::uint8_t x) { return static_cast<std::uint8_t>(x ^ mdsF2(x)); };
        const auto Y = [](std::uint8_t x) { return static_cast<std::uint8_t>(x ^ mdsF1(x) ^ mdsF2(x)); };
        t.mds[0][i] = palavra(b, X(b), Y(b), Y(b));
        t.mds[1][i] = palavra(Y(a), Y(a), X(a), a);
        t.mds[2][i] = palavra(X(b), Y(b), b, Y(b));
        t.mds[3][i] = palavra(X(a), a, Y(a), X(a));
    }
    return t;
}

constexpr TabelasFixas kFixas = construirFixas();

// The q of each key layer for byte positions 0..3, outermost (key word L3) first.
constexpr int kCamadas[4][4] = {
    {1, 0, 0, 1}, // with L3, when k = 4
    {1, 1, 0, 0}, // with L2, when k >= 3
    {0, 1, 0, 1}, // with L1, when k >= 2
    {0, 0, 1, 1}, // with L0, always
};

// Byte `v` at position `j` through the key layers of h for `k` key words `L`.
std::uint8_t camadas(std::uint8_t v, int j, const std::uint32_t *L, int k)
{
    // Fewer key words skip the outer layers: k = 2 starts at row 2 and uses L[1], then L[0]. k
    // must lie in 1 to 4.
    for (int camada = 4 - k; camada < 4; ++camada) {
        const std::uint32_t Lm = L[3 - camada];
        v = kFixas.q[kCamadas[camada][j]][v] ^ static_cast<std::uint8_t>(Lm >> (8 * j));
    }
    return v;
}

std::uint32_t h(std::uint32_t X, const std::uint32_t *L, int k)
{
    std::uint32_t r = 0;
    for (int j = 0; j < 4; ++j)
        r ^= kFixas.mds[j][camadas(static_cast<std::uint8_t>(X >> (8 * j)), j, L, k)];
    return r;
}

// One step of the Reed-Solomon remainder: the top byte is shifted out and its multiples modulo
// 0x14D are folded into the rest. 0x01000000 becomes 0xA402A401.
std::uint32_t restoRs(std::uint32_t r)
{
    const std::uint32_t c = r >> 24;
    const std::uint32_t g2 = ((c << 1) ^ ((c & 0x80) ? 0x14D : 0)) & 0xFF;
    const std::uint32_t g3 = (c >> 1) ^ ((c & 1) ? 0xA6 : 0) ^ g2;
    return (r << 8) ^ (g3 << 24) ^ (g2 << 16) ^ (g3 << 8) ^ c;
}

} // namespace

std::uint8_t TwofishNucleo::q0(std::uint8_t x)
{
    return kFixas.q[0][x];
}

std::uint8_t TwofishNucleo::q1(std::uint8_t x)
{
    return kFixas.q[1][x];
}

void TwofishNucleo::programar(const std::uint8_t *chave, std::size_t n)
{
    const int k = static_cast<int>(n / 8);
    std::uint32_t Me[4] = {}, Mo[4] = {}, S[4] = {};
    for (int i = 0; i < k; ++i) {
        Me[i] = lerLE32(chave + 8 * i);
        Mo[i] = lerLE32(chave + 8 * i + 4);
        // The high word goes first, as its bytes are the leading coefficients; four steps consume
        // it before the low word is mixed in.
        std::uint32_t r = Mo[i];
        for (int p = 0; p < 4; ++p)
            r = restoRs(r);
        r ^= Me[i];
        for (int p = 0; p < 4; ++p)
            r = restoRs(r);
        // Stored in reverse, so the first eight key bytes feed the outermost layer used.
        S[k - 1 - i] = r;
    }
    constexpr std::uint32_t rho = 0x01010101;
    for (std::uint32_t i = 0; i < 20; ++i) {
        // `rho` repeats the index in all four bytes: i = 3 hashes 0x06060606 and 0x07070707 into
        // subkeys 6 and 7. Sums wrap modulo 2^32.
        const std::uint32_t A = h(2 * i * rho, Me, k);
        const std::uint32_t B = rotl32(h((2 * i + 1) * rho, Mo, k), 8);
        m_K[2 * i] = A + B;
        m_K[2 * i + 1] = rotl32(A + 2 * B, 9);
    }
    // Runs the key layers ahead of time for each byte value and position, so that a round needs
    // just four lookups and XORs per word.
    for (int j = 0; j < 4; ++j)
        for (int v = 0; v < 256; ++v)
            m_G[j][v] = kFixas.mds[j][camadas(static_cast<std::uint8_t>(v), j, S, k)];
}

void TwofishNucleo::cifrar(std::uint32_t x[4]) const
{
    std::uint32_t x0 = x[0] ^ m_K[0], x1 = x[1] ^ m_K[1], x2 = x[2] ^ m_K[2], x3 = x[3] ^ m_K[3];
    // Each pass does two rounds with the halves trading roles, which saves a swap; n runs from 8
    // to 36 and uses subkeys 8 to 39.
    for (int n = 8; n < 40; n += 4) {
        std::uint32_t t0 = g0(x0), t1 = g3(x1);
        x2 = rotr32(x2 ^ (t0 + t1 + m_K[n]), 1);
        x3 = rotl32(x3, 1) ^ (t0 + 2 * t1 + m_K[n + 1]);
        t0 = g0(x2);
        t1 = g3(x3);
        x0 = rotr32(x0 ^ (t0 + t1 + m_K[n + 2]), 1);
        x1 = rotl32(x1, 1) ^ (t0 + 2 * t1 + m_K[n + 3]);
    }
    // The halves are written crossed, undoing the last round's swap; `decifrar` loads them in the
    // same crossed order.
    x[0] = x2 ^ m_K[4];
    x[1] = x3 ^ m_K[5];
    x[2] = x0 ^ m_K[6];
    x[3] = x1 ^ m_K[7];
}

void TwofishNucleo::decifrar(std::uint32_t x[4]) const
{
    std::uint32_t x2 = x[0] ^ m_K[4], x3 = x[1] ^ m_K[5], x0 = x[2] ^ m_K[6], x1 = x[3] ^ m_K[7];
    // Undoes the rounds last to first, n going from 39 down to 11. Where `cifrar` rotated after
    // the XOR this rotates before it, and the reverse, with `t0` and `t1` recomputed from the half
    // that round left unchanged.
    for (int n = 39; n > 8; n -= 4) {
        std::uint32_t t0 = g0(x2), t1 = g3(x3);
        x1 = rotr32(x1 ^ (t0 + 2 * t1 + m_K[n]), 1);
        x0 = rotl32(x0, 1) ^ (t0 + t1 + m_K[n - 1]);
        t0 = g0(x0);
        t1 = g3(x1);
        x3 = rotr32(x3 ^ (t0 + 2 * t1 + m_K[n - 2]), 1);
        x2 = rotl32(x2, 1) ^ (t0 + t1 + m_K[n - 3]);
    }
    x[0] = x0 ^ m_K[0];
    x[1] = x1 ^ m_K[1];
    x[2] = x2 ^ m_K[2];
    x[3] = x3 ^ m_K[3];
}

void TwofishNucleo::cifrarBloco(std::uint8_t *bloco) const
{
    std::uint32_t x[4];
    for (int i = 0; i < 4; ++i)
        x[i] = lerLE32(bloco + 4 * i);
    cifrar(x);
    for (int i = 0; i < 4; ++i)
        gravarLE32(x[i], bloco + 4 * i);
}

void TwofishNucleo::decifrarBloco(std::uint8_t *bloco) const
{
    std::uint32_t x[4];
    for (int i = 0; i < 4; ++i)
        x[i] = lerLE32(bloco + 4 * i);
    decifrar(x);
    for (int i = 0; i < 4; ++i)
        gravarLE32(x[i], bloco + 4 * i);
}

} // namespace cifra
