// Skipjack: the published test vector with a ten-byte pass phrase, the F-table, and the
// 128-byte key buffer that repeats the pass phrase.
#include "apoio_cifra.h"
#include "support/main_teste.h"

#include "cipher/skipjack.h"

using apoio::hex;

namespace {

// Ten bytes, the period at which the published vector's key repeats in the 128-byte buffer.
std::u16string chaveNist()
{
    return apoio::texto(hex("00998877665544332211"));
}

} // namespace

// nucleo() gives the bare cipher, one 8-byte block changed in place; the public members add the
// stored length, the padding and the chaining. The tests use the first for exact vectors and the
// second for whole messages.
class TstSkipjack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void publishedVector();
    void publishedVectorThroughPublicMembers();
    void fTableIsThePublishedPermutation();
    void keyBufferRepeatsPassPhrase();
    void emptyOrSamePassPhraseChangesNothing();
    void roundTripAndLengths();
};

void TstSkipjack::publishedVector()
{
    clsCrypSkipjack sj;
    sj.Key(chaveNist());
    cifra::Bytes b = hex("33221100DDCCBBAA");
    sj.nucleo().cifrarBloco(b.data());
    QCOMPARE(apoio::emHex(b), QString("2587CAE27A12D300"));
    sj.nucleo().decifrarBloco(b.data());
    QCOMPARE(apoio::emHex(b), QString("33221100DDCCBBAA"));
    // A pass phrase of 5 bytes repeating with period ten gives the published cipher as well.
    clsCrypSkipjack cinco, dez;
    // Entry i of the buffer is byte i mod 5 here and byte i mod 10 in the other: entry 7 is 03 in
    // both, so all 128 entries agree.
    cinco.Key(apoio::texto(hex("0102030405")));
    dez.Key(apoio::texto(hex("01020304050102030405")));
    QVERIFY(cinco.nucleo().buffer() == dez.nucleo().buffer());
}

void TstSkipjack::publishedVectorThroughPublicMembers()
{
    // The first cipher block deciphers, chained on the zero block, to the published plain
    // block; the stored length is then meaningless and the size check refuses the rest.
    clsCrypSkipjack sj;
    // Three blocks: the published cipher block, then sixteen zero bytes. DecryptByte works in
    // place and has already written the first plain block when it raises the size error, so b can
    // still be read afterwards.
    cifra::Bytes b = hex("2587CAE27A12D30000000000000000000000000000000000");
    QCOMPARE(apoio::erroDe([&] { sj.DecryptByte(b, chaveNist()); }).numero, cifra::kErroTamanho);
    QCOMPARE(apoio::emHex(b.data(), 8), QString("33221100DDCCBBAA"));
}

void TstSkipjack::fTableIsThePublishedPermutation()
{
    const auto &F = cifra::SkipjackNucleo::tabelaF();
    QCOMPARE(apoio::emHex(F.data(), 6), QString("A3D70983F848"));
    QCOMPARE(apoio::emHex(F.data() + 252, 4), QString("05592A46"));
    // One mark for each possible byte value. In a table of 256 entries a repeated value leaves
    // another one missing, so all marks set means that nothing repeats.
    std::array<bool, 256> visto{};
    for (std::uint8_t v : F)
        visto[v] = true;
    QVERIFY(std::all_of(visto.begin(), visto.end(), [](bool v) { return v; }));
}

void TstSkipjack::keyBufferRepeatsPassPhrase()
{
    clsCrypSkipjack onze;
    onze.Key(u"ABCDEFGHIJK");
    QCOMPARE(onze.nucleo().buffer()[10], std::uint8_t('K'));
    QCOMPARE(onze.nucleo().buffer()[11], std::uint8_t('A'));
    clsCrypSkipjack dez;
    dez.Key(u"ABCDEFGHIJ");
    // The two buffers agree in entries 0 to 9 and first differ at entry 10, K against A. Different
    // results therefore show that the cipher reads past the first ten bytes.
    cifra::Bytes a = hex("0011223344556677"), b = a;
    onze.nucleo().cifrarBloco(a.data());
    dez.nucleo().cifrarBloco(b.data());
    QVERIFY(a != b);
    // Only 128 characters count.
    const std::u16string base(128, u'k');
    clsCrypSkipjack x, y;
    x.Key(base + u"a");
    y.Key(base + u"b");
    QVERIFY(x.nucleo().buffer() == y.nucleo().buffer());
}

void TstSkipjack::emptyOrSamePassPhraseChangesNothing()
{
    clsCrypSkipjack sj;
    QVERIFY(sj.nucleo().buffer() == (std::array<std::uint8_t, 128>{}));
    // With no key set the all-zero buffer serves as the key, so both calls work instead of raising
    // an error.
    std::u16string semChave = sj.EncryptString(u"sem chave", u"", true);
    QCOMPARE(apoio::q(sj.DecryptString(semChave, u"", true)), QString("sem chave"));
    sj.Key(u"frase");
    // A copy, not a reference, so that the later comparison is with the earlier state and not with
    // the buffer itself.
    const auto antes = sj.nucleo().buffer();
    sj.Key(u"");
    QVERIFY(sj.nucleo().buffer() == antes);
    std::u16string c = sj.EncryptString(u"texto", u"", true);
    // A fresh instance given the phrase explicitly can read c, which proves that the empty
    // argument above enciphered under the kept phrase.
    QCOMPARE(apoio::q(clsCrypSkipjack().DecryptString(c, u"frase", true)), QString("texto"));
}

void TstSkipjack::roundTripAndLengths()
{
    clsCrypSkipjack sj;
    for (std::size_t n : {0u, 1u, 4u, 5u, 256u}) {
        const std::u16string t = apoio::todaAPagina().substr(0, n);
        std::u16string c = sj.EncryptString(t, u"dez bytes!", false);
        // Twelve bytes are added to the text and the sum is rounded up to whole blocks of 8: 4
        // characters give 16, 5 give 24 and 256 give 272. Lengths 4 and 5 stand on either side of
        // a block boundary.
        QCOMPARE(c.size(), (n + 12 + 7) / 8 * 8);
        QCOMPARE(apoio::q(sj.DecryptString(c, u"dez bytes!", false)), apoio::q(t));
    }
}

ZELVANI_TEST_GUILESS_MAIN(TstSkipjack)
#include "tst_skipjack.moc"
