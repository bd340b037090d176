// DtFormat: the program's own date and time codes, whatever the regional settings.
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "util/ediv.h"

#include <QtTest>

namespace {

// Runs EDiv::DtFormat against tables of formats, values, week rules and refusals, plus one test of
// weekday names. Where regional settings could matter, the test installs a day-first and a
// month-first preset in turn through RegionaisGuard before creating the EDiv, and the expected
// text is the same under both. A RecordingPrompter collects the reports, so a good result must
// leave it empty and a refusal must leave a known last entry. Tests that read text or refused
// values also pin today's date with FixedClock. Each *_data method fills the columns that its
// partner fetches by the same names, so a renamed column must change in both.
DefRegionais preset(bool mesDiaAno) { return mesDiaAno ? RegionaisGuard::mesDiaAno() : RegionaisGuard::diaMesAno(); }

// Month 3, minute 5 and second 9 have one digit, so padded and unpadded codes give different text.
// Day 15 cannot be a month, so swapping day and month cannot go unnoticed.
const QDateTime kSexta(QDate(2024, 3, 15), QTime(10, 5, 9), Qt::UTC); // a Friday

} // namespace

class TstDtFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codigos_data();
    void codigos();
    void leituraDoValor_data();
    void leituraDoValor();
    void semanas_data();
    void semanas();
    void nomesDosDias();
    void falhas_data();
    void falhas();
};

void TstDtFormat::codigos_data()
{
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("xml stamp") << "yyyy-MM-ddTHH:mm:ss" << "2024-03-15T10:05:09";
    QTest::newRow("day first with time") << "dd-MM-yyyy HH:mm" << "15-03-2024 10:05";
    QTest::newRow("compact") << "yyyyMMdd" << "20240315";
    QTest::newRow("hour minutes") << "HHmm" << "1005";
    QTest::newRow("underscores") << "yyyy_MM_dd" << "2024_03_15";
    // Month names are fixed Portuguese text here, while nomesDosDias takes the weekday names from
    // the system locale.
    QTest::newRow("full month") << "MMMM" << "Março";
    QTest::newRow("short month") << "MMM" << "Mar";
    QTest::newRow("month two digits") << "MM" << "03";
    QTest::newRow("month number") << "M" << "3";
    // Fewer than four letters keep that many digits from the right of the year: 2024 gives 024, 24
    // and 4.
    QTest::newRow("year three") << "yyy" << "024";
    QTest::newRow("year two") << "yy" << "24";
    QTest::newRow("year one") << "y" << "4";
    QTest::newRow("upper-case year") << "YYYY" << "2024";
    // The first four letters take the whole year, 2024, and the two left over give 24.
    QTest::newRow("year run split from the left") << "yyyyyy" << "202424";
    // Upper-case D does not reach the weekday names: four of them are two pairs, each the day of
    // the month, whereas lower-case dddd is a name.
    QTest::newRow("upper-case day twice") << "DDDD" << "1515";
    // Case separates month from minute: M gives 3 and m gives 5.
    QTest::newRow("unpadded fields") << "d/M H:m:s" << "15/3 10:5:9";
    QTest::newRow("padded seconds") << "ss" << "09";
    QTest::newRow("12-hour") << "hh h" << "10 10";
    QTest::newRow("designators") << "tt t" << "AM A";
    // The quarter has one digit and no padding, so qq is the same digit twice, not 01.
    QTest::newRow("quarter") << "q Q qq" << "1 1 11";
    // Upper-case T and S are copied as they stand, although lower-case t and s are codes; the xml
    // stamp row relies on this for its T.
    QTest::newRow("literals stay") << "T S x 7 ,;" << "T S x 7 ,;";
    QTest::newRow("empty format") << "" << "";
}

void TstDtFormat::codigos()
{
    QFETCH(QString, formato);
    QFETCH(QString, esperado);
    for (const bool mdy : {false, true}) {
        RegionaisGuard regionais(preset(mdy));
        RecordingPrompter prompter;
        EDiv ediv;
        const QVariant r = ediv.DtFormat(kSexta, formato);
        // toString() would also turn a date or a number into text, so the type is checked first to
        // prove that DtFormat itself returned a string.
        QCOMPARE(r.metaType().id(), int(QMetaType::QString));
        QCOMPARE(r.toString(), esperado);
        QCOMPARE(prompter.calls.size(), 0);
    }
}

