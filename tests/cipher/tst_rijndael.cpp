// Rijndael with 256-bit blocks and keys: the designers' example vectors, AES (FIPS-197 and
// nettle) through the same code at Nb = 4, a textbook form of the cipher on random keys, and
// the text, hexadecimal and file rules of the class.
#include "apoio_cifra.h"
#include "oraculo_nettle.h"
#include "support/main_teste.h"

#include "cipher/rijndael.h"
#include "cipher/cifra_em_blocos.h"
#include "cipher/rijndael_nucleo.h"

#include <QFile>
#include <QTemporaryDir>

using apoio::hex;

namespace {

// Rijndael as the definition states it, step by step on a byte state (no tables).
class RijndaelLivro {
public:
    // Expands the key into one round key of 4 * Nb bytes for each of the Nr + 1 key additions. The
    // larger of block and key sets the rounds: Nb = 8 with Nk = 4 gives 14 rounds, hence 15 round
    // keys and 480 bytes. The key length must be a multiple of 4, since Nk is its length in whole
    // words.
    RijndaelLivro(const cifra::Bytes &chave, int Nb) : m_Nb(Nb), m_Nk(static_cast<int>(chave.size() / 4))
    {
        m_Nr = std::max(m_Nb, m_Nk) + 6;
        m_w.assign(static_cast<std::size_t>(4 * m_Nb * (m_Nr + 1)), 0);
        std::copy(chave.begin(), chave.end(), m_w.begin());
        // Doubling is done in the field because a short key with a large block needs many
        // constants: Nk = 4 with Nb = 8 makes 120 words and uses 29 of them, far past 80 hex,
        // where a plain shift would lose the bit.
        std::uint8_t rcon = 1;
        for (int i = m_Nk; i < m_Nb * (m_Nr + 1); ++i) {
            std::uint8_t t[4];
            for (int j = 0; j < 4; ++j)
                t[j] = m_w[static_cast<std::size_t>(4 * (i - 1) + j)];
            if (i % m_Nk == 0) {
                // The loop below overwrites t[0] before its old value is needed for t[3]. Together
                // they rotate the word by one byte and substitute it.
                const std::uint8_t primeiro = t[0];
                for (int j = 0; j < 3; ++j)
                    t[j] = sbox(t[j + 1]);
                t[3] = sbox(primeiro);
                t[0] ^= rcon;
                rcon = xtime(rcon);
            } else if (m_Nk > 6 && i % m_Nk == 4) {
                // Only keys longer than 6 words get this extra substitution, halfway between two
                // rotations: for Nk = 8 at words 12, 20, 28 and so on.
                for (auto &b : t)
                    b = sbox(b);
            }
            for (int j = 0; j < 4; ++j)
                m_w[static_cast<std::size_t>(4 * i + j)] = m_w[static_cast<std::size_t>(4 * (i - m_Nk) + j)] ^ t[j];
        }
    }

    // Works on its own copy of the block, which must hold 4 * Nb bytes. Key 0 goes in before the
    // first round, and round r ends by adding key r.
    cifra::Bytes cifrar(cifra::Bytes s) const
    {
        chave(s, 0);
        for (int r = 1; r <= m_Nr; ++r) {
            for (auto &b : s)
                b = sbox(b);
            deslocar(s, false);
            // The last round has no column mixing, which is why decifrar can begin with the key
            // and go straight to the row shift.
            if (r < m_Nr)
                misturar(s, {2, 3, 1, 1});
            chave(s, r);
        }
        return s;
    }

