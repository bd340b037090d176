/*
 * Reads dates and times typed in regional or "yyyy-M-d" form, writes them back as text, and builds
 * dates from numeric parts. ler trims the text and tries a date, then a time after it, or a time
 * alone. The small readers share one convention: they take an index into the text and move it past
 * what they read only on success, so a caller can try another form from the same place. Regional
 * order, separators and designators come from a DefRegionais, the current one unless the caller
 * passes its own. Failures come back as invalid or empty results, not as exceptions.
 */
#include "util/conversao_regional.h"

#include <QVarLengthArray>

namespace ConversaoRegional {

namespace {

constexpr int AnoMinimo = 100;
constexpr int AnoMaximo = 9999;

// ASCII digits only: the readers get a digit's value by subtracting '0', which other Unicode
// digits would break.
bool digito(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Trims U+0020 only, so a tab or a no-break space stays and makes the reading fail. The result is
// a view into the caller's text and must not outlive it.
QStringView aparaBrancos(QStringView t)
{
    qsizetype i = 0, n = t.size();
    while (i < n && t[i] == u' ')
        ++i;
    while (n > i && t[n - 1] == u' ')
        --n;
    return t.sliced(i, n - i);
}

// Reads min..max digits at `i`; a further digit right after them fails the read.
bool lerDigitos(QStringView t, qsizetype &i, int minimo, int maximo, int &valor)
{
    int lidos = 0;
    int v = 0;
    // Stops at `maximo` digits, and the test below then refuses a longer run: "123" read as 1 to 2
    // digits fails instead of giving 12. Neither `i` nor `valor` changes on failure.
    while (i + lidos < t.size() && lidos < maximo && digito(t[i + lidos])) {
        v = v * 10 + (t[i + lidos].unicode() - u'0');
        ++lidos;
    }
    if (lidos < minimo || (i + lidos < t.size() && digito(t[i + lidos])))
        return false;
    i += lidos;
    valor = v;
    return true;
}

bool lerSeparador(QStringView t, qsizetype &i, QStringView sep)
{
    // An empty separator is refused, otherwise it would match everywhere and let digits run
    // together.
    if (sep.isEmpty() || !t.sliced(i).startsWith(sep))
        return false;
    i += sep.size();
    return true;
}

// Day, month and year letters of the short-date pattern in their order ("DMY"...); empty
// when the pattern does not hold each of them.
struct Ordem {
    char letra[3] = {0, 0, 0};
    bool valida = false;
};

// "a" stands for the year as "y" does, so "dd/mm/aaaa" is understood. Upper and lower case are
// alike, which means "m" is the month here, not the minutes.
char classeLetra(QChar c)
{
    switch (c.unicode()) {
    case u'd': case u'D': return 'D';
    case u'm': case u'M': return 'M';
    case u'y': case u'Y': case u'a': case u'A': return 'Y';
    default: return 0;
    }
}

Ordem ordemDoPadrao(QStringView padrao)
{
    Ordem o;
    int n = 0;
    for (const QChar c : padrao) {
        const char l = classeLetra(c);
        // Only the first appearance of each class counts: "dd/MM/yyyy" gives D, M, Y, while
        // "MM/yyyy" leaves the order invalid because it has no day.
        if (!l || o.letra[0] == l || o.letra[1] == l || o.letra[2] == l)
            continue;
        o.letra[n++] = l; // at most three classes, so n stays within the array
    }
    o.valida = n == 3;
    return o;
}

QDate dataValida(int ano, int mes, int dia)
{
    // Besides the year range, this refuses days the month lacks, such as 30 February; nothing is
    // carried into the next month when reading text.
    if (ano < AnoMinimo || ano > AnoMaximo || !QDate::isValid(ano, mes, dia))
        return {};
    return QDate(ano, mes, dia);
}

// "yyyy-M-d" at `i`.
QDate lerAMD(QStringView t, qsizetype &i)
{
    qsizetype p = i;
    int a = 0, m = 0, d = 0;
    if (!lerDigitos(t, p, 4, 4, a) || !lerSeparador(t, p, u"-") || !lerDigitos(t, p, 1, 2, m)
        || !lerSeparador(t, p, u"-") || !lerDigitos(t, p, 1, 2, d))
        return {};
    const QDate data = dataValida(a, m, d);
    if (data.isValid())
        i = p;
    return data;
}

// Three parts in the regional order at `i`.
QDate lerRegional(QStringView t, qsizetype &i, const DefRegionais &r)
{
    const Ordem ordem = ordemDoPadrao(r.FormatoDataCurta);
    if (!ordem.valida || r.SeparadorData.isEmpty())
        return {};
    qsizetype p = i;
    int a = 0, m = 0, d = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !lerSeparador(t, p, r.SeparadorData))
            return {};
        bool ok = false;
        switch (ordem.letra[k]) {
        case 'D': ok = lerDigitos(t, p, 1, 2, d); break;
        case 'M': ok = lerDigitos(t, p, 1, 2, m); break;
        // The year needs exactly four digits, so "05/03/24" is not taken as a date.
        default: ok = lerDigitos(t, p, 4, 4, a); break;
        }
        if (!ok)
            return {};
    }
    const QDate data = dataValida(a, m, d);
    if (data.isValid())
        i = p;
    return data;
}

// A date at `i` followed by the end of the text or a blank.
QDate lerData(QStringView t, qsizetype &i, const DefRegionais &r)
{
    // Without this check "2024-03-05x" would pass as a date with the rest ignored.
    const auto terminaBem = [&t](qsizetype p) { return p == t.size() || t[p] == u' '; };
    qsizetype p = i;
    QDate data = lerAMD(t, p);
    if (data.isValid() && terminaBem(p)) {
        i = p;
        return data;
    }
    p = i;
    data = lerRegional(t, p, r);
    if (data.isValid() && terminaBem(p)) {
        i = p;
        return data;
    }
    return {};
}

bool lerSeparadorHoras(QStringView t, qsizetype &i, const DefRegionais &r)
{
    // The colon is accepted whatever the regional separator is.
    return lerSeparador(t, i, r.SeparadorHoras) || lerSeparador(t, i, u":");
}

enum class Designador { Nenhum, Manha, Tarde, Desconhecido };

Designador designador(QStringView texto, const DefRegionais &r)
{
    if (!r.SimboloAM.isEmpty() && texto.compare(r.SimboloAM, Qt::CaseInsensitive) == 0)
        return Designador::Manha;
    if (!r.SimboloPM.isEmpty() && texto.compare(r.SimboloPM, Qt::CaseInsensitive) == 0)
        return Designador::Tarde;
    return Designador::Desconhecido;
}

// A time from `i` to the end of the text. The designator may follow the time or, as in
// formats that write it first, lead it.
QTime lerHora(QStringView t, qsizetype i, const DefRegionais &r)
{
    const qsizetype fim = t.size();
    Designador d = Designador::Nenhum;
    // Text before the first digit can only be a leading designator, as in "PM 3:05"; the blanks
    // between it and the hour are dropped before it is compared.
    if (i < fim && !digito(t[i])) {
        qsizetype p = i;
        while (p < fim && !digito(t[p]))
            ++p;
        if (p == fim)
            return {};
        qsizetype q = p;
        while (q > i && t[q - 1] == u' ')
            --q;
        d = designador(t.sliced(i, q - i), r);
        i = p;
    }
    int h = 0, m = 0, s = 0;
    if (!lerDigitos(t, i, 1, 2, h) || !lerSeparadorHoras(t, i, r) || !lerDigitos(t, i, 1, 2, m))
        return {};
    // Seconds are optional, but once a second separator is there they must follow: "10:30" is
    // read, "10:30:" is not.
    if (lerSeparadorHoras(t, i, r) && !lerDigitos(t, i, 1, 2, s))
        return {};
    while (i < fim && t[i] == u' ')
        ++i;
    if (i < fim) {
        // A designator may stand on one side only; having one before and more text after is
        // refused.
        if (d != Designador::Nenhum)
            return {};
        d = designador(t.sliced(i), r);
    }
    if (m > 59 || s > 59)
        return {};
    if (d == Designador::Nenhum)
        return h <= 23 ? QTime(h, m, s) : QTime();

    // A designator: only on a 12-hour clock, with an hour of 1 to 12.
    if (d == Designador::Desconhecido || !r.FormatoHora.contains(u'h') || h < 1 || h > 12)
        return {};
    // Twelve is the odd hour: 12:05 AM is 00:05 and 12:05 PM stays 12:05, while 3:05 PM becomes
    // 15:05.
    if (d == Designador::Manha)
        return QTime(h == 12 ? 0 : h, m, s);
    return QTime(h == 12 ? 12 : h + 12, m, s);
}

void escreverNumero(QVarLengthArray<char16_t, 32> &saida, int valor, int largura)
{
    char16_t tmp[12];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse after the padding: 5 at width 2
    // gives "05". The width is a minimum, so longer numbers are not cut. The loop runs at least
    // once, so zero writes a digit.
    do {
        tmp[n++] = char16_t(u'0' + valor % 10);
        valor /= 10;
    } while (valor > 0 && n < 12);
    for (int k = n; k < largura; ++k)
        saida.append(u'0');
    while (n > 0)
        saida.append(tmp[--n]);
}

} // namespace

