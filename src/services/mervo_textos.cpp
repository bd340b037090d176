/*
 * Cleans, converts, formats and checks texts, from removing characters to validating a NIB and a
 * Portuguese tax number. The methods keep no state between calls, but those that read or format
 * numbers take the separators from the current regional settings, so their results vary with
 * these. The private helpers do the shared work of replacing, removing accents, reading numbers
 * and rounding digit texts. The two validators run their length and digit checks before any
 * check-digit sum, because the sum turns characters straight into numbers. Only the tax number
 * check talks to the user.
 */
#include "services/mervo.h"
#include "util/cp1252.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/regionais.h"
#include "util/runtime_error.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

bool vazioOuBrancos(const QString &s) { return EDiv::TrimBrancos(s).isEmpty(); }

// Plain 0 to 9 only, not the digits of other scripts, which is what lets the check-digit sums
// subtract '0' from a character.
bool digito(QChar c) { return c >= u'0' && c <= u'9'; }

// Walks the text replacing every occurrence of `procura` (never overlapping); an empty
// `procura` matches at every position and so replaces every character.
QString substitui(const QString &texto, const QString &procura, const QString &substituto, Qt::CaseSensitivity cs)
{
    // A text of blanks alone comes back empty, even when blanks are not what is being replaced.
    if (vazioOuBrancos(texto))
        return QString();
    QString saida;
    saida.reserve(texto.size());
    qsizetype i = 0;
    while (i < texto.size()) {
        if (i + procura.size() <= texto.size() && QStringView(texto).mid(i, procura.size()).compare(procura, cs) == 0) {
            saida += substituto;
            // Stepping past the whole match keeps matches apart: "aaa" with "aa" replaced by "b"
            // gives "ba". The minimum of one keeps the loop moving when procura is empty.
            i += std::max<qsizetype>(procura.size(), 1);
        } else {
            saida += texto[i];
            ++i;
        }
    }
    return saida;
}

// Swaps one character for one, so a text keeps its length. Punctuation in the last group becomes
// an underscore, and a character in no group, such as a blank or a digit, is returned unchanged.
QChar semAcento(QChar c)
{
    struct Grupo {
        const char16_t *letras;
        char16_t fica;
    };
    static constexpr std::array<Grupo, 15> grupos{{
        {u"ÃÁÀÂÄ", u'A'}, {u"ãáàâä", u'a'}, {u"ÈÉÊË", u'E'}, {u"èéêë", u'e'}, {u"ÌÍÎÏ", u'I'},
        {u"ìíîï", u'i'}, {u"ÓÒÔÕÖ", u'O'}, {u"óòôõö", u'o'}, {u"ÙÚÛÜ", u'U'}, {u"ùúûü", u'u'},
        {u"Ñ", u'N'}, {u"ñ", u'n'}, {u"Ç", u'C'}, {u"ç", u'c'},
        {u".,!#$%&/()=?«»{}[]£§;:-ºª^~*+¨´`€<>|@\\\"", u'_'},
    }};
    for (const Grupo &g : grupos)
        for (const char16_t *p = g.letras; *p; ++p)
            if (c.unicode() == *p)
                return QChar(g.fica);
    return c;
}

// A short text that reads as a number: optional sign, digits, at most one decimal separator
// and thousands separators, with at least one digit; blanks around it are allowed.
bool lidoComoNumero(const QString &texto)
{
    const QString t = EDiv::TrimBrancos(texto);
    const DefRegionais &r = DefRegionais::actuais();
    bool algumDigito = false;
    bool decimal = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        const QStringView um = QStringView(t).mid(i, 1);
        algumDigito = algumDigito || digito(c);
        const bool sinal = i == 0 && (c == u'+' || c == u'-');
        const bool separadorDecimal = !decimal && um == r.SeparadorDecimal;
        // Thousands separators count only before the decimal one, and their spacing is not
        // checked. With a decimal comma and a thousands point, "1.234,5" passes and "1,234.5" does
        // not.
        const bool separadorMilhares = !decimal && um == r.SeparadorMilhares;
        if (!digito(c) && !sinal && !separadorDecimal && !separadorMilhares)
            return false;
        decimal = decimal || separadorDecimal;
    }
    return algumDigito;
}