void TstDtFormat::leituraDoValor_data()
{
    QTest::addColumn<bool>("mdy");
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("formato");
    QTest::addColumn<bool>("entrouAMD");
    QTest::addColumn<QString>("esperado");
    for (const bool mdy : {false, true}) {
        // Adds one row under the current preset. The DMY or MDY prefix keeps the row names
        // distinct, since the loop adds the same names twice.
        auto linha = [mdy](const char *nome, const QVariant &v, const char *f, const char *esperado,
                           bool amd = false) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(mdy ? u"MDY" : u"DMY", QLatin1String(nome))))
                << mdy << v << QString::fromUtf8(f) << amd << QString::fromUtf8(esperado);
        };
        linha("stored date", QStringLiteral("2024-03-15"), "yyyy-MM-dd", "2024-03-15");
        linha("stored date, caller says stored", QStringLiteral("2024-03-15"), "dd MMM yyyy", "15 Mar 2024", true);
        // The same day is written in the order of the preset, 03/15/2024 or 15-03-2024, and both
        // must come out as 2024-03-15. The stored form above reads alike under either preset.
        linha("regional date", mdy ? QStringLiteral("03/15/2024") : QStringLiteral("15-03-2024"), "yyyy-MM-dd",
              "2024-03-15");
        linha("stored time", QStringLiteral("09:05"), "HH:mm", "09:05");
        linha("stored time on 12 hours", QStringLiteral("09:05"), "h:mm tt", "9:05 AM");
        // 21 less 12 is 9, padded to 09 by the double letter.
        linha("afternoon 12-hour padded", QStringLiteral("21:30"), "hh", "09");
        linha("afternoon designator", QStringLiteral("21:30"), "t", "P");
        // Hour 0 is shown as 12 AM and hour 12 as 12 PM; a plain remainder by 12 would print 0 for
        // both.
        linha("midnight on 12 hours", QStringLiteral("00:15"), "h:mm tt", "12:15 AM");
        linha("noon on 12 hours", QStringLiteral("12:00"), "h tt", "12 PM");
        linha("stored time with seconds", QStringLiteral("10:05:09"), "HH:mm:ss", "10:05:09");
        linha("stored date-time", QStringLiteral("2024-03-15 10:05:09"), "yyyy-MM-ddTHH:mm:ss",
              "2024-03-15T10:05:09");
        // Seconds missing from the text count as 00.
        linha("date-time without seconds", QStringLiteral("2024-03-15 10:05"), "dd HH:mm:ss", "15 10:05:00");
        linha("date value", QDate(2024, 3, 15), "yyyy-MM-dd HH:mm", "2024-03-15 00:00");
        linha("time value", QTime(23, 59, 58), "HH:mm:ss", "23:59:58");
        // In zones that follow Lisbon time the clocks jump from 01:00 to 02:00 on this day, so
        // 01:30 does not exist there. The fields must still come out as written, not moved by an
        // hour.
        linha("local date-time as written", QDateTime(QDate(2024, 3, 31), QTime(1, 30), Qt::LocalTime),
              "yyyy-MM-dd HH:mm", "2024-03-31 01:30");
        linha("database field text", QVariant(QByteArray("2024-03-15")), "dd", "15");
    }
}

void TstDtFormat::leituraDoValor()
{
    QFETCH(bool, mdy);
    QFETCH(QVariant, valor);
    QFETCH(QString, formato);
    QFETCH(bool, entrouAMD);
    QFETCH(QString, esperado);
    RegionaisGuard regionais(preset(mdy));
    // The 20th differs from the dates in the rows, so a day taken from the clock instead of the
    // value would show in the result.
    FixedClock relogio(QDate(2024, 3, 20));
    RecordingPrompter prompter;
    EDiv ediv;
    QCOMPARE(ediv.DtFormat(valor, formato, 0, 0, entrouAMD).toString(), esperado);
    QCOMPARE(prompter.calls.size(), 0);
}

