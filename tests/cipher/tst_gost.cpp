// This system's GOST-shaped cipher: its published S-box set, the byte-reversed round, the key
// from the pass phrase and round trips.
#include "apoio_cifra.h"
#include "support/main_teste.h"

#include "cipher/gost.h"

// Tests a GOST-like cipher from the inside out: the substitution, the round function built on it,
// the block pair cifrar and decifrar, then clsCrypGost with its pass phrases and framed text. The
// round reverses the bytes of R + K before the substitution, which plain GOST does not do; it is
// checked against a formula written out here, and whole blocks by round trip. Several tests read
// nucleo().palavras() to see whether a call changed the key.
class TstGost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void substitutionIsTheRfc8891Set();
    void roundFunctionReversesTheSum();
    void blockRoundTrip();
    void keyFromPassPhrase();
    void emptyPassPhraseOverAnotherRefused();
    void emptyCipherTextKeepsKey();
    void roundTripAcrossBlockBoundaries();
};

void TstGost::substitutionIsTheRfc8891Set()
{
    // The worked examples of the substitution t in RFC 8891, section A.1.
    QCOMPARE(cifra::GostNucleo::substituir(0xFDB97531), 0x2A196F34u);
    QCOMPARE(cifra::GostNucleo::substituir(0x2A196F34), 0xEBD9F03Au);
    QCOMPARE(cifra::GostNucleo::substituir(0xEBD9F03A), 0xB039BB3Du);
    QCOMPARE(cifra::GostNucleo::substituir(0xB039BB3D), 0x68695433u);
    // Each S-box is a permutation of 0..15.
    for (int i = 0; i < 8; ++i) {
        // One bit per output value: 16 different outputs set all 16 bits, while a repeated one
        // would leave a gap.
        std::uint32_t vistos = 0;
        // v goes into nibble i with the other nibbles zero, and only nibble i of the result is
        // read: for i = 2, v = 3 goes in as 0x300.
        for (std::uint32_t v = 0; v < 16; ++v)
            vistos |= 1u << ((cifra::GostNucleo::substituir(v << (4 * i)) >> (4 * i)) & 15);
        QCOMPARE(vistos, 0xFFFFu);
    }
}

void TstGost::roundFunctionReversesTheSum()
{
    // Reverses the byte order: 0x12345678 becomes 0x78563412.
    const auto inverter = [](std::uint32_t x) {
        return (x >> 24) | ((x >> 8) & 0xFF00) | ((x << 8) & 0xFF0000) | (x << 24);
    };
    std::mt19937 g(28147);
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t R = g(), K = g();
        QCOMPARE(cifra::GostNucleo::funcaoRonda(R, K),
                 cifra::rotl32(cifra::GostNucleo::substituir(inverter(R + K)), 11));
    }
    // The byte split of the sum: all bits set, and only the highest bit set.
    QCOMPARE(cifra::GostNucleo::funcaoRonda(0xFFFFFFFF, 0), cifra::rotl32(cifra::GostNucleo::substituir(0xFFFFFFFF), 11));
    // The sum is 0x80000000, reversed to 0x00000080: its top byte must land lowest.
    QCOMPARE(cifra::GostNucleo::funcaoRonda(0x7FFFFFFF, 1), cifra::rotl32(cifra::GostNucleo::substituir(0x00000080), 11));
}

void TstGost::blockRoundTrip()
{
    std::mt19937 g(89);
    cifra::GostNucleo n;
    for (int i = 0; i < 200; ++i) {
        const cifra::Bytes k = apoio::aleatorios(g, 32);
        n.programar(k.data());
        std::uint32_t L = g(), R = g();
        const std::uint32_t L0 = L, R0 = R;
        n.cifrar(L, R);
        QVERIFY(L != L0 || R != R0);
        n.decifrar(L, R);
        QCOMPARE(L, L0);
        QCOMPARE(R, R0);
    }
}

void TstGost::keyFromPassPhrase()
{
    clsCrypGost gost;
    QVERIFY(gost.nucleo().palavras() == (std::array<std::uint32_t, 8>{}));
    gost.Key(u"A");
    for (std::uint32_t k : gost.nucleo().palavras())
        QCOMPARE(k, 0x41414141u);
    // Least significant byte first; bytes cycle through the pass phrase.
    gost.Key(u"ABCDEFGHIJ");
    QCOMPARE(gost.nucleo().palavras()[0], 0x44434241u);
    // Word 2 takes bytes 8 to 11, which run past the ten characters: I, J, A, B, or 49 4A 41 42.
    QCOMPARE(gost.nucleo().palavras()[2], 0x42414A49u);
    // 32 characters, one for each key byte; what follows them in the phrase of a has no effect.
    const std::u16string trinta = u"0123456789abcdefghijklmnopqrstuv";
    clsCrypGost a, b;
    a.Key(trinta + u"12345678");
    b.Key(trinta);
    QVERIFY(a.nucleo().palavras() == b.nucleo().palavras());
}

void TstGost::emptyPassPhraseOverAnotherRefused()
{
    clsCrypGost gost;
    gost.Key(u""); // nothing in force: nothing happens
    gost.Key(u"frase");
    const auto antes = gost.nucleo().palavras();
    // An empty phrase here means the key in force, unlike the direct call of Key below, which
    // raises and leaves the key as it was.
    std::u16string c = gost.EncryptString(u"texto", u"", true);
    const apoio::Erro e = apoio::erroDe([&] { gost.Key(u""); });
    QCOMPARE(e.numero, cifra::kErroDivisaoPorZero);
    QVERIFY(gost.nucleo().palavras() == antes);
    QCOMPARE(apoio::q(gost.DecryptString(c, u"", true)), QString("texto"));
}

void TstGost::emptyCipherTextKeepsKey()
{
    clsCrypGost gost;
    gost.Key(u"em vigor");
    const auto antes = gost.nucleo().palavras();
    std::u16string vazio;
    // An empty cipher text returns before "outra" is taken as the key, and raises no error.
    QCOMPARE(apoio::q(gost.DecryptString(vazio, u"outra", true)), QString());
    QVERIFY(gost.nucleo().palavras() == antes);
}

void TstGost::roundTripAcrossBlockBoundaries()
{
    clsCrypGost gost;
    const std::u16string pagina = apoio::todaAPagina();
    for (std::size_t n = 0; n <= 21; ++n) {
        const std::u16string t = pagina.substr(100, n);
        std::u16string c = gost.EncryptString(t, u"p", true);
        // Whole 8-byte blocks at 16 digits each: n = 4 gives 2 blocks and 32 digits, n = 5 gives 3
        // blocks and 48.
        QCOMPARE(c.size(), (n + 12 + 7) / 8 * 16);
        if (!t.empty())
            QCOMPARE(apoio::q(gost.DecryptString(c, u"p", true)), apoio::q(t));
    }
    std::u16string c = gost.EncryptString(pagina, u"página", false);
    QCOMPARE(apoio::q(gost.DecryptString(c, u"página", false)), apoio::q(pagina));
}

ZELVANI_TEST_GUILESS_MAIN(TstGost)
#include "tst_gost.moc"
