// The facade: every cipher number over texts of the whole Windows-1252 page, blank buffers,
// unknown numbers, errors passed through, and the instances kept for the facade's life.
#include "apoio_cifra.h"
#include "support/main_teste.h"

#include "cipher/encripta.h"

namespace {

const char *const kNomes[] = {"Blowfish", "DES", "Gost", "RC4", "Rijndael", "Serpent", "Skipjack", "TEA", "Twofish"};

} // namespace

class TstEncripta : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void blankBufferCallsNoCipher_data();
    void blankBufferCallsNoCipher();
    void tabsAreNotBlank();
    void unknownNumbersGiveEmptyText();
    void errorsReachTheCaller();
    void framedCiphersChangeFromCallToCall();
    void instancesKeepTheirPassPhrase();
    void connectionPasswordCase();
};

void TstEncripta::roundTrip_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("frase");
    std::mt19937 g(1252);
    const std::u16string pagina = apoio::todaAPagina();
    std::u16string aleatorio;
    for (int i = 0; i < 1000; ++i)
        aleatorio.push_back(pagina[g() % 256]);
    for (int t = 0; t < 9; ++t) {
        QTest::addRow("%s pagina", kNomes[t]) << t << apoio::q(pagina) << "VelaPortoSul";
        QTest::addRow("%s um caracter", kNomes[t]) << t << "a" << "k";
        QTest::addRow("%s espacos nas pontas", kNomes[t]) << t << "  senha com espaços  " << QString::fromUtf8("frase€ç");
        QTest::addRow("%s aleatorio", kNomes[t]) << t << apoio::q(aleatorio) << apoio::q(pagina.substr(32, 40));
    }
}

void TstEncripta::roundTrip()
{
    QFETCH(int, tipo);
    QFETCH(QString, texto);
    QFETCH(QString, frase);
    clsEncripta facade;
    const std::u16string t = texto.toStdU16String();
    const std::u16string c = facade.Encripta(tipo, frase.toStdU16String(), t);
    QVERIFY(!c.empty());
    QVERIFY(QRegularExpression("^[0-9A-F]+$").match(apoio::q(c)).hasMatch());
    // A fresh facade reads it, as the one user of the library does.
    const std::u16string volta = clsEncripta().Desencripta(tipo, frase.toStdU16String(), c);
    if (tipo == 5) {
        // Serpent gives its zero padding back.
        QCOMPARE(volta.size(), (t.size() + 15) / 16 * 16);
        QCOMPARE(apoio::q(volta.substr(0, t.size())), texto);
        QVERIFY(volta.find_first_not_of(u'\0', t.size()) == std::u16string::npos);
    } else {
        QCOMPARE(apoio::q(volta), texto);
    }
}

void TstEncripta::blankBufferCallsNoCipher_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("buffer");
    for (int t = 0; t < 9; ++t) {
        QTest::addRow("%s vazio", kNomes[t]) << t << "";
        QTest::addRow("%s espacos", kNomes[t]) << t << "    ";
    }
}

void TstEncripta::blankBufferCallsNoCipher()
{
    QFETCH(int, tipo);
    QFETCH(QString, buffer);
    // An empty pass phrase on fresh instances would raise (Twofish unkeyed, Rijndael on a
    // blank cipher text...), so an empty result shows that no cipher ran.
    clsEncripta facade;
    QCOMPARE(apoio::q(facade.Encripta(tipo, u"", buffer.toStdU16String())), QString());
    QCOMPARE(apoio::q(facade.Desencripta(tipo, u"", buffer.toStdU16String())), QString());
}

void TstEncripta::tabsAreNotBlank()
{
    clsEncripta facade;
    const std::u16string c = facade.Encripta(0, u"k", u"\t");
    QVERIFY(!c.empty());
    QCOMPARE(apoio::q(facade.Desencripta(0, u"k", c)), QString("\t"));
    // Passed on as it is: a tab is no hexadecimal text.
    QCOMPARE(apoio::erroDe([&] { facade.Desencripta(4, u"k", u"\t"); }).numero, 9);
    QCOMPARE(apoio::erroDe([&] { facade.Desencripta(0, u"k", u"\t\t"); }).numero, 13);
}

