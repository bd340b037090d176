/*
 * Enciphers and deciphers strings with Serpent, one independent 16-byte block after another. Text
 * becomes bytes, the key schedule is built from the pass phrase, and the bytes are transformed in
 * place before they are turned back into text or hexadecimal. Runs of kGrupo bytes go through the
 * group functions and the remainder through the single-block ones, with the same result.
 */
#include "cipher/serpent.h"

#include "cipher/cipher_error.h"
#include "cipher/serpent_nucleo.h"
#include "cipher/texto_cifra.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *kNome = "Serpent";
constexpr std::size_t kBloco = 16;
constexpr std::size_t kGrupo = cifra::SerpentNucleo::kBlocosPorGrupo * kBloco;

cifra::SerpentNucleo nucleoDe(const std::u16string &key)
{
    const cifra::Bytes bytes = cifra::paraAnsi(key, kNome);
    std::uint8_t chave[32] = {};
    // Only the first 32 bytes of the phrase count, and a shorter phrase is followed by zeros.
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 32), chave);
    return cifra::SerpentNucleo(chave);
}

// o / n × 100 rounded, halves to even.
std::int32_t percentagem(std::size_t o, std::size_t n)
{
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(o) / static_cast<double>(n) * 100.0));
}

} // namespace

std::u16string clsCrypSerpent::EncryptString(const std::u16string &Text, const std::u16string &key, bool OutputInHex)
{
    cifra::Bytes bytes = cifra::paraAnsi(Text, kNome);
    // An empty text still makes one block of zeros; 17 bytes make 32.
    const std::size_t N = bytes.empty() ? kBloco : (bytes.size() + kBloco - 1) / kBloco * kBloco;
    bytes.resize(N, 0);
    const cifra::SerpentNucleo nucleo = nucleoDe(key);
    // Whole groups of blocks at once, the rest one by one; the progress stays one event per block.
    for (std::size_t o = 0; o < N;) {
        const bool grupo = N - o >= kGrupo;
        if (grupo)
            nucleo.cifrarGrupo(bytes.data() + o, bytes.data() + o);
        else
            nucleo.cifrarBloco(bytes.data() + o, bytes.data() + o);
        // This inner loop is what advances o, so it must run even when nobody listens to Progress.
        for (const std::size_t fim = o + (grupo ? kGrupo : kBloco); o < fim; o += kBloco) {
            if (Progress) {
                const std::int32_t p = percentagem(o, N);
                // The last block reports 100 whatever its offset: 64 bytes give 0, 25, 50 and 100.
                Progress(o == N - kBloco || p > 100 ? 100 : p);
            }
        }
    }
    return OutputInHex ? cifra::EncodeHex(bytes) : cifra::deAnsi(bytes);
}

std::u16string clsCrypSerpent::DecryptString(std::u16string &Text, const std::u16string &key, bool IsTextInHex)
{
    if (Text.empty())
        return {};
    cifra::Bytes bytes;
    if (IsTextInHex) {
        bytes = cifra::lerHexEstrito(Text);
        // The caller's Text changes from hexadecimal to the raw cipher characters, before the size
        // check that may still raise an error.
        Text = cifra::deAnsi(bytes);
    } else {
        bytes = cifra::paraAnsi(Text, kNome);
    }
    const std::size_t n = bytes.size();
    if (n % kBloco != 0)
        cifra::lancarErroTamanho(kNome);
    const cifra::SerpentNucleo nucleo = nucleoDe(key);
    for (std::size_t o = 0; o < n;) {
        const bool grupo = n - o >= kGrupo;
        if (grupo)
            nucleo.decifrarGrupo(bytes.data() + o, bytes.data() + o);
        else
            nucleo.decifrarBloco(bytes.data() + o, bytes.data() + o);
        for (const std::size_t fim = o + (grupo ? kGrupo : kBloco); o < fim; o += kBloco) {
            if (Progress)
                Progress(std::min(percentagem(o, n), 100));
        }
    }
    return cifra::deAnsi(bytes);
}
