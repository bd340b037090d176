// Date arithmetic on stored texts and the bounds of months, quarters, half-years and years.
// Values are naive date-times (Qt::UTC spec): adding hours never meets a summer-time gap.
#include "util/arredonda.h"
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/relogio.h"

#include <climits>
#include <cmath>
#include <optional>

namespace {

// SemanasInteiras and Semana differ by use: when adding, the first moves by days and the second by
// seven days; when counting, the first divides the days by 7 and the second counts how often a
// given weekday comes up.
enum class Intervalo { Ano, Trimestre, Mes, Dia, SemanasInteiras, Semana, Hora, Minuto, Segundo, Nenhum };

// The interval codes of the date arithmetic, without regard to case.
Intervalo lerIntervalo(const QString &codigo)
{
    // Here "m" is the month and "n" the minute. An unknown code gives Nenhum, for which somar and
    // contar return nullopt.
    const QString c = codigo.toLower();
    if (c == u"yyyy")
        return Intervalo::Ano;
    if (c == u"q")
        return Intervalo::Trimestre;
    if (c == u"m")
        return Intervalo::Mes;
    if (c == u"y" || c == u"d")
        return Intervalo::Dia;
    if (c == u"w")
        return Intervalo::SemanasInteiras;
    if (c == u"ww")
        return Intervalo::Semana;
    if (c == u"h")
        return Intervalo::Hora;
    if (c == u"n")
        return Intervalo::Minuto;
    if (c == u"s")
        return Intervalo::Segundo;
    return Intervalo::Nenhum;
}

// The day a time of day without date stands on.
const QDate kDataZero(1899, 12, 30);

bool dentroDoCalendario(const QDate &d) { return d.isValid() && d.year() >= 100 && d.year() <= 9999; }

// "yyyy-MM-dd" naming a real day.
bool ehDataAMD(const QString &t)
{
    // The length is tested first, so the fixed positions read below exist.
    if (t.size() != 10 || t[4] != u'-' || t[7] != u'-')
        return false;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    // QDate refuses days that don't exist, so "2023-02-29" fails here although its shape is right.
    return dentroDoCalendario(QDate(t.left(4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt()));
}

// Hour, minute and optional second texts of one or two digits each, in range; nullopt otherwise.
std::optional<QTime> lerHoraFixa(const QString &h, const QString &m, const QString &s = QString())
{
    // Returns -1 for a refused field, which no real field can give. With a maximum of 59, "7"
    // gives 7 and "60" gives -1; an empty text counts as 0 where the field is optional.
    auto campo = [](const QString &t, int maximo, bool opcional) -> int {
        if (t.isEmpty() && opcional)
            return 0;
        if (t.isEmpty() || t.size() > 2)
            return -1;
        int v = 0;
        for (const QChar c : t) {
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c.unicode() - u'0');
        }
        return v <= maximo ? v : -1;
    };
    const int hh = campo(h, 23, false), mm = campo(m, 59, false), ss = campo(s, 59, true);
    if (hh < 0 || mm < 0 || ss < 0)
        return std::nullopt;
    return QTime(hh, mm, ss);
}

// Adds n intervals; nullopt when the result leaves the calendar (years 100 to 9999).
std::optional<QDateTime> somar(const QDateTime &v, Intervalo i, double numero)
{
    // Tested before the cast, because converting a NaN or a double too large for qint64 is
    // undefined.
    if (!std::isfinite(numero) || std::fabs(numero) > 1e13)
        return std::nullopt;
    // A fraction is rounded away before the interval is applied, so 1.2 days add one day and not a
    // day and some hours.
    const qint64 n = static_cast<qint64>(ArredondaPar(numero));
    // Beyond these no step can stay inside the calendar; the limits keep the arithmetic in range.
    constexpr qint64 maxMeses = 12 * 10000, maxDias = 366LL * 10000, maxSegundos = maxDias * 86400;
    QDate data = v.date();
    QTime hora = v.time();
    // This helper and the two after it change data and hora in place; when they return false, both
    // are still as they were.
    auto meses = [&](qint64 m) {
        if (std::llabs(m) > maxMeses)
            return false;
        // 2024-01-31 plus one month gives 2024-02-29. The limit above also keeps the cast to int
        // in range.
        data = data.addMonths(static_cast<int>(m)); // keeps the day, brought down to the month's end
        return true;
    };
    auto dias = [&](qint64 d) {
        if (std::llabs(d) > maxDias)
            return false;
        data = data.addDays(d);
        return true;
    };
    auto segundos = [&](qint64 s) {
        if (std::llabs(s) > maxSegundos)
            return false;
        // Milliseconds are dropped here, and the time is rebuilt from whole seconds.
        const qint64 total = hora.msecsSinceStartOfDay() / 1000 + s;
        // Rounds the days down, not toward zero, so the seconds left over lie between 0 and 86399.
        // From 01:00 less two hours the total is -3600: that makes -1 day and 82800 seconds, which
        // is 23:00 of the day before.
        const qint64 diasInteiros = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
        data = data.addDays(diasInteiros);
        hora = QTime(0, 0).addSecs(static_cast<int>(total - diasInteiros * 86400));
        return true;
    };
    bool ok = false;
    switch (i) {
    case Intervalo::Ano:
        // Years and quarters go through months and so share the month-end rule: 2024-02-29 plus
        // one year gives 2025-02-28.
        ok = std::llabs(n) <= maxMeses && meses(n * 12);
        break;
    case Intervalo::Trimestre:
        ok = std::llabs(n) <= maxMeses && meses(n * 3);
        break;
    case Intervalo::Mes:
        ok = meses(n);
        break;
    case Intervalo::Dia:
    case Intervalo::SemanasInteiras:
        // Both codes move by single days: "w" with 2 adds two days, while "ww" with 2 adds
        // fourteen.
        ok = dias(n);
        break;
    case Intervalo::Semana:
        ok = std::llabs(n) <= maxDias && dias(n * 7);
        break;
    case Intervalo::Hora:
        ok = std::llabs(n) <= maxSegundos && segundos(n * 3600);
        break;
    case Intervalo::Minuto:
        ok = std::llabs(n) <= maxSegundos && segundos(n * 60);
        break;
    case Intervalo::Segundo:
        ok = segundos(n);
        break;
    case Intervalo::Nenhum:
        break;
    }
    // The limits above are wide, so the date reached is still checked, for example when 9999-12-31
    // is moved on by one day.
    if (!ok || !dentroDoCalendario(data))
        return std::nullopt;
    return QDateTime(data, hora, Qt::UTC);
}

// Division rounded down, for b above 0: -1 by 60 gives -1, where the plain operator gives 0. The
// counts need this to stay even across zero.
qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Seconds on one continuous scale from the Julian day, so differences run across midnight without
// special cases. Milliseconds are dropped.
qint64 segundosAbsolutos(const QDateTime &v)
{
    return v.date().toJulianDay() * 86400 + v.time().msecsSinceStartOfDay() / 1000;
}

// Qt's weekday (Monday 1 .. Sunday 7) of a first-day-of-week setting: 1-7 Sunday..Saturday, 0 Monday.
int primeiroDiaQt(int FirstDayOfWeek) { return FirstDayOfWeek == 0 ? 1 : (FirstDayOfWeek == 1 ? 7 : FirstDayOfWeek - 1); }

// How many days falling on weekday `diaQt` lie in (a, b]; negative when b is earlier.
qint64 contaDiasSemana(const QDate &a, const QDate &b, int diaQt)
{
    // Julian day 0 is a Monday, so day j falls on Qt weekday (j mod 7) + 1.
    const qint64 desvio = diaQt - 1;
    // With Monday as diaQt, from Friday 2024-03-01 to Monday 2024-03-04 the count is 1. A start
    // that falls on the weekday isn't counted, an end that does is.
    return floorDiv(b.toJulianDay() - desvio, 7) - floorDiv(a.toJulianDay() - desvio, 7);
}

// Apart from SemanasInteiras, this counts the calendar limits crossed and not the time elapsed:
// from 2023-12-31 to 2024-01-01 is one day, one month, one quarter and one year. The result is
// negative when b lies in an earlier unit than a.
std::optional<qint64> contar(Intervalo i, const QDateTime &a, const QDateTime &b, int FirstDayOfWeek)
{
    const QDate da = a.date(), db = b.date();
    switch (i) {
    case Intervalo::Ano:
        return db.year() - da.year();
    case Intervalo::Trimestre:
        // Numbers the quarters in one run, four to a year, with months 1 to 3 as 0. From November
        // 2023 to February 2024 that is 8096 - 8095 = 1.
        return (db.year() * 4LL + (db.month() - 1) / 3) - (da.year() * 4LL + (da.month() - 1) / 3);
    case Intervalo::Mes:
        return (db.year() * 12LL + db.month()) - (da.year() * 12LL + da.month());
    case Intervalo::Dia:
        // The time of day plays no part: 23:59 to 00:01 of the next day is one day.
        return da.daysTo(db);
    case Intervalo::SemanasInteiras:
        return da.daysTo(db) / 7; // toward zero
    case Intervalo::Semana:
        return contaDiasSemana(da, db, primeiroDiaQt(FirstDayOfWeek));
    case Intervalo::Hora:
        // Each side is cut to its own hour before subtracting, so 10:59 to 11:00 counts as one
        // hour, as the minutes below do with 60.
        return floorDiv(segundosAbsolutos(b), 3600) - floorDiv(segundosAbsolutos(a), 3600);
    case Intervalo::Minuto:
        return floorDiv(segundosAbsolutos(b), 60) - floorDiv(segundosAbsolutos(a), 60);
    case Intervalo::Segundo:
        return segundosAbsolutos(b) - segundosAbsolutos(a);
    case Intervalo::Nenhum:
        break;
    }
    return std::nullopt;
}

void reportaNaoSuportado(const char *procedimento, qint32 numero)
{
    // Shows the message and nothing more; the caller still has to return its own empty or zero
    // result.
    Prompter::actual().alertError(QStringLiteral("EDiv"), QString::fromLatin1(procedimento), 0, numero,
                                  QStringLiteral("Conteudo não suportado!"));
}

QString anoActual() { return QString::number(Relogio::actual().hoje().year()); }

// A 10-character stored date read year first; the date only when it is the very day the text
// names (a text like "2024-02-30" would otherwise carry into March).
QDate lerDataGuardada(EDiv &ediv, const QString &texto)
{
    const QDate d = ediv.ConvertToDate(texto, true, true);
    if (!dentroDoCalendario(d) || d.year() != ediv.PData_Year(texto) || d.month() != ediv.PData_Month(texto)
        || d.day() != ediv.PData_Day(texto))
        return QDate();
    return d;
}

// A stored time read as the regional conversion reads its display text.
std::optional<QTime> lerHoraGuardada(EDiv &ediv, const QString &texto, bool comSegundos)
{
    // The text goes through GHora and the regional reader, unlike in lerHoraFixa, which reads
    // fixed digits. A reading that isn't purely a time gives nullopt.
    const auto leitura = ConversaoRegional::ler(ediv.GHora(texto, comSegundos, false));
    if (leitura.tipo != ConversaoRegional::Tipo::Hora)
        return std::nullopt;
    return leitura.hora;
}

} // namespace

