/*
 * Implements Rijndael with tables computed at compile time. construir derives the S-box, its
 * inverse, the round tables and the round constants from field arithmetic. The constructor expands
 * the key into one schedule for enciphering and a second, transformed one for deciphering. Both
 * directions then share processarBloco, which picks tables and column offsets by template
 * argument, while the block methods choose the instance from the block length.
 */
#include "cipher/rijndael_nucleo.h"

#include "cipher/cifra_em_blocos.h"

#include <algorithm>
#include <utility>

namespace cifra {
namespace {

// Multiplies by 2 in the cipher's byte field: the cast drops the bit shifted out and 0x1B stands
// in for it, so 0x80 gives 0x1B.
constexpr std::uint8_t mulX(std::uint8_t a)
{
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
}

// Adds the doublings of a chosen by the bits of b: mul(0x57, 3) is 0x57 ^ 0xAE = 0xF9.
constexpr std::uint8_t mul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t r = 0;
    for (; b; b >>= 1, a = mulX(a))
        if (b & 1)
            r ^= a;
    return r;
}

constexpr std::uint8_t rotl8(std::uint8_t x, int n)
{
    return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

struct Tabelas {
    std::uint8_t S[256];
    std::uint8_t Si[256];
    std::uint32_t Te[4][256]; // Te[r]: the enciphering round table rotated left by 8r
    std::uint32_t Td[4][256];
    // The longest use is Nk = 4 with Nb = 8, where i reaches 116 and index 28 is read.
    std::uint8_t rcon[30];
};

constexpr std::uint32_t rotl(std::uint32_t x, int n)
{
    // A shift by 32 is undefined and would not compile in a constant expression, so n = 0 is taken
    // apart.
    return n == 0 ? x : (x << n) | (x >> (32 - n));
}

constexpr Tabelas construir()
{
    Tabelas t{};
    // Powers and logarithms to the base 03 give the field inverse.
    std::uint8_t potencia[256] = {}, logaritmo[256] = {};
    std::uint8_t p = 1;
    for (int i = 0; i < 255; ++i) {
        potencia[i] = p;
        logaritmo[p] = static_cast<std::uint8_t>(i);
        // Multiplies p by 3, whose 255 powers run through the nonzero bytes once each.
        p = static_cast<std::uint8_t>(p ^ mulX(p));
    }
    for (int x = 0; x < 256; ++x) {
        // Zero has no logarithm and maps to itself. For x = 1 the exponent 255 must wrap to 0,
        // because potencia[255] is never filled.
        const std::uint8_t y = x == 0 ? 0 : potencia[(255 - logaritmo[x]) % 255];
        // For x = 1, y and its four rotations combine to 0x1F, and XOR with 0x63 gives S[1] =
        // 0x7C.
        const auto s = static_cast<std::uint8_t>(y ^ rotl8(y, 1) ^ rotl8(y, 2) ^ rotl8(y, 3) ^ rotl8(y, 4) ^ 0x63);
        t.S[x] = s;
        t.Si[s] = static_cast<std::uint8_t>(x);
    }
    // A second loop, because Si is filled out of order and is complete only after the first.
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = t.S[x], si = t.Si[x];
        // One table entry holds the substituted byte's share of a whole mixed column, row 0 in the
        // lowest byte; rotating it by 8r serves row r.
        const std::uint32_t e = std::uint32_t(mul(s, 2)) | (std::uint32_t(s) << 8) | (std::uint32_t(s) << 16)
                                | (std::uint32_t(mul(s, 3)) << 24);
        const std::uint32_t d = std::uint32_t(mul(si, 14)) | (std::uint32_t(mul(si, 9)) << 8)
                                | (std::uint32_t(mul(si, 13)) << 16) | (std::uint32_t(mul(si, 11)) << 24);
        for (int r = 0; r < 4; ++r) {
            t.Te[r][x] = rotl(e, 8 * r);
            t.Td[r][x] = rotl(d, 8 * r);
        }
    }
    std::uint8_t c = 1;
    for (auto &r : t.rcon) {
        r = c;
        c = mulX(c);
    }
    return t;
}

constexpr Tabelas kT = construir();

std::uint32_t subPalavra(std::uint32_t w)
{
    return std::uint32_t(kT.S[w & 0xFF]) | (std::uint32_t(kT.S[(w >> 8) & 0xFF]) << 8)
           | (std::uint32_t(kT.S[(w >> 16) & 0xFF]) << 16) | (std::uint32_t(kT.S[w >> 24]) << 24);
}

// InvMixColumns of one column: the deciphering table applied to S of each byte undoes S.
std::uint32_t inversaMistura(std::uint32_t w)
{
    return kT.Td[0][kT.S[w & 0xFF]] ^ kT.Td[1][kT.S[(w >> 8) & 0xFF]] ^ kT.Td[2][kT.S[(w >> 16) & 0xFF]]
           ^ kT.Td[3][kT.S[w >> 24]];
}

// One block: each round forms every output column from four table look-ups, row r taken from
// the column that ShiftRows (or its inverse) brings to it.
template <int Nb, bool Inverso>
constexpr int coluna(int c, int linha)
{
    // With Nb = 8, row 2 moves by 3: enciphering column 6 reads column 1, and deciphering column 1
    // reads column 6.
    const int deslocamento = linha == 0 ? 0 : linha == 1 ? 1 : linha == 2 ? (Nb == 8 ? 3 : 2) : (Nb == 8 ? 4 : 3);
    return Inverso ? (c + Nb - deslocamento) % Nb : (c + deslocamento) % Nb;
}

// The whole input is loaded into a before anything is written, so entrada and saida may be the
// same block.
template <int Nb, bool Inverso>
void processarBloco(const std::uint32_t *k, int Nr, const std::uint8_t *entrada, std::uint8_t *saida)
{
    const auto &T = Inverso ? kT.Td : kT.Te;
    const std::uint8_t *S = Inverso ? kT.Si : kT.S;
    constexpr auto colunas = std::make_index_sequence<Nb>{};
    std::uint32_t a[Nb], b[Nb];
    for (int c = 0; c < Nb; ++c)
        a[c] = lerLE32(entrada + 4 * c) ^ k[c];
    for (int r = 1; r < Nr; ++r) {
        k += Nb;
        // Expands to one assignment per column, with the column numbers known at compile time.
        [&]<std::size_t... C>(std::index_sequence<C...>) {
            ((b[C] = T[0][a[C] & 0xFF] ^ T[1][(a[coluna<Nb, Inverso>(C, 1)] >> 8) & 0xFF] ^ T[2][(a[coluna<Nb, Inverso>(C, 2)] >> 16) & 0xFF]
                     ^ T[3][a[coluna<Nb, Inverso>(C, 3)] >> 24] ^ k[C]),
             ...);
        }(colunas);
        // The new columns go through b because each one still needs bytes from several old
        // columns.
        std::copy_n(b, Nb, a);
    }
    k += Nb;
    for (int c = 0; c < Nb; ++c) {
        // The last round has no column mixing, so it uses the plain S-box instead of the round
        // tables.
        const std::uint32_t v = std::uint32_t(S[a[c] & 0xFF]) | (std::uint32_t(S[(a[coluna<Nb, Inverso>(c, 1)] >> 8) & 0xFF]) << 8)
                                | (std::uint32_t(S[(a[coluna<Nb, Inverso>(c, 2)] >> 16) & 0xFF]) << 16)
                                | (std::uint32_t(S[a[coluna<Nb, Inverso>(c, 3)] >> 24]) << 24);
        gravarLE32(v ^ k[c], saida + 4 * c);
    }
}

} // namespace

