// Twofish: the designers' vectors for 128-, 192- and 256-bit keys, nettle on random keys, the
// key size chosen by the pass phrase, this system's 64-bit form and the unkeyed instance.
#include "apoio_cifra.h"
#include "oraculo_nettle.h"
#include "support/main_teste.h"

#include "cipher/twofish.h"

using apoio::hex;

class TstTwofish : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void designersVectors_data();
    void designersVectors();
    void vectorsThroughPassPhrase();
    void matchesNettleFor9To32Characters();
    void shortPassPhrasesUseTheSixtyFourBitForm();
    void minKeyLengthPadsFirst();
    void unkeyedInstanceRefusesBeforeTouching();
    void reKeyingWithSamePassPhrase();
};

void TstTwofish::designersVectors_data()
{
    QTest::addColumn<QByteArray>("chave");
    QTest::addColumn<QByteArray>("claro");
    QTest::addColumn<QString>("cifrado");
    const QByteArray zero16(32, '0'), zeroBloco(32, '0');
    QTest::newRow("128 zero") << zero16 << zeroBloco << "9F589F5CF6122C32B6BFEC2F2AE8C35A";
    QTest::newRow("192 zero") << QByteArray(48, '0') << zeroBloco << "EFA71F788965BD4453F860178FC19101";
    QTest::newRow("256 zero") << QByteArray(64, '0') << zeroBloco << "57FF739D4DC92C1BD7FC01700CC8216F";
    QTest::newRow("128 iterado") << QByteArray("9F589F5CF6122C32B6BFEC2F2AE8C35A")
                                 << QByteArray("D491DB16E7B1C39E86CB086B789F5419") << "019F9809DE1711858FAAC3A3BA20FBC3";
    QTest::newRow("192") << QByteArray("0123456789ABCDEFFEDCBA98765432100011223344556677") << zeroBloco
                         << "CFD1D2E5A9BE9CDF501F13B892BD2248";
    QTest::newRow("256") << QByteArray("0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF") << zeroBloco
                         << "37527BE0052334B89F0CFCCAE87CFA20";
}

void TstTwofish::designersVectors()
{
    QFETCH(QByteArray, chave);
    QFETCH(QByteArray, claro);
    QFETCH(QString, cifrado);
    const cifra::Bytes k = hex(chave.constData());
    cifra::TwofishNucleo tf;
    tf.programar(k.data(), k.size());
    cifra::Bytes b = hex(claro.constData());
    tf.cifrarBloco(b.data());
    QCOMPARE(apoio::emHex(b), cifrado);
    tf.decifrarBloco(b.data());
    QCOMPARE(apoio::emHex(b), QString(claro));
}

void TstTwofish::vectorsThroughPassPhrase()
{
    // A 24-character pass phrase of the key bytes: the first cipher block deciphers to the
    // zero block (whose stored length 0 then fails the size check for 32 bytes).
    clsCrypTwofish tf;
    cifra::Bytes b = hex("CFD1D2E5A9BE9CDF501F13B892BD224800000000000000000000000000000000");
    const std::u16string frase = apoio::texto(hex("0123456789ABCDEFFEDCBA98765432100011223344556677"));
    QCOMPARE(apoio::erroDe([&] { tf.DecryptByte(b, frase); }).numero, cifra::kErroTamanho);
    QCOMPARE(apoio::emHex(b.data(), 16), QString(32, '0'));
}

void TstTwofish::matchesNettleFor9To32Characters()
{
    const OraculoNettle *nettle = OraculoNettle::carregar();
    if (!nettle)
        QSKIP("nettle is not on this machine");
    auto ctx = OraculoNettle::contexto();
    std::mt19937 g(1998);
    clsCrypTwofish tf;
    for (int i = 0; i < 300; ++i) {
        // nettle pads a 9-32 byte key with zeros to 16, 24 or 32 bytes, as this system does.
        const cifra::Bytes k = apoio::aleatorios(g, 9 + g() % 24);
        const cifra::Bytes b = apoio::aleatorios(g, 16);
        tf.Key(apoio::texto(k));
        nettle->twofishChave(ctx.get(), k.size(), k.data());
        std::uint8_t c[16], d[16];
        nettle->twofishCifrar(ctx.get(), 16, c, b.data());
        nettle->twofishDecifrar(ctx.get(), 16, d, b.data());
        cifra::Bytes x = b, y = b;
        tf.nucleo().cifrarBloco(x.data());
        tf.nucleo().decifrarBloco(y.data());
        QCOMPARE(apoio::emHex(x), apoio::emHex(c, 16));
        QCOMPARE(apoio::emHex(y), apoio::emHex(d, 16));
    }
    // Characters after the 32nd play no part.
    clsCrypTwofish a, b;
    a.Key(std::u16string(32, u'x') + u"1");
    b.Key(std::u16string(32, u'x') + u"2");
    QVERIFY(a.nucleo().subchaves() == b.nucleo().subchaves());
    // 5 to 8 characters: this system's 64-bit key, not the published cipher of the padded key.
    clsCrypTwofish curta;
    curta.Key(u"abcdefgh");
    const cifra::Bytes k = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    nettle->twofishChave(ctx.get(), k.size(), k.data());
    std::uint8_t z[16] = {}, c[16];
    nettle->twofishCifrar(ctx.get(), 16, c, z);
    cifra::Bytes x(16, 0);
    curta.nucleo().cifrarBloco(x.data());
    QVERIFY(apoio::emHex(x) != apoio::emHex(c, 16));
}