// Brings Data to one UTC date-time, adds the interval in somar and writes the result back in a
// form chosen by the input's type or length. "2024-01-31" with "m" and 1 returns "2024-02-29".
// Blank text returns empty without a message; a refused value or result returns empty after one.
QString EDiv::PData_DateAdd(const QString &Interval, double Number, const QVariant &Data)
{
    enum class Forma { DataHoraSemSegundos, Data, HoraSemSegundos, HoraComSegundos, DataHoraComSegundos };
    // Has no starting value: each branch below either sets it or returns, and a new branch must do
    // the same.
    Forma forma;
    QDateTime valor;

    const auto tipo = Data.metaType().id();
    if (tipo == QMetaType::QDateTime || tipo == QMetaType::QDate || tipo == QMetaType::QTime) {
        // A date value: taken as written, with no time-zone arithmetic.
        if (tipo == QMetaType::QDateTime) {
            const QDateTime dt = Data.toDateTime();
            if (dt.isValid())
                valor = QDateTime(dt.date(), dt.time(), Qt::UTC);
        } else if (tipo == QMetaType::QDate) {
            const QDate d = Data.toDate();
            if (d.isValid())
                valor = QDateTime(d, QTime(0, 0), Qt::UTC);
        } else {
            const QTime t = Data.toTime();
            if (t.isValid())
                valor = QDateTime(kDataZero, t, Qt::UTC);
        }
        // An invalid date or time left valor unset above, so this one test covers those cases and
        // the calendar range.
        if (!valor.isValid() || !dentroDoCalendario(valor.date())) {
            reportaNaoSuportado("PData_DateAdd", -151);
            return QString();
        }
        // A plain QDate also takes the date-and-time form, so its result ends in " 00:00" when
        // whole days are added.
        forma = tipo == QMetaType::QTime ? Forma::HoraSemSegundos : Forma::DataHoraSemSegundos;
    } else if (tipo == QMetaType::QString || tipo == QMetaType::QByteArray || tipo == QMetaType::QChar) {
        const QString texto = Data.toString();
        // No date in, no date out.
        if (TrimBrancos(texto).isEmpty())
            return QString();
        // The length is that of the untrimmed text, so spaces around a value can move it into
        // another form or make it unreadable.
        const qsizetype n = texto.size();
        if (n == 10) {
            const QDate d = lerDataGuardada(*this, texto);
            if (!d.isValid())
                return QString(); // ConvertToDate has said what it had to say
            valor = QDateTime(d, QTime(0, 0), Qt::UTC);
            forma = Forma::Data;
        } else if (n <= 8) {
            // Up to five characters are hours and minutes, six to eight have seconds. The fields
            // are cut at fixed places, and the separators themselves aren't checked.
            const bool comSegundos = n > 5;
            const auto t = comSegundos ? lerHoraFixa(texto.left(2), texto.mid(3, 2), texto.right(2))
                                       : lerHoraFixa(texto.left(2), texto.right(2));
            if (!t) {
                reportaNaoSuportado("PData_DateAdd", -151);
                return QString();
            }
            valor = QDateTime(kDataZero, *t, Qt::UTC);
            forma = comSegundos ? Forma::HoraComSegundos : Forma::HoraSemSegundos;
        } else if (n > 10) {
            // The character after the ten of the date is skipped whatever it is, and the rest is
            // the time. A text of nine characters fits no form and falls to the refusal below.
            valor = DataHoraToDate(texto.left(10), texto.mid(11), false);
            if (!valor.isValid() || !dentroDoCalendario(valor.date())) {
                reportaNaoSuportado("PData_DateAdd", -151);
                return QString();
            }
            // Rebuilt as UTC so that the date and time stay as read, whatever time spec
            // DataHoraToDate gave them.
            valor = QDateTime(valor.date(), valor.time(), Qt::UTC);
            forma = Forma::DataHoraComSegundos;
        } else {
            reportaNaoSuportado("PData_DateAdd", -151);
            return QString();
        }
    } else {
        reportaNaoSuportado("PData_DateAdd", -151);
        return QString();
    }

    const auto resultado = somar(valor, lerIntervalo(Interval), Number);
    if (!resultado) {
        // An unknown interval, or a result outside the calendar.
        reportaNaoSuportado("PData_DateAdd", -151);
        return QString();
    }
    const QString data = resultado->date().toString(u"yyyy-MM-dd");
    switch (forma) {
    case Forma::Data:
        return data;
    case Forma::HoraSemSegundos:
        // The date is dropped for time values, so "23:30" plus one hour gives "00:30" with no sign
        // of the new day.
        return resultado->time().toString(u"HH:mm");
    case Forma::HoraComSegundos:
        return resultado->time().toString(u"HH:mm:ss");
    case Forma::DataHoraSemSegundos:
        return data + u' ' + resultado->time().toString(u"HH:mm");
    case Forma::DataHoraComSegundos:
        return data + u' ' + resultado->time().toString(u"HH:mm:ss");
    }
    return QString();
}

