// This system's Blowfish: the block examples it must reproduce, the published cipher through
// the same code, and the pass-phrase rules.
#include "apoio_cifra.h"
#include "oraculo_nettle.h"
#include "support/main_teste.h"

#include "cipher/blowfish.h"

using apoio::hex;
using cifra::ArranjoBlowfish;
using cifra::BlowfishNucleo;
using cifra::PalavraChaveBlowfish;

// Expected values come from three places: fixed block examples, nettle when it can be loaded, and
// the class's own behaviour, where two ways of keying must give equal tables or a text must
// survive a round trip.
class TstBlowfish : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blockExamples_data();
    void blockExamples();
    void initialTablesDealtRoundRobin();
    void publishedCipherMatchesNettle();
    void examplesThroughPublicMembers();
    void passPhraseRules();
    void roundTripEveryText_data();
    void roundTripEveryText();
};

void TstBlowfish::blockExamples_data()
{
    // An empty chave makes blockExamples skip Key, and an empty publicada makes it skip the
    // published variant; the last row uses both.
    QTest::addColumn<QByteArray>("chave"); // hexadecimal; empty: never keyed
    QTest::addColumn<QByteArray>("bloco");
    QTest::addColumn<QString>("destaCifra");
    QTest::addColumn<QString>("publicada");
    QTest::newRow("zeros") << QByteArray("0000000000000000") << QByteArray("0000000000000000")
                           << "4E7B75FEE2CAFBD8" << "4EF997456198DD78";
    QTest::newRow("FF") << QByteArray("FFFFFFFFFFFFFFFF") << QByteArray("FFFFFFFFFFFFFFFF") << "67DB5F795718DF1E"
                        << "51866FD5B85ECB8A";
    QTest::newRow("OR acumulado") << QByteArray("3000000000000000") << QByteArray("1000000000000001")
                                  << "629C24A2ABD9E922" << "7D856F9A613063F2";
    QTest::newRow("sem chave") << QByteArray() << QByteArray("0000000000000000") << "F155B7CFC1E56C7B" << "";
}

void TstBlowfish::blockExamples()
{
    QFETCH(QByteArray, chave);
    QFETCH(QByteArray, bloco);
    QFETCH(QString, destaCifra);
    QFETCH(QString, publicada);
    const cifra::Bytes k = hex(chave.constData());
    const cifra::Bytes b = hex(bloco.constData());

    clsCrypBlowfish bf;
    // Key takes text, so the key bytes go in as the Windows-1252 characters that stand for them.
    // Without the call the instance keeps its initial tables.
    if (!k.empty())
        bf.Key(apoio::texto(k));
    // The block functions work in place, so b stays untouched for the round-trip comparison.
    cifra::Bytes c = b;
    bf.nucleo().cifrarBloco(c.data());
    QCOMPARE(apoio::emHex(c), destaCifra);
    bf.nucleo().decifrarBloco(c.data());
    QVERIFY(c == b);

    if (!publicada.isEmpty()) {
        // The published variant is keyed with raw bytes through programar, with no text conversion
        // between.
        BlowfishNucleo pub(ArranjoBlowfish::Publicado, PalavraChaveBlowfish::Publicada);
        pub.programar(k.data(), k.size());
        c = b;
        pub.cifrarBloco(c.data());
        QCOMPARE(apoio::emHex(c), publicada);
    }
}

void TstBlowfish::initialTablesDealtRoundRobin()
{
    // Word i of the published S-box sequence lands in S[i % 4][i / 4]: word 1 in S[1][0], word 4
    // in S[0][1], word 256 in S[0][64] and word 1023 in S[3][255]. The published arrangement fills
    // one box at a time, so there word 1 is S[0][1] and word 256 is S[1][0], which the last two
    // checks confirm.
    const BlowfishNucleo n;
    QCOMPARE(n.P()[0], 0x243F6A88u);
    QCOMPARE(n.P()[17], 0x8979FB1Bu);
    QCOMPARE(n.S()[0][0], 0xD1310BA6u);
    QCOMPARE(n.S()[1][0], 0x98DFB5ACu);
    QCOMPARE(n.S()[2][0], 0x2FFD72DBu);
    QCOMPARE(n.S()[3][0], 0xD01ADFB7u);
    QCOMPARE(n.S()[0][1], 0xB8E1AFEDu);
    QCOMPARE(n.S()[0][64], 0x4B7A70E9u);
    QCOMPARE(n.S()[3][255], 0x3AC372E6u);
    const BlowfishNucleo pub(ArranjoBlowfish::Publicado);
    QCOMPARE(pub.S()[1][0], 0x4B7A70E9u);
    QCOMPARE(pub.S()[0][1], 0x98DFB5ACu);
}

void TstBlowfish::publishedCipherMatchesNettle()
{
    const OraculoNettle *nettle = OraculoNettle::carregar();
    if (!nettle)
        QSKIP("nettle is not on this machine");
    auto ctx = OraculoNettle::contexto();
    // The fixed seed gives the same 200 keys and blocks on each run, so a failure can be repeated.
    std::mt19937 g(2024);
    BlowfishNucleo pub(ArranjoBlowfish::Publicado, PalavraChaveBlowfish::Publicada);
    for (int i = 0; i < 200; ++i) {
        // g() % 49 is 0 to 48, so keys run from 8 to 56 bytes, 56 being Blowfish's 448-bit
        // maximum.
        const cifra::Bytes k = apoio::aleatorios(g, 8 + g() % 49);
        const cifra::Bytes b = apoio::aleatorios(g, 8);
        pub.programar(k.data(), k.size());
        nettle->blowfishChave(ctx.get(), k.size(), k.data());
        std::uint8_t esperado[8];
        nettle->blowfishCifrar(ctx.get(), 8, esperado, b.data());
        cifra::Bytes c = b;
        pub.cifrarBloco(c.data());
        QCOMPARE(apoio::emHex(c), apoio::emHex(esperado, 8));
        pub.decifrarBloco(c.data());
        QVERIFY(c == b);
    }
}

