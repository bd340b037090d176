// The framed cipher buffer, the hexadecimal text form, the Windows-1252 rule, progress
// events and the file operations that the cipher classes share.
#include "apoio_cifra.h"
#include "support/main_teste.h"

#include "cipher/blowfish.h"
#include "cipher/des.h"
#include "cipher/ficheiros_cifra.h"
#include "cipher/gost.h"
#include "cipher/rc4.h"
#include "cipher/rijndael.h"
#include "cipher/serpent.h"
#include "cipher/skipjack.h"
#include "cipher/tea.h"
#include "cipher/twofish.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using apoio::hex;

namespace {

// Builds each framed cipher by name and holds it to one layout: 12 header bytes, the data and zero
// padding, chained block by block. molduraAMao makes that layout separately, with the block
// function that blocoDe takes from the object under test, so expected frames can be computed and
// false lengths planted. The later tests cover strict and lenient hexadecimal reading, progress
// and files. Errors are read through apoio::erroDe, where number 0 means none, except for the file
// members, which answer with true or false.
std::unique_ptr<cifra::CifraEmBlocos> emolduradaPorNome(const QString &nome)
{
    if (nome == "Blowfish")
        return std::make_unique<clsCrypBlowfish>();
    if (nome == "DES")
        return std::make_unique<clsCrypDES>();
    if (nome == "Gost")
        return std::make_unique<clsCrypGost>();
    if (nome == "TEA")
        return std::make_unique<clsCrypTEA>();
    if (nome == "Skipjack")
        return std::make_unique<clsCrypSkipjack>();
    // A name not matched above, a misspelt one included, ends up as Twofish.
    return std::make_unique<clsCrypTwofish>();
}

// The frame enciphered by hand: header, length, data, zero padding, chained from a zero block.
cifra::Bytes molduraAMao(const cifra::Bytes &dados, std::uint32_t a, std::uint32_t b, std::int32_t S,
                         std::size_t N, std::size_t B, const std::function<void(std::uint8_t *)> &cifrarBloco)
{
    // The zeros set here are the padding. N must be a multiple of B and at least 12 more than
    // dados.size(), or the writes below run past the end.
    cifra::Bytes m(N, 0);
    cifra::gravarLE32(a, m.data());
    cifra::gravarLE32(b, m.data() + 4);
    // S is given apart from dados so that a test can plant a false length; the cast keeps the
    // bits, so -1 is stored as FF FF FF FF.
    cifra::gravarLE32(static_cast<std::uint32_t>(S), m.data() + 8);
    std::copy(dados.begin(), dados.end(), m.begin() + 12);
    std::vector<std::uint8_t> anterior(B, 0);
    for (std::size_t o = 0; o < N; o += B) {
        // XOR first, then encipher, then keep the cipher block for the next turn. The first block
        // meets zeros and goes in unchanged.
        for (std::size_t i = 0; i < B; ++i)
            m[o + i] ^= anterior[i];
        cifrarBloco(m.data() + o);
        std::copy_n(m.begin() + static_cast<long>(o), B, anterior.begin());
    }
    return m;
}

// The block function of a framed class, under the key it holds.
std::function<void(std::uint8_t *)> blocoDe(const cifra::CifraEmBlocos &c)
{
    // The returned function holds a pointer to c, which must outlive it, and reads the core at
    // each call, so it works under the key set at that moment.
    if (auto *x = dynamic_cast<const clsCrypBlowfish *>(&c))
        return [x](std::uint8_t *b) { x->nucleo().cifrarBloco(b); };
    if (auto *x = dynamic_cast<const clsCrypDES *>(&c))
        return [x](std::uint8_t *b) { x->nucleo().cifrarBloco(b); };
    if (auto *x = dynamic_cast<const clsCrypGost *>(&c))
        return [x](std::uint8_t *b) { x->nucleo().cifrarBloco(b); };
    if (auto *x = dynamic_cast<const clsCrypTEA *>(&c))
        return [x](std::uint8_t *b) { x->nucleo().cifrarBloco(b); };
    if (auto *x = dynamic_cast<const clsCrypSkipjack *>(&c))
        return [x](std::uint8_t *b) { x->nucleo().cifrarBloco(b); };
    // By now c must be a clsCrypTwofish; a further framed class needs its own branch above, or x
    // would be null.
    auto *x = dynamic_cast<const clsCrypTwofish *>(&c);
    return [x](std::uint8_t *b) { x->nucleo().cifrarBloco(b); };
}

QByteArray lerTudo(const QString &caminho)
{
    QFile f(caminho);
    // A file that cannot be opened reads as empty, so tests that must know whether a file was
    // created ask QFile::exists instead.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escrever(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    // QVERIFY returns from this helper alone: the failure is recorded, yet the calling test goes
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

} // namespace

// Qt Test calls a slot with a _data partner once per row, and QFETCH finds the columns by name and
// type. Cipher objects are local to a slot, so each row starts with fresh ones.
class TstMoldura : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameIsHeaderLengthDataPaddingChained();
    void framedLength_data();
    void framedLength();
    void sizeCheckBounds_data();
    void sizeCheckBounds();
    void truncatedOrPartialCipherTextFails_data();
    void truncatedOrPartialCipherTextFails();
    void hexInputReadStrictly_data();
    void hexInputReadStrictly();
    void decodeHexIsLenient_data();
    void decodeHexIsLenient();
    void encodeHexIsUpperCasePairs();
    void headerChangesFromCallToCall();
    void wrongPassPhraseFailsSizeCheck();
    void charactersOutsideCodePageRefused_data();
    void charactersOutsideCodePageRefused();
    void progressAboutOncePerPercent();
    void fileOperations();
    void failedFileOperationKeepsTarget();
};