void TstTwofish::shortPassPhrasesUseTheSixtyFourBitForm()
{
    const auto subchaves = [](const std::u16string &frase) {
        clsCrypTwofish tf;
        tf.Key(frase);
        return tf.nucleo().subchaves();
    };
    // 0 to 4 characters: zero-padded to 8 bytes, like the 5-8 character form.
    QVERIFY(subchaves(u"ab") == subchaves(std::u16string(u"ab") + std::u16string(6, u'\0')));
    QVERIFY(subchaves(u"") == subchaves(std::u16string(8, u'\0')));
    QVERIFY(subchaves(u"abcde") == subchaves(std::u16string(u"abcde") + std::u16string(3, u'\0')));
    QVERIFY(subchaves(u"abcdefgh") != subchaves(std::u16string(u"abcdefgh") + std::u16string(8, u'\0')));
    // An empty pass phrase assigned directly works; a fresh instance reads it under 8 NULs.
    for (const std::u16string &frase : {std::u16string(), std::u16string(u"a"), std::u16string(u"abcd")}) {
        clsCrypTwofish tf;
        tf.Key(frase);
        std::u16string c = tf.EncryptString(apoio::todaAPagina(), u"", true);
        const std::u16string equivalente = frase + std::u16string(8 - frase.size(), u'\0');
        QCOMPARE(apoio::q(clsCrypTwofish().DecryptString(c, equivalente, true)), apoio::q(apoio::todaAPagina()));
    }
}

void TstTwofish::minKeyLengthPadsFirst()
{
    clsCrypTwofish a, b;
    a.Key(128, u"abc");
    b.Key(std::u16string(u"abc") + std::u16string(13, u'\0'));
    QVERIFY(a.nucleo().subchaves() == b.nucleo().subchaves());
    // Cut to MinKeyLength div 8 bytes when longer than the pass phrase.
    a.Key(256, std::u16string(31, u'z'));
    b.Key(std::u16string(31, u'z') + u'\0');
    QVERIFY(a.nucleo().subchaves() == b.nucleo().subchaves());
}

void TstTwofish::unkeyedInstanceRefusesBeforeTouching()
{
    clsCrypTwofish tf;
    cifra::Bytes b = hex("616263");
    QCOMPARE(apoio::erroDe([&] { tf.EncryptByte(b, u""); }).numero, cifra::kErroIndice);
    QCOMPARE(apoio::emHex(b), QString("616263"));
    cifra::Bytes c(32, 0x11);
    QCOMPARE(apoio::erroDe([&] { tf.DecryptByte(c, u""); }).numero, cifra::kErroIndice);
    QVERIFY(c == cifra::Bytes(32, 0x11));
    QCOMPARE(apoio::erroDe([&] { tf.EncryptString(u"abc", u"", true); }).numero, cifra::kErroIndice);
    // Once keyed, an empty Key argument keeps the key.
    std::u16string h = tf.EncryptString(u"abc", u"frase longa o bastante", true);
    QCOMPARE(apoio::q(tf.DecryptString(h, u"", true)), QString("abc"));
}

void TstTwofish::reKeyingWithSamePassPhrase()
{
    clsCrypTwofish tf;
    tf.Key(u"uma frase de passagem");
    cifra::Bytes b = hex("00112233445566778899");
    tf.EncryptByte(b, u"");
    tf.Key(u"uma frase de passagem");
    tf.DecryptByte(b, u"");
    QCOMPARE(apoio::emHex(b), QString("00112233445566778899"));
}

ZELVANI_TEST_GUILESS_MAIN(TstTwofish)
#include "tst_twofish.moc"
