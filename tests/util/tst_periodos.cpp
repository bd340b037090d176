// Date arithmetic on stored texts and the bounds of months, quarters, half-years and years,
// under both regional presets, with today fixed at 20 March 2024.
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "util/ediv.h"

#include <QtTest>

namespace {

DefRegionais preset(bool mesDiaAno) { return mesDiaAno ? RegionaisGuard::mesDiaAno() : RegionaisGuard::diaMesAno(); }

// One row per regional preset.
template <typename Linha>
void emAmbos(const char *nome, Linha linha)
{
    // The row handed to linha already holds its first column, mdy, so linha must stream the
    // remaining columns in their declared order. A name such as "weeks" gives the rows "DMY weeks"
    // and "MDY weeks".
    for (const bool mdy : {false, true})
        linha(QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(mdy ? u"MDY" : u"DMY", QLatin1String(nome)))) << mdy);
}

// The reports recorded: "" when none, else "caption/procedure/number/description" of each.
QStringList relatorios(const RecordingPrompter &p)
{
    QStringList r;
    // The operation comes first, before the four parts named above, so an alert and some other
    // kind of prompt with the same text do not compare equal.
    for (const PromptCall &c : p.calls)
        r << QStringLiteral("%1/%2/%3/%4/%5").arg(c.operation, c.titulo, c.mensagem).arg(c.errorNumber).arg(c.errorDescription);
    return r;
}

// The whole report is compared, number included: -151 belongs to the addition and -150 to the
// difference.
const QString kNaoSuportadoAdd = QStringLiteral("alertError/EDiv/PData_DateAdd/-151/Conteudo não suportado!");
const QString kNaoSuportadoDiff = QStringLiteral("alertError/EDiv/PData_DateDiff/-150/Conteudo não suportado!");

} // namespace

// Each test makes its own EDiv under a FixedClock, so an empty year or month has a known meaning.
// The tables for dateAdd and dateDiff carry the regional preset as a column, and limitesMes loops
// over both presets; the expected texts are the same under either, because stored dates do not
// follow the regional order.
class TstPeriodos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void dateAdd_data();
    void dateAdd();
    void dateAddIgnoresSummerTime();
    void dateDiff_data();
    void dateDiff();
    void limitesMes_data();
    void limitesMes();
    void limitesTrimestreSemestre();
    void limitesPeriodo_data();
    void limitesPeriodo();
};

// Qt Test calls this before any data function, so the local date value built in dateAdd_data()
// already belongs to this zone.
void TstPeriodos::initTestCase()
{
    // A zone with summer time: naive values must never meet its gaps.
    qputenv("TZ", "Europe/Lisbon");
}