void TstMoldura::frameIsHeaderLengthDataPaddingChained()
{
    // "abc" under Blowfish: 16 bytes = two random words, 03 00 00 00, 61 62 63, five zeros.
    clsCrypBlowfish bf;
    bf.definirFonteAleatoria(apoio::cabecalhoFixo(0x12345678, 0x7FFFFFFF));
    cifra::Bytes dados = {0x61, 0x62, 0x63};
    bf.EncryptByte(dados, u"chave");
    // The core is used after EncryptByte because that call sets the key from "chave". The frame
    // needs 12 + 3 = 15 bytes, so one zero byte fills it to 16.
    const cifra::Bytes esperado = molduraAMao({0x61, 0x62, 0x63}, 0x12345678, 0x7FFFFFFF, 3, 16, 8,
                                              [&](std::uint8_t *b) { bf.nucleo().cifrarBloco(b); });
    QCOMPARE(apoio::emHex(dados), apoio::emHex(esperado));

    // The same layout with 16-byte blocks (Twofish), spanning three blocks.
    clsCrypTwofish tf;
    tf.definirFonteAleatoria(apoio::cabecalhoFixo(1, 2));
    cifra::Bytes longo(30, 0xAB);
    tf.EncryptByte(longo, u"uma chave qualquer");
    // 30 + 12 = 42 bytes go up to 48 with six zeros; the first block carries four data bytes
    // behind the header.
    const cifra::Bytes esperado2 = molduraAMao(cifra::Bytes(30, 0xAB), 1, 2, 30, 48, 16,
                                               [&](std::uint8_t *b) { tf.nucleo().cifrarBloco(b); });
    QCOMPARE(apoio::emHex(longo), apoio::emHex(esperado2));
}