// A whole numeric text (sign, digits, regional decimals, exponent), as the original's
// implicit conversion read it.
std::optional<double> leNumero(const QString &texto)
{
    const QString t = EDiv::TrimBrancos(texto);
    const QString dec = QRegularExpression::escape(DefRegionais::actuais().SeparadorDecimal);
    // The separator is escaped because a bare point would match any character. Thousands
    // separators are not accepted here, unlike in lidoComoNumero. With a decimal comma, "1,5e3"
    // reads as 1500.
    const QRegularExpression forma(QStringLiteral("^[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)?$").arg(dec));
    if (t.isEmpty() || !forma.match(t).hasMatch())
        return std::nullopt;
    QString ponto = t;
    if (!dec.isEmpty())
        ponto.replace(DefRegionais::actuais().SeparadorDecimal, QStringLiteral("."));
    bool ok = false;
    const double v = ponto.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Adds one unit to the last digit of a text of decimal digits.
void somaUm(QString &digitos)
{
    // The carry runs leftwards through the nines: "199" becomes "200", and "999" grows to "1000",
    // so callers can't rely on the length staying the same.
    qsizetype i = digitos.size() - 1;
    for (; i >= 0; --i) {
        if (digitos[i] == u'9') {
            digitos[i] = u'0';
        } else {
            digitos[i] = QChar(digitos[i].unicode() + 1);
            return;
        }
    }
    digitos.prepend(u'1');
}

QString agrupa(const QString &inteiro, const QString &separador)
{
    QString saida;
    for (qsizetype i = 0; i < inteiro.size(); ++i) {
        // Groups are counted from the right: in "1234567" separators go in where six and three
        // digits remain. The test on i keeps one from leading a text such as "123".
        if (i > 0 && (inteiro.size() - i) % 3 == 0)
            saida += separador;
        saida += inteiro[i];
    }
    return saida;
}

constexpr auto kTituloContribuinte = u"Controlo de Nº. de Contribuinte.";
constexpr auto kTituloContribuinteErro = u"Controlo de Nº. de Contribuinte!";

} // namespace

// Each character is compared with the whole of strTipoEspaco, so an empty or longer one removes
// nothing.
QString Mervo::Tirar_Espacos_str(const QString &strString, const QString &strTipoEspaco)
{
    if (vazioOuBrancos(strString))
        return QString();
    QString saida;
    saida.reserve(strString.size());
    for (const QChar c : strString)
        if (QStringView(&c, 1) != strTipoEspaco)
            saida += c;
    return saida;
}

QString Mervo::Tirar_Letras_e_Substituir_str(const QString &strString, const QString &strTipoCaracter,
                                             const QString &strTipoCaracterSubstituir)
{
    return substitui(strString, strTipoCaracter, strTipoCaracterSubstituir, Qt::CaseSensitive);
}

// Unlike the method above it ignores case. It knows no word boundaries, so a match inside a longer
// word is replaced too.
QString Mervo::Tirar_Palavras_str(const QString &strString, const QString &strPalavra,
                                  const QString &strPalavraSubstituta)
{
    return substitui(strString, strPalavra, strPalavraSubstituta, Qt::CaseInsensitive);
}

// Works for any single leading character: with "0", "00120" gives "120" and "000" gives an empty
// text, not "0".
QString Mervo::Tirar_Zeros_Esquerda_str(const QString &strString, const QString &strTipoCaracter)
{
    if (vazioOuBrancos(strString))
        return QString();
    qsizetype i = 0;
    while (i < strString.size() && QStringView(strString).mid(i, 1) == strTipoCaracter)
        ++i;
    return strString.mid(i);
}