// The column data is a QVariant because texts, date values, numbers and null all have to be tried.
// An empty relatorio means that PData_DateAdd itself must stay silent.
void TstPeriodos::dateAdd_data()
{
    QTest::addColumn<bool>("mdy");
    QTest::addColumn<QString>("intervalo");
    QTest::addColumn<double>("numero");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("relatorio");

    auto linha = [](const char *nome, const char *i, double n, const QVariant &d, const char *esperado,
                    const QString &relatorio = QString()) {
        // Capturing by reference is sound because emAmbos calls the lambda before it returns.
        emAmbos(nome, [&](QTestData &row) {
            row << QString::fromUtf8(i) << n << d << QString::fromUtf8(esperado) << relatorio;
        });
    };
    linha("180 days back", "d", -180, QStringLiteral("2024-03-15"), "2023-09-17");
    linha("30 days back", "d", -30, QStringLiteral("2024-03-15"), "2024-02-14");
    // Month steps keep the day where they can and otherwise take the last of the month: 31 January
    // plus one month would be 31 February, so 29 February in a leap year.
    linha("month end clamp", "m", 1, QStringLiteral("2024-01-31"), "2024-02-29");
    linha("month back over year", "m", -2, QStringLiteral("2024-01-31"), "2023-11-30");
    linha("year from 29 February", "yyyy", 1, QStringLiteral("2024-02-29"), "2025-02-28");
    // A quarter is three months: 30 November leads to 30 February 2025, cut to the 28th.
    linha("quarter clamps", "q", 1, QStringLiteral("2024-11-30"), "2025-02-28");
    linha("weeks", "ww", 2, QStringLiteral("2024-03-15"), "2024-03-29");
    // Here "w" adds single days, whereas in PData_DateDiff it counts whole weeks.
    linha("w adds days", "w", 1, QStringLiteral("2024-03-15"), "2024-03-16");
    linha("y adds days", "y", 1, QStringLiteral("2024-12-31"), "2025-01-01");
    linha("codes ignore case", "D", 1, QStringLiteral("2024-03-15"), "2024-03-16");
    // The result keeps the shape of the input: 30 hours after midnight is 06:00 on the 16th, and
    // the time is dropped because the text had none.
    linha("hours on a date only", "h", 30, QStringLiteral("2024-03-15"), "2024-03-16");
    // A time alone has no day to carry into: 23:30 plus 45 minutes passes midnight and comes out
    // as 00:15.
    linha("minutes wrap the day", "n", 45, QStringLiteral("23:30"), "00:15");
    linha("minutes back over midnight", "n", -45, QStringLiteral("00:15"), "23:30");
    linha("seconds", "s", 30, QStringLiteral("10:00:45"), "10:01:15");
    // A date-time text comes back with seconds even when it was given without them; the date value
    // three rows down comes back with minutes only.
    linha("date-time carries seconds", "h", 2, QStringLiteral("2024-03-15 23:30"), "2024-03-16 01:30:00");
    linha("date-time days", "d", 1, QStringLiteral("2024-03-15 10:30:15"), "2024-03-16 10:30:15");
    linha("date value keeps minutes", "d", 1, QDateTime(QDate(2024, 3, 15), QTime(10, 30), Qt::UTC),
          "2024-03-16 10:30");
    // 01:30 on 31 March does not exist in Lisbon. Getting it back shows that the clock reading is
    // used as it stands, without conversion through the zone.
    linha("local date value taken as written", "d", 1,
          QDateTime(QDate(2024, 3, 30), QTime(1, 30), Qt::LocalTime), "2024-03-31 01:30");
    linha("date value without time", "m", 1, QDate(2024, 1, 31), "2024-02-29 00:00");
    // The number is rounded to a whole one before use, halves going to the even neighbour: 2.5
    // becomes 2 and gives the 17th, 3.5 becomes 4 and gives the 19th.
    linha("half number to even down", "d", 2.5, QStringLiteral("2024-03-15"), "2024-03-17");
    linha("half number to even up", "d", 3.5, QStringLiteral("2024-03-15"), "2024-03-19");
    // -1.6 becomes -2, so the 13th; cutting off the fraction would give the 14th.
    linha("fraction to nearest", "d", -1.6, QStringLiteral("2024-03-15"), "2024-03-13");
    // No date in, no date out.
    linha("empty text", "d", 1, QString(), "");
    linha("blank text", "d", 1, QStringLiteral("    "), "");
    // Unusable input: "" and one report, never a date from 1899.
    linha("nine characters", "d", 1, QStringLiteral("2024-03-1"), "", kNaoSuportadoAdd);
    linha("unknown interval", "x", 1, QStringLiteral("2024-03-15"), "", kNaoSuportadoAdd);
    linha("junk time", "n", 1, QStringLiteral("ab:cd"), "", kNaoSuportadoAdd);
    linha("hour out of range", "n", 1, QStringLiteral("25:00"), "", kNaoSuportadoAdd);
    linha("time with blanks", "n", 1, QStringLiteral("1 :3"), "", kNaoSuportadoAdd);
    // An invalid QVariant is reported, unlike the empty text above, which is a valid value holding
    // no date.
    linha("null value", "d", 1, QVariant(), "", kNaoSuportadoAdd);
    linha("number value", "d", 1, QVariant(45000), "", kNaoSuportadoAdd);
    linha("invalid date value", "d", 1, QDate(), "", kNaoSuportadoAdd);
    // 2024 plus 8000 is 10024, past the last year that four digits can hold.
    linha("beyond year 9999", "yyyy", 8000, QStringLiteral("2024-03-15"), "", kNaoSuportadoAdd);
    // 800000 days are some 2190 years, which would lead to before year 1.
    linha("before year 100", "d", -800000, QStringLiteral("2024-03-15"), "", kNaoSuportadoAdd);
    // 1e300 fits no integer type, so it has to be refused before any conversion; converting it
    // first is undefined in C++.
    linha("huge number", "s", 1e300, QStringLiteral("2024-03-15"), "", kNaoSuportadoAdd);
    // NaN answers false to every less-than or greater-than test, so a range check has to be
    // written to catch it.
    linha("not a number", "d", std::nan(""), QStringLiteral("2024-03-15"), "", kNaoSuportadoAdd);
    // A 10-character text that names no real day is not carried into another month.
    linha("impossible date", "d", 1, QStringLiteral("2024-02-30"), "");
    // Ten characters is the length of a stored date, so this goes to the date reader and not to
    // the unsupported case that nine characters meet.
    linha("not a date", "d", 1, QStringLiteral("abcdefghij"), "");
}