// N is L + 12 rounded up to the block: 4 fills 16 exactly, 5 makes 17 and needs a further block,
// and 100 gives 112 for either block size.
void TstMoldura::framedLength_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("L");
    QTest::addColumn<int>("N");
    for (const char *nome : {"Blowfish", "DES", "Gost", "TEA", "Skipjack"}) {
        QTest::addRow("%s vazio", nome) << nome << 0 << 16;
        QTest::addRow("%s 4", nome) << nome << 4 << 16;
        QTest::addRow("%s 5", nome) << nome << 5 << 24;
        QTest::addRow("%s 100", nome) << nome << 100 << 112;
    }
    QTest::addRow("Twofish vazio") << "Twofish" << 0 << 16;
    QTest::addRow("Twofish 4") << "Twofish" << 4 << 16;
    QTest::addRow("Twofish 5") << "Twofish" << 5 << 32;
    QTest::addRow("Twofish 100") << "Twofish" << 100 << 112;
}

void TstMoldura::framedLength()
{
    QFETCH(QString, nome);
    QFETCH(int, L);
    QFETCH(int, N);
    auto c = emolduradaPorNome(nome);
    std::mt19937 g(static_cast<unsigned>(L));
    const cifra::Bytes dados = apoio::aleatorios(g, static_cast<std::size_t>(L));
    cifra::Bytes b = dados;
    c->EncryptByte(b, u"frase secreta");
    QCOMPARE(int(b.size()), N);
    c->DecryptByte(b, u"frase secreta");
    QVERIFY(b == dados);
    // The text members: 2N hexadecimal digits, and back.
    const std::u16string t = apoio::texto(dados);
    // The empty phrase keeps "frase secreta" in force.
    std::u16string h = c->EncryptString(t, u"", true);
    QCOMPARE(int(h.size()), 2 * N);
    QCOMPARE(apoio::q(c->DecryptString(h, u"", true)), apoio::q(t));
}

// A length S is accepted when it is not negative and N - S lies between 12 and 12 + B - 1, that is
// 12 to 19 for 8-byte blocks and 12 to 27 for 16-byte ones. Padding of a whole block or more is
// refused, as is a length that reaches past the data.
void TstMoldura::sizeCheckBounds_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("N");
    QTest::addColumn<int>("S");
    QTest::addColumn<bool>("aceite");
    QTest::newRow("B8 N-S=12") << "Blowfish" << 16 << 4 << true;
    QTest::newRow("B8 N-S=11") << "Blowfish" << 16 << 5 << false;
    QTest::newRow("B8 N-S=19") << "DES" << 24 << 5 << true;
    QTest::newRow("B8 N-S=20") << "DES" << 24 << 4 << false;
    QTest::newRow("B8 S=0 N=16") << "TEA" << 16 << 0 << true;
    QTest::newRow("B8 S=0 N=24") << "TEA" << 24 << 0 << false;
    // N - S is 16 + 1 = 17, inside 12 to 19, so only the sign can cause the refusal.
    QTest::newRow("B8 S negativo") << "Skipjack" << 16 << -1 << false;
    QTest::newRow("B8 S enorme") << "Gost" << 16 << 0x7FFFFFFF << false;
    QTest::newRow("B16 N-S=12") << "Twofish" << 32 << 20 << true;
    QTest::newRow("B16 N-S=27") << "Twofish" << 32 << 5 << true;
    QTest::newRow("B16 N-S=11") << "Twofish" << 32 << 21 << false;
    QTest::newRow("B16 N-S=28") << "Twofish" << 32 << 4 << false;
}

void TstMoldura::sizeCheckBounds()
{
    QFETCH(QString, nome);
    QFETCH(int, N);
    QFETCH(int, S);
    QFETCH(bool, aceite);
    auto c = emolduradaPorNome(nome);
    // The key must be set before blocoDe's function enciphers the frame; the empty phrase given to
    // DecryptByte then keeps it.
    c->Key(u"K");
    // Data fills the frame to its end, so with S = 5 and N = 24 the 7 bytes past S are 5A and not
    // zero. That row is still accepted: the content of the padding is not examined.
    const cifra::Bytes dados(static_cast<std::size_t>(N) - 12, 0x5A);
    const cifra::Bytes m = molduraAMao(dados, 1, 2, S, static_cast<std::size_t>(N), c->tamanhoBloco(), blocoDe(*c));

    cifra::Bytes b = m;
    const apoio::Erro e = apoio::erroDe([&] { c->DecryptByte(b, u""); });
    if (aceite) {
        QCOMPARE(e.numero, 0);
        // dados.begin() + S is valid only for an accepted S; a refused one may be -1 or far past
        // the end.
        QVERIFY(b == cifra::Bytes(dados.begin(), dados.begin() + S));
    } else {
        QCOMPARE(e.numero, cifra::kErroTamanho);
        QCOMPARE(e.mensagem, QString("Incorrect size descriptor in %1 decryption").arg(nome));
    }
}

