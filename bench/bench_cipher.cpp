// Throughput of the cipher library on 1 MB, next to nettle's implementation of the same
// standard cipher in the same run (when nettle is on the machine), and of each variant next to
// its standard twin. The summary at the end gives the ratios; the target is 3 or less.
#include "../tests/cipher/oraculo_nettle.h"

#include "cipher/blowfish.h"
#include "cipher/des.h"
#include "cipher/gost.h"
#include "cipher/rc4.h"
#include "cipher/rijndael.h"
#include "cipher/serpent_nucleo.h"
#include "cipher/skipjack.h"
#include "cipher/tea.h"
#include "cipher/twofish.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

// Times each cipher class or function on the same megabyte of pseudo-random bytes, then nettle on
// those bytes, and sets the speeds side by side. main registers the runs under fixed names and
// hands a Resumo to the library, which passes it the finished runs. Resumo keeps bytes per second
// by run name and, after the last run, looks the names up in pairs. The names in main and in
// Finalize must therefore agree letter for letter, or the pair prints as not measured.
constexpr std::size_t kTamanho = 1 << 20;

// Built once, on the first call, and shared read-only by the runs. The fixed seed gives every
// cipher and every execution the same bytes; only the low eight bits of each generated number are
// kept.
const cifra::Bytes &dados()
{
    static const cifra::Bytes d = [] {
        std::mt19937 g(1);
        cifra::Bytes b(kTamanho);
        for (auto &x : b)
            x = static_cast<std::uint8_t>(g());
        return b;
    }();
    return d;
}

// The framed buffer through EncryptByte (header, chaining, the whole public path).
template <class Cifra>
void emoldurada(benchmark::State &state, std::u16string frase)
{
    // The key is set once, outside the loop, so setting it is not part of the measured time.
    Cifra c;
    c.Key(frase);
    cifra::Bytes b;
    // Capacity beyond the megabyte lets the buffer grow by up to 64 bytes without a new allocation
    // inside the timed loop.
    b.reserve(kTamanho + 64);
    for (auto _ : state) {
        // EncryptByte works in place, so the plain bytes are put back before each call; otherwise
        // each iteration would encrypt the framed result of the one before. The copy is part of
        // the measured time.
        b.assign(dados().begin(), dados().end());
        c.EncryptByte(b, u"");
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTamanho));
}

// The buffer is not refilled between iterations, so each call encrypts the previous output. That
// does not distort the figure, because RC4's work depends on the length of the data and not on its
// content.
void rc4(benchmark::State &state)
{
    clsCrypRC4 c;
    c.Key(u"chave de dezasseis");
    cifra::Bytes b = dados();
    for (auto _ : state) {
        c.EncryptByte(b, u"");
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTamanho));
}

void rijndael(benchmark::State &state)
{
    // The text is converted to key bytes once, but the key goes into every call, so whatever the
    // function does to prepare it is timed along with the encryption.
    const cifra::Bytes chave = cifra::paraUtf16(u"uma chave de dezasseis");
    for (auto _ : state)
        benchmark::DoNotOptimize(cifra::cifrarRijndael(dados(), chave).data());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTamanho));
}

void serpent(benchmark::State &state)
{
    std::uint8_t chave[32] = {1, 2, 3};
    cifra::Bytes b(kTamanho);
    for (auto _ : state) {
        // The pass phrase is applied at every call, as the class does.
        const cifra::SerpentNucleo n(chave);
        // Whole groups of blocks at once and the rest one by one, as the class does.
        constexpr std::size_t grupo = cifra::SerpentNucleo::kBlocosPorGrupo * 16;
        // The offset moves through both loops and never passes kTamanho, so the unsigned
        // subtraction cannot wrap. The second loop ends exactly at the end of the buffer because
        // 1,048,576 bytes are 65,536 whole blocks of 16.
        std::size_t o = 0;
        for (; kTamanho - o >= grupo; o += grupo)
            n.cifrarGrupo(dados().data() + o, b.data() + o);
        for (; o < kTamanho; o += 16)
            n.cifrarBloco(dados().data() + o, b.data() + o);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTamanho));
}