void TstPeriodos::dateAdd()
{
    QFETCH(bool, mdy);
    QFETCH(QString, intervalo);
    QFETCH(double, numero);
    QFETCH(QVariant, data);
    QFETCH(QString, esperado);
    QFETCH(QString, relatorio);
    RegionaisGuard regionais(preset(mdy));
    FixedClock relogio(QDate(2024, 3, 20));
    RecordingPrompter prompter;
    EDiv ediv;

    QCOMPARE(ediv.PData_DateAdd(intervalo, numero, data), esperado);
    if (relatorio.isEmpty()) {
        // Only the date readers may have spoken (a junk 10-character text); never our report.
        QVERIFY(!relatorios(prompter).join(u'|').contains(QStringLiteral("PData_DateAdd")));
    } else {
        // Comparing the whole list also shows that there was exactly one report.
        QCOMPARE(relatorios(prompter), QStringList{relatorio});
    }
}

// Counts hours and minutes across both clock changes as if every day had 24 hours. No preset is
// set, since only stored texts go in and out.
void TstPeriodos::dateAddIgnoresSummerTime()
{
    FixedClock relogio(QDate(2024, 3, 20));
    EDiv ediv;
    // Lisbon skips 01:00-02:00 on 31 March 2024 and repeats it on 27 October.
    QCOMPARE(ediv.PData_DateAdd(QStringLiteral("h"), 1, QStringLiteral("2024-03-31 00:30:00")),
             QStringLiteral("2024-03-31 01:30:00"));
    // 00:30 plus 90 minutes is 02:00 by plain arithmetic; counted in real time the repeated hour
    // would make it 01:00.
    QCOMPARE(ediv.PData_DateAdd(QStringLiteral("n"), 90, QStringLiteral("2024-10-27 00:30:00")),
             QStringLiteral("2024-10-27 02:00:00"));
    // The clock readings are three hours apart, though only two hours pass in Lisbon that night.
    QCOMPARE(ediv.PData_DateDiff(QStringLiteral("h"), QStringLiteral("2024-03-31 00:00:00"),
                                 QStringLiteral("2024-03-31 03:00:00")),
             QVariant(3));
}

