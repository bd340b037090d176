// The stored form of the mail and certificate passwords.
#include "support/main_teste.h"
#include "util/cp1252.h"
#include "util/ediv.h"
#include "util/runtime_error.h"

#include <QtTest>

// Checks the scrambling that EDiv applies to stored passwords, one character at a time through its
// Windows-1252 code. The code becomes eight binary digits, these are inverted and their halves
// swapped, and the result becomes a code again; doing this twice gives back the start. DecToBin,
// InverteBin and BinToDec are those steps, tested alone and also chained against an arithmetic
// formula. The last test covers the check that names a character which cannot make the round trip,
// and the message built from it.
class TstEncrypt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCodeTwiceIsIdentity();
    void abcExample();
    void storedCharacters_data();
    void storedCharacters();
    void keepsLengthAndOrder();
    void outsideCodePageGoesAsQuestionMark();
    void decToBin_data();
    void decToBin();
    void inverteBin_data();
    void inverteBin();
    void binToDec_data();
    void binToDec();
    void binToDecOverflow();
    void refusalCheck_data();
    void refusalCheck();
};

void TstEncrypt::everyCodeTwiceIsIdentity()
{
    QString todos;
    for (int c = 0; c < 256; ++c) {
        const QString um(QChar(cp1252::paraUnicode(static_cast<unsigned char>(c))));
        const QString cifrado = EDiv::Encrypt(um);
        QCOMPARE(cifrado.size(), 1);
        // The code formula and the digit-by-digit steps agree.
        const int inv = 255 - c;
        // Swaps the two halves of the inverted code. For "a", code 97, inv is 158, or 9 and 14 in
        // sixteens, so the result is 16 * 14 + 9 = 233.
        const int esperado = 16 * (inv % 16) + inv / 16;
        // Some codes map to Unicode values beyond a byte, such as 128 for €, so the character goes
        // back through the code table before it is compared with a number.
        QCOMPARE(int(*cp1252::deUnicode(cifrado[0].unicode())), esperado);
        // DecToBin changes its argument, leaving 0 after a positive number. Passing c itself would
        // reset the loop counter and the loop would not end.
        int num = c;
        QCOMPARE(EDiv::BinToDec(EDiv::InverteBin(EDiv::DecToBin(num))), esperado);
        QCOMPARE(EDiv::Decrypt(cifrado), um);
        todos += um;
    }
    QCOMPARE(EDiv::Decrypt(EDiv::Encrypt(todos)), todos);
    // Code 0 inverts to 255 and 255 to 0, so ÿ is stored as a NUL character. The strings must
    // therefore be handled by length, not up to a terminator.
    QCOMPARE(EDiv::Encrypt(QString(QChar(0))), QStringLiteral("ÿ"));
    QCOMPARE(EDiv::Encrypt(QStringLiteral("ÿ")), QString(QChar(0)));
}

void TstEncrypt::abcExample()
{
    const QString cifrado = EDiv::Encrypt(QStringLiteral("abc"));
    QCOMPARE(cifrado, QString::fromUtf16(u"\u00E9\u00D9\u00C9")); // codes 233, 217, 201
    QCOMPARE(EDiv::Decrypt(cifrado), QStringLiteral("abc"));
    QCOMPARE(EDiv::Encrypt(QString()), QString());
}

void TstEncrypt::storedCharacters_data()
{
    // Scrambled forms that are control characters or blanks: stored and read verbatim.
    QTest::addColumn<QString>("simples");
    QTest::addColumn<int>("codigo");
    // ç is 0xE7, which inverts to 0x18 and swaps to 0x81. That code has no character assigned in
    // Windows-1252, yet it has to survive storage.
    QTest::newRow("ç") << QStringLiteral("ç") << 0x81;
    QTest::newRow("apóstrofo") << QStringLiteral("'") << 0x8D;
    QTest::newRow("&") << QStringLiteral("&") << 0x9D;
    QTest::newRow("ö") << QStringLiteral("ö") << 0x90;
    // This row and the next three give tab, line feed, carriage return and space. Trimming or
    // normalising the stored text would lose part of the password.
    QTest::newRow("o") << QStringLiteral("o") << 0x09;
    QTest::newRow("_") << QStringLiteral("_") << 0x0A;
    QTest::newRow("/") << QStringLiteral("/") << 0x0D;
    QTest::newRow("ý") << QStringLiteral("ý") << 0x20;
    // The input is the page code of €, 0x80, not its Unicode value 0x20AC: 0x80 inverts to 0x7F
    // and swaps to 0xF7.
    QTest::newRow("€") << QStringLiteral("€") << 0xF7;
}

void TstEncrypt::storedCharacters()
{
    QFETCH(QString, simples);
    QFETCH(int, codigo);
    const QString cifrado = EDiv::Encrypt(simples);
    QCOMPARE(cifrado, QString(QChar(cp1252::paraUnicode(static_cast<unsigned char>(codigo)))));
    QCOMPARE(EDiv::Decrypt(cifrado), simples);
}

// Each character is scrambled without regard to its neighbours or position, so encrypting it alone
// must give the same result as within the phrase.
void TstEncrypt::keepsLengthAndOrder()
{
    const QString frase = QStringLiteral(" Palavra-Passe 2024! ");
    const QString cifrado = EDiv::Encrypt(frase);
    QCOMPARE(cifrado.size(), frase.size());
    for (qsizetype i = 0; i < frase.size(); ++i)
        QCOMPARE(cifrado[i], EDiv::Encrypt(QString(frase[i]))[0]);
    QCOMPARE(EDiv::Decrypt(cifrado), frase); // blanks at the ends survive
}