QString Mervo::TiraPontos(const QString &strContaCP)
{
    QString s = EDiv::TrimBrancos(strContaCP);
    s.remove(u'.');
    return s;
}

// Each line-break character becomes its own blank, so a CR LF pair leaves two and the length is
// unchanged.
QString Mervo::Tira_Enter_Texto_str(const QString &strTexto)
{
    QString s = strTexto;
    for (QChar &c : s)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return s;
}

// strExcepcao is one extra character to keep: with ",", "12,5 kg" gives "12,5". A longer one
// matches nothing.
QString Mervo::Tira_Letras_dos_Numeros(const QString &strConteudo, const QString &strExcepcao)
{
    QString saida;
    for (const QChar c : strConteudo)
        if (digito(c) || QStringView(&c, 1) == strExcepcao)
            saida += c;
    return saida;
}

// Drops a two-character prefix, so "PT123" gives "123". When those two characters read as a number
// there is no prefix, and the answer is empty, not the text itself: "12345" gives nothing.
QString Mervo::Tira_Primeiras_DUAS_Letras(const QString &strConteudo)
{
    const QString t = EDiv::TrimBrancos(strConteudo);
    if (lidoComoNumero(t.left(2)))
        return QString();
    return t.mid(2);
}

// Counts single characters, ignoring case; a strLetra_a_Contar longer than one character gives
// zero.
qint32 Mervo::ContaLetras_lng(const QString &strTexto, const QString &strLetra_a_Contar)
{
    if (vazioOuBrancos(strLetra_a_Contar))
        return 0;
    qint32 n = 0;
    for (const QChar c : strTexto)
        if (QStringView(&c, 1).compare(strLetra_a_Contar, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

QString Mervo::Inverte_Texto(const QString &strTexto)
{
    // Reversed by characters: a pair of surrogates stays in its order.
    QString saida;
    saida.reserve(strTexto.size());
    for (qsizetype i = strTexto.size(); i > 0;) {
        if (i >= 2 && strTexto[i - 1].isLowSurrogate() && strTexto[i - 2].isHighSurrogate()) {
            saida += strTexto.mid(i - 2, 2);
            i -= 2;
        } else {
            saida += strTexto[--i];
        }
    }
    return saida;
}

QString Mervo::TiraAcentos(const QString &strTexto, bool blnApenasAcentos)
{
    Q_UNUSED(blnApenasAcentos); // the punctuation goes either way
    QString s = strTexto;
    for (QChar &c : s)
        c = semAcento(c);
    return s;
}

// Accented letters pass as their plain letter, while blanks and punctuation are refused. An empty
// text passes, so a caller that needs content must test for it.
bool Mervo::VerConteudoAZ09(const QString &strValue)
{
    for (const QChar c : strValue) {
        // Outside the code page a character reads as "?", which is refused.
        const int codigo = cp1252::deUnicode(c.unicode()).value_or('?');
        if (codigo >= '0' && codigo <= '9')
            continue;
        // semAcento works on Unicode, so the code goes back through the code page first.
        // Punctuation it turns into an underscore fails the letter test below.
        const int plano = cp1252::deUnicode(semAcento(QChar(cp1252::paraUnicode(static_cast<unsigned char>(codigo))))
                                                .unicode())
                              .value_or('?');
        if (!((plano >= 'A' && plano <= 'Z') || (plano >= 'a' && plano <= 'z')))
            return false;
    }
    return true;
}

// True for an empty text as well; the validators below settle the length before they rely on it.
bool Mervo::VerSeNumerico(const QString &strValue)
{
    return std::all_of(strValue.cbegin(), strValue.cend(), digito);
}

// The two separator arguments act as switches: only whether they are empty matters, and the
// characters written come from the regional settings. With a decimal comma and a thousands point,
// 1234.5 with two decimals and both switches on gives "1.234,50".
QString Mervo::FormatValores_str(double dblValor, int lngDecimais, const QString &strSeparador_Decimas,
                                 const QString &strSeparador_Grupos)
{
    if (!std::isfinite(dblValor))
        throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Overflow"), QStringLiteral("FormatValores_str"));
    const DefRegionais &r = DefRegionais::actuais();
    // A count outside 1 to 6 means no decimals at all, not the nearest limit.
    const int zeros = lngDecimais >= 1 && lngDecimais <= 6 ? lngDecimais : 0;
    // Without a decimal separator the pattern's zeros are further integer places.
    const bool comDecimal = zeros > 0 && !strSeparador_Decimas.isEmpty();
    const int casas = comDecimal ? zeros : 0;
    // With two decimals but no decimal separator the integer part is at least three digits, so 5
    // gives "005".
    const int minimoInteiro = comDecimal ? 1 : 1 + zeros;

    // The shortest text that reads back as the same double, so 2.675 rounds as typed.
    const QString texto = QString::number(std::fabs(dblValor), 'f', QLocale::FloatingPointShortest);
    const qsizetype ponto = texto.indexOf(u'.');
    QString inteiro = ponto < 0 ? texto : texto.left(ponto);
    QString fraccao = ponto < 0 ? QString() : texto.mid(ponto + 1);
    // One digit beyond the wanted places must exist, because it decides the rounding. For 2.675
    // with two places the kept digits are "267" and the next one is 5, so they become "268".
    fraccao = fraccao.leftJustified(casas + 1, u'0');
    QString digitos = inteiro + fraccao.left(casas);
    if (fraccao[casas] >= u'5') // halves away from zero
        somaUm(digitos);
    // Split from the right, because rounding may have added a digit on the left: 9.999 with two
    // places becomes "1000", which splits into "10" and "00".
    inteiro = digitos.left(digitos.size() - casas);
    fraccao = digitos.right(casas);
    inteiro.remove(QRegularExpression(QStringLiteral("^0+")));
    inteiro = inteiro.rightJustified(minimoInteiro, u'0');

    QString saida = strSeparador_Grupos.isEmpty() ? inteiro : agrupa(inteiro, r.SeparadorMilhares);
    if (casas > 0)
        saida += r.SeparadorDecimal + fraccao;
    // Judged on the rounded digits, so -0.001 with two places shows no minus sign.
    const bool zero = !digitos.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (dblValor < 0 && !zero)
        saida.prepend(u'-');
    return saida;
}

// An empty text or a failed check gives false, but a text that is no number at all throws, so
// callers must be ready for both.
bool Mervo::ValidaNib(const QString &Nib)
{
    if (Nib.isEmpty())
        return false;
    const std::optional<double> valor = leNumero(Nib);
    if (!valor)
        throw RuntimeError(ErroNumero::TiposIncompativeis, QStringLiteral("Type mismatch"), QStringLiteral("ValidaNib"));
    // The limits apply to the value, where leading zeros don't count: a NIB opening with 0007 is
    // worth at least 7e17 and stays within them.
    if (*valor < 1e17 || *valor > 1e21)
        return false;
    static constexpr std::array<int, 9> bancos{7, 10, 12, 18, 32, 33, 35, 36, 43};
    // The first four characters are compared as a number, so "0035" matches 35 in the list.
    const std::optional<double> banco = leNumero(Nib.left(4));
    if (!banco || std::find(bancos.begin(), bancos.end(), *banco) == bancos.end())
        return false;
    // Only a plain 21-digit text has the digits the check reads.
    if (Nib.size() != 21 || !VerSeNumerico(Nib))
        return false;
    // One weight per digit, in order: each is ten times its right-hand neighbour modulo 97, and
    // the last is 100 modulo 97. Reordering or dropping one breaks the check.
    static constexpr std::array<int, 19> pesos{73, 17, 89, 38, 62, 45, 53, 15, 50, 5,
                                               49, 34, 81, 76, 27, 90, 9, 30, 3};
    int soma = 0;
    for (int k = 0; k < 19; ++k)
        soma += (Nib[k].unicode() - u'0') * pesos[k];
    // The last two digits must equal 98 less the remainder, a value from 2 to 98. A sum of 100
    // leaves 3 and asks for 95; a control such as "05" is read as 5.
    return Nib.mid(19, 2).toInt() == 98 - soma % 97;
}

// A blank number is refused for any country, but beyond that only PT numbers are checked. ByRefMsg
// is emptied first and filled on each refusal, even when nothing is shown, so a caller can turn
// the messages off and present the text itself.
bool Mervo::ValidaContribuinte_(const QString &strPais, const QString &strContribuinte, bool ShowMsg,
                                QString &ByRefMsg, bool ShowMsgLen)
{
    ByRefMsg.clear();
    const QString pais = EDiv::TrimBrancos(strPais).toUpper();
    auto recusa = [&](const QString &mensagem, const char16_t *titulo, bool mostra) {
        ByRefMsg = mensagem;
        if (mostra)
            Prompter::actual().alertInfo(QString::fromUtf16(titulo), mensagem, 2, QStringLiteral("&Ok"));
        return false;
    };

    if (vazioOuBrancos(strContribuinte))
        return recusa(QStringLiteral("Um contribuinte não preenchido é inválido!"), kTituloContribuinte, ShowMsg);
    if (pais != u"PT")
        return true;

    // The text is measured as given, so blanks around the number count towards the nine.
    const qsizetype n = strContribuinte.size();
    if (n != 9) {
        const QString mensagem = QStringLiteral("Um número de contribuinte Português tem que ter 9 caracteres numéricos.")
            + u'\r' + QStringLiteral("O número introduzido / definido na entidade selecionada tem ")
            + QString::number(n) + QStringLiteral(" caracteres!");
        // A number that is too short is announced only when both flags are set; one that is too
        // long needs ShowMsg alone.
        return recusa(mensagem, kTituloContribuinte, n < 9 ? ShowMsg && ShowMsgLen : ShowMsg);
    }
    if (strContribuinte[0] == u'0')
        return recusa(QStringLiteral("O número de contribuinte (") + strContribuinte + QStringLiteral(") não está correcto.")
                          + u'\r' + QStringLiteral("Este controlo é válido apenas para números de contribuinte Protugueses.")
                          + u'\r' + QStringLiteral("Um contribuinte nacional tem que começar por um número superior a zero."),
                      kTituloContribuinteErro, ShowMsg);
    if (!VerSeNumerico(strContribuinte))
        return recusa(QStringLiteral("O número de contribuinte (") + strContribuinte
                          + QStringLiteral(") não está correcto pois contém caracteres não numéricos."),
                      kTituloContribuinteErro, ShowMsg);

    // The first eight digits weigh 9 down to 2. For 123456789 the sum is 156, which leaves 2
    // modulo 11, so the control digit is 9 and the number passes.
    int soma = 0;
    for (int k = 0; k < 8; ++k)
        soma += (9 - k) * (strContribuinte[k].unicode() - u'0');
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which don't fit in one digit, so both use 0.
    const int controlo = resto > 1 ? 11 - resto : 0;
    if (strContribuinte[8].unicode() - u'0' == controlo)
        return true;
    return recusa(QStringLiteral("O número de contribuinte (") + strContribuinte + QStringLiteral(") não está correcto.")
                      + u'\r' + QStringLiteral("Este controlo é válido apenas para números de contribuinte Portugueses.")
                      + u'\r' + QStringLiteral("Validação do Check-Digit"),
                  kTituloContribuinteErro, ShowMsg);
}

// Any value other than 1, negatives included, reads as "Não".
QString Mervo::SimNao_Ret_str(int intValor) { return intValor == 1 ? QStringLiteral("Sim") : QStringLiteral("Não"); }

// The comparison is exact: "sim" or "Sim" with a trailing blank gives 0.
int Mervo::SimNao_Ret_int(const QString &strValor) { return strValor == u"Sim" ? 1 : 0; }