// Except for "w", the count is of boundaries crossed, not of time elapsed: 31 January to 1
// February is one month, 1 to 29 February is none. The sign follows the direction from data1 to
// data2.
void TstPeriodos::dateDiff_data()
{
    QTest::addColumn<bool>("mdy");
    QTest::addColumn<QString>("intervalo");
    QTest::addColumn<QString>("data1");
    QTest::addColumn<QString>("data2");
    QTest::addColumn<int>("primeiroDia");
    QTest::addColumn<QVariant>("esperado");
    QTest::addColumn<QString>("relatorio");

    auto linha = [](const char *nome, const char *i, const char *a, const char *b, int primeiroDia,
                    const QVariant &esperado, const QString &relatorio = QString()) {
        emAmbos(nome, [&](QTestData &row) {
            row << QString::fromUtf8(i) << QString::fromUtf8(a) << QString::fromUtf8(b) << primeiroDia << esperado
                << relatorio;
        });
    };
    // An invalid QVariant stands for "no count", which is different from a count of 0.
    const QVariant vazio;
    linha("days", "d", "2024-03-01", "2024-03-15", 0, 14);
    linha("days backwards", "d", "2024-03-15", "2024-03-01", 0, -14);
    linha("y counts days", "y", "2024-02-28", "2024-03-01", 0, 2);
    linha("month boundary", "m", "2024-01-31", "2024-02-01", 0, 1);
    linha("same month", "m", "2024-02-01", "2024-02-29", 0, 0);
    linha("year boundary", "yyyy", "2023-12-31", "2024-01-01", 0, 1);
    linha("quarter boundary", "q", "2024-03-31", "2024-04-01", 0, 1);
    // From the second quarter of 2024 back to the fourth of 2023 is two quarter starts.
    linha("quarters backwards", "q", "2024-04-01", "2023-12-31", 0, -2);
    // Thirteen days hold one whole week; the row below gives -1 because the division cuts toward
    // zero, where rounding down would give -2.
    linha("whole weeks", "w", "2024-03-01", "2024-03-14", 0, 1);
    linha("whole weeks toward zero", "w", "2024-03-14", "2024-03-01", 0, -1);
    // Week starts passed: the second date counted, the first not.
    linha("Sunday start reached", "ww", "2024-03-16", "2024-03-17", 1, 1);
    // 17 March 2024 is a Sunday. As the first date it is not counted, and the 23rd falls before
    // the next Sunday, hence 0.
    linha("Sunday start left behind", "ww", "2024-03-17", "2024-03-23", 1, 0);
    linha("Sunday start backwards", "ww", "2024-03-17", "2024-03-16", 1, -1);
    // primeiroDia runs from 1 for Sunday to 7 for Saturday, and 0 gives the same count as 2,
    // Monday.
    linha("0 is Monday", "ww", "2024-03-17", "2024-03-18", 0, 1);
    linha("2 is Monday", "ww", "2024-03-17", "2024-03-18", 2, 1);
    linha("Saturday start", "ww", "2024-03-15", "2024-03-16", 7, 1);
    // The Monday it starts on is left out; 11, 18 and 25 March, 1 and 8 April are counted.
    linha("five Mondays", "ww", "2024-03-04", "2024-04-08", 0, 5);
    // Times with and without seconds can be mixed, unlike a date and a date-time below.
    linha("minutes with and without seconds", "n", "10:00", "10:30:00", 0, 30);
    linha("seconds between times", "s", "10:00", "10:01", 0, 60);
    linha("hours of times", "h", "09:59", "10:00", 0, 1);
    // Fourteen hours apart but on the same day, so no day boundary is passed.
    linha("days between times", "d", "09:00", "23:00", 0, 0);
    linha("hour boundary of date-times", "h", "2024-03-15 23:59:59", "2024-03-16 00:00:00", 0, 1);
    linha("days of date-times", "d", "2024-03-15 23:59:59", "2024-03-16 00:00:00", 0, 1);
    linha("seconds of date-times", "s", "2024-03-15 10:00:00", "2024-03-15 09:58:30", 0, -90);
    // "M" is the month in either case; minutes have the code "n".
    linha("interval ignores case", "M", "2024-01-31", "2024-03-01", 0, 2);
    // A date against a time: the report, and 0.
    linha("date against time", "d", "2024-03-15", "10:30", 0, 0, kNaoSuportadoDiff);
    linha("date against date-time", "d", "2024-03-15", "2024-03-15 10:30", 0, 0, kNaoSuportadoDiff);
    // One text of unsupported length is enough for the report and the 0.
    linha("nine characters", "d", "2024-03-1", "2024-03-15 10:30", 0, 0, kNaoSuportadoDiff);
    // No count from a text that is no date or time.
    linha("impossible date", "d", "2024-02-30", "2024-03-01", 0, vazio);
    linha("not a date", "d", "abcdefghij", "2024-03-01", 0, vazio);
    // Two empty texts give no count, not 0 days, and no report.
    linha("empty texts", "d", "", "", 0, vazio);
    linha("junk time", "n", "10:00", "ab:cd", 0, vazio);
    linha("unknown interval", "x", "2024-03-01", "2024-03-15", 0, vazio);
    linha("first day out of range", "ww", "2024-03-01", "2024-03-15", 8, vazio);
    // 124 years are about 3.9 thousand million seconds, more than the 2,147,483,647 that a signed
    // 32-bit count can hold.
    linha("beyond a 32-bit count", "s", "1900-01-01", "2024-01-01", 0, vazio);
}

