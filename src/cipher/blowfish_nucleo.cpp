/*
 * Runs a 64-bit block through sixteen Feistel rounds driven by the tables m_P and m_S. The
 * constructor and programar both start from repor, and the key schedule then calls cifrar on the
 * tables it is still filling, so each pair of words written affects the next. The block members
 * only convert eight bytes to two big-endian words and back around cifrar or decifrar.
 */
#include "cipher/blowfish_nucleo.h"

#include "cipher/cifra_em_blocos.h"

namespace cifra {

BlowfishNucleo::BlowfishNucleo(ArranjoBlowfish arranjo, PalavraChaveBlowfish palavra)
    : m_arranjo(arranjo), m_palavra(palavra)
{
    repor();
}

void BlowfishNucleo::repor()
{
    for (std::size_t i = 0; i < 18; ++i)
        m_P[i] = kPalavrasDePi[i];
    for (std::size_t n = 0; n < 1024; ++n) {
        // Skips the 18 words already given to m_P. For n = 5, Alternado fills box 1, entry 1, and
        // Publicado fills box 0, entry 5.
        const std::uint32_t palavra = kPalavrasDePi[18 + n];
        if (m_arranjo == ArranjoBlowfish::Alternado)
            m_S[n % 4][n / 4] = palavra;
        else
            m_S[n / 256][n % 256] = palavra;
    }
}

void BlowfishNucleo::programar(const std::uint8_t *chave, std::size_t n)
{
    repor();
    // Also keeps the % n below from dividing by zero.
    if (n == 0)
        return;
    std::size_t j = 0;
    for (std::size_t i = 0; i < 18; ++i) {
        std::uint32_t w = 0;
        for (int k = 0; k < 4; ++k) {
            // Key bytes 01 02 04 08 give 0x0103070F here and 0x01020408 in the other branch.
            if (m_palavra == PalavraChaveBlowfish::OuAcumulado)
                w = (w << 8) | (w & 0xFF) | chave[j];
            else
                w = (w << 8) | chave[j];
            // j runs on from word to word: a 3-byte key gives bytes 0, 1, 2, 0, and the next word
            // starts at byte 1.
            j = (j + 1) % n;
        }
        m_P[i] ^= w;
    }
    std::uint32_t L = 0, R = 0;
    for (std::size_t i = 0; i < 18; i += 2) {
        cifrar(L, R);
        m_P[i] = L;
        m_P[i + 1] = R;
    }
    for (auto &caixa : m_S) {
        for (std::size_t e = 0; e < 256; e += 2) {
            cifrar(L, R);
            caixa[e] = L;
            caixa[e + 1] = R;
        }
    }
}

void BlowfishNucleo::cifrar(std::uint32_t &L, std::uint32_t &R) const
{
    std::uint32_t l = L, r = R;
    for (std::size_t i = 0; i < 16; i += 2) {
        l ^= m_P[i];
        r ^= F(l);
        r ^= m_P[i + 1];
        l ^= F(r);
    }
    // The halves leave crossed over, which decifrar undoes when it loads them.
    L = r ^ m_P[17];
    R = l ^ m_P[16];
}

void BlowfishNucleo::decifrar(std::uint32_t &L, std::uint32_t &R) const
{
    std::uint32_t l = R ^ m_P[16], r = L ^ m_P[17];
    for (std::size_t i = 16; i > 0; i -= 2) {
        l ^= F(r);
        r ^= m_P[i - 1];
        r ^= F(l);
        l ^= m_P[i - 2];
    }
    L = l;
    R = r;
}

void BlowfishNucleo::cifrarBloco(std::uint8_t *bloco) const
{
    std::uint32_t L = lerBE32(bloco), R = lerBE32(bloco + 4);
    cifrar(L, R);
    gravarBE32(L, bloco);
    gravarBE32(R, bloco + 4);
}

void BlowfishNucleo::decifrarBloco(std::uint8_t *bloco) const
{
    std::uint32_t L = lerBE32(bloco), R = lerBE32(bloco + 4);
    decifrar(L, R);
    gravarBE32(L, bloco);
    gravarBE32(R, bloco + 4);
}

} // namespace cifra
