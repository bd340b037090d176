// DES: the standard's known answers in both directions, nettle on random keys, and the key
// taken from the pass phrase.
#include "apoio_cifra.h"
#include "oraculo_nettle.h"
#include "support/main_teste.h"

#include "cipher/des.h"

using apoio::hex;

// Checks DES at two levels. The bare block core, cifra::DesNucleo, is fed raw 8-byte keys and
// compared with published vectors and, where the library is present, with nettle. clsCrypDES,
// which turns a pass phrase into a key and frames the data, is then tied back to the same vectors
// by fixing its header words, so that its first block has a known result. Each test builds its own
// cipher objects, so no key passes from one test to another.
class TstDes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void knownAnswers_data();
    void knownAnswers();
    void matchesNettle();
    void knownAnswerThroughPublicMembers();
    void keyFromPassPhrase();
    void roundTrip();
};

void TstDes::knownAnswers_data()
{
    QTest::addColumn<QByteArray>("chave");
    QTest::addColumn<QByteArray>("claro");
    QTest::addColumn<QString>("cifrado");
    QTest::newRow("exemplo classico") << QByteArray("133457799BBCDFF1") << QByteArray("0123456789ABCDEF")
                                      << "85E813540F0AB405";
    QTest::newRow("FIPS 81") << QByteArray("0123456789ABCDEF") << QByteArray("4E6F772069732074") << "3FA40E8A984D4815";
    QTest::newRow("texto variavel 1") << QByteArray("0101010101010101") << QByteArray("8000000000000000")
                                      << "95F8A5E5DD31D900";
    QTest::newRow("texto variavel 2") << QByteArray("0101010101010101") << QByteArray("4000000000000000")
                                      << "DD7F121CA5015619";
    QTest::newRow("chave variavel 1") << QByteArray("8001010101010101") << QByteArray("0000000000000000")
                                      << "95A8D72813DAA94D";
    QTest::newRow("nulo") << QByteArray("0101010101010101") << QByteArray("0000000000000000") << "8CA64DE9C1B123A7";
}

void TstDes::knownAnswers()
{
    QFETCH(QByteArray, chave);
    QFETCH(QByteArray, claro);
    QFETCH(QString, cifrado);
    cifra::DesNucleo des;
    // programar must read the key during the call: the buffer that hex returns is a temporary,
    // gone at the end of this statement.
    des.programar(hex(chave.constData()).data());
    cifra::Bytes b = hex(claro.constData());
    des.cifrarBloco(b.data());
    QCOMPARE(apoio::emHex(b), cifrado);
    // b holds the cipher block by now, so this deciphers the result just checked and must give the
    // plain block back.
    des.decifrarBloco(b.data());
    QCOMPARE(apoio::emHex(b), QString(claro));
}

void TstDes::matchesNettle()
{
    const OraculoNettle *nettle = OraculoNettle::carregar();
    if (!nettle)
        QSKIP("nettle is not on this machine");
    auto ctx = OraculoNettle::contexto();
    std::mt19937 g(46);
    cifra::DesNucleo des;
    for (int i = 0; i < 500; ++i) {
        const cifra::Bytes k = apoio::aleatorios(g, 8);
        const cifra::Bytes b = apoio::aleatorios(g, 8);
        des.programar(k.data());
        nettle->desChave(ctx.get(), k.data()); // weak keys are scheduled all the same
        std::uint8_t c[8], d[8];
        nettle->desCifrar(ctx.get(), 8, c, b.data());
        // The random block itself is deciphered, not c, so decryption is compared on its own and
        // not just as the inverse of encryption.
        nettle->desDecifrar(ctx.get(), 8, d, b.data());
        cifra::Bytes x = b, y = b;
        des.cifrarBloco(x.data());
        des.decifrarBloco(y.data());
        QCOMPARE(apoio::emHex(x), apoio::emHex(c, 8));
        QCOMPARE(apoio::emHex(y), apoio::emHex(d, 8));
    }
}

void TstDes::knownAnswerThroughPublicMembers()
{
    // Pass phrase = the 8 key bytes; header words 0x80 and 0 make the first plain block
    // 80 00 00 00 00 00 00 00.
    clsCrypDES des;
    des.definirFonteAleatoria(apoio::cabecalhoFixo(0x80, 0));
    const std::u16string h = des.EncryptString(u"dados", apoio::texto(hex("0101010101010101")), true);
    // The chain starts from a zero block and the key has parity bits only, so these 16 digits
    // equal the row "texto variavel 1".
    QCOMPARE(apoio::q(h.substr(0, 16)), QString("95F8A5E5DD31D900"));
}

void TstDes::keyFromPassPhrase()
{
    const auto bloco = [](const clsCrypDES &des) {
        cifra::Bytes b = hex("0123456789ABCDEF");
        des.nucleo().cifrarBloco(b.data());
        return apoio::emHex(b);
    };
    const auto comChave = [&](const std::u16string &frase) {
        clsCrypDES des;
        des.Key(frase);
        return bloco(des);
    };
    cifra::DesNucleo zero;
    cifra::Bytes b = hex("0123456789ABCDEF");
    zero.cifrarBloco(b.data());
    const QString daChaveZero = apoio::emHex(b);

    QCOMPARE(bloco(clsCrypDES()), daChaveZero);
    clsCrypDES trocada;
    trocada.Key(u"alguma");
    // Key with an empty phrase drops "alguma" and brings back the unkeyed state, whereas an empty
    // phrase given to DecryptByte keeps the key in force (sizeCheckBounds in tst_moldura.cpp).
    trocada.Key(u"");
    QCOMPARE(bloco(trocada), daChaveZero);
    // Only the first 8 characters count: both phrases give the key bytes of "12345678".
    QCOMPARE(comChave(u"12345678abc"), comChave(u"12345678xyz"));
    // Parity bits (least significant of each byte) play no part.
    QCOMPARE(comChave(apoio::texto(hex("0123456789ABCDEF"))), comChave(apoio::texto(hex("0022446688AACCEE"))));
    // A short pass phrase is its bytes followed by zero bytes.
    std::u16string curta = u"abc";
    QCOMPARE(comChave(curta), comChave(curta + std::u16string(5, u'\0')));
    // Without this check, a Key that ignored its argument would pass all the comparisons above.
    QVERIFY(comChave(u"abc") != daChaveZero);
}

void TstDes::roundTrip()
{
    clsCrypDES des;
    for (const std::u16string &t : {std::u16string(), std::u16string(u"a"), apoio::todaAPagina()}) {
        for (bool hexa : {true, false}) {
            std::u16string c = des.EncryptString(t, u"segredo!", hexa);
            // 12 header bytes and the text, rounded up to 8: an empty text and "a" give 16, the
            // 256-character page gives 272, doubled in hexadecimal.
            QCOMPARE(c.size(), (t.size() + 12 + 7) / 8 * 8 * (hexa ? 2 : 1));
            QCOMPARE(apoio::q(des.DecryptString(c, u"segredo!", hexa)), apoio::q(t));
        }
    }
}

ZELVANI_TEST_GUILESS_MAIN(TstDes)
#include "tst_des.moc"