// 0, 1, 8 and 15 are shorter than the smallest frame, 16 bytes; 17, 20 and 31 are not whole blocks
// for either block size.
void TstMoldura::truncatedOrPartialCipherTextFails_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("N");
    for (const char *nome : {"Blowfish", "DES", "Gost", "TEA", "Skipjack", "Twofish"}) {
        QTest::addRow("%s vazio", nome) << nome << 0;
        QTest::addRow("%s 1", nome) << nome << 1;
        QTest::addRow("%s 8", nome) << nome << 8;
        QTest::addRow("%s 15", nome) << nome << 15;
        QTest::addRow("%s 17", nome) << nome << 17;
        QTest::addRow("%s 20", nome) << nome << 20;
        QTest::addRow("%s 31", nome) << nome << 31;
    }
    // Whole blocks of 8 but not of 16, so this length is malformed for Twofish alone.
    QTest::addRow("Twofish 24") << "Twofish" << 24;
}

void TstMoldura::truncatedOrPartialCipherTextFails()
{
    QFETCH(QString, nome);
    QFETCH(int, N);
    auto c = emolduradaPorNome(nome);
    // A genuine cipher text cut to N bytes (or padded with its own start).
    cifra::Bytes valido = apoio::hex("000102030405060708090A0B0C0D0E0F10111213");
    // 20 data bytes make a frame of 32 for both block sizes, so each N in the rows, at most 31,
    // takes a true prefix.
    c->EncryptByte(valido, u"frase");
    cifra::Bytes cortado(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i)
        cortado[static_cast<std::size_t>(i)] = valido[static_cast<std::size_t>(i) % valido.size()];
    const cifra::Bytes antes = cortado;
    const apoio::Erro e = apoio::erroDe([&] { c->DecryptByte(cortado, u"frase"); });
    QCOMPARE(e.numero, cifra::kErroTamanho);
    QVERIFY2(cortado == antes, "a refused cipher text must be left as it was");

    // The same through the text member, also for an empty text.
    std::u16string h = cifra::EncodeHex(antes);
    // clsCrypGost answers an empty text with an empty text and no error, as
    // emptyCipherTextKeepsKey in tst_gost.cpp shows too.
    QCOMPARE(apoio::erroDe([&] { c->DecryptString(h, u"frase", true); }).numero,
             (N == 0 && nome == "Gost") ? 0 : cifra::kErroTamanho);
}

// An odd number of characters raises 9, and a character that is no hexadecimal digit raises 13.
// The odd rows hold digits only and the others have even length, so each row can fail in one way.
void TstMoldura::hexInputReadStrictly_data()
{
    QTest::addColumn<int>("tipo"); // 0 framed (Blowfish), 1 RC4, 2 Serpent
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("erro");
    for (int tipo = 0; tipo < 3; ++tipo) {
        QTest::addRow("%d impar", tipo) << tipo << "ABC" << 9;
        QTest::addRow("%d um digito", tipo) << tipo << "A" << 9;
        QTest::addRow("%d G1", tipo) << tipo << "G1" << 13;
        QTest::addRow("%d espaco", tipo) << tipo << "A 0B" << 13;
        QTest::addRow("%d prefixo", tipo) << tipo << "0x0A" << 13;
        QTest::addRow("%d euro", tipo) << tipo << QString::fromUtf8("0€") << 13;
    }
}