void TstPeriodos::dateDiff()
{
    QFETCH(bool, mdy);
    QFETCH(QString, intervalo);
    QFETCH(QString, data1);
    QFETCH(QString, data2);
    QFETCH(int, primeiroDia);
    QFETCH(QVariant, esperado);
    QFETCH(QString, relatorio);
    RegionaisGuard regionais(preset(mdy));
    FixedClock relogio(QDate(2024, 3, 20));
    RecordingPrompter prompter;
    EDiv ediv;

    const QVariant r = ediv.PData_DateDiff(intervalo, data1, data2, primeiroDia, 0);
    // Validity is compared first because toInt() gives 0 for an invalid QVariant, which would pass
    // for a real count of 0.
    QCOMPARE(r.isValid(), esperado.isValid());
    if (esperado.isValid())
        QCOMPARE(r.toInt(), esperado.toInt());
    if (relatorio.isEmpty())
        QVERIFY(!relatorios(prompter).join(u'|').contains(QStringLiteral("PData_DateDiff")));
    else
        QCOMPARE(relatorios(prompter), QStringList{relatorio});
}

// An empty year or month is filled in from the fixed clock, each on its own: "" with "4" is April
// 2024, "2023" with "" is March 2023.
void TstPeriodos::limitesMes_data()
{
    QTest::addColumn<QString>("ano");
    QTest::addColumn<QString>("mes");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::newRow("leap February") << "2024" << "2" << "2024-02-01" << "2024-02-29";
    QTest::newRow("common February") << "2023" << "02" << "2023-02-01" << "2023-02-28";
    QTest::newRow("December") << "2024" << "12" << "2024-12-01" << "2024-12-31";
    QTest::newRow("both empty: this month") << "" << "" << "2024-03-01" << "2024-03-31";
    QTest::newRow("empty year") << "" << "4" << "2024-04-01" << "2024-04-30";
    QTest::newRow("empty month") << "2023" << "" << "2023-03-01" << "2023-03-31";
    // Only the first two characters count, so "115" is read as "11", November.
    QTest::newRow("long month text keeps two") << "2024" << "115" << "2024-11-01" << "2024-11-30";
    // A month or year that makes no real day gives no bounds rather than a carried date.
    QTest::newRow("month 13") << "2024" << "13" << "" << "";
    QTest::newRow("month 0") << "2024" << "0" << "" << "";
    // A short year is not completed to 2024; it gives no bounds.
    QTest::newRow("two-digit year") << "24" << "3" << "" << "";
    QTest::newRow("letters") << "abcd" << "xy" << "" << "";
}

void TstPeriodos::limitesMes()
{
    QFETCH(QString, ano);
    QFETCH(QString, mes);
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    for (const bool mdy : {false, true}) {
        RegionaisGuard regionais(preset(mdy));
        FixedClock relogio(QDate(2024, 3, 20));
        RecordingPrompter prompter;
        EDiv ediv;
        // Starting from "antes" shows that both outputs are written in each row: where no bounds
        // exist they must be emptied, not left as they were.
        QString i = QStringLiteral("antes"), f = QStringLiteral("antes");
        ediv.GetDataIniFimParaMovs(i, f, ano, mes);
        QCOMPARE(i, inicio);
        QCOMPARE(f, fim);
        // Unusable months and years are silent; the empty outputs are the only sign.
        QCOMPARE(prompter.calls.size(), 0);
    }
}