// The rows fix the meaning of the two week arguments. For the first day, 1 is Sunday, 2 is Monday,
// 7 is Saturday, and 0 acts as Monday. For the first week, 0 and 1 mean the week holding 1
// January, 2 the first with at least four days in the year, and 3 the first full one.
void TstDtFormat::semanas_data()
{
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QString>("formato");
    QTest::addColumn<int>("primeiroDia");
    QTest::addColumn<int>("primeiraSemana");
    QTest::addColumn<QString>("esperado");
    const QDate sexta(2024, 3, 15);
    QTest::newRow("weekday from Monday") << sexta << "w" << 2 << 0 << "5";
    QTest::newRow("weekday, 0 is Monday") << sexta << "w" << 0 << 0 << "5";
    QTest::newRow("weekday from Sunday") << sexta << "W" << 1 << 0 << "6";
    // Counting from Saturday as 1, Sunday is 2 and Friday is 7.
    QTest::newRow("weekday from Saturday") << sexta << "w" << 7 << 0 << "7";
    // 1 January 2024 is a Monday, so with Sunday first, week 1 runs from 31 December to 6 January.
    // 15 March is day 75, which falls in week 11.
    QTest::newRow("week of 1 January") << sexta << "ww" << 1 << 1 << "11";
    QTest::newRow("0 is the week of 1 January") << sexta << "ww" << 1 << 0 << "11";
    QTest::newRow("last days of the year") << QDate(2024, 12, 31) << "ww" << 1 << 1 << "53";
    // The week of Monday 30 December 2024 has five days in 2025, so it is already week 1 of that
    // year.
    QTest::newRow("four-day week into next year") << QDate(2024, 12, 30) << "ww" << 2 << 2 << "1";
    // 1 January 2021 is a Friday, so its week has just three days in 2021 and still counts as week
    // 53 of 2020.
    QTest::newRow("four-day week from last year") << QDate(2021, 1, 1) << "ww" << 2 << 2 << "53";
    QTest::newRow("four-day first week") << QDate(2021, 1, 4) << "ww" << 2 << 2 << "1";
    // The first full Sunday week of 2024 starts on 7 January. Earlier days belong to the count of
    // 2023, which began on a Sunday and so reaches 53.
    QTest::newRow("full week not yet begun") << QDate(2024, 1, 1) << "ww" << 1 << 3 << "53";
    QTest::newRow("first full week") << QDate(2024, 1, 7) << "ww" << 1 << 3 << "1";
    QTest::newRow("week unpadded") << QDate(2024, 1, 10) << "ww" << 2 << 1 << "2";
}

void TstDtFormat::semanas()
{
    QFETCH(QDate, data);
    QFETCH(QString, formato);
    QFETCH(int, primeiroDia);
    QFETCH(int, primeiraSemana);
    QFETCH(QString, esperado);
    EDiv ediv;
    QCOMPARE(ediv.DtFormat(data, formato, primeiroDia, primeiraSemana).toString(), esperado);
}

// Expected names come from QLocale rather than literals, so the test holds on a machine in another
// language. A single d beside the name is the day of the month, 15, not the weekday number.
void TstDtFormat::nomesDosDias()
{
    EDiv ediv;
    const QLocale local = QLocale::system();
    // Friday is day 5 whatever the week settings.
    QCOMPARE(ediv.DtFormat(kSexta, QStringLiteral("dddd, d")).toString(),
             local.dayName(5, QLocale::LongFormat) + QStringLiteral(", 15"));
    QCOMPARE(ediv.DtFormat(kSexta, QStringLiteral("ddd"), 1, 1).toString(), local.dayName(5, QLocale::ShortFormat));
    // Five letters: the full name, then the day.
    QCOMPARE(ediv.DtFormat(kSexta, QStringLiteral("ddddd")).toString(),
             local.dayName(5, QLocale::LongFormat) + QStringLiteral("15"));
}