    // Runs the steps of cifrar backwards, using keys Nr down to 0. The inverse mixing has to
    // follow the key addition, because cifrar mixes before it adds the key. Shift and substitution
    // may stand in either order, since one only moves bytes and the other treats them singly.
    cifra::Bytes decifrar(cifra::Bytes s) const
    {
        chave(s, m_Nr);
        for (int r = m_Nr - 1; r >= 0; --r) {
            deslocar(s, true);
            for (auto &b : s)
                b = sboxInversa(b);
            chave(s, r);
            // Key 0 was added before any mixing took place, so there is nothing to undo after it.
            if (r > 0)
                misturar(s, {14, 11, 13, 9});
        }
        return s;
    }

private:
    // Multiplies by 2 in the field of the cipher: a bit pushed out at the top comes back as 1B. So
    // 57 becomes AE, and AE becomes 15C xor 1B, cut to 8 bits: 47.
    static std::uint8_t xtime(std::uint8_t a) { return static_cast<std::uint8_t>((a << 1) ^ ((a >> 7) * 0x1B)); }
    // Adds up the doublings of a that the bits of b select. 57 times 3 is 57 xor AE, which is F9.
    static std::uint8_t mul(std::uint8_t a, std::uint8_t b)
    {
        std::uint8_t r = 0;
        for (int i = 0; i < 8; ++i, a = xtime(a))
            if (b & (1 << i))
                r ^= a;
        return r;
    }
    static std::uint8_t sbox(std::uint8_t x) { return tabelas()[0][x]; }
    static std::uint8_t sboxInversa(std::uint8_t y) { return tabelas()[1][y]; }
    // The S-box from its definition (field inverse, then the affine map), and its inverse.
    static const std::array<std::array<std::uint8_t, 256>, 2> &tabelas()
    {
        // Built on the first call and then kept, because each entry costs a search through the
        // field.
        static const auto t = [] {
            std::array<std::array<std::uint8_t, 256>, 2> r{};
            for (int x = 0; x < 256; ++x) {
                r[0][x] = sboxDefinida(static_cast<std::uint8_t>(x));
                // One pass fills both tables: 0 maps to 63, so entry 63 of the inverse receives 0.
                // No inverse entry is left out, because the S-box is a permutation.
                r[1][r[0][x]] = static_cast<std::uint8_t>(x);
            }
            return r;
        }();
        return t;
    }
    static std::uint8_t sboxDefinida(std::uint8_t x)
    {
        std::uint8_t y = 0;
        // Finds the inverse by trying the candidates. Zero has none, so the loop does not run, y
        // stays 0 and the result is the constant 63.
        for (int c = 1; c < 256 && x; ++c)
            if (mul(x, static_cast<std::uint8_t>(c)) == 1)
                y = static_cast<std::uint8_t>(c);
        std::uint8_t r = 0;
        for (int i = 0; i < 8; ++i) {
            // Output bit i is the xor of five bits of y, taken cyclically, and bit i of 63. For x
            // = 1 the inverse is 1, which sets bits 0 to 4, and 1F xor 63 gives 7C.
            const int bit = ((y >> i) ^ (y >> ((i + 4) % 8)) ^ (y >> ((i + 5) % 8)) ^ (y >> ((i + 6) % 8))
                             ^ (y >> ((i + 7) % 8)) ^ (0x63 >> i)) & 1;
            r |= static_cast<std::uint8_t>(bit << i);
        }
        return r;
    }
    // Adding a round key is an xor and so its own inverse, which lets both directions share this
    // method.
    void chave(cifra::Bytes &s, int r) const
    {
        for (int i = 0; i < 4 * m_Nb; ++i)
            s[static_cast<std::size_t>(i)] ^= m_w[static_cast<std::size_t>(4 * m_Nb * r + i)];
    }
    void deslocar(cifra::Bytes &s, bool inverso) const
    {
        // Rows 1 to 3 move by 1, 2 and 3 columns for blocks of 4 or 6 words, but by 1, 3 and 4 for
        // 8 words.
        const int desl[4] = {0, 1, m_Nb == 8 ? 3 : 2, m_Nb == 8 ? 4 : 3};
        // Reading from a copy is necessary, as a row written in place would overwrite columns
        // still to be read.
        const cifra::Bytes a = s;
        for (int r = 1; r < 4; ++r)
            for (int c = 0; c < m_Nb; ++c) {
                // Adding m_Nb keeps the remainder from going negative: with Nb = 4, column 0 and a
                // shift of 3, the inverse reads column 1, where the forward direction reads column
                // 3.
                const int de = inverso ? (c - desl[r] + m_Nb) % m_Nb : (c + desl[r]) % m_Nb;
                s[static_cast<std::size_t>(4 * c + r)] = a[static_cast<std::size_t>(4 * de + r)];
            }
    }
    // Multiplies each column by the matrix whose first row is m and whose further rows are m
    // rotated. The rows {2, 3, 1, 1} and {14, 11, 13, 9} undo each other. Both xor to 1, so a
    // column of four equal bytes passes through unchanged, a handy check when changing this.
    void misturar(cifra::Bytes &s, std::array<std::uint8_t, 4> m) const
    {
        for (int c = 0; c < m_Nb; ++c) {
            std::uint8_t a[4];
            for (int r = 0; r < 4; ++r)
                a[r] = s[static_cast<std::size_t>(4 * c + r)];
            for (int r = 0; r < 4; ++r)
                s[static_cast<std::size_t>(4 * c + r)] = mul(a[r], m[0]) ^ mul(a[(r + 1) % 4], m[1])
                                                         ^ mul(a[(r + 2) % 4], m[2]) ^ mul(a[(r + 3) % 4], m[3]);
        }
    }

