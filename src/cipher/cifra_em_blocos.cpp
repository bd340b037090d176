/*
 * Frames data with a header and zero padding and runs it in place through the derived class's
 * chained block functions. Both directions set a given key, call verificarChave before touching
 * the buffer, then work in runs of blocks whose ends Progresso chooses, with anterior carrying the
 * chain across runs. The stored length can be checked only after deciphering, because the header
 * is enciphered too.
 */
#include "cipher/cifra_em_blocos.h"

#include "cipher/cipher_error.h"

#include <limits>
#include <random>

namespace cifra {
namespace {

constexpr std::size_t kCabecalho = 12;

FonteAleatoria fontePorOmissao()
{
    std::random_device semente;
    // The lambda owns the generator and is mutable so that its state advances from call to call.
    return [gerador = std::mt19937(semente())]() mutable { return static_cast<std::uint32_t>(gerador()); };
}

} // namespace

CifraEmBlocos::CifraEmBlocos(const char *nome, std::size_t bloco, bool vazioDaVazio)
    : CifraBytes(nome, vazioDaVazio), m_bloco(bloco), m_fonte(fontePorOmissao())
{
}

void CifraEmBlocos::EncryptByte(Bytes &ByteArray, const std::u16string &key)
{
    if (!key.empty())
        Key(key);
    verificarChave();
    const std::size_t L = ByteArray.size();
    // Keeps both L and the rounded-up N within a signed 32-bit length; subtracting on this side
    // avoids a wrapping sum.
    if (L > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - kCabecalho - m_bloco)
        throw CipherError(6, "Overflow");
    // Rounds up to whole blocks: with 8-byte blocks, L = 4 gives 16 and L = 5 gives 24.
    const std::size_t N = (L + kCabecalho + m_bloco - 1) / m_bloco * m_bloco;

    ByteArray.resize(N);
    // The ranges may overlap, hence memmove, and the data must move before the header is written
    // over its old place.
    std::memmove(ByteArray.data() + kCabecalho, ByteArray.data(), L);
    gravarLE32(m_fonte() & 0x7FFFFFFFu, ByteArray.data());
    gravarLE32(m_fonte() & 0x7FFFFFFFu, ByteArray.data() + 4);
    gravarLE32(static_cast<std::uint32_t>(L), ByteArray.data() + 8);
    std::memset(ByteArray.data() + kCabecalho + L, 0, N - kCabecalho - L);

    std::uint8_t anterior[16] = {};
    Progresso progresso(Progress, N);
    for (std::size_t o = 0; o < N;) {
        const std::size_t ate = progresso.proximaParagem(o, m_bloco);
        // ate is the start of the run's last block, so the + 1 counts that block.
        cifrarBlocos(ByteArray.data() + o, (ate - o) / m_bloco + 1, anterior);
        progresso.depoisDe(ate);
        o = ate + m_bloco;
    }
    progresso.concluir();
}

void CifraEmBlocos::DecryptByte(Bytes &ByteArray, const std::u16string &key)
{
    if (!key.empty())
        Key(key);
    verificarChave();
    const std::size_t N = ByteArray.size();
    // No valid cipher text is shorter than one header block or ends in a partial block.
    if (N < 16 || N % m_bloco != 0)
        lancarErroTamanho(nome());

    std::uint8_t anterior[16] = {};
    Progresso progresso(Progress, N);
    for (std::size_t o = 0; o < N;) {
        const std::size_t ate = progresso.proximaParagem(o, m_bloco);
        decifrarBlocos(ByteArray.data() + o, (ate - o) / m_bloco + 1, anterior);
        progresso.depoisDe(ate);
        o = ate + m_bloco;
    }

    const auto S = static_cast<std::int32_t>(lerLE32(ByteArray.data() + 8));
    // The excess must be the header plus less than one block of padding: for N = 24 and 8-byte
    // blocks, S may be 5 to 12.
    const long long folga = static_cast<long long>(N) - S;
    if (S < 0 || folga < static_cast<long long>(kCabecalho) || folga > static_cast<long long>(kCabecalho + m_bloco - 1))
        lancarErroTamanho(nome());
    std::memmove(ByteArray.data(), ByteArray.data() + kCabecalho, static_cast<std::size_t>(S));
    ByteArray.resize(static_cast<std::size_t>(S));
    progresso.concluir();
}

} // namespace cifra