void TstEncrypt::outsideCodePageGoesAsQuestionMark()
{
    const QString cifrado = EDiv::Encrypt(QStringLiteral("aΩb"));
    // The replacement happens before scrambling: the stored text is that of "a?b", and the
    // original Ω cannot be recovered.
    QCOMPARE(cifrado, EDiv::Encrypt(QStringLiteral("a?b")));
    QCOMPARE(EDiv::Decrypt(cifrado), QStringLiteral("a?b"));
    // A character beyond 16 bits is two units, each a "?", so the length holds.
    QCOMPARE(EDiv::Decrypt(EDiv::Encrypt(QString::fromUtf8("x\xF0\x9F\x98\x80"))), QStringLiteral("x??"));
}

void TstEncrypt::decToBin_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<QString>("bin");
    // The argument's value after the call, since DecToBin takes it by reference and uses it up.
    QTest::addColumn<int>("depois");
    QTest::newRow("65") << 65 << "01000001" << 0;
    QTest::newRow("255") << 255 << "11111111" << 0;
    QTest::newRow("1") << 1 << "00000001" << 0;
    QTest::newRow("zero") << 0 << "00000000" << 0;
    // A negative number is not converted: the result is eight zeros and the argument keeps its
    // value.
    QTest::newRow("negativo") << -5 << "00000000" << -5;
    // The cut keeps the first eight digits from the left, so 100101100 loses its last digit, not
    // its highest.
    QTest::newRow("nove dígitos cortados") << 300 << "10010110" << 0; // 100101100
}

void TstEncrypt::decToBin()
{
    QFETCH(int, num);
    QFETCH(QString, bin);
    QFETCH(int, depois);
    // Has to run before the next comparison, which looks at what the call left in num.
    QCOMPARE(EDiv::DecToBin(num), bin);
    QCOMPARE(num, depois);
}

void TstEncrypt::inverteBin_data()
{
    QTest::addColumn<QString>("bin");
    QTest::addColumn<QString>("invertido");
    // Inverting gives 10111110, and swapping the halves gives 11101011.
    QTest::newRow("65") << "01000001" << "11101011";
    QTest::newRow("zeros") << "00000000" << "11111111";
    QTest::newRow("metades") << "11110000" << "11110000";
    // Characters other than 0 and 1 are not inverted but still move with their half: 0x10 becomes
    // 1x01 and goes behind abcd.
    QTest::newRow("outros caracteres ficam") << "0x10abcd" << "abcd1x01";
}

void TstEncrypt::inverteBin()
{
    QFETCH(QString, bin);
    QFETCH(QString, invertido);
    QCOMPARE(EDiv::InverteBin(bin), invertido);
}

void TstEncrypt::binToDec_data()
{
    QTest::addColumn<QString>("bin");
    QTest::addColumn<int>("valor");
    QTest::newRow("235") << "11101011" << 235;
    QTest::newRow("vazio") << "" << 0;
    // An unknown character keeps its place value but adds nothing: 4 + 0 + 1 = 5.
    QTest::newRow("outros contam 0") << "1x1" << 5;
    QTest::newRow("16 bits") << "1111111111111111" << 65535;
}

void TstEncrypt::binToDec()
{
    QFETCH(QString, bin);
    QFETCH(int, valor);
    QCOMPARE(EDiv::BinToDec(bin), valor);
}

void TstEncrypt::binToDecOverflow()
{
    try {
        // A 1 and 31 zeros is 2 to the power 31, one more than a 32-bit int can hold, so a
        // RuntimeError is expected instead of a wrapped negative number.
        EDiv::BinToDec(QStringLiteral("1") + QString(31, u'0'));
        QFAIL("no overflow");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), ErroNumero::Overflow);
    }
}

void TstEncrypt::refusalCheck_data()
{
    QTest::addColumn<QString>("frase");
    QTest::addColumn<QString>("recusado");
    QTest::newRow("vazio") << "" << "";
    QTest::newRow("todo no código") << QStringLiteral("Açúcar €5 ‰") << "";
    // ÿ belongs to the code page but is refused, because its scrambled form is NUL.
    QTest::newRow("ÿ vira NUL") << QStringLiteral("aÿb") << QStringLiteral("ÿ");
    // The first refused character in the text is the one returned, so Ω is named and the later ÿ
    // is not.
    QTest::newRow("fora do código") << QStringLiteral("aΩbÿ") << QStringLiteral("Ω");
    // Both halves of the surrogate pair come back together, so the message can show a whole
    // character.
    QTest::newRow("par substituto inteiro") << QString::fromUtf8("ab\xF0\x9F\x98\x80") << QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("indefinidos são do código") << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D") << "";
}

void TstEncrypt::refusalCheck()
{
    QFETCH(QString, frase);
    QFETCH(QString, recusado);
    QCOMPARE(EDiv::CaracterRecusadoEncrypt(frase), recusado);
    // The message every password screen shows names the character.
    QCOMPARE(EDiv::PasswordRecusada(frase),
             recusado.isEmpty() ? QString()
                                : QStringLiteral("A password não pode conter o carácter \"") + recusado +
                                      QStringLiteral("\"."));
    // Whatever the check lets through comes back exactly.
    if (recusado.isEmpty())
        QCOMPARE(EDiv::Decrypt(EDiv::Encrypt(frase)), frase);
}

ZELVANI_TEST_GUILESS_MAIN(TstEncrypt)
#include "tst_encrypt.moc"