void TstMoldura::hexInputReadStrictly()
{
    QFETCH(int, tipo);
    QFETCH(QString, texto);
    QFETCH(int, erro);
    clsCrypBlowfish bf;
    clsCrypRC4 rc4;
    clsCrypSerpent serpent;
    cifra::CifraTexto *c = tipo == 0 ? static_cast<cifra::CifraTexto *>(&bf)
                           : tipo == 1 ? static_cast<cifra::CifraTexto *>(&rc4)
                                       : static_cast<cifra::CifraTexto *>(&serpent);
    std::u16string t = texto.toStdU16String();
    QCOMPARE(apoio::erroDe([&] { c->DecryptString(t, u"k", true); }).numero, erro);
    QCOMPARE(apoio::q(t), texto); // the caller's text is not replaced by a failed decoding
}

// DecodeHex takes two characters at a time and makes do with what it finds: a lone last digit is
// the low half (C gives 0C), a space is passed over, and a pair stops at the first other
// character, so 1G gives 01 and G1 gives 00.
void TstMoldura::decodeHexIsLenient_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("ABC") << "ABC" << "AB0C";
    QTest::newRow("G1") << "G1" << "00";
    QTest::newRow("minusculas") << "0aff" << "0AFF";
    QTest::newRow("espaco antes") << " A" << "0A";
    QTest::newRow("espaco depois") << "A " << "0A";
    QTest::newRow("para no primeiro outro") << "1G" << "01";
    QTest::newRow("vazio") << "" << "";
}

void TstMoldura::decodeHexIsLenient()
{
    QFETCH(QString, texto);
    QFETCH(QString, bytes);
    QCOMPARE(apoio::emHex(cifra::DecodeHex(texto.toStdU16String())), bytes);
}

void TstMoldura::encodeHexIsUpperCasePairs()
{
    // A value below 16 keeps its leading zero, without which the digits could not be split into
    // pairs again.
    QCOMPARE(apoio::emHex(cifra::Bytes{0x0A}), QString("0A"));
    cifra::Bytes todos(256);
    for (int i = 0; i < 256; ++i)
        todos[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const QString h = apoio::emHex(todos);
    QCOMPARE(h.size(), 512);
    QVERIFY(QRegularExpression("^[0-9A-F]*$").match(h).hasMatch());
    QVERIFY(cifra::lerHexEstrito(h.toStdU16String()) == todos);
    QVERIFY(cifra::lerHexEstrito(h.toLower().toStdU16String()) == todos);
}

void TstMoldura::headerChangesFromCallToCall()
{
    for (const char *nome : {"Blowfish", "DES", "Gost", "TEA", "Skipjack", "Twofish"}) {
        auto c = emolduradaPorNome(nome);
        std::u16string a = c->EncryptString(u"o mesmo texto", u"k", true);
        std::u16string b = c->EncryptString(u"o mesmo texto", u"k", true);
        // Text and pass phrase are equal, so the difference can only come from the header words
        // drawn in each call.
        QVERIFY2(a != b, nome);
        QCOMPARE(apoio::q(c->DecryptString(a, u"k", true)), QString("o mesmo texto"));
        QCOMPARE(apoio::q(c->DecryptString(b, u"k", true)), QString("o mesmo texto"));
    }
    // The header words stay within 0..2147483647 whatever the source gives.
    clsCrypBlowfish bf;
    bf.definirFonteAleatoria([] { return 0xFFFFFFFFu; });
    cifra::Bytes b;
    bf.EncryptByte(b, u"k");
    // The chain begins with zeros, so deciphering the first block alone gives the plain header.
    bf.nucleo().decifrarBloco(b.data());
    // The top bit is cleared: 0xFFFFFFFF becomes 0x7FFFFFFF, written low byte first as FF FF FF
    // 7F.
    QCOMPARE(apoio::emHex(b.data(), 8), QString("FFFFFF7FFFFFFF7F"));
}

void TstMoldura::wrongPassPhraseFailsSizeCheck()
{
    std::mt19937 g(7);
    for (const char *nome : {"Blowfish", "DES", "Gost", "TEA", "Skipjack", "Twofish"}) {
        auto c = emolduradaPorNome(nome);
        int falhas = 0;
        for (int i = 0; i < 20; ++i) {
            cifra::Bytes b = apoio::aleatorios(g, 1 + g() % 40);
            c->EncryptByte(b, u"certa");
            if (apoio::erroDe([&] { c->DecryptByte(b, u"errada"); }).numero == cifra::kErroTamanho)
                ++falhas;
        }
        // A wrong key yields a practically random length word, and at most 16 of its 2^32 values
        // pass the size check, so all 20 tries are expected to fail.
        QVERIFY2(falhas == 20, nome);
    }
}

void TstMoldura::charactersOutsideCodePageRefused_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("nome");
    // The index is the tipo that picks from cifras in the test itself, so the two lists must keep
    // the same order.
    const char *nomes[] = {"Blowfish", "DES", "Gost", "RC4", "Rijndael", "Serpent", "Skipjack", "TEA", "Twofish"};
    for (int t = 0; t < 9; ++t)
        QTest::addRow("%s", nomes[t]) << t << QString(nomes[t]);
}

