// TEA: the designers' routine as an independent check, its published zero-key answer, the
// big-endian words of this system and the key from the pass phrase.
#include "apoio_cifra.h"
#include "support/main_teste.h"

#include "cipher/tea.h"

namespace {

// Wheeler and Needham's routine, as published, on 32-bit words.
void rotinaPublicada(std::uint32_t v[2], const std::uint32_t k[4])
{
    // The sums must wrap at 32 bits, which unsigned arithmetic guarantees. In each of the 32
    // rounds sum grows before it is used, and z is computed from the y just changed, so the order
    // of these lines is part of the cipher.
    std::uint32_t y = v[0], z = v[1], sum = 0, delta = 0x9E3779B9, n = 32;
    while (n-- > 0) {
        sum += delta;
        y += ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
        z += ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
    }
    v[0] = y;
    v[1] = z;
}

} // namespace

class TstTea : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zeroKeyKnownAnswer();
    void matchesPublishedRoutine();
    void blockWordsMostSignificantFirst();
    void keyFromPassPhrase();
    void roundTrip();
};

void TstTea::zeroKeyKnownAnswer()
{
    // No programar call: a new core must already hold the zero key.
    cifra::TeaNucleo tea;
    std::uint32_t y = 0, z = 0;
    tea.cifrar(y, z);
    QCOMPARE(y, 0x41EA3A0Au);
    QCOMPARE(z, 0x94BAA940u);
    tea.decifrar(y, z);
    QCOMPARE(y, 0u);
    QCOMPARE(z, 0u);
}

void TstTea::matchesPublishedRoutine()
{
    // A fixed seed, so each run tries the same 1000 keys and a failure can be repeated.
    std::mt19937 gerador(1994);
    const auto g = [&] { return static_cast<std::uint32_t>(gerador()); };
    cifra::TeaNucleo tea;
    for (int i = 0; i < 1000; ++i) {
        // Braced initialisers are evaluated left to right, so the draws fall in a fixed order:
        // four key words, then two block words.
        const std::array<std::uint32_t, 4> k = {g(), g(), g(), g()};
        std::uint32_t v[2] = {g(), g()};
        tea.programar(k);
        // Copied before the published routine overwrites v with its result.
        std::uint32_t y = v[0], z = v[1];
        rotinaPublicada(v, k.data());
        tea.cifrar(y, z);
        QCOMPARE(y, v[0]);
        QCOMPARE(z, v[1]);
    }
}

void TstTea::blockWordsMostSignificantFirst()
{
    cifra::TeaNucleo tea;
    tea.programar({1, 2, 3, 4});
    // Read most significant byte first, these are the words 1 and 2 used below; read the other way
    // round, the first would be 0x01000000.
    cifra::Bytes b = apoio::hex("0000000100000002");
    std::uint32_t y = 1, z = 2;
    tea.cifrar(y, z);
    tea.cifrarBloco(b.data());
    QCOMPARE(cifra::lerBE32(b.data()), y);
    QCOMPARE(cifra::lerBE32(b.data() + 4), z);
}

void TstTea::keyFromPassPhrase()
{
    clsCrypTEA tea;
    QVERIFY(tea.nucleo().palavras() == (std::array<std::uint32_t, 4>{}));
    tea.Key(u"abc");
    // The bytes 61 62 63 fill the first word from the top and zeros pad the rest of the sixteen.
    QVERIFY(tea.nucleo().palavras() == (std::array<std::uint32_t, 4>{0x61626300, 0, 0, 0}));
    // Only the first sixteen of these twenty characters count, so GHIJ has no effect. The last
    // word holds characters 12 to 15, CDEF, which is 43 44 45 46.
    tea.Key(u"0123456789ABCDEFGHIJ");
    const auto vinte = tea.nucleo().palavras();
    tea.Key(u"0123456789ABCDEF");
    QVERIFY(tea.nucleo().palavras() == vinte);
    QCOMPARE(vinte[3], 0x43444546u);
    // An empty Key argument keeps the key; an empty direct assignment is the zero key.
    std::u16string c = tea.EncryptString(u"x", u"", true);
    QVERIFY(tea.nucleo().palavras() == vinte);
    tea.Key(u"");
    QVERIFY(tea.nucleo().palavras() == (std::array<std::uint32_t, 4>{}));
    // The failing attempt works on its own copy, so that c is still whole for the last check.
    std::u16string copia = c;
    // Under the zero key the stored length deciphers to a wrong value, which the size check
    // rejects.
    QCOMPARE(apoio::erroDe([&] { tea.DecryptString(copia, u"", true); }).numero, cifra::kErroTamanho);
    QCOMPARE(apoio::q(tea.DecryptString(c, u"0123456789ABCDEF", true)), QString("x"));
}

void TstTea::roundTrip()
{
    clsCrypTEA tea;
    // The phrase has 23 characters, of which the key takes the first sixteen, "uma frase de dez".
    std::u16string c = tea.EncryptString(apoio::todaAPagina(), u"uma frase de dezasseis+", true);
    QCOMPARE(apoio::q(tea.DecryptString(c, u"uma frase de dezasseis+", true)), apoio::q(apoio::todaAPagina()));
}

ZELVANI_TEST_GUILESS_MAIN(TstTea)
#include "tst_tea.moc"