// nettle in the same mode: chaining for the framed ciphers, ECB for Serpent, the stream for RC4.
enum class Nettle { Blowfish, DES, Twofish, AES256, Serpent, RC4 };

// The switch schedules the key once, before timing, and picks the block function; the loop then
// chooses the mode. RC4 has no block function, so f stays null for it and must not be called.
void nettle(benchmark::State &state, Nettle qual)
{
    const OraculoNettle *o = OraculoNettle::carregar();
    if (!o) {
        // A skipped run is marked as an error, so Resumo keeps no figure for it and the comparison
        // says not measured instead of giving a false ratio.
        state.SkipWithError("nettle is not on this machine");
        return;
    }
    auto ctx = OraculoNettle::contexto();
    // The last 16 bytes are zero. Ciphers given a length of 16 read only the first half, while
    // Serpent is given all 32.
    const std::uint8_t chave[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    OraculoNettle::Cifrar f = nullptr;
    // Only the chaining call reads the block size. Eight bytes suits Blowfish and DES; Twofish and
    // AES set 16, and Serpent leaves the value alone because it is called directly.
    std::size_t bloco = 8;
    switch (qual) {
    case Nettle::Blowfish: o->blowfishChave(ctx.get(), 16, chave); f = o->blowfishCifrar; break;
    case Nettle::DES: o->desChave(ctx.get(), chave); f = o->desCifrar; break;
    case Nettle::Twofish: o->twofishChave(ctx.get(), 16, chave); f = o->twofishCifrar; bloco = 16; break;
    case Nettle::AES256: o->aes256Chave(ctx.get(), chave); f = o->aes256Cifrar; bloco = 16; break;
    case Nettle::Serpent: o->serpentChave(ctx.get(), 32, chave); f = o->serpentCifrar; break;
    case Nettle::RC4: o->arcfourChave(ctx.get(), 16, chave); break;
    }
    cifra::Bytes b(kTamanho);
    // Copied after the key has been scheduled. RC4 changes its state as it encrypts, so the loop
    // needs this copy to go back to.
    const auto inicial = *ctx;
    for (auto _ : state) {
        if (qual == Nettle::RC4) {
            *ctx = inicial; // every call of the class starts from the scheduled state
            o->arcfourCifrar(ctx.get(), kTamanho, b.data(), dados().data());
        } else if (qual == Nettle::Serpent) {
            f(ctx.get(), kTamanho, b.data(), dados().data());
        } else {
            // Chaining overwrites the vector with the last cipher block, so it is zeroed anew for
            // each iteration.
            std::uint8_t iv[16] = {};
            o->cbcCifrar(ctx.get(), f, bloco, iv, kTamanho, b.data(), dados().data());
        }
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTamanho));
}

// Keeps each run's throughput and prints the comparisons at the end.
class Resumo : public benchmark::ConsoleReporter {
public:
    // The base class still prints its usual table. A run without a throughput counter, or one that
    // failed, is left out of the map, and a later run of the same name replaces the earlier
    // figure.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto &r : runs) {
            const auto it = r.counters.find("bytes_per_second");
            if (!r.error_occurred && it != r.counters.end())
                m_mbs[r.benchmark_name()] = it->second.value / 1e6;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nComparison on 1 MB (MB/s; ratio = reference / ours, target <= 3):\n");
        comparar("Blowfish (this system's variant) vs nettle Blowfish", "Blowfish", "nettle/Blowfish");
        comparar("DES vs nettle DES", "DES", "nettle/DES");
        comparar("RC4 vs nettle ARCFOUR", "RC4", "nettle/RC4");
        comparar("Serpent vs nettle Serpent", "Serpent", "nettle/Serpent");
        comparar("Twofish 128 vs nettle Twofish", "Twofish/128", "nettle/Twofish");
        comparar("Twofish 64-bit form vs Twofish 128", "Twofish/64", "Twofish/128");
        comparar("Skipjack 11-byte key buffer vs published (10 bytes)", "Skipjack/11", "Skipjack/10");
        comparar("Rijndael 256/256 vs nettle AES-256 (no nettle twin; for reference)", "Rijndael", "nettle/AES256");
        std::printf("  GOST variant: %.1f MB/s (no standard twin in nettle's interface)\n", valor("Gost"));
        std::printf("  TEA: %.1f MB/s (not in nettle)\n", valor("TEA"));
    }