// Counts from Date1 to Date2, so a later Date2 gives a positive number. Both texts must have the
// same form, date, time or date with time. Unreadable values give an invalid QVariant, while mixed
// forms give a message and 0, so the two failures can be told apart.
QVariant EDiv::PData_DateDiff(const QString &Interval, const QString &Date1, const QString &Date2,
                              int FirstDayOfWeek, int FirstWeekOfYear)
{
    const qsizetype n1 = Date1.size(), n2 = Date2.size();
    QDateTime a, b;
    if (n1 == 10 && n2 == 10) {
        const QDate d1 = lerDataGuardada(*this, Date1), d2 = lerDataGuardada(*this, Date2);
        if (!d1.isValid() || !d2.isValid())
            return QVariant();
        a = QDateTime(d1, QTime(0, 0), Qt::UTC);
        b = QDateTime(d2, QTime(0, 0), Qt::UTC);
    } else if (n1 <= 8 && n2 <= 8) {
        // One text longer than five characters makes both be read with seconds.
        const bool comSegundos = !(n1 <= 5 && n2 <= 5);
        const auto t1 = lerHoraGuardada(*this, Date1, comSegundos), t2 = lerHoraGuardada(*this, Date2, comSegundos);
        if (!t1 || !t2)
            return QVariant();
        // Both times stand on the same day, so the difference comes from the clock alone and can
        // be negative.
        a = QDateTime(kDataZero, *t1, Qt::UTC);
        b = QDateTime(kDataZero, *t2, Qt::UTC);
    } else if (n1 <= 10 || n2 <= 10) {
        // Reached by mixed forms, such as a date against a date with time, and by a text of nine
        // characters.
        reportaNaoSuportado("PData_DateDiff", -150);
        return 0;
    } else {
        a = DataHoraToDate(Date1.left(10), Date1.mid(11), false);
        b = DataHoraToDate(Date2.left(10), Date2.mid(11), false);
        if (!a.isValid() || !b.isValid())
            return QVariant();
    }

    // FirstWeekOfYear is tested for its range but has no part in the count. FirstDayOfWeek matters
    // for "ww" alone, yet a wrong value refuses the other intervals too.
    if (FirstDayOfWeek < 0 || FirstDayOfWeek > 7 || FirstWeekOfYear < 0 || FirstWeekOfYear > 3)
        return QVariant();
    // Seconds outgrow the 32-bit range after some 68 years, which the test below turns into an
    // invalid result.
    const auto n = contar(lerIntervalo(Interval), a, b, FirstDayOfWeek);
    // The count is a 32-bit whole number; beyond it there is no count.
    if (!n || *n < INT_MIN || *n > INT_MAX)
        return QVariant();
    return static_cast<int>(*n);
}

