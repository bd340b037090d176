// RC4: the keystreams of RFC 6229, nettle on random keys, the stream form and the key rules.
#include "apoio_cifra.h"
#include "oraculo_nettle.h"
#include "support/main_teste.h"

#include "cipher/rc4.h"

using apoio::hex;

// Exercises clsCrypRC4 from raw keystream up to its key handling. A key stays in force in the
// object between calls, an empty pass phrase continues with it, and the keystream starts again
// from its first byte at each call; several slots depend on those three rules. Slots build their
// own objects, so no key passes from one test to the next.
class TstRc4 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rfc6229Keystream_data();
    void rfc6229Keystream();
    void classicTexts();
    void matchesNettle();
    void streamFormAndDeterminism();
    void neverKeyedIsIdentity();
    void emptyPassPhraseOverAnotherRefused();
    void emptyCipherTextKeepsKey();
};

void TstRc4::rfc6229Keystream_data()
{
    QTest::addColumn<QByteArray>("chave");
    QTest::addColumn<int>("deslocamento");
    QTest::addColumn<QString>("fluxo");
    QTest::newRow("40 bits @0") << QByteArray("0102030405") << 0 << "B2396305F03DC027CCC3524A0A1118A8";
    QTest::newRow("40 bits @16") << QByteArray("0102030405") << 16 << "6982944F18FC82D589C403A47A0D0919";
    // Offsets 240 and 256 lie on either side of byte 256, where RC4's 8-bit index wraps round.
    QTest::newRow("40 bits @240") << QByteArray("0102030405") << 240 << "28CB1132C96CE286421DCAADB8B69EAE";
    QTest::newRow("40 bits @256") << QByteArray("0102030405") << 256 << "1CFCF62B03EDDB641D77DFCF7F8D8C93";
    QTest::newRow("128 bits @0") << QByteArray("0102030405060708090A0B0C0D0E0F10") << 0
                                 << "9AC7CC9A609D1EF7B2932899CDE41B97";
}

void TstRc4::rfc6229Keystream()
{
    QFETCH(QByteArray, chave);
    QFETCH(int, deslocamento);
    QFETCH(QString, fluxo);
    // Zero bytes enciphered give the keystream; the pass phrase is the key bytes.
    clsCrypRC4 rc4;
    // The keystream can be reached only from its start, so offset 240 needs 256 zero bytes, of
    // which the last 16 are compared.
    cifra::Bytes zeros(static_cast<std::size_t>(deslocamento) + 16, 0);
    rc4.EncryptByte(zeros, apoio::texto(hex(chave.constData())));
    QCOMPARE(apoio::emHex(zeros.data() + deslocamento, 16), fluxo);
}

void TstRc4::classicTexts()
{
    clsCrypRC4 rc4;
    // One object serves all three texts, since a non-empty pass phrase replaces the key before it.
    QCOMPARE(apoio::q(rc4.EncryptString(u"Plaintext", u"Key", true)), QString("BBF316E8D940AF0AD3"));
    QCOMPARE(apoio::q(rc4.EncryptString(u"pedia", u"Wiki", true)), QString("1021BF0420"));
    QCOMPARE(apoio::q(rc4.EncryptString(u"Attack at dawn", u"Secret", true)), QString("459448701A190F4FA514250A38D4"));
}

void TstRc4::matchesNettle()
{
    const OraculoNettle *nettle = OraculoNettle::carregar();
    if (!nettle)
        QSKIP("nettle is not on this machine");
    auto ctx = OraculoNettle::contexto();
    std::mt19937 g(6229);
    clsCrypRC4 rc4;
    for (int i = 0; i < 100; ++i) {
        // Up to 300 key bytes: bytes after the 256th play no part in either.
        const cifra::Bytes k = apoio::aleatorios(g, 1 + g() % 256);
        // The text has 0 to 2999 bytes, so it may be empty. The key has 1 to 256, because an empty
        // one would leave the previous round's key in force.
        const cifra::Bytes dados = apoio::aleatorios(g, g() % 3000);
        // Enciphering advances nettle's context, so the key is set again before each text.
        nettle->arcfourChave(ctx.get(), k.size(), k.data());
        cifra::Bytes esperado(dados.size());
        nettle->arcfourCifrar(ctx.get(), dados.size(), esperado.data(), dados.data());
        cifra::Bytes b = dados;
        rc4.EncryptByte(b, apoio::texto(k));
        QVERIFY(b == esperado);
    }
    // Cutting the key from 300 to 256 bytes must leave the keystream as it was. Fresh objects keep
    // the first key from influencing the second run.
    cifra::Bytes longa = apoio::aleatorios(g, 300);
    cifra::Bytes a(64, 0), b(64, 0);
    clsCrypRC4().EncryptByte(a, apoio::texto(longa));
    longa.resize(256);
    clsCrypRC4().EncryptByte(b, apoio::texto(longa));
    QVERIFY(a == b);
}

void TstRc4::streamFormAndDeterminism()
{
    clsCrypRC4 rc4;
    const std::u16string pagina = apoio::todaAPagina();
    std::u16string c1 = rc4.EncryptString(pagina, u"chave", true);
    const std::u16string c2 = rc4.EncryptString(pagina, u"chave", true);
    QCOMPARE(c1.size(), 2 * pagina.size());
    QCOMPARE(apoio::q(c1), apoio::q(c2));
    // The empty pass phrase reuses "chave". This works after two encryptions only because the
    // keystream restarts with each call.
    QCOMPARE(apoio::q(rc4.DecryptString(c1, u"", true)), apoio::q(pagina));
    // DecryptByte is the same operation.
    cifra::Bytes b = apoio::hex("00112233");
    rc4.DecryptByte(b, u"chave");
    rc4.EncryptByte(b, u"");
    QCOMPARE(apoio::emHex(b), QString("00112233"));
}

void TstRc4::neverKeyedIsIdentity()
{
    clsCrypRC4 rc4;
    cifra::Bytes b = apoio::hex("DEADBEEF00");
    rc4.EncryptByte(b, u"");
    QCOMPARE(apoio::emHex(b), QString("DEADBEEF00"));
}

void TstRc4::emptyPassPhraseOverAnotherRefused()
{
    clsCrypRC4 rc4;
    rc4.Key(u""); // nothing in force: nothing happens
    rc4.Key(u"frase");
    // A copy taken beforehand, so that the comparison detects a key half changed by the refused
    // call.
    const auto antes = rc4.estado();
    QCOMPARE(apoio::erroDe([&] { rc4.Key(u""); }).numero, cifra::kErroDivisaoPorZero);
    QVERIFY(rc4.estado() == antes);
    // Here the empty pass phrase is accepted, unlike in Key: the text is enciphered under "frase",
    // as a new object given that phrase confirms.
    std::u16string c = rc4.EncryptString(u"abc", u"", true);
    QCOMPARE(apoio::q(clsCrypRC4().DecryptString(c, u"frase", true)), QString("abc"));
}

void TstRc4::emptyCipherTextKeepsKey()
{
    clsCrypRC4 rc4;
    rc4.Key(u"em vigor");
    const auto antes = rc4.estado();
    std::u16string vazio;
    // With no text to decipher, "outra" is not even applied, and the state made from "em vigor"
    // survives.
    QCOMPARE(apoio::q(rc4.DecryptString(vazio, u"outra", true)), QString());
    QVERIFY(rc4.estado() == antes);
}

ZELVANI_TEST_GUILESS_MAIN(TstRc4)
#include "tst_rc4.moc"
