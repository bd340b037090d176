/*
 * Keeps a number as its sign and two strings of digits, and converts only when a caller asks for a
 * type. NumeroLido::ler fills those fields in one normal form, without zeros at the outer ends and
 * with no negative zero, and the comparisons and conversions depend on that form. moeda and
 * inteiroPar share arredondaAcima, so both send halves to the even neighbour. formaDaCaixa and
 * numeroCompleto do not use the fields: they judge a whole text, where ler stops at the first
 * character that does not fit.
 */
#include "controls/numero_lido.h"

#include "util/regionais.h"

#include <QLocale>

#include <limits>

namespace {

bool ehDigito(QChar c) { return c >= u'0' && c <= u'9'; }

// Compares two digit strings without leading zeros.
int comparaDigitos(const QString &a, const QString &b)
{
    // Without leading zeros the longer string is the larger number, "100" against "99". At equal
    // length, character order is numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Whether the dropped digits `resto` (after a kept last digit) send the rounding up, halves
// going to the even neighbour of `ultimoPar`.
bool arredondaAcima(QStringView resto, bool ultimoPar)
{
    // The first dropped digit decides unless it is 5. A 5 followed by some digit other than 0 goes
    // up; an exact half goes up only from an odd digit: 2.5 gives 2, 3.5 gives 4 and 2.5001 gives
    // 3.
    if (resto.isEmpty() || resto.front() < u'5')
        return false;
    if (resto.front() > u'5')
        return true;
    for (const QChar c : resto.mid(1))
        if (c != u'0')
            return true;
    return !ultimoPar;
}

bool soDigitos(QStringView s)
{
    // An empty text is not a number here, so callers that allow an empty part test for it
    // themselves.
    for (const QChar c : s)
        if (!ehDigito(c))
            return false;
    return !s.isEmpty();
}

// Digits, or digits in groups of three after a first group of one to three, joined by
// `separador`: the digits alone.
std::optional<QString> semGrupos(QStringView s, const QString &separador)
{
    if (soDigitos(s))
        return s.toString();
    if (separador.isEmpty())
        return std::nullopt;
    // With "." as separator, "1.234.567" gives "1234567", while "1.23" and "1234.567" are refused
    // for the size of a group.
    const QList<QStringView> grupos = s.split(separador);
    QString digitos;
    for (qsizetype i = 0; i < grupos.size(); ++i) {
        const QStringView g = grupos.at(i);
        if (!soDigitos(g) || g.size() > 3 || (i > 0 && g.size() != 3))
            return std::nullopt;
        digitos += g;
    }
    return digitos;
}

} // namespace

std::optional<QString> NumeroLido::formaDaCaixa(QStringView colado, bool comFraccao)
{
    const DefRegionais &r = DefRegionais::actuais();
    QStringView t = colado.trimmed();
    QString sinal;
    // The plain "-" is accepted whatever the region. The regional sign, which may be longer than
    // one character, is turned into "-".
    if (t.startsWith(u'-')) {
        sinal = QStringLiteral("-");
        t = t.mid(1);
    } else if (!r.SinalNegativo.isEmpty() && t.startsWith(r.SinalNegativo)) {
        sinal = QStringLiteral("-");
        t = t.mid(r.SinalNegativo.size());
    }
    if (t.isEmpty())
        return std::nullopt;

    // The box's own form: "." is its decimal point whatever the region.
    if (soDigitos(t))
        return sinal + t.toString();
    // This form comes before the regional one, so where "." groups thousands "1.234" is still read
    // as 1.234. With `comFraccao` false the step is skipped and the same text gives "1234".
    if (comFraccao) {
        const qsizetype ponto = t.indexOf(u'.');
        const QStringView inteiro = t.left(ponto), fraccao = t.mid(ponto + 1);
        if (ponto >= 0 && (inteiro.isEmpty() || soDigitos(inteiro)) && (fraccao.isEmpty() || soDigitos(fraccao))
            && !(inteiro.isEmpty() && fraccao.isEmpty()))
            return sinal + t.toString();
    }

    // The regional form: grouped whole digits, the regional decimal separator.
    const QString &decimal = r.SeparadorDecimal;
    // When both separators are the same, the mark counts as the decimal one and grouping is not
    // accepted.
    const QString milhares = r.SeparadorMilhares == decimal ? QString() : r.SeparadorMilhares;
    QStringView inteiro = t, fraccao;
    const qsizetype sep = decimal.isEmpty() ? -1 : t.indexOf(decimal);
    if (sep >= 0) {
        if (!comFraccao)
            return std::nullopt;
        inteiro = t.left(sep);
        fraccao = t.mid(sep + decimal.size());
        if (!fraccao.isEmpty() && !soDigitos(fraccao))
            return std::nullopt;
        if (inteiro.isEmpty() && fraccao.isEmpty())
            return std::nullopt;
    }
    // The whole part may be empty only beside a decimal separator with digits after it: with ","
    // as separator, ",5" gives ".5".
    const std::optional<QString> digitos = inteiro.isEmpty() ? std::optional<QString>(QString()) : semGrupos(inteiro, milhares);
    if (!digitos)
        return std::nullopt;
    return sinal + *digitos + (sep >= 0 ? u'.' + fraccao.toString() : QString());
}

bool NumeroLido::numeroCompleto(QStringView texto)
{
    // "-.5" and "5." pass; "-", "." and an empty text fail for lack of a digit. A leading "+" is
    // refused, though ler accepts it.
    qsizetype i = texto.startsWith(u'-') ? 1 : 0;
    bool digito = false, ponto = false;
    for (; i < texto.size(); ++i) {
        if (ehDigito(texto[i]))
            digito = true;
        else if (texto[i] == u'.' && !ponto)
            ponto = true;
        else
            return false;
    }
    return digito;
}

NumeroLido NumeroLido::ler(QStringView texto)
{
    // " -012.50x" leaves a negative number with "12" and "5", and two decimal places read.
    NumeroLido n;
    qsizetype i = 0;
    const auto saltaBrancos = [&] {
        while (i < texto.size() && texto[i] == u' ')
            ++i;
    };
    saltaBrancos();
    if (i < texto.size() && (texto[i] == u'-' || texto[i] == u'+'))
        n.m_negativo = texto[i++] == u'-';
    for (;; ++i) {
        saltaBrancos();
        if (i >= texto.size() || !ehDigito(texto[i]))
            break;
        // A zero is dropped while no other digit has been kept, so "007" gives "7" and "0" gives
        // "". comparaDigitos needs this to compare by length.
        if (!(n.m_inteiro.isEmpty() && texto[i] == u'0'))
            n.m_inteiro += texto[i];
    }
    if (i < texto.size() && texto[i] == u'.') {
        for (++i;; ++i) {
            saltaBrancos();
            if (i >= texto.size() || !ehDigito(texto[i]))
                break;
            n.m_fraccao += texto[i];
        }
    }
    // Counted before the trailing zeros go, because "1.50" has two typed places though only "5" is
    // kept.
    n.m_casas = n.m_fraccao.size();
    while (n.m_fraccao.endsWith(u'0'))
        n.m_fraccao.chop(1);
    // "-0.00" becomes plain zero, so compara(0) gives 0 and no text shows "-0".
    if (n.zero())
        n.m_negativo = false;
    return n;
}

int NumeroLido::comparaMagnitude(quint64 n) const
{
    // 0 is compared as an empty string, the form m_inteiro has for zero.
    const int c = comparaDigitos(m_inteiro, n == 0 ? QString() : QString::number(n));
    if (c != 0)
        return c;
    // The whole parts are equal here, so a remaining fraction makes this number the larger: 12.5
    // against 12 gives 1.
    return m_fraccao.isEmpty() ? 0 : 1;
}

int NumeroLido::compara(qint64 n) const
{
    const bool nNegativo = n < 0;
    if (m_negativo != nNegativo) {
        if (zero() && n == 0)
            return 0;
        return m_negativo ? -1 : 1;
    }
    // The negation is done unsigned because the lowest qint64 has no positive counterpart. With
    // both numbers negative the result is turned round: -3 against -2 gives 1 by size and -1 here.
    const quint64 mag = nNegativo ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
    const int c = comparaMagnitude(mag);
    return m_negativo ? -c : c;
}

std::optional<Moeda> NumeroLido::moeda() const
{
    // 15 whole digits with four decimals fit the unsigned range; more never fit an amount.
    if (m_inteiro.size() > 15)
        return std::nullopt;
    // Four padded decimals joined to the whole digits give the amount in ten-thousandths: 12.5
    // becomes "125000". The digits after the fourth only decide the rounding: 1.00005 stays 10000,
    // while 1.00015 goes from 10001 to 10002.
    const QString quatro = (m_fraccao + QStringLiteral("0000")).left(4);
    quint64 mag = (m_inteiro + quatro).toULongLong();
    if (arredondaAcima(QStringView(m_fraccao).mid(qMin<qsizetype>(4, m_fraccao.size())), mag % 2 == 0))
        ++mag;
    return Moeda::deMagnitude(m_negativo, mag);
}

std::optional<qint64> NumeroLido::inteiroPar() const
{
    // Any 19 digits fit quint64, so the conversion below cannot overflow, nor can adding one.
    if (m_inteiro.size() > 19)
        return std::nullopt;
    quint64 mag = m_inteiro.isEmpty() ? 0 : m_inteiro.toULongLong();
    if (arredondaAcima(m_fraccao, mag % 2 == 0))
        ++mag;
    constexpr quint64 limite = static_cast<quint64>(std::numeric_limits<qint64>::max());
    if (mag <= limite)
        return m_negativo ? -static_cast<qint64>(mag) : static_cast<qint64>(mag);
    // The negative side holds one value more, -9223372036854775808, and its size cannot be negated
    // as a qint64.
    if (m_negativo && mag == limite + 1)
        return std::numeric_limits<qint64>::min();
    return std::nullopt;
}

double NumeroLido::real() const
{
    QString t = digitosInteiros();
    if (!m_fraccao.isEmpty())
        t += u'.' + m_fraccao;
    // The text is built with ".", so it is read in the C locale and not in the user's.
    const double v = QLocale::c().toDouble(t);
    return m_negativo ? -v : v;
}

QString NumeroLido::textoSimples() const
{
    QString t = m_negativo ? QStringLiteral("-") : QString();
    t += digitosInteiros();
    if (!m_fraccao.isEmpty())
        t += DefRegionais::actuais().SeparadorDecimal + m_fraccao;
    return t;
}
