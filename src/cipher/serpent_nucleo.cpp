#include "cipher/serpent_nucleo.h"

#include "cipher/cifra_em_blocos.h"

#include <utility>

namespace cifra {
namespace {

constexpr std::uint8_t kCaixas[8][16] = {
    {3, 8, 15, 1, 10, 6, 5, 11, 14, 13, 4, 2, 7, 0, 9, 12},
    {15, 12, 2, 7, 9, 0, 5, 10, 1, 11, 14, 8, 6, 13, 3, 4},
    {8, 6, 7, 9, 3, 12, 10, 15, 13, 1, 14, 4, 0, 11, 5, 2},
    {0, 15, 11, 8, 12, 9, 6, 3, 13, 1, 2, 4, 10, 7, 5, 14},
    {1, 15, 8, 3, 12, 0, 11, 6, 2, 5, 4, 10, 9, 14, 7, 13},
    {15, 5, 2, 11, 4, 10, 9, 12, 0, 3, 14, 8, 13, 6, 7, 1},
    {7, 2, 12, 5, 8, 4, 6, 11, 14, 9, 1, 15, 13, 3, 10, 0},
    {1, 13, 15, 0, 14, 8, 2, 11, 7, 4, 12, 10, 9, 3, 5, 6},
};

// Each output bit of an S-box as a sum (XOR) of products of input bits: bit u of the mask set
// means the product of the inputs whose bits are set in u (u = 0: the constant 1).
struct FormaAlgebrica {
    std::uint16_t saida[4];
};

constexpr FormaAlgebrica formaAlgebrica(int caixa, bool inversa)
{
    std::uint8_t tabela[16] = {};
    for (int v = 0; v < 16; ++v) {
        if (inversa)
            tabela[kCaixas[caixa][v]] = static_cast<std::uint8_t>(v);
        else
            tabela[v] = kCaixas[caixa][v];
    }
    FormaAlgebrica r{};
    for (int j = 0; j < 4; ++j) {
        std::uint8_t f[16] = {};
        for (int v = 0; v < 16; ++v)
            f[v] = (tabela[v] >> j) & 1;
        for (int i = 0; i < 4; ++i)
            for (int v = 0; v < 16; ++v)
                if (v & (1 << i))
                    f[v] ^= f[v ^ (1 << i)];
        for (int u = 0; u < 16; ++u)
            if (f[u])
                r.saida[j] |= static_cast<std::uint16_t>(1u << u);
    }
    return r;
}

template <std::uint16_t Mascara, std::size_t... U>
inline std::uint32_t somar(const std::uint32_t (&m)[16], std::index_sequence<U...>)
{
    return (std::uint32_t{0} ^ ... ^ (((Mascara >> U) & 1u) ? m[U] : 0u));
}

template <int Caixa, bool Inversa>
inline void caixa(std::uint32_t x[4])
{
    constexpr FormaAlgebrica forma = formaAlgebrica(Caixa, Inversa);
    std::uint32_t m[16];
    m[0] = ~0u;
    m[1] = x[0];
    m[2] = x[1];
    m[3] = x[0] & x[1];
    m[4] = x[2];
    m[5] = x[0] & x[2];
    m[6] = x[1] & x[2];
    m[7] = m[3] & x[2];
    m[8] = x[3];
    for (int u = 1; u < 8; ++u)
        m[8 + u] = m[u] & x[3];
    constexpr auto todos = std::make_index_sequence<16>{};
    x[0] = somar<forma.saida[0]>(m, todos);
    x[1] = somar<forma.saida[1]>(m, todos);
    x[2] = somar<forma.saida[2]>(m, todos);
    x[3] = somar<forma.saida[3]>(m, todos);
}

inline void transformacaoLinear(std::uint32_t x[4])
{
    x[0] = rotl32(x[0], 13);
    x[2] = rotl32(x[2], 3);
    x[1] ^= x[0] ^ x[2];
    x[3] ^= x[2] ^ (x[0] << 3);
    x[1] = rotl32(x[1], 1);
    x[3] = rotl32(x[3], 7);
    x[0] ^= x[1] ^ x[3];
    x[2] ^= x[3] ^ (x[1] << 7);
    x[0] = rotl32(x[0], 5);
    x[2] = rotl32(x[2], 22);
}

inline void transformacaoLinearInversa(std::uint32_t x[4])
{
    x[2] = rotr32(x[2], 22);
    x[0] = rotr32(x[0], 5);
    x[2] ^= x[3] ^ (x[1] << 7);
    x[0] ^= x[1] ^ x[3];
    x[3] = rotr32(x[3], 7);
    x[1] = rotr32(x[1], 1);
    x[3] ^= x[2] ^ (x[0] << 3);
    x[1] ^= x[0] ^ x[2];
    x[2] = rotr32(x[2], 3);
    x[0] = rotr32(x[0], 13);
}

inline void misturarChave(std::uint32_t x[4], const std::array<std::uint32_t, 4> &k)
{
    x[0] ^= k[0];
    x[1] ^= k[1];
    x[2] ^= k[2];
    x[3] ^= k[3];
}

template <int Caixa>
inline void rondaCifrar(std::uint32_t x[4], const std::array<std::uint32_t, 4> &k)
{
    misturarChave(x, k);
    caixa<Caixa, false>(x);
    transformacaoLinear(x);
}

template <int Caixa>
inline void rondaDecifrar(std::uint32_t x[4], const std::array<std::uint32_t, 4> &k)
{
    transformacaoLinearInversa(x);
    caixa<Caixa, true>(x);
    misturarChave(x, k);
}

void lerEstado(const std::uint8_t *b, std::uint32_t x[4])
{
    x[0] = lerLE32(b + 12);
    x[1] = lerLE32(b + 8);
    x[2] = lerLE32(b + 4);
    x[3] = lerLE32(b);
}

void gravarEstado(const std::uint32_t x[4], std::uint8_t *b)
{
    gravarLE32(x[0], b + 12);
    gravarLE32(x[1], b + 8);
    gravarLE32(x[2], b + 4);
    gravarLE32(x[3], b);
}

} // namespace

void SerpentNucleo::aplicarCaixa(int i, bool inversa, std::uint32_t x[4])
{
    switch (i + (inversa ? 8 : 0)) {
    case 0: caixa<0, false>(x); break;
    case 1: caixa<1, false>(x); break;
    case 2: caixa<2, false>(x); break;
    case 3: caixa<3, false>(x); break;
    case 4: caixa<4, false>(x); break;
    case 5: caixa<5, false>(x); break;
    case 6: caixa<6, false>(x); break;
    case 7: caixa<7, false>(x); break;
    case 8: caixa<0, true>(x); break;
    case 9: caixa<1, true>(x); break;
    case 10: caixa<2, true>(x); break;
    case 11: caixa<3, true>(x); break;
    case 12: caixa<4, true>(x); break;
    case 13: caixa<5, true>(x); break;
    case 14: caixa<6, true>(x); break;
    case 15: caixa<7, true>(x); break;
    default: break;
    }
}

SerpentNucleo::SerpentNucleo(const std::uint8_t chave[32])
{
    // w[0..7] are the prekeys w-8..w-1, w[8 + i] the published w_i.
    std::uint32_t w[140];
    for (int i = 0; i < 8; ++i)
        w[i] = lerLE32(chave + 4 * (7 - i));
    for (std::uint32_t i = 0; i < 132; ++i) {
        const std::uint32_t t = w[i] ^ w[i + 3] ^ w[i + 5] ^ w[i + 7] ^ 0x9E3779B9u ^ i;
        w[i + 8] = rotl32(t, 11);
    }
    for (int r = 0; r < 33; ++r) {
        std::uint32_t x[4] = {w[8 + 4 * r], w[9 + 4 * r], w[10 + 4 * r], w[11 + 4 * r]};
        aplicarCaixa(((3 - r) % 8 + 8) % 8, false, x);
        m_k[r] = {x[0], x[1], x[2], x[3]};
    }
}

void SerpentNucleo::cifrarBloco(const std::uint8_t *entrada, std::uint8_t *saida) const
{
    std::uint32_t x[4];
    lerEstado(entrada, x);
    for (int base = 0; base < 24; base += 8) {
        rondaCifrar<0>(x, m_k[base]);
        rondaCifrar<1>(x, m_k[base + 1]);
        rondaCifrar<2>(x, m_k[base + 2]);
        rondaCifrar<3>(x, m_k[base + 3]);
        rondaCifrar<4>(x, m_k[base + 4]);
        rondaCifrar<5>(x, m_k[base + 5]);
        rondaCifrar<6>(x, m_k[base + 6]);
        rondaCifrar<7>(x, m_k[base + 7]);
    }
    rondaCifrar<0>(x, m_k[24]);
    rondaCifrar<1>(x, m_k[25]);
    rondaCifrar<2>(x, m_k[26]);
    rondaCifrar<3>(x, m_k[27]);
    rondaCifrar<4>(x, m_k[28]);
    rondaCifrar<5>(x, m_k[29]);
    rondaCifrar<6>(x, m_k[30]);
    misturarChave(x, m_k[31]);
    caixa<7, false>(x);
    misturarChave(x, m_k[32]);
    gravarEstado(x, saida);
}

void SerpentNucleo::decifrarBloco(const std::uint8_t *entrada, std::uint8_t *saida) const
{
    std::uint32_t x[4];
    lerEstado(entrada, x);
    misturarChave(x, m_k[32]);
    caixa<7, true>(x);
    misturarChave(x, m_k[31]);
    rondaDecifrar<6>(x, m_k[30]);
    rondaDecifrar<5>(x, m_k[29]);
    rondaDecifrar<4>(x, m_k[28]);
    rondaDecifrar<3>(x, m_k[27]);
    rondaDecifrar<2>(x, m_k[26]);
    rondaDecifrar<1>(x, m_k[25]);
    rondaDecifrar<0>(x, m_k[24]);
    for (int base = 16; base >= 0; base -= 8) {
        rondaDecifrar<7>(x, m_k[base + 7]);
        rondaDecifrar<6>(x, m_k[base + 6]);
        rondaDecifrar<5>(x, m_k[base + 5]);
        rondaDecifrar<4>(x, m_k[base + 4]);
        rondaDecifrar<3>(x, m_k[base + 3]);
        rondaDecifrar<2>(x, m_k[base + 2]);
        rondaDecifrar<1>(x, m_k[base + 1]);
        rondaDecifrar<0>(x, m_k[base]);
    }
    gravarEstado(x, saida);
}

} // namespace cifra