std::uint8_t RijndaelNucleo::sbox(std::uint8_t x)
{
    return kT.S[x];
}

// Nk and Nb must be 4, 6 or 8. With both at 8 there are 14 rounds and 120 round-key words, which
// fills the arrays exactly.
RijndaelNucleo::RijndaelNucleo(const std::uint8_t *chave, int Nk, int Nb)
    : m_Nb(Nb), m_Nr(std::max(Nb, Nk) + 6)
{

    const int total = Nb * (m_Nr + 1);
    std::uint32_t w[120];
    for (int i = 0; i < Nk; ++i)
        w[i] = lerLE32(chave + 4 * i);
    for (int i = Nk; i < total; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % Nk == 0)
            temp = subPalavra(rotr32(temp, 8)) ^ kT.rcon[i / Nk - 1];
        else if (Nk > 6 && i % Nk == 4)
            temp = subPalavra(temp);
        w[i] = w[i - Nk] ^ temp;
    }
    std::copy_n(w, total, m_cifrar.begin());
    // The equivalent inverse cipher: round keys in reverse order, the inner ones mixed back.
    for (int r = 0; r <= m_Nr; ++r) {
        for (int c = 0; c < Nb; ++c) {
            const std::uint32_t k = w[(m_Nr - r) * Nb + c];
            // The Td tables mix columns before the round key is added, so the inner keys must be
            // mixed as well; the first and last additions lie outside that mixing.
            m_decifrar[r * Nb + c] = (r == 0 || r == m_Nr) ? k : inversaMistura(k);
        }
    }
}

void RijndaelNucleo::cifrarBloco(const std::uint8_t *entrada, std::uint8_t *saida) const
{
    switch (m_Nb) {
    case 4: processarBloco<4, false>(m_cifrar.data(), m_Nr, entrada, saida); break;
    case 6: processarBloco<6, false>(m_cifrar.data(), m_Nr, entrada, saida); break;
    // Any Nb other than 4 or 6 takes the 8-column path.
    default: processarBloco<8, false>(m_cifrar.data(), m_Nr, entrada, saida); break;
    }
}

void RijndaelNucleo::decifrarBloco(const std::uint8_t *entrada, std::uint8_t *saida) const
{
    switch (m_Nb) {
    case 4: processarBloco<4, true>(m_decifrar.data(), m_Nr, entrada, saida); break;
    case 6: processarBloco<6, true>(m_decifrar.data(), m_Nr, entrada, saida); break;
    default: processarBloco<8, true>(m_decifrar.data(), m_Nr, entrada, saida); break;
    }
}

} // namespace cifra