void EDiv::GetDataIniFimParaMovs(QString &ByRefDataIni, QString &ByRefDataFim, const QString &Ano,
                                 const QString &Mes)
{
    // A blank year or month means the current one. A year with text is used untrimmed, so " 2024"
    // fails the date test below and clears both bounds.
    const QString ano = TrimBrancos(Ano).isEmpty() ? anoActual() : Ano;
    // Padded to two digits, "3" to "03", because ehDataAMD accepts the fixed ten-character shape
    // alone.
    const QString mes = TrimBrancos(Mes).isEmpty() ? Zerar(QString::number(Relogio::actual().hoje().month()), 2)
                                                    : Zerar(Mes, 2);
    const QString inicio = ano + u'-' + mes + QStringLiteral("-01");
    // A year or month that makes no real first day gives no bounds, rather than dates carried
    // into another month.
    if (!ehDataAMD(inicio)) {
        ByRefDataIni.clear();
        ByRefDataFim.clear();
        return;
    }
    ByRefDataIni = inicio;
    // The last day is found as the first of the next month less one day, which settles leap years:
    // 2024-02-01 goes to 2024-03-01 and back to 2024-02-29. For December 9999 the first step
    // leaves the calendar, so a message appears and the end stays empty.
    ByRefDataFim = PData_DateAdd(QStringLiteral("d"), -1, PData_DateAdd(QStringLiteral("m"), 1, inicio));
}