void TstPeriodos::limitesTrimestreSemestre()
{
    FixedClock relogio(QDate(2024, 3, 20));
    EDiv ediv;
    // Starts and ends alternate, so quarter t has its start at 2t - 2 and its end at 2t - 1:
    // quarter 3 takes items 4 and 5, 1 July and 30 September.
    const QStringList trimestres{QStringLiteral("-01-01"), QStringLiteral("-03-31"), QStringLiteral("-04-01"),
                                 QStringLiteral("-06-30"), QStringLiteral("-07-01"), QStringLiteral("-09-30"),
                                 QStringLiteral("-10-01"), QStringLiteral("-12-31")};
    QString i, f;
    for (int t = 1; t <= 4; ++t) {
        ediv.GetDataIniFimParaMovsTrimestre(i, f, QStringLiteral("2023"), t);
        QCOMPARE(i, QStringLiteral("2023") + trimestres[2 * t - 2]);
        QCOMPARE(f, QStringLiteral("2023") + trimestres[2 * t - 1]);
    }
    // Without year and quarter both come from the clock; 20 March falls in the first quarter.
    ediv.GetDataIniFimParaMovsTrimestre(i, f);
    QCOMPARE(i, QStringLiteral("2024-01-01"));
    QCOMPARE(f, QStringLiteral("2024-03-31"));
    // Numbers on either side of 1 to 4 empty both outputs.
    for (const int fora : {0, 5, -1}) {
        i = f = QStringLiteral("antes");
        ediv.GetDataIniFimParaMovsTrimestre(i, f, QStringLiteral("2024"), fora);
        QCOMPARE(i, QString());
        QCOMPARE(f, QString());
    }

    ediv.GetDataIniFimParaMovsSemestre(i, f, QStringLiteral("2023"), 1);
    QCOMPARE(i, QStringLiteral("2023-01-01"));
    QCOMPARE(f, QStringLiteral("2023-06-30"));
    ediv.GetDataIniFimParaMovsSemestre(i, f, QString(), 2);
    QCOMPARE(i, QStringLiteral("2024-07-01"));
    QCOMPARE(f, QStringLiteral("2024-12-31"));
    for (const int fora : {0, 3}) {
        i = f = QStringLiteral("antes");
        ediv.GetDataIniFimParaMovsSemestre(i, f, QStringLiteral("2024"), fora);
        QCOMPARE(i, QString());
        QCOMPARE(f, QString());
    }
}

// The key is a letter, A, M, T or S, followed for the last three by the number of the month,
// quarter or half-year. A known letter with an unusable number empties the outputs, while an
// unknown key leaves them untouched.
void TstPeriodos::limitesPeriodo_data()
{
    QTest::addColumn<QString>("ano");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::newRow("whole year") << "2024" << "A" << "2024-01-01" << "2024-12-31";
    QTest::newRow("whole year, empty year is this one") << "" << "A" << "2024-01-01" << "2024-12-31";
    QTest::newRow("month 12") << "2024" << "M12" << "2024-12-01" << "2024-12-31";
    QTest::newRow("month 2") << "2023" << "M2" << "2023-02-01" << "2023-02-28";
    QTest::newRow("month, empty year") << "" << "M02" << "2024-02-01" << "2024-02-29";
    QTest::newRow("month without number") << "2024" << "M" << "" << "";
    QTest::newRow("month beyond any range") << "2024" << "M99999999999" << "" << "";
    // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1 and pass for the first quarter.
    QTest::newRow("quarter beyond any range") << "2024" << "T4294967297" << "" << "";
    QTest::newRow("quarter 4") << "2024" << "T4" << "2024-10-01" << "2024-12-31";
    QTest::newRow("quarter 5") << "2024" << "T5" << "" << "";
    QTest::newRow("half-year 2") << "2024" << "S2" << "2024-07-01" << "2024-12-31";
    QTest::newRow("half-year with blank") << "2024" << "S 1" << "2024-01-01" << "2024-06-30";
    QTest::newRow("other letter leaves outputs") << "2024" << "X1" << "antes" << "antes";
    // Letter case matters here, unlike in the interval codes of the date arithmetic.
    QTest::newRow("lower case leaves outputs") << "2024" << "m3" << "antes" << "antes";
    QTest::newRow("empty key leaves outputs") << "2024" << "" << "antes" << "antes";
}

void TstPeriodos::limitesPeriodo()
{
    QFETCH(QString, ano);
    QFETCH(QString, chave);
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    FixedClock relogio(QDate(2024, 3, 20));
    EDiv ediv;
    // "antes" tells outputs left alone from outputs emptied, the two outcomes that the table keeps
    // apart.
    QString i = QStringLiteral("antes"), f = QStringLiteral("antes");
    ediv.GetDataIniFimPeriodo(ano, chave, i, f);
    QCOMPARE(i, inicio);
    QCOMPARE(f, fim);
}

ZELVANI_TEST_GUILESS_MAIN(TstPeriodos)
#include "tst_periodos.moc"