void TstBlowfish::examplesThroughPublicMembers()
{
    // The first plain block is the header: header words 0 and 0 give the zero block, whose
    // cipher block leads the cipher text under eight code-0 characters.
    clsCrypBlowfish bf;
    // The header source must be fixed before EncryptString, or the first cipher block could not be
    // predicted. The 16 hexadecimal digits compared are that 8-byte block, the same value as the
    // "zeros" row.
    bf.definirFonteAleatoria(apoio::cabecalhoFixo(0, 0));
    const std::u16string h = bf.EncryptString(u"x", std::u16string(8, u'\0'), true);
    QCOMPARE(apoio::q(h.substr(0, 16)), QString("4E7B75FEE2CAFBD8"));
    // 10 00 00 00 00 00 00 01 under "0" and seven code-0 characters.
    clsCrypBlowfish outra;
    // Header words are laid out low byte first: 0x10 gives 10 00 00 00 and 0x01000000 gives 00 00
    // 00 01. With "0" being byte 30, this is the "OR acumulado" row reached through EncryptString.
    outra.definirFonteAleatoria(apoio::cabecalhoFixo(0x10, 0x01000000));
    std::u16string chave = u"0";
    chave.append(7, u'\0');
    const std::u16string h2 = outra.EncryptString(u"x", chave, true);
    QCOMPARE(apoio::q(h2.substr(0, 16)), QString("629C24A2ABD9E922"));
}

void TstBlowfish::passPhraseRules()
{
    // Each call keys a new instance with the phrases in order, so a difference can come only from
    // them. An empty list gives the tables of an instance that was never keyed.
    const auto tabelasDe = [](std::initializer_list<std::u16string> frases) {
        clsCrypBlowfish bf;
        for (const auto &f : frases)
            bf.Key(f);
        return std::make_pair(bf.nucleo().P(), bf.nucleo().S());
    };
    // Key bytes repeat: one code-0 character is eight.
    QVERIFY(tabelasDe({std::u16string(1, u'\0')}) == tabelasDe({std::u16string(8, u'\0')}));
    // Only 72 characters count.
    const std::u16string base(72, u'q');
    // These phrases differ from character 73 on; the next pair differs in character 72 itself,
    // which pins the limit from both sides.
    QVERIFY(tabelasDe({base + u"abc"}) == tabelasDe({base + u"xyz"}));
    QVERIFY(tabelasDe({base.substr(0, 71) + u"a"}) != tabelasDe({base.substr(0, 71) + u"b"}));
    // K1 then K2 is K2 alone; an empty pass phrase gives the initial tables.
    QVERIFY(tabelasDe({u"primeira", u"segunda"}) == tabelasDe({u"segunda"}));
    // Key with an empty text resets the tables, unlike the empty key argument of DecryptString
    // below, which leaves the current phrase in force.
    QVERIFY(tabelasDe({u"primeira", u""}) == tabelasDe({}));
    // Guards the equalities above, which would also hold if Key did nothing.
    QVERIFY(tabelasDe({u"primeira"}) != tabelasDe({}));

    // The pass phrase in force again rebuilds nothing; an empty Key argument keeps it.
    clsCrypBlowfish bf;
    // The phrase given here stays in force in bf, which is what the later DecryptString with an
    // empty key relies on.
    std::u16string c = bf.EncryptString(u"dados", u"frase", true);
    bf.Key(u"frase");
    QCOMPARE(apoio::q(bf.DecryptString(c, u"", true)), QString("dados"));
    // A fresh instance reads what another made after a change of pass phrase.
    bf.Key(u"outra");
    // By now bf has gone through "frase" and "outra", while nova only ever sees "terceira";
    // anything left over from the earlier phrases would make the decryption differ.
    std::u16string c2 = bf.EncryptString(u"depois da troca", u"terceira", true);
    clsCrypBlowfish nova;
    QCOMPARE(apoio::q(nova.DecryptString(c2, u"terceira", true)), QString("depois da troca"));
}

void TstBlowfish::roundTripEveryText_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("hex");
    // The page holds a NUL, so it is carried by length and not as a C string, which would end at
    // the first character.
    const QString pagina = apoio::q(apoio::todaAPagina());
    QTest::newRow("pagina hex") << pagina << true;
    QTest::newRow("pagina sem hex") << pagina << false;
    QTest::newRow("um caracter") << "a" << true;
    // The dash, curly quotes, euro sign and œ have code points above 0xFF but single bytes in
    // Windows-1252, so cutting characters down to their low byte would lose them.
    QTest::newRow("acentos") << QString::fromUtf8("Ação — “já” € œ") << false;
}

void TstBlowfish::roundTripEveryText()
{
    QFETCH(QString, texto);
    // This local hides the hex() function imported at the top of the file.
    QFETCH(bool, hex);
    clsCrypBlowfish bf;
    const std::u16string t = texto.toStdU16String();
    // The header source is not fixed here, so only the recovered text is compared and never the
    // cipher text.
    std::u16string c = bf.EncryptString(t, u"VelaPortoSul", hex);
    QCOMPARE(apoio::q(bf.DecryptString(c, u"VelaPortoSul", hex)), texto);
}

// The Q_OBJECT class is declared in this .cpp, so its moc output has to be included here, after
// the class definition.
ZELVANI_TEST_GUILESS_MAIN(TstBlowfish)
#include "tst_blowfish.moc"