void EDiv::GetDataIniFimParaMovsTrimestre(QString &ByRefDataIni, QString &ByRefDataFim, const QString &Ano,
                                          int Trimestre)
{
    // Fixed texts are enough because no quarter ends in February, the one month whose length
    // varies.
    static const char *const limites[4][2] = {
        {"-01-01", "-03-31"}, {"-04-01", "-06-30"}, {"-07-01", "-09-30"}, {"-10-01", "-12-31"}};
    // Tested before the table is indexed with Trimestre - 1; a number out of range clears both
    // bounds.
    if (Trimestre < 1 || Trimestre > 4) {
        ByRefDataIni.clear();
        ByRefDataFim.clear();
        return;
    }
    const QString ano = TrimBrancos(Ano).isEmpty() ? anoActual() : Ano;
    // The year is joined as given, without the real-date test that GetDataIniFimParaMovs makes.
    ByRefDataIni = ano + QLatin1String(limites[Trimestre - 1][0]);
    ByRefDataFim = ano + QLatin1String(limites[Trimestre - 1][1]);
}

void EDiv::GetDataIniFimParaMovsSemestre(QString &ByRefDataIni, QString &ByRefDataFim, const QString &Ano,
                                         int Semestre)
{
    // Both bounds are cleared for another number, so a caller doesn't go on with those of an
    // earlier period.
    if (Semestre != 1 && Semestre != 2) {
        ByRefDataIni.clear();
        ByRefDataFim.clear();
        return;
    }
    const QString ano = TrimBrancos(Ano).isEmpty() ? anoActual() : Ano;
    ByRefDataIni = ano + (Semestre == 1 ? QStringLiteral("-01-01") : QStringLiteral("-07-01"));
    ByRefDataFim = ano + (Semestre == 1 ? QStringLiteral("-06-30") : QStringLiteral("-12-31"));
}