QDateTime Leitura::dataHora() const
{
    // A time alone gives an invalid QDateTime, having no date to hang on. UTC has no
    // daylight-saving gaps, so no hour that was read can be missing from the day.
    switch (tipo) {
    case Tipo::Data: return QDateTime(data, QTime(0, 0), Qt::UTC);
    case Tipo::DataHora: return QDateTime(data, hora, Qt::UTC);
    default: return {};
    }
}

Leitura ler(QStringView texto) { return ler(texto, DefRegionais::actuais()); }

Leitura ler(QStringView texto, const DefRegionais &regionais)
{
    const QStringView t = aparaBrancos(texto);
    Leitura l;
    if (t.isEmpty())
        return l;
    qsizetype i = 0;
    // Shorter texts such as "9:30" cannot hold a date with a four-digit year and go straight to
    // the time.
    if (digito(t[0]) && t.size() >= 5) {
        const QDate data = lerData(t, i, regionais);
        if (data.isValid()) {
            if (i == t.size()) {
                l.tipo = Tipo::Data;
                l.data = data;
                return l;
            }
            while (i < t.size() && t[i] == u' ')
                ++i;
            // Once a date has been read, the rest must be a time. If it is not, the whole text is
            // refused; the date is not returned by itself.
            const QTime hora = lerHora(t, i, regionais);
            if (hora.isValid()) {
                l.tipo = Tipo::DataHora;
                l.data = data;
                l.hora = hora;
            }
            return l;
        }
    }
    const QTime hora = lerHora(t, 0, regionais);
    if (hora.isValid()) {
        l.tipo = Tipo::Hora;
        l.hora = hora;
    }
    return l;
}