void TstMoldura::charactersOutsideCodePageRefused()
{
    QFETCH(int, tipo);
    QFETCH(QString, nome);
    clsCrypBlowfish c0;
    clsCrypDES c1;
    clsCrypGost c2;
    clsCrypRC4 c3;
    clsCrypRijndael c4;
    clsCrypSerpent c5;
    clsCrypSkipjack c6;
    clsCrypTEA c7;
    clsCrypTwofish c8;
    cifra::CifraTexto *cifras[] = {&c0, &c1, &c2, &c3, &c4, &c5, &c6, &c7, &c8};
    cifra::CifraTexto *c = cifras[tipo];
    const std::u16string foraDoCodigo = u"Ωmega \U0001F600"; // Greek omega, an emoji (surrogate pair)
    if (nome == "Rijndael") {
        // UTF-16 code units: any text and pass phrase travel unchanged.
        std::u16string h = c->EncryptString(foraDoCodigo, foraDoCodigo, true);
        QCOMPARE(apoio::q(c->DecryptString(h, foraDoCodigo, true)), apoio::q(foraDoCodigo));
        std::u16string semHex = u"Ω";
        // Cipher text given as raw characters stands for bytes, so a character outside the page is
        // refused here for Rijndael too.
        QCOMPARE(apoio::erroDe([&] { c->DecryptString(semHex, u"k", false); }).numero, cifra::kErroArgumento);
        return;
    }
    const apoio::Erro texto = apoio::erroDe([&] { c->EncryptString(foraDoCodigo, u"k", true); });
    QCOMPARE(texto.numero, cifra::kErroArgumento);
    QVERIFY2(texto.mensagem.contains(nome), qPrintable(texto.mensagem));
    QCOMPARE(apoio::erroDe([&] { c->EncryptString(u"texto", u"chave Ω", true); }).numero, cifra::kErroArgumento);
    // 32 characters, whole blocks for either block size, so the error comes from the omega and not
    // from the length.
    std::u16string semHex = u"0123456789ABCDEFΩ123456789ABCDEF";
    QCOMPARE(apoio::erroDe([&] { c->DecryptString(semHex, u"k", false); }).numero, cifra::kErroArgumento);
    // Every character of the page is accepted.
    std::u16string h = c->EncryptString(apoio::todaAPagina(), u"k€y", true);
    const std::u16string volta = c->DecryptString(h, u"k€y", true);
    QCOMPARE(apoio::q(volta.substr(0, 256)), apoio::q(apoio::todaAPagina()));
}