// The key is a capital letter and a number: "M3" is March, "T2" the second quarter, "S1" the first
// half-year and "A" the whole year. An empty key or another letter leaves both bounds as the
// caller had them.
void EDiv::GetDataIniFimPeriodo(const QString &Ano, const QString &ChaveListaPeriodos, QString &ByRefDataIni,
                                QString &ByRefDataFim)
{
    if (ChaveListaPeriodos.isEmpty())
        return;
    const QChar letra = ChaveListaPeriodos.at(0);
    // A number beyond the Integer range names no month, quarter or half-year: 0 gives the same.
    const int numero = ConversaoRegional::valorNumerico(QStringView(ChaveListaPeriodos).mid(1)).value_or(0);
    if (letra == u'M') {
        // A number of 0 is passed on as "0" and not as blank text, so it becomes month "00" and
        // clears the bounds, where a blank would mean the current month.
        GetDataIniFimParaMovs(ByRefDataIni, ByRefDataFim, Ano, QString::number(numero));
    } else if (letra == u'T') {
        GetDataIniFimParaMovsTrimestre(ByRefDataIni, ByRefDataFim, Ano, numero);
    } else if (letra == u'S') {
        GetDataIniFimParaMovsSemestre(ByRefDataIni, ByRefDataFim, Ano, numero);
    } else if (letra == u'A') {
        // An empty year is the current one, as for every other key.
        const QString ano = TrimBrancos(Ano).isEmpty() ? anoActual() : Ano;
        // The number after the letter has no effect here; the year comes from Ano.
        ByRefDataIni = ano + QStringLiteral("-01-01");
        ByRefDataFim = ano + QStringLiteral("-12-31");
    }
}
