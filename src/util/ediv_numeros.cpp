#include "util/ediv.h"

#include "util/arredonda.h"
#include "util/casas_decimais.h"
#include "util/prompter.h"
#include "util/regionais.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

QString EDiv::Zerar(QString &Texto, int Nchar, QString &Caracter, bool blnZerarEsquerda)
{
    if (Caracter.isEmpty())
        Caracter = QStringLiteral("0");
    if (Nchar < 0)
        return QString();
    QString t = TrimBrancos(Texto);
    if (t.size() > Nchar) {
        Texto = Texto.left(Nchar);
        t = TrimBrancos(Texto);
    }
    if (t.size() == Nchar)
        return Texto;
    const QString enche(Nchar - t.size(), Caracter.at(0));
    return blnZerarEsquerda ? enche + t : t + enche;
}

QString EDiv::Zerar(const QString &Texto, int Nchar, QChar Caracter, bool blnZerarEsquerda)
{
    QString texto = Texto;
    QString caracter(Caracter);
    return Zerar(texto, Nchar, caracter, blnZerarEsquerda);
}

namespace {

// Fills empty separators as the display of amounts expects, in this order; "SSM" means none.
void acertaSeparadores(QString &SMil, QString &SDec, QString &SNegative)
{
    const DefRegionais &reg = DefRegionais::actuais();
    if (SDec.isEmpty())
        SDec = reg.SeparadorDecimal;
    if (SMil.isEmpty())
        SMil = reg.SeparadorMilhares;
    if (SDec.isEmpty())
        SDec = QStringLiteral(".");
    if (SMil.isEmpty())
        SMil = QStringLiteral(",");
    if (SNegative.isEmpty())
        SNegative = reg.SinalNegativo;
    if (SMil == u"SSM")
        SMil.clear();
}

// Size of every thousands group: the first character of the regional grouping text, when it
// is a digit other than 0; otherwise no grouping.
int tamanhoGrupo()
{
    const QString &a = DefRegionais::actuais().AgrupamentoDigitos;
    if (a.isEmpty())
        return 0;
    const char16_t c = a.front().unicode();
    return (c >= u'1' && c <= u'9') ? c - u'0' : 0;
}

// Appends the integer digits, a separator before every group of g counted from the right; a
// separator left in front of the first digit is dropped.
void escreveInteiro(QString &out, QStringView digitos, int g, const QString &SMil)
{
    const qsizetype inicio = out.size();
    const qsizetype n = digitos.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype restantes = n - i; // digits from here to the end
        if (g > 0 && restantes % g == 0)
            out += SMil;
        out += digitos[i];
    }
    if (SMil.size() == 1 && out.size() > inicio && out.at(inicio) == SMil.front())
        out.remove(inicio, 1);
}

QStringView digitosDe(quint64 v, char16_t (&buf)[24])
{
    qsizetype i = std::size(buf);
    do {
        buf[--i] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    return QStringView(buf + i, std::size(buf) - i);
}

QString fdnum(Moeda Numero, int NumDec, const QString &SMil, const QString &SDec, const QString &SNegative)
{
    const bool negativo = Numero.bruto() < 0;
    const quint64 mag = Numero.magnitude();
    NumDec = std::clamp(NumDec, 0, 4);
    const int g = tamanhoGrupo();
    const quint64 r = casas::modo1(mag, false, NumDec);

    // Decimals: none for a whole amount, else those of the rounded amount (zeros when it came
    // out whole), padded to NumDec.
    char16_t dec[4];
    int nd = 0;
    if (mag % Moeda::Escala != 0) {
        const int nf = casas::digitosFraccao(r);
        quint64 f = r % Moeda::Escala;
        for (int k = 0; k < nf; ++k) {
            dec[k] = char16_t(u'0' + f / 1000);
            f = f % 1000 * 10;
        }
        nd = nf;
    }
    while (nd < NumDec)
        dec[nd++] = u'0';

    QString out;
    out.reserve(32);
    if (mag == 0) {
        out += u'0';
    } else {
        if (negativo)
            out += SNegative;
        char16_t buf[24];
        escreveInteiro(out, digitosDe(r / Moeda::Escala, buf), g, SMil);
    }
    if (nd) {
        out += SDec;
        out.append(reinterpret_cast<const QChar *>(dec), nd);
    }
    return out;
}

QString fdnumSingle(float Numero, int NumDec, const QString &SMil, const QString &SDec, const QString &SNegative)
{
    if (!std::isfinite(Numero))
        return QString();
    const bool negativo = Numero < 0;
    const float v = std::fabs(Numero);
    NumDec = std::max(NumDec, 0);
    const int g = tamanhoGrupo();

    // With a fraction, the integer part and the decimals both come from one rounding of the
    // Single's plain text, so that a carry into the units (9.995 to 10.00) is never lost
    // between two views of the value. A whole Single keeps its exact digits.
    QString inteiro, dec;
    if (v != std::trunc(v)) {
        const DigitosDecimais d = digitosSingle(Arredonda_Single(v, NumDec, 1));
        inteiro = d.inteiro;
        dec = d.fraccao;
    } else {
        char buf[64];
        const auto fim = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 0).ptr;
        inteiro = QString::fromLatin1(buf, fim - buf);
    }
    if (dec.size() < NumDec)
        dec += QString(NumDec - dec.size(), u'0');

    QString out;
    if (v == 0) {
        out = QStringLiteral("0");
    } else {
        if (negativo)
            out += SNegative;
        escreveInteiro(out, inteiro, g, SMil);
    }
    if (!dec.isEmpty())
        out += SDec + dec;
    return out;
}

} // namespace

QString EDiv::FDNum(Moeda Numero, int NumDec, int, int, QString &SMil, QString &SDec, QString &SNegative)
{
    acertaSeparadores(SMil, SDec, SNegative);
    return fdnum(Numero, NumDec, SMil, SDec, SNegative);
}

QString EDiv::FDNum(Moeda Numero, int NumDec, const QString &SMil, const QString &SDec, const QString &SNegative)
{
    QString mil = SMil, dec = SDec, neg = SNegative;
    acertaSeparadores(mil, dec, neg);
    return fdnum(Numero, NumDec, mil, dec, neg);
}

QString EDiv::FDNumSingle(float Numero, int NumDec, int, int, QString &SMil, QString &SDec, QString &SNegative)
{
    acertaSeparadores(SMil, SDec, SNegative);
    return fdnumSingle(Numero, NumDec, SMil, SDec, SNegative);
}

QString EDiv::FDNumSingle(float Numero, int NumDec, const QString &SMil, const QString &SDec,
                          const QString &SNegative)
{
    QString mil = SMil, dec = SDec, neg = SNegative;
    acertaSeparadores(mil, dec, neg);
    return fdnumSingle(Numero, NumDec, mil, dec, neg);
}

QString EDiv::CurToSQL(Moeda curValue)
{
    // The plain text with every character other than a digit or "-" as "." is this.
    return curValue.textoPonto();
}

bool EDiv::IntToBool(int MValor)
{
    if (MValor == 1)
        return true;
    if (MValor != 0 && MValor != -1)
        Prompter::actual().alertInfo(QStringLiteral("EDIV - IntToBool"),
                                     QStringLiteral("Esta função só deve ser utilizada com valores de 1, 0 e -1!"), 2,
                                     QStringLiteral("&Ok"));
    return false;
}