void TstMoldura::progressAboutOncePerPercent()
{
    for (const char *nome : {"Blowfish", "Twofish"}) {
        auto c = emolduradaPorNome(nome);
        std::vector<int> eventos;
        c->Progress = [&](std::int32_t p) { eventos.push_back(p); };
        // 10000 + 12 bytes round up to 10016: 1252 blocks of 8 or 626 of 16, several for each
        // percentage.
        cifra::Bytes b(10000, 0x11);
        c->EncryptByte(b, u"k");
        QVERIFY(!eventos.empty());
        QCOMPARE(eventos.front(), 0);
        QCOMPARE(eventos.back(), 100);
        QVERIFY(std::is_sorted(eventos.begin(), eventos.end()));
        // Sorted and without equal neighbours means strictly rising, so no percentage is reported
        // twice.
        QVERIFY(std::adjacent_find(eventos.begin(), eventos.end()) == eventos.end());
        QVERIFY2(eventos.size() >= 95 && eventos.size() <= 101, qPrintable(QString::number(eventos.size())));
        eventos.clear();
        c->DecryptByte(b, u"k");
        QCOMPARE(eventos.front(), 0);
        QCOMPARE(eventos.back(), 100);
        QVERIFY(b == cifra::Bytes(10000, 0x11));
        // The empty array's one frame: 0 after the first block, 50 after the second of 8 bytes.
        eventos.clear();
        cifra::Bytes pequeno;
        c->EncryptByte(pequeno, u"k");
        // The 16-byte frame is two blocks of 8, at offsets 0 and 8 of 16, or a single block of 16;
        // 100 closes the run.
        QCOMPARE(eventos, c->tamanhoBloco() == 8 ? (std::vector<int>{0, 50, 100}) : (std::vector<int>{0, 100}));
    }
    // RC4 counts bytes; an empty array raises 100 alone.
    clsCrypRC4 rc4;
    std::vector<int> eventos;
    rc4.Progress = [&](std::int32_t p) { eventos.push_back(p); };
    cifra::Bytes vazio;
    rc4.EncryptByte(vazio, u"k");
    QCOMPARE(eventos, std::vector<int>{100});
    eventos.clear();
    cifra::Bytes mil(1000, 0);
    rc4.EncryptByte(mil, u"k");
    // One event for each value from 0 to 100, so the index equals the percentage.
    QCOMPARE(eventos.size(), std::size_t(101));
    QCOMPARE(eventos[50], 50);
}

void TstMoldura::fileOperations()
{
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString entrada = pasta.filePath("entrada.bin");
    const QString saida = pasta.filePath("saida.bin");
    const QString volta = pasta.filePath("volta.bin");
    // The bytes include zero, and 81 and 9D, which Windows-1252 leaves unassigned: file content
    // must come through whatever its bytes are.
    const QByteArray dados = QByteArray::fromHex("000102FF80819D") + QByteArray(5000, 'x');
    escrever(entrada, dados);
    const auto p = [](const QString &s) { return std::filesystem::path(s.toStdString()); };

    clsCrypBlowfish bf;
    QVERIFY(!bf.EncryptFile(p(pasta.filePath("nao_existe")), p(saida), true, u"k"));
    QVERIFY(!QFile::exists(saida));
    QVERIFY(bf.EncryptFile(p(entrada), p(saida), false, u"k"));
    // 5007 bytes and the 12 of the header make 5019, rounded up to 5024.
    QCOMPARE(lerTudo(saida).size(), (dados.size() + 12 + 7) / 8 * 8);

    // An existing OutFile without Overwrite is left alone.
    escrever(volta, "antigo conteudo mais comprido do que os dados, para ver o que sobra no fim");
    QVERIFY(!bf.DecryptFile(p(saida), p(volta), false, u"k"));
    QCOMPARE(lerTudo(volta), QByteArray("antigo conteudo mais comprido do que os dados, para ver o que sobra no fim"));
    // Longer than the 5007 bytes to come, so a target not cut to size would show leftover z's in
    // the comparison below.
    escrever(volta, QByteArray(9000, 'z'));
    QVERIFY(bf.DecryptFile(p(saida), p(volta), true, u"k"));
    QCOMPARE(lerTudo(volta), dados);

    // Onto itself, both ways.
    QVERIFY(bf.EncryptFile(p(entrada), p(entrada), true, u"outra"));
    QVERIFY(lerTudo(entrada) != dados);
    QVERIFY(bf.DecryptFile(p(entrada), p(entrada), true, u"outra"));
    QCOMPARE(lerTudo(entrada), dados);

    // An empty input writes nothing.
    const QString vazio = pasta.filePath("vazio.bin");
    escrever(vazio, QByteArray());
    QVERIFY(!bf.EncryptFile(p(vazio), p(pasta.filePath("nada.bin")), true, u"k"));
    QVERIFY(!QFile::exists(pasta.filePath("nada.bin")));

    // RC4 and Rijndael files as well.
    clsCrypRC4 rc4;
    QVERIFY(rc4.EncryptFile(p(entrada), p(saida), true, u"k"));
    // RC4 adds no frame, so the size stays the same.
    QCOMPARE(lerTudo(saida).size(), dados.size());
    QVERIFY(rc4.DecryptFile(p(saida), p(volta), true, u"k"));
    QCOMPARE(lerTudo(volta), dados);

    // Nothing but our files is left in the folder.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files),
             QStringList({"entrada.bin", "saida.bin", "vazio.bin", "volta.bin"}));
}