QString formatarData(QDate data) { return formatarData(data, DefRegionais::actuais()); }

QString formatarData(QDate data, const DefRegionais &regionais)
{
    if (!data.isValid())
        return QString();
    int ano = 0, mes = 0, dia = 0;
    data.getDate(&ano, &mes, &dia);
    QVarLengthArray<char16_t, 32> saida;
    const QString &padrao = regionais.FormatoDataCurta;
    for (qsizetype i = 0; i < padrao.size();) {
        const char classe = classeLetra(padrao[i]);
        if (!classe) {
            saida.append(padrao[i].unicode());
            ++i;
            continue;
        }
        qsizetype fim = i + 1;
        // A run of one class is a single field and its length picks the form. For 5 March 2024,
        // "d-M-yy" gives "5-3-24" and "dd/MM/yyyy" gives "05/03/2024"; month runs longer than two
        // still give a number, not a name.
        while (fim < padrao.size() && classeLetra(padrao[fim]) == classe)
            ++fim;
        const qsizetype corrida = fim - i;
        switch (classe) {
        case 'D': escreverNumero(saida, dia, corrida >= 2 ? 2 : 1); break;
        case 'M': escreverNumero(saida, mes, corrida >= 2 ? 2 : 1); break;
        default:
            if (corrida <= 2)
                escreverNumero(saida, ano % 100, 2);
            else
                escreverNumero(saida, ano, 4);
            break;
        }
        i = fim;
    }
    return QString(reinterpret_cast<const QChar *>(saida.constData()), saida.size());
}