private:
    // Zero stands for a run that did not take place, for instance one left out by a filter on the
    // command line.
    double valor(const std::string &nome) const
    {
        const auto it = m_mbs.find(nome);
        return it == m_mbs.end() ? 0 : it->second;
    }

    void comparar(const char *titulo, const std::string &nosso, const std::string &referencia) const
    {
        const double a = valor(nosso), b = valor(referencia);
        // Guards the division below as well as the message. With ours at 100 MB/s, a reference of
        // 250 gives ratio 2.50, and one of 350 gives 3.50 and the note. The note is only printed;
        // the exit code stays 0.
        if (a <= 0 || b <= 0) {
            std::printf("  %s: not measured\n", titulo);
            return;
        }
        std::printf("  %s: %.1f vs %.1f, ratio %.2f%s\n", titulo, a, b, b / a, b / a <= 3 ? "" : "  (above 3)");
    }

    std::map<std::string, double> m_mbs;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("Blowfish", emoldurada<clsCrypBlowfish>, std::u16string(u"chave de dezasseis"));
    benchmark::RegisterBenchmark("DES", emoldurada<clsCrypDES>, std::u16string(u"oito car"));
    benchmark::RegisterBenchmark("Gost", emoldurada<clsCrypGost>, std::u16string(u"chave de trinta e dois bytes...."));
    benchmark::RegisterBenchmark("TEA", emoldurada<clsCrypTEA>, std::u16string(u"chave dezasseis!"));
    // The two Skipjack runs differ only in key length, 10 against 11 characters, as the two
    // Twofish runs do with 16 against 8.
    benchmark::RegisterBenchmark("Skipjack/10", emoldurada<clsCrypSkipjack>, std::u16string(u"dez bytes!"));
    benchmark::RegisterBenchmark("Skipjack/11", emoldurada<clsCrypSkipjack>, std::u16string(u"onze bytes!"));
    benchmark::RegisterBenchmark("Twofish/128", emoldurada<clsCrypTwofish>, std::u16string(u"chave dezasseis!"));
    benchmark::RegisterBenchmark("Twofish/64", emoldurada<clsCrypTwofish>, std::u16string(u"oito car"));
    benchmark::RegisterBenchmark("RC4", rc4);
    benchmark::RegisterBenchmark("Rijndael", rijndael);
    benchmark::RegisterBenchmark("Serpent", serpent);
    benchmark::RegisterBenchmark("nettle/Blowfish", nettle, Nettle::Blowfish);
    benchmark::RegisterBenchmark("nettle/DES", nettle, Nettle::DES);
    benchmark::RegisterBenchmark("nettle/Twofish", nettle, Nettle::Twofish);
    benchmark::RegisterBenchmark("nettle/AES256", nettle, Nettle::AES256);
    benchmark::RegisterBenchmark("nettle/Serpent", nettle, Nettle::Serpent);
    benchmark::RegisterBenchmark("nettle/RC4", nettle, Nettle::RC4);
    benchmark::Initialize(&argc, argv);
    // Must outlive the run below, which calls it through a pointer for every report and for the
    // final summary.
    Resumo resumo;
    benchmark::RunSpecifiedBenchmarks(&resumo);
    benchmark::Shutdown();
    return 0;
}
