/*
 * Schedules a 256-byte RC4 state from the pass phrase and XORs the keystream over an array in
 * place. Key replaces the stored state only when the phrase changes. EncryptByte runs from that
 * state and reports progress between runs of bytes.
 */
#include "cipher/rc4.h"

#include "cipher/cipher_error.h"

#include <utility>

namespace cifra {

std::array<std::uint8_t, 256> programarRc4(const std::uint8_t *chave, std::size_t n)
{
    std::array<std::uint8_t, 256> s;
    for (int t = 0; t < 256; ++t)
        s[t] = static_cast<std::uint8_t>(t);
    std::uint8_t j = 0;
    for (std::size_t t = 0; t < 256; ++t) {
        // The key bytes repeat every n steps, and the cast keeps j modulo 256.
        j = static_cast<std::uint8_t>(j + s[t] + chave[t % n]);
        std::swap(s[t], s[j]);
    }
    return s;
}

} // namespace cifra

clsCrypRC4::clsCrypRC4() : CifraBytes("RC4", true) {}

void clsCrypRC4::Key(const std::u16string &New_Value)
{
    if (New_Value == m_emVigor)
        return;
    if (New_Value.empty())
        cifra::lancarErroDivisao();
    const cifra::Bytes bytes = cifra::paraAnsi(New_Value, nome());
    m_estado = cifra::programarRc4(bytes.data(), bytes.size());
    m_emVigor = New_Value;
}

void clsCrypRC4::EncryptByte(cifra::Bytes &ByteArray, const std::u16string &key)
{
    // An empty key keeps the pass phrase already in force.
    if (!key.empty())
        Key(key);
    // A copy, since the swaps below would otherwise advance the stored state from one call to the
    // next.
    std::array<std::uint8_t, 256> s = m_estado;
    std::uint8_t i = 0, j = 0;
    const std::size_t N = ByteArray.size();
    cifra::Progresso progresso(Progress, N);
    for (std::size_t o = 0; o < N;) {
        const std::size_t ate = progresso.proximaParagem(o, 1);
        for (std::size_t p = o; p <= ate; ++p) {
            i = static_cast<std::uint8_t>(i + 1);
            j = static_cast<std::uint8_t>(j + s[i]);
            std::swap(s[i], s[j]);
            ByteArray[p] ^= s[static_cast<std::uint8_t>(s[i] + s[j])];
        }
        progresso.depoisDe(ate);
        o = ate + 1;
    }
    progresso.concluir();
}