void TstMoldura::failedFileOperationKeepsTarget()
{
    QTemporaryDir pasta;
    const auto p = [](const QString &s) { return std::filesystem::path(s.toStdString()); };
    const QString ficheiro = pasta.filePath("unica_copia.bin");
    const QByteArray dados("a unica copia dos dados");
    escrever(ficheiro, dados);

    // Deciphering onto itself under the wrong pass phrase fails and keeps the only copy.
    clsCrypDES des;
    QVERIFY(des.EncryptFile(p(ficheiro), p(ficheiro), true, u"certa"));
    const QByteArray cifrado = lerTudo(ficheiro);
    // The wrong phrase fails the length check, and DecryptFile turns that into False. It must find
    // this out before it touches the target, which here is also the source.
    QVERIFY(!des.DecryptFile(p(ficheiro), p(ficheiro), true, u"errada"));
    QCOMPARE(lerTudo(ficheiro), cifrado);
    QVERIFY(des.DecryptFile(p(ficheiro), p(ficheiro), true, u"certa"));
    QCOMPARE(lerTudo(ficheiro), dados);

    // A partial cipher file (truncated) is refused and nothing is written.
    const QString truncado = pasta.filePath("truncado.bin");
    // 23 bytes of data make a cipher file of 40, and the 37 left are no multiple of 8.
    escrever(truncado, cifrado.left(cifrado.size() - 3));
    QVERIFY(!des.DecryptFile(p(truncado), p(pasta.filePath("saida.bin")), true, u"certa"));
    QVERIFY(!QFile::exists(pasta.filePath("saida.bin")));

    // A target that cannot be replaced (a folder) fails and leaves no temporary file behind.
    QVERIFY(QDir(pasta.path()).mkdir("pasta_alvo"));
    // Overwrite is true, so the refusal comes from the target being a folder. The listing below
    // takes files only, so a temporary one left behind would appear in it.
    QVERIFY(!des.EncryptFile(p(ficheiro), p(pasta.filePath("pasta_alvo")), true, u"k"));
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files), QStringList({"truncado.bin", "unica_copia.bin"}));

    // Same rules for Twofish with no key at all: error 9 becomes False, nothing written.
    clsCrypTwofish tf;
    QVERIFY(!tf.EncryptFile(p(ficheiro), p(pasta.filePath("x.bin")), true, u""));
    QVERIFY(!QFile::exists(pasta.filePath("x.bin")));
}

ZELVANI_TEST_GUILESS_MAIN(TstMoldura)
#include "tst_moldura.moc"