void TstEncripta::unknownNumbersGiveEmptyText()
{
    clsEncripta facade;
    for (int tipo : {9, -1, 100}) {
        QCOMPARE(apoio::q(facade.Encripta(tipo, u"k", u"texto")), QString());
        QCOMPARE(apoio::q(facade.Desencripta(tipo, u"k", u"0011")), QString());
        QVERIFY(facade.cifra(tipo) == nullptr);
    }
}

void TstEncripta::errorsReachTheCaller()
{
    clsEncripta facade;
    const std::u16string outra = facade.Encripta(0, u"outra frase", u"segredo");
    const apoio::Erro e = apoio::erroDe([&] { clsEncripta().Desencripta(0, u"VelaPortoSul", outra); });
    QCOMPARE(e.numero, cifra::kErroTamanho);
    QCOMPARE(e.mensagem, QString("Incorrect size descriptor in Blowfish decryption"));
    QCOMPARE(apoio::erroDe([&] { facade.Desencripta(0, u"k", u"ABC"); }).numero, 9);
    QCOMPARE(apoio::erroDe([&] { facade.Desencripta(1, u"k", u"0011"); }).numero, cifra::kErroTamanho);
    QCOMPARE(apoio::erroDe([&] { facade.Encripta(8, u"", u"sem chave"); }).numero, 9);
    QCOMPARE(apoio::erroDe([&] { facade.Encripta(7, u"k", u"Ω"); }).numero, 5);
}

void TstEncripta::framedCiphersChangeFromCallToCall()
{
    clsEncripta facade;
    for (int tipo : {0, 1, 2, 6, 7, 8}) {
        const std::u16string a = facade.Encripta(tipo, u"k", u"o mesmo");
        const std::u16string b = facade.Encripta(tipo, u"k", u"o mesmo");
        QVERIFY2(a != b, kNomes[tipo]);
        QCOMPARE(apoio::q(facade.Desencripta(tipo, u"k", a)), QString("o mesmo"));
        QCOMPARE(apoio::q(facade.Desencripta(tipo, u"k", b)), QString("o mesmo"));
    }
    for (int tipo : {3, 4, 5})
        QCOMPARE(apoio::q(facade.Encripta(tipo, u"k", u"o mesmo")), apoio::q(facade.Encripta(tipo, u"k", u"o mesmo")));
}

void TstEncripta::instancesKeepTheirPassPhrase()
{
    // The pass phrase stays in force between calls: an empty one then uses it (the framed
    // ciphers and RC4; Rijndael and Serpent take the pass phrase of each call).
    clsEncripta facade;
    for (int tipo : {0, 1, 2, 3, 6, 7, 8}) {
        const std::u16string c = facade.Encripta(tipo, u"guardada", u"texto");
        QCOMPARE(apoio::q(facade.Desencripta(tipo, u"", c)), QString("texto"));
    }
}

void TstEncripta::connectionPasswordCase()
{
    // The one use in the program: a password enciphered with cipher 0 under the fixed pass
    // phrase of the connection opener, read back by a facade made for that call.
    const std::u16string guardada = clsEncripta().Encripta(0, u"VelaPortoSul", u"Pa$$w0rd ção");
    QCOMPARE(guardada.size(), std::size_t(48)); // 12 characters: 24 bytes framed
    QCOMPARE(apoio::q(clsEncripta().Desencripta(0, u"VelaPortoSul", guardada)), QString::fromUtf8("Pa$$w0rd ção"));
}

ZELVANI_TEST_GUILESS_MAIN(TstEncripta)
#include "tst_encripta.moc"
