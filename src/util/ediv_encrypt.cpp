/*
 * Scrambles text one character at a time through its Windows-1252 code; the same step undoes it,
 * so Decrypt simply calls Encrypt. InverteBin does that step on a text of eight binary digits.
 * PasswordRecusada asks CaracterRecusadoEncrypt for the first character that would not survive the
 * round trip and words the refusal.
 */
#include "util/cp1252.h"
#include "util/ediv.h"
#include "util/runtime_error.h"

namespace {

// Bits inverted, then the two halves of four exchanged: its own inverse.
constexpr unsigned char embaralha(unsigned char c)
{
    // 'A' is 65: inv is 190, with halves 11 and 14, so the result is 16 * 14 + 11 = 235, and 235
    // gives 65 back.
    const unsigned inv = 255u - c;
    return static_cast<unsigned char>(16u * (inv % 16u) + inv / 16u);
}

} // namespace

QString EDiv::Encrypt(const QString &Frase)
{
    // One UTF-16 unit in, one out, so the stored text keeps the typed length.
    QString saida(Frase.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < Frase.size(); ++i) {
        const unsigned char codigo = cp1252::deUnicode(Frase[i].unicode()).value_or('?');
        saida[i] = QChar(cp1252::paraUnicode(embaralha(codigo)));
    }
    return saida;
}

QString EDiv::Decrypt(const QString &Frase) { return Encrypt(Frase); }

// Num is consumed: a positive value is left at 0. Zero or a negative value skips the loop, and
// Zerar receives an empty text.
QString EDiv::DecToBin(int &Num)
{
    QString bin;
    while (Num > 0) {
        bin.prepend(Num % 2 ? u'1' : u'0');
        Num /= 2;
    }
    return Zerar(bin, 8);
}

QString EDiv::InverteBin(const QString &Bin)
{
    QString inv = Bin;
    for (QChar &c : inv) {
        if (c == u'1')
            c = u'0';
        else if (c == u'0')
            c = u'1';
    }
    return inv.mid(4, 4) + inv.left(4);
}

int EDiv::BinToDec(const QString &Binario) { return BinToLong(Binario); }

QString EDiv::CaracterRecusadoEncrypt(const QString &Frase)
{
    for (qsizetype i = 0; i < Frase.size(); ++i) {
        const QChar c = Frase[i];
        // 'ÿ' is code 255, which embaralha turns into 0, so it is refused although the code page
        // has it.
        if (c == u'ÿ' || !cp1252::deUnicode(c.unicode())) {
            // A character beyond the 16-bit range is told whole.
            if (c.isHighSurrogate() && i + 1 < Frase.size() && Frase[i + 1].isLowSurrogate())
                return Frase.mid(i, 2);
            return QString(c);
        }
    }
    return QString();
}

QString EDiv::PasswordRecusada(const QString &Password)
{
    const QString recusado = CaracterRecusadoEncrypt(Password);
    if (recusado.isEmpty())
        return QString();
    return QStringLiteral("A password não pode conter o carácter \"") + recusado + QStringLiteral("\".");
}