QString dataAMD(QDate data)
{
    int ano = 0, mes = 0, dia = 0;
    data.getDate(&ano, &mes, &dia);
    // Years before zero are refused because the digit writer has no sign.
    if (!data.isValid() || ano < 0)
        return QString();
    QVarLengthArray<char16_t, 32> saida;
    escreverNumero(saida, ano, 4);
    saida.append(u'-');
    escreverNumero(saida, mes, 2);
    saida.append(u'-');
    escreverNumero(saida, dia, 2);
    return QString(reinterpret_cast<const QChar *>(saida.constData()), saida.size());
}

QString horaHMS(QTime hora, bool comSegundos)
{
    if (!hora.isValid())
        return QString();
    QVarLengthArray<char16_t, 32> saida;
    escreverNumero(saida, hora.hour(), 2);
    saida.append(u':');
    escreverNumero(saida, hora.minute(), 2);
    if (comSegundos) {
        saida.append(u':');
        escreverNumero(saida, hora.second(), 2);
    }
    return QString(reinterpret_cast<const QChar *>(saida.constData()), saida.size());
}

// Reads a leading whole number and ignores what follows it: "12abc" gives 12 and "abc" gives 0.
// Blanks are skipped even between digits, so "1 2" is 12. Only a value outside -32768 to 32767
// gives nothing.
std::optional<int> valorNumerico(QStringView texto)
{
    qint64 valor = 0;
    bool negativo = false, comSinal = false, comDigitos = false;
    for (const QChar c : texto) {
        if (c == u' ')
            continue;
        if (digito(c)) {
            comDigitos = true;
            // Later digits are dropped once the value passes 100000, so a long run of them cannot
            // overflow and still fails the range check below.
            if (valor <= 100000) // enough to know it is out of range
                valor = valor * 10 + (c.unicode() - u'0');
            continue;
        }
        if (!comDigitos && !comSinal && (c == u'-' || c == u'+')) {
            comSinal = true;
            negativo = c == u'-';
            continue;
        }
        break;
    }
    if (negativo)
        valor = -valor;
    if (valor < -32768 || valor > 32767)
        return std::nullopt;
    return static_cast<int>(valor);
}

QDate dataDePartes(int ano, int mes, int dia)
{
    qint64 a = ano;
    // Years 0 to 29 fall in 2000 to 2029 and 30 to 99 in 1930 to 1999. This comes before any
    // carry, so year 29 with month 13 is January 2030.
    if (a >= 0 && a <= 29)
        a += 2000;
    else if (a >= 30 && a <= 99)
        a += 1900;
    // Most calls need no carry at all.
    if (a >= AnoMinimo && a <= AnoMaximo && mes >= 1 && mes <= 12 && dia >= 1 && dia <= 28)
        return QDate(static_cast<int>(a), mes, dia);
    // Months are counted from year zero so that any month number carries: 2023 with month 14 gives
    // 24289, which is year 2024, month 2; month 0 gives December 2022. Negative totals round down,
    // keeping mesBase within 1 to 12.
    const qint64 meses = a * 12 + (qint64(mes) - 1);
    const qint64 anoBase = meses >= 0 ? meses / 12 : -((-meses + 11) / 12);
    const int mesBase = static_cast<int>(meses - anoBase * 12) + 1;
    // Day carry moves at most a few hundred years; far-off bases cannot come back.
    if (anoBase < 1 || anoBase > AnoMaximo + 1000)
        return {};
    const qint64 deslocamento = qint64(dia) - 1;
    if (deslocamento < -5000000 || deslocamento > 5000000)
        return {};
    // Days count from the first of the month, so day 0 is the last day of the month before and 31
    // February 2023 becomes 3 March. The year is checked again because this step can cross either
    // limit.
    const QDate data = QDate(static_cast<int>(anoBase), mesBase, 1).addDays(deslocamento);
    const int anoFinal = data.year();
    if (!data.isValid() || anoFinal < AnoMinimo || anoFinal > AnoMaximo)
        return {};
    return data;
}

} // namespace ConversaoRegional