void TstDtFormat::falhas_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("formato");
    QTest::addColumn<int>("primeiroDia");
    QTest::addColumn<qint32>("numero"); // 0: "" without a report
    const qint32 hora = -153, formato = -155;
    // Blank and empty text are not errors: they give an empty string and no report, unlike the
    // null values below, which are refused with -155.
    QTest::newRow("blank text") << QVariant(QStringLiteral("    ")) << "yyyy" << 0 << 0;
    QTest::newRow("empty text") << QVariant(QString()) << "yyyy" << 0 << 0;
    // One character short of a stored date is refused as a format, -155. The ten-character rows
    // below have the right length but no real date, and give -153.
    QTest::newRow("nine characters") << QVariant(QStringLiteral("2024-03-1")) << "yyyy" << 0 << formato;
    QTest::newRow("null") << QVariant() << "yyyy" << 0 << formato;
    QTest::newRow("null field") << QVariant(QMetaType::fromType<QDateTime>()) << "yyyy" << 0 << formato;
    QTest::newRow("impossible date") << QVariant(QStringLiteral("2024-02-30")) << "yyyy" << 0 << hora;
    QTest::newRow("ten junk characters") << QVariant(QStringLiteral("abcdefghij")) << "yyyy" << 0 << hora;
    QTest::newRow("hour out of range") << QVariant(QStringLiteral("25:00")) << "HH" << 0 << hora;
    // Four digits without a colon are not taken as 10:30.
    QTest::newRow("digits alone") << QVariant(QStringLiteral("1030")) << "HH" << 0 << hora;
    QTest::newRow("overlong text") << QVariant(QString(100000, u'1')) << "yyyy" << 0 << hora;
    QTest::newRow("junk date-time") << QVariant(QStringLiteral("xxxx-yy-zz 10:00")) << "yyyy" << 0 << hora;
    QTest::newRow("invalid date value") << QVariant(QDate()) << "yyyy" << 0 << hora;
    // Qt accepts the year 99 as valid, so DtFormat has to refuse it by a check of its own.
    QTest::newRow("date value before year 100") << QVariant(QDate(99, 1, 1)) << "yyyy" << 0 << hora;
    QTest::newRow("first day of week out of range") << QVariant(QDate(2024, 3, 15)) << "w" << 8 << hora;
    QTest::newRow("list value") << QVariant(QVariantList{1, 2}) << "yyyy" << 0 << hora;
}

void TstDtFormat::falhas()
{
    QFETCH(QVariant, valor);
    QFETCH(QString, formato);
    QFETCH(int, primeiroDia);
    QFETCH(qint32, numero);
    for (const bool mdy : {false, true}) {
        RegionaisGuard regionais(preset(mdy));
        FixedClock relogio(QDate(2024, 3, 20));
        RecordingPrompter prompter;
        EDiv ediv;
        const QVariant r = ediv.DtFormat(valor, formato, primeiroDia);
        if (numero == 0) {
            // An invalid QVariant does not equal one holding an empty string, so this comparison
            // tells blank input from a refusal.
            QCOMPARE(r, QVariant(QString()));
            QCOMPARE(prompter.calls.size(), 0);
            continue;
        }
        // Empty, never a value from 1899, and our report last (the date readers may speak first).
        QVERIFY(!r.isValid());
        // Must come before last(), which may not be called on an empty list; QVERIFY leaves the
        // test when it fails.
        QVERIFY(!prompter.calls.isEmpty());
        const PromptCall &c = prompter.calls.last();
        QCOMPARE(c.operation, QStringLiteral("alertError"));
        QCOMPARE(c.titulo, QStringLiteral("EDIV"));
        QCOMPARE(c.mensagem, QStringLiteral("DtFormato"));
        QCOMPARE(c.errorNumber, numero);
        QCOMPARE(c.errorDescription,
                 numero == -153 ? QStringLiteral("Hora Inválida!") : QStringLiteral("Formato não suportado!"));
        // A format refusal must be the sole report, whereas -153 may follow reports from the date
        // readers.
        if (numero == -155)
            QCOMPARE(prompter.calls.size(), 1);
    }
}

// The class sits in a .cpp file, so its moc output has to be included after it; without it the
// Q_OBJECT members are left undefined.
ZELVANI_TEST_GUILESS_MAIN(TstDtFormat)
#include "tst_dtformat.moc"