    int m_Nb, m_Nk, m_Nr;
    // Word i of the expanded key starts at byte 4 * i, and round key r at byte 4 * m_Nb * r.
    cifra::Bytes m_w;
};

QByteArray lerTudo(const QString &caminho)
{
    // A file that cannot be opened reads as empty, so callers must compare size or contents to
    // notice it.
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Proceeds from the single-block core outwards. External references cover RijndaelNucleo at Nb =
// 4, RijndaelLivro covers the wider blocks, and the remaining slots go through clsCrypRijndael.
// Those later slots depend on the plain layout: a 4-byte little-endian length followed by the
// UTF-16 bytes, filled up to 32-byte blocks that are enciphered independently under a 32-byte key.
class TstRijndael : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void designersVectors_data();
    void designersVectors();
    void aesMatchesNettle();
    void matchesTextbookForm();
    void cipherTextLengths();
    void deterministicAndBlockwise();
    void passPhraseRules();
    void hexReadStrictly_data();
    void hexReadStrictly();
    void wrongOrDamagedCipherTextRaises();
    void emptyTextRaises();
    void files();
};

void TstRijndael::designersVectors_data()
{
    QTest::addColumn<int>("Nb");
    QTest::addColumn<QByteArray>("chave");
    QTest::addColumn<QByteArray>("claro");
    QTest::addColumn<QString>("cifrado");
    const QByteArray k256("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
    const QByteArray p128("00112233445566778899AABBCCDDEEFF");
    // left counts hexadecimal digits, so 32, 48 and 64 digits make keys of 16, 24 and 32 bytes.
    QTest::newRow("FIPS-197 AES-128") << 4 << k256.left(32) << p128 << "69C4E0D86A7B0430D8CDB78070B4C55A";
    QTest::newRow("FIPS-197 AES-192") << 4 << k256.left(48) << p128 << "DDA97CA4864CDFE06EAF70A0EC0D7191";
    QTest::newRow("FIPS-197 AES-256") << 4 << k256 << p128 << "8EA2B7CA516745BFEAFC49904B496089";
    // The example vectors of the Rijndael designers for every block and key length.
    const QByteArray k("2B7E151628AED2A6ABF7158809CF4F3C762E7160F38B4DA56A784D9045190CFE");
    const QByteArray p("3243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C8");
    QTest::newRow("B128 K128") << 4 << k.left(32) << p.left(32) << "3925841D02DC09FBDC118597196A0B32";
    QTest::newRow("B128 K192") << 4 << k.left(48) << p.left(32) << "F9FB29AEFC384A250340D833B87EBC00";
    QTest::newRow("B128 K256") << 4 << k << p.left(32) << "1A6E6C2C662E7DA6501FFB62BC9E93F3";
    QTest::newRow("B256 K256") << 8 << k << p << "A49406115DFB30A40418AAFA4869B7C6A886FF31602A7DD19C889DC64F7E4E7A";
}

void TstRijndael::designersVectors()
{
    QFETCH(int, Nb);
    QFETCH(QByteArray, chave);
    QFETCH(QByteArray, claro);
    QFETCH(QString, cifrado);
    const cifra::Bytes k = hex(chave.constData());
    const cifra::RijndaelNucleo r(k.data(), static_cast<int>(k.size() / 4), Nb);
    const cifra::Bytes p = hex(claro.constData());
    cifra::Bytes c(p.size()), volta(p.size());
    r.cifrarBloco(p.data(), c.data());
    QCOMPARE(apoio::emHex(c), cifrado);
    r.decifrarBloco(c.data(), volta.data());
    QVERIFY(volta == p);
}

void TstRijndael::aesMatchesNettle()
{
    const OraculoNettle *nettle = OraculoNettle::carregar();
    if (!nettle)
        QSKIP("nettle is not on this machine");
    auto ctx = OraculoNettle::contexto();
    std::mt19937 g(197);
    for (int i = 0; i < 300; ++i) {
        // Cycles through 4, 6 and 8 words, giving 100 keys of each AES length.
        const int Nk = 4 + 2 * (i % 3);
        const cifra::Bytes k = apoio::aleatorios(g, static_cast<std::size_t>(4 * Nk));
        const cifra::Bytes p = apoio::aleatorios(g, 16);
        std::uint8_t esperado[16];
        if (Nk == 4) {
            nettle->aes128Chave(ctx.get(), k.data());
            nettle->aes128Cifrar(ctx.get(), 16, esperado, p.data());
        } else if (Nk == 6) {
            nettle->aes192Chave(ctx.get(), k.data());
            nettle->aes192Cifrar(ctx.get(), 16, esperado, p.data());
        } else {
            nettle->aes256Chave(ctx.get(), k.data());
            nettle->aes256Cifrar(ctx.get(), 16, esperado, p.data());
        }
        const cifra::RijndaelNucleo r(k.data(), Nk, 4);
        std::uint8_t c[16];
        r.cifrarBloco(p.data(), c);
        QCOMPARE(apoio::emHex(c, 16), apoio::emHex(esperado, 16));
    }
}

void TstRijndael::matchesTextbookForm()
{
    std::mt19937 g(8);
    for (int i = 0; i < 60; ++i) {
        // Nb alternates while Nk changes every second round, so six rounds visit all six pairs and
        // the 60 rounds visit each pair ten times.
        const int Nb = i % 2 == 0 ? 8 : 6;
        const int Nk = 4 + 2 * ((i / 2) % 3);
        const cifra::Bytes k = apoio::aleatorios(g, static_cast<std::size_t>(4 * Nk));
        const cifra::Bytes p = apoio::aleatorios(g, static_cast<std::size_t>(4 * Nb));
        const RijndaelLivro livro(k, Nb);
        const cifra::RijndaelNucleo r(k.data(), Nk, Nb);
        cifra::Bytes c(p.size()), d(p.size());
        r.cifrarBloco(p.data(), c.data());
        // Deciphers the random block itself instead of c. A mere round trip would miss an error
        // that both directions of the core share.
        r.decifrarBloco(p.data(), d.data());
        QCOMPARE(apoio::emHex(c), apoio::emHex(livro.cifrar(p)));
        QCOMPARE(apoio::emHex(d), apoio::emHex(livro.decifrar(p)));
    }
}

void TstRijndael::cipherTextLengths()
{
    clsCrypRijndael r;
    QCOMPARE(r.EncryptString(u"a", u"k", true).size(), std::size_t(64));
    // 14 characters take 28 bytes, which with the 4-byte length exactly fill one block, or 64
    // digits. A 15th makes 34 bytes and needs a second block.
    QCOMPARE(r.EncryptString(std::u16string(14, u'x'), u"k", true).size(), std::size_t(64));
    QCOMPARE(r.EncryptString(std::u16string(15, u'x'), u"k", true).size(), std::size_t(128));
    // Without hexadecimal output there is one character per byte, so the same two blocks give 64.
    QCOMPARE(r.EncryptString(std::u16string(15, u'x'), u"k", false).size(), std::size_t(64));
    // Any UTF-16 text, NUL and the whole page included, comes back unchanged.
    const std::u16string t = apoio::todaAPagina() + u"Ωмир😀";
    std::u16string c = r.EncryptString(t, u"k", true);
    QCOMPARE(apoio::q(r.DecryptString(c, u"k", true)), apoio::q(t));
    std::u16string semHex = r.EncryptString(t, u"k", false);
    QCOMPARE(apoio::q(r.DecryptString(semHex, u"k", false)), apoio::q(t));
    // Without hexadecimal input, the caller's text is replaced by its hexadecimal form.
    QCOMPARE(apoio::q(semHex), apoio::q(c));
}

void TstRijndael::deterministicAndBlockwise()
{
    clsCrypRijndael r;
    // All three texts have 17 characters, so the length at the head of the first block is the
    // same. The 14 characters after it are also shared, and the difference falls in the second
    // block. Texts of different lengths would already differ in the first.
    const std::u16string a = r.EncryptString(u"abcdefghijklmn-um", u"k", true);
    const std::u16string b = r.EncryptString(u"abcdefghijklmn-um", u"k", true);
    const std::u16string c = r.EncryptString(u"abcdefghijklmn-xy", u"k", true);
    QCOMPARE(apoio::q(a), apoio::q(b));
    QCOMPARE(apoio::q(a.substr(0, 64)), apoio::q(c.substr(0, 64)));
    QVERIFY(a.substr(64) != c.substr(64));
}

void TstRijndael::passPhraseRules()
{
    clsCrypRijndael r;
    const std::u16string dezasseis = u"0123456789abcdef";
    // Sixteen characters supply the 32 key bytes as UTF-16, so a 17th changes nothing.
    QCOMPARE(apoio::q(r.EncryptString(u"t", dezasseis + u"X", true)), apoio::q(r.EncryptString(u"t", dezasseis + u"Y", true)));
    // A short pass phrase is filled up with zeros, which makes a trailing NUL indistinguishable
    // from none.
    QCOMPARE(apoio::q(r.EncryptString(u"t", u"ab", true)), apoio::q(r.EncryptString(u"t", std::u16string(u"ab") + u'\0', true)));
    const std::u16string vazia = r.EncryptString(u"t", u"", true);
    QVERIFY(vazia != r.EncryptString(u"t", std::u16string(1, u'\x01'), true));
    // DecryptString may rewrite the text it is given, so the constant needs a modifiable copy.
    std::u16string copia = vazia;
    QCOMPARE(apoio::q(r.DecryptString(copia, u"", true)), QString("t"));
}

void TstRijndael::hexReadStrictly_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("erro");
    // No digits or an odd number of them give error 9.
    QTest::newRow("vazio") << "" << 9;
    QTest::newRow("um digito") << "A" << 9;
    QTest::newRow("63 digitos") << QString(63, '0') << 9;
    // 64 characters are the right length for one block, so here the digits themselves are at
    // fault, and the error is 13.
    QTest::newRow("ZZ e 62 digitos") << "ZZ" + QString(62, '0') << 13;
    // 62 digits read correctly but yield 31 bytes, not a whole block, so the size error comes from
    // the decryption and not from the reading.
    QTest::newRow("31 bytes") << QString(62, '0') << int(cifra::kErroTamanho);
}

void TstRijndael::hexReadStrictly()
{
    QFETCH(QString, texto);
    QFETCH(int, erro);
    clsCrypRijndael r;
    std::u16string t = texto.toStdU16String();
    QCOMPARE(apoio::erroDe([&] { r.DecryptString(t, u"k", true); }).numero, erro);
    // Lower-case digits are read as well.
    std::u16string minusculas = QString::fromStdU16String(r.EncryptString(u"abc", u"k", true)).toLower().toStdU16String();
    QCOMPARE(apoio::q(r.DecryptString(minusculas, u"k", true)), QString("abc"));
}

void TstRijndael::wrongOrDamagedCipherTextRaises()
{
    clsCrypRijndael r;
    int falhas = 0;
    for (int i = 0; i < 50; ++i) {
        std::u16string c = r.EncryptString(u"palavra " + std::u16string(static_cast<std::size_t>(i), u'x'), u"certa", true);
        // Under the wrong key the stored length deciphers to an arbitrary number, which is
        // normally impossible for the buffer.
        const apoio::Erro e = apoio::erroDe([&] { r.DecryptString(c, u"errada", true); });
        falhas += e.numero == cifra::kErroTamanho;
        // Leaves room for an arbitrary length that happens to look valid. Since texts and pass
        // phrases are fixed, the count checked after the loop is nevertheless the same on each
        // run.
        QVERIFY(e.numero == 0 || e.mensagem == "Incorrect size descriptor in Rijndael decryption");
    }
    QCOMPARE(falhas, 50);
    // Stored lengths that no valid buffer holds: 0, odd, more than the buffer leaves.
    for (std::uint32_t L : {0u, 3u, 30u, 0x80000000u}) {
        cifra::Bytes buffer(32, 0);
        // 30 is even but exceeds the 28 bytes left after the length field, 3 would split a UTF-16
        // unit, and 0x80000000 would turn negative in a signed 32-bit integer.
        cifra::gravarLE32(L, buffer.data());
        std::uint8_t k[32] = {};
        // Enciphers in place with the core, bypassing the normal encryption, which would write a
        // correct length.
        cifra::RijndaelNucleo(k, 8, 8).cifrarBloco(buffer.data(), buffer.data());
        QCOMPARE(apoio::erroDe([&] { cifra::decifrarRijndael(buffer, {}); }).numero, cifra::kErroTamanho);
    }
    // 28 is the most the first block can hold.
    cifra::Bytes cheio(32, 0);
    cifra::gravarLE32(28, cheio.data());
    std::uint8_t k[32] = {};
    cifra::RijndaelNucleo(k, 8, 8).cifrarBloco(cheio.data(), cheio.data());
    QCOMPARE(cifra::decifrarRijndael(cheio, {}).size(), std::size_t(28));
}

void TstRijndael::emptyTextRaises()
{
    clsCrypRijndael r;
    QCOMPARE(apoio::erroDe([&] { r.EncryptString(u"", u"k", true); }).numero, 9);
    std::u16string vazio;
    // The text is not read as hexadecimal here, so the error does not depend on the digit checks.
    QCOMPARE(apoio::erroDe([&] { r.DecryptString(vazio, u"k", false); }).numero, 9);
}

void TstRijndael::files()
{
    QTemporaryDir pasta;
    const auto p = [](const QString &s) { return std::filesystem::path(s.toStdString()); };
    clsCrypRijndael r;
    // 10 and 14 bytes fit in one block and 15 do not: a file byte becomes a 2-byte character, so
    // 14 take 28 + 4 = 32 bytes and 15 take 34.
    for (int n : {10, 14, 15}) {
        QByteArray dados(n, 'a');
        dados[0] = char(0x80);
        // A zero near the start shows that the contents are handled by length and do not end at a
        // NUL.
        dados[1] = 0;
        const QString entrada = pasta.filePath(QString("e%1").arg(n));
        QFile f(entrada);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dados);
        f.close();
        const QString cifrado = pasta.filePath(QString("c%1").arg(n));
        const QString volta = pasta.filePath(QString("v%1").arg(n));
        QVERIFY(r.EncryptFile(p(entrada), p(cifrado), false, u"frase"));
        QCOMPARE(lerTudo(cifrado).size(), n <= 14 ? 32 : 64);
        QVERIFY(r.DecryptFile(p(cifrado), p(volta), false, u"frase"));
        QCOMPARE(lerTudo(volta), dados);
        // Byte 80 travels as the character U+20AC, whose UTF-16 bytes are AC 20.
        const QByteArray c = lerTudo(cifrado);
        const cifra::Bytes claro = cifra::decifrarRijndael(cifra::Bytes(c.begin(), c.end()), cifra::paraUtf16(u"frase"));
        // The last two zero bytes are the NUL stored in dados[1]. The length field is already gone
        // from the result.
        QCOMPARE(apoio::emHex(claro.data(), 4), QString("AC200000"));
        // A failed decryption returns false and must leave the existing output as it was, even
        // with the third argument true.
        QVERIFY(!r.DecryptFile(p(cifrado), p(volta), true, u"outra"));
        QCOMPARE(lerTudo(volta), dados);
    }
    const QString vazio = pasta.filePath("vazio");
    QFile f(vazio);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // An empty file is reported through the return value, where an empty text raises, and no
    // output file may be left behind.
    QVERIFY(!r.EncryptFile(p(vazio), p(pasta.filePath("nada")), true, u"k"));
    QVERIFY(!QFile::exists(pasta.filePath("nada")));
}

ZELVANI_TEST_GUILESS_MAIN(TstRijndael)
#include "tst_rijndael.moc"
