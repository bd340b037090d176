// Stored dates, the regional date order and the regional conversion beneath them.
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/runtime_error.h"

#include <QtTest>

namespace CR = ConversaoRegional;

namespace {

// Compared character for character, double blank included. The pattern in brackets is the short
// date pattern in force, hence one text for each preset that expects it.
const QString MsgFormatoDMA =
    QStringLiteral("Data Inválida de Acordo com o formato de data existente no  Painel de Control (dd-MM-yyyy)");
const QString MsgFormatoMDA =
    QStringLiteral("Data Inválida de Acordo com o formato de data existente no  Painel de Control (MM/dd/yyyy)");
// Expected when the parts could be a day and a month but the whole is no accepted date, such as 31
// February or the year 24. A day 32 or a month 13 gets the format message instead.
const QString MsgCalendario = QStringLiteral("Data Invalida\r-");

// Regional presets by name: "dma" day-first "-" 24-hour, "mda" month-first "/" 12-hour,
// "ama" year-first "." and "dm" day-first "/" with unpadded day and month.
DefRegionais preset(const QString &nome)
{
    // This preset comes whole from the guard class. The others start from the day-first one and
    // change the pattern and separator together, as the two must agree; an unknown name gives
    // plain day-first.
    if (nome == u"mda")
        return RegionaisGuard::mesDiaAno();
    DefRegionais r = RegionaisGuard::diaMesAno();
    if (nome == u"ama") {
        r.FormatoDataCurta = QStringLiteral("yyyy.MM.dd");
        r.SeparadorData = QStringLiteral(".");
    } else if (nome == u"dm") {
        r.FormatoDataCurta = QStringLiteral("d/M/yyyy");
        r.SeparadorData = QStringLiteral("/");
    }
    return r;
}

// Turns the recorded prompts into one comparable string, so an empty result means nobody was
// prompted. A message box gives its text alone; another prompt gives
// operation:title/message/number/description, as in "alertError:EDIV/ConvertToDate/-153/Data
// Inválida!". Several prompts are joined by "|", so an extra one fails the comparison.
QString mensagens(const RecordingPrompter &p)
{
    QStringList textos;
    for (const PromptCall &c : p.calls) {
        if (c.operation == u"messageBox")
            textos << c.mensagem;
        else
            textos << c.operation + u':' + c.titulo + u'/' + c.mensagem + u'/' + QString::number(c.errorNumber)
                    + u'/' + c.errorDescription;
    }
    return textos.join(u'|');
}

} // namespace

class TstDatas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createStrPos_data();
    void createStrPos();
    void conversaoRegional_data();
    void conversaoRegional();
    void pData_data();
    void pData();
    void pDataValores();
    void pDataMessagesUseCriticalBox();
    void gData_data();
    void gData();
    void idaEVolta_data();
    void idaEVolta();
    void leitoresDePartes();
    void pDataIsDate_data();
    void pDataIsDate();
    void convertToDate_data();
    void convertToDate();
    void dataHoraToDate();
    void dataDePartes_data();
    void dataDePartes();
    void valorNumerico_data();
    void valorNumerico();
    void nomes();
    void dataToMinutes();
};

void TstDatas::createStrPos_data()
{
    // The pattern and separator go in; the order comes out as one letter for each run of equal
    // letters in the pattern.
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QString>("separador");
    QTest::addColumn<QString>("ordem");
    QTest::newRow("dd-MM-yyyy") << "dd-MM-yyyy" << "-" << "DMY";
    QTest::newRow("MM-dd-yyyy") << "MM-dd-yyyy" << "-" << "MDY";
    QTest::newRow("yyyy-MM-dd") << "yyyy-MM-dd" << "-" << "YMD";
    QTest::newRow("d-M-yy") << "d-M-yy" << "-" << "DMY";
    QTest::newRow("MM/dd/yyyy") << "MM/dd/yyyy" << "/" << "MDY";
    QTest::newRow("blanks round the separator") << "dd / MM / yyyy" << " / " << "DMY";
    // The letter comes from the pattern itself, so a year written with a's gives A and not Y.
    QTest::newRow("year in a's") << "dd-MM-aaaa" << "-" << "DMA";
    // "d" and "D" count as two runs, and both come out in upper case, which gives DDMY.
    QTest::newRow("runs collapse by exact case") << "dD-MM-yyyy" << "-" << "DDMY";
}

void TstDatas::createStrPos()
{
    QFETCH(QString, padrao);
    QFETCH(QString, separador);
    QFETCH(QString, ordem);
    DefRegionais r = DefRegionais::portugal();
    r.FormatoDataCurta = padrao;
    r.SeparadorData = separador;
    RegionaisGuard g(r);
    EDiv ediv;
    QCOMPARE(ediv.CreateStrPos(), ordem);
}

void TstDatas::conversaoRegional_data()
{
    QTest::addColumn<QString>("regional");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QTime>("hora");
    // The kinds are held as int because the "tipo" column is an int.
    const int N = int(CR::Tipo::Nenhum), D = int(CR::Tipo::Data), H = int(CR::Tipo::Hora),
              DH = int(CR::Tipo::DataHora);
    const QDate d15(2024, 3, 15);
    QTest::newRow("dma regional") << "dma" << "15-03-2024" << D << d15 << QTime();
    QTest::newRow("dma one-digit parts") << "dma" << "5-3-2024" << D << QDate(2024, 3, 5) << QTime();
    // The stored year-first form is read under a regional order that puts the day first; the mda
    // rows check the same.
    QTest::newRow("dma stored") << "dma" << "2024-03-15" << D << d15 << QTime();
    QTest::newRow("dma stored unpadded") << "dma" << "2024-3-5" << D << QDate(2024, 3, 5) << QTime();
    QTest::newRow("dma blanks round") << "dma" << "  15-03-2024 " << D << d15 << QTime();
    QTest::newRow("dma not a day") << "dma" << "31-02-2024" << N << QDate() << QTime();
    QTest::newRow("dma leap day") << "dma" << "29-02-2024" << D << QDate(2024, 2, 29) << QTime();
    QTest::newRow("dma no leap day") << "dma" << "29-02-2023" << N << QDate() << QTime();
    // ler does not complete a two-digit year, whereas ConvertToDate does.
    QTest::newRow("dma two-digit year") << "dma" << "15-03-24" << N << QDate() << QTime();
    QTest::newRow("dma three-digit day") << "dma" << "015-03-2024" << N << QDate() << QTime();
    QTest::newRow("dma digits alone") << "dma" << "15032024" << N << QDate() << QTime();
    QTest::newRow("dma month name") << "dma" << "15-Mar-2024" << N << QDate() << QTime();
    QTest::newRow("dma other separator") << "dma" << "15/03/2024" << N << QDate() << QTime();
    // Four digits are not enough: the value 99 is refused, while the year 1000 in the next row is
    // read.
    QTest::newRow("dma year below 100") << "dma" << "15-03-0099" << N << QDate() << QTime();
    QTest::newRow("dma year 1000") << "dma" << "01-01-1000" << D << QDate(1000, 1, 1) << QTime();
    QTest::newRow("dma date-time") << "dma" << "15-03-2024 10:30" << DH << d15 << QTime(10, 30);
    QTest::newRow("dma stored date-time") << "dma" << "2024-03-15 10:30:15" << DH << d15 << QTime(10, 30, 15);
    // An unreadable time spoils the whole text; it is not cut down to its date.
    QTest::newRow("dma date-time bad time") << "dma" << "2024-03-15 10:75" << N << QDate() << QTime();
    QTest::newRow("dma date then junk") << "dma" << "2024-03-15x" << N << QDate() << QTime();
    QTest::newRow("dma time") << "dma" << "10:30" << H << QDate() << QTime(10, 30);
    QTest::newRow("dma time seconds") << "dma" << "9:5:7" << H << QDate() << QTime(9, 5, 7);
    // Midnight must come back as a valid QTime(0, 0), which differs from the null QTime() expected
    // where no time was read.
    QTest::newRow("dma midnight") << "dma" << "0:00" << H << QDate() << QTime(0, 0);
    QTest::newRow("dma hour 24") << "dma" << "24:00" << N << QDate() << QTime();
    QTest::newRow("dma minute 60") << "dma" << "10:60" << N << QDate() << QTime();
    // AM and PM are understood only where the regional clock uses them; the mda rows read the same
    // kind of text.
    QTest::newRow("dma designator on a 24-hour clock") << "dma" << "10:30 PM" << N << QDate() << QTime();
    QTest::newRow("dma hour alone") << "dma" << "10" << N << QDate() << QTime();
    QTest::newRow("dma trailing separator") << "dma" << "10:30:" << N << QDate() << QTime();
    // These are digits to Unicode but not the characters 0 to 9, so a test such as QChar::isDigit
    // would let them through.
    QTest::newRow("dma fullwidth digits") << "dma" << QStringLiteral("１０:３０") << N << QDate() << QTime();
    QTest::newRow("dma empty") << "dma" << "" << N << QDate() << QTime();
    QTest::newRow("mda regional") << "mda" << "03/15/2024" << D << d15 << QTime();
    // 15 cannot be a month, and the parts are not swapped to make the text fit.
    QTest::newRow("mda day-first refused") << "mda" << "15/03/2024" << N << QDate() << QTime();
    QTest::newRow("mda stored") << "mda" << "2024-03-15" << D << d15 << QTime();
    QTest::newRow("mda pm") << "mda" << "2:30 PM" << H << QDate() << QTime(14, 30);
    QTest::newRow("mda pm lower case, no blank") << "mda" << "2:30pm" << H << QDate() << QTime(14, 30);
    // Twelve is the special hour: 12:15 AM is 0:15 and 12:15 PM stays 12:15, while other PM hours
    // gain twelve, so 2:30 PM is 14:30.
    QTest::newRow("mda 12 am is midnight") << "mda" << "12:15 AM" << H << QDate() << QTime(0, 15);
    QTest::newRow("mda 12 pm is noon") << "mda" << "12:15 PM" << H << QDate() << QTime(12, 15);
    // With a designator the hour must lie between 1 and 12, so 0 AM and 13 PM are refused. Without
    // one, a 24-hour text such as 14:30 is still read under this preset.
    QTest::newRow("mda 0 am refused") << "mda" << "0:15 AM" << N << QDate() << QTime();
    QTest::newRow("mda 13 pm refused") << "mda" << "13:15 PM" << N << QDate() << QTime();
    QTest::newRow("mda 24-hour text") << "mda" << "14:30" << H << QDate() << QTime(14, 30);
    QTest::newRow("mda unknown designator") << "mda" << "2:30 XM" << N << QDate() << QTime();
    QTest::newRow("mda date-time pm") << "mda" << "03/15/2024 2:30:15 PM" << DH << d15 << QTime(14, 30, 15);
    QTest::newRow("ama regional") << "ama" << "2024.03.15" << D << d15 << QTime();
    QTest::newRow("dm regional") << "dm" << "5/3/2024" << D << QDate(2024, 3, 5) << QTime();
}

void TstDatas::conversaoRegional()
{
    QFETCH(QString, regional);
    QFETCH(QString, texto);
    QFETCH(int, tipo);
    QFETCH(QDate, data);
    QFETCH(QTime, hora);
    RegionaisGuard g(preset(regional));
    const CR::Leitura l = CR::ler(texto);
    QCOMPARE(int(l.tipo), tipo);
    // For a text that is not read, these compare against a null date and a null time, so a refusal
    // must not leave a half-read value behind.
    QCOMPARE(l.data, data);
    QCOMPARE(l.hora, hora);
    // The combined value is in UTC, so no daylight-saving change can move or invalidate a stored
    // hour.
    if (l.temData())
        QCOMPARE(l.dataHora().timeSpec(), Qt::UTC);
}

void TstDatas::pData_data()
{
    QTest::addColumn<QString>("regional");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("diaMesAno");
    QTest::addColumn<bool>("showMsg");
    QTest::addColumn<QString>("esperado");
    // An empty "mensagem" means that no prompt at all may appear, not a prompt without text.
    QTest::addColumn<QString>("mensagem");
    // Today is 20 March 2024 throughout.
    QTest::newRow("regional display") << "dma" << "15-03-2024" << false << true << "2024-03-15" << "";
    QTest::newRow("stored text unchanged") << "dma" << "2024-03-15" << false << true << "2024-03-15" << "";
    QTest::newRow("unpadded display") << "dma" << "5-3-2024" << false << true << "2024-03-05" << "";
    QTest::newRow("stored, unpadded, normalised") << "dma" << "2024-3-15" << false << true << "2024-03-15" << "";
    // The day is taken by value here, so "015" is 15. In the regional order a three-digit day such
    // as "150" is refused.
    QTest::newRow("stored, overlong day, normalised") << "dma" << "2024-3-015" << false << true << "2024-03-15"
                                                       << "";
    QTest::newRow("date-time keeps the date") << "dma" << "15-03-2024 10:30" << false << true << "2024-03-15" << "";
    // Nothing typed, blanks or a lone separator mean "no date" and give an empty result without a
    // message.
    QTest::newRow("empty") << "dma" << "" << false << true << "" << "";
    QTest::newRow("blanks") << "dma" << "    " << false << true << "" << "";
    QTest::newRow("separator alone") << "dma" << "-" << false << true << "" << "";
    QTest::newRow("time alone is no date") << "dma" << "10:30" << false << true << "" << MsgFormatoDMA;
    // Missing parts come from the clock: 15 takes March 2024 from the fixed date, and 1503 below
    // takes only the year.
    QTest::newRow("day only") << "dma" << "15" << false << true << "2024-03-15" << "";
    QTest::newRow("day and month") << "dma" << "1503" << false << true << "2024-03-15" << "";
    QTest::newRow("eight digits") << "dma" << "15032024" << false << true << "2024-03-15" << "";
    QTest::newRow("digits, blanks round") << "dma" << " 15032024 " << false << true << "2024-03-15" << "";
    // The digits are cut into 15, 03 and 24. The year 24 is not completed to 2024, so the calendar
    // message follows.
    QTest::newRow("two-digit year") << "dma" << "150324" << false << true << "" << MsgCalendario;
    QTest::newRow("31 February") << "dma" << "31022024" << false << true << "" << MsgCalendario;
    QTest::newRow("31 February typed") << "dma" << "31-02-2024" << false << true << "" << MsgCalendario;
    // A day or month beyond its range is a format error, whereas 31 February above has parts in
    // range and is a calendar error.
    QTest::newRow("day 32") << "dma" << "32012024" << false << true << "" << MsgFormatoDMA;
    QTest::newRow("month 13") << "dma" << "15132024" << false << true << "" << MsgFormatoDMA;
    QTest::newRow("day 0") << "dma" << "00-03-2024" << false << true << "" << MsgFormatoDMA;
    QTest::newRow("year 0") << "dma" << "15-03-0000" << false << true << "" << MsgFormatoDMA;
    QTest::newRow("day and month typed") << "dma" << "15-03" << false << true << "2024-03-15" << "";
    // A day and month without a year are completed, but a separator with nothing after it is
    // refused.
    QTest::newRow("day and separator") << "dma" << "15-" << false << true << "" << MsgFormatoDMA;
    QTest::newRow("doubled separator") << "dma" << "15--2024" << false << true << "" << MsgFormatoDMA;
    QTest::newRow("two-digit year typed") << "dma" << "15-03-24" << false << true << "" << MsgCalendario;
    QTest::newRow("fourth part") << "dma" << "15-03-2024-1" << false << true << "" << MsgFormatoDMA;
    QTest::newRow("letter in a part") << "dma" << "1a-03-2024" << false << true << "" << MsgFormatoDMA;
    QTest::newRow("three-digit day") << "dma" << "150-03-2024" << false << true << "" << MsgFormatoDMA;
    QTest::newRow("nine digits") << "dma" << "150320241" << false << true << "" << MsgFormatoDMA;
    QTest::newRow("junk") << "dma" << "abc" << false << true << "" << MsgFormatoDMA;
    // Very long input must end in the ordinary refusal, without overflowing a number or failing
    // elsewhere.
    QTest::newRow("overlong digits") << "dma" << QString(100000, u'1') << false << true << "" << MsgFormatoDMA;
    QTest::newRow("date, then overlong junk") << "dma" << "15-03-2024" + QString(100000, u'x') << false << true << ""
                                              << MsgFormatoDMA;
    QTest::newRow("overlong blanks") << "dma" << QString(100000, u' ') << false << true << "" << "";
    // An empty part before the year leads to the calendar message, unlike the doubled separator
    // after the day, which gives the format message.
    QTest::newRow("doubled separator before the year") << "dma" << "15-03--5" << false << true << "" << MsgCalendario;
    // With diaMesAno set, the parts are taken by position, so the slashes pass although the
    // regional separator is a dash. Bad input here gives the calendar message even when it is
    // plain junk.
    QTest::newRow("fixed places") << "dma" << "15/03/2024" << true << true << "2024-03-15" << "";
    QTest::newRow("fixed places, 31 February") << "dma" << "31/02/2024" << true << true << "" << MsgCalendario;
    QTest::newRow("fixed places, junk") << "dma" << "ab/cd/efgh" << true << true << "" << MsgCalendario;
    QTest::newRow("fixed places, blank") << "dma" << "  " << true << true << "" << "";
    // The refusals are the same as above, but with showMsg off the empty result is the caller's
    // only sign of failure.
    QTest::newRow("quiet: two-digit year") << "dma" << "150324" << false << false << "" << "";
    QTest::newRow("quiet: day 32") << "dma" << "32012024" << false << false << "" << "";
    QTest::newRow("quiet: fixed places") << "dma" << "31/02/2024" << true << false << "" << "";
    QTest::newRow("mda display") << "mda" << "03/15/2024" << false << true << "2024-03-15" << "";
    QTest::newRow("mda digits") << "mda" << "03152024" << false << true << "2024-03-15" << "";
    QTest::newRow("mda month and day") << "mda" << "3/15" << false << true << "2024-03-15" << "";
    QTest::newRow("mda stored") << "mda" << "2024-03-15" << false << true << "2024-03-15" << "";
    // The message shows the month-first pattern, because it follows the settings in force.
    QTest::newRow("mda day-first typed") << "mda" << "15/03/2024" << false << true << "" << MsgFormatoMDA;
    QTest::newRow("mda 30 February") << "mda" << "02/30/2024" << false << true << "" << MsgCalendario;
    QTest::newRow("mda 12-hour time") << "mda" << "10:30 PM" << false << true << "" << MsgFormatoMDA;
    // Bare digits are cut in the regional order, so here the first four are the year.
    QTest::newRow("ama digits") << "ama" << "20240315" << false << true << "2024-03-15" << "";
    // The part missing at the end is the day, and it comes from the clock: the 20th.
    QTest::newRow("ama month only") << "ama" << "2024.03" << false << true << "2024-03-20" << "";
}

void TstDatas::pData()
{
    QFETCH(QString, regional);
    QFETCH(QString, texto);
    QFETCH(bool, diaMesAno);
    QFETCH(bool, showMsg);
    QFETCH(QString, esperado);
    QFETCH(QString, mensagem);
    RegionaisGuard g(preset(regional));
    // The settings, the clock and the prompter are not passed to EDiv; they take effect by
    // existing, so they must be built before PData is called and stay alive until the result is
    // checked.
    FixedClock relogio(QDate(2024, 3, 20));
    RecordingPrompter prompter;
    EDiv ediv;
    QCOMPARE(ediv.PData(texto, diaMesAno, showMsg), esperado);
    QCOMPARE(mensagens(prompter), mensagem);
}

void TstDatas::pDataValores()
{
    RegionaisGuard g(preset(QStringLiteral("dma")));
    FixedClock relogio(QDate(2024, 3, 20));
    RecordingPrompter prompter;
    EDiv ediv;
    QCOMPARE(ediv.PData(QDate(2024, 3, 15)), QStringLiteral("2024-03-15"));
    QCOMPARE(ediv.PData(QDateTime(QDate(2024, 3, 15), QTime(10, 30), Qt::UTC)), QStringLiteral("2024-03-15"));
    // The date as stored, whatever its zone: a late hour stays on its own day.
    QCOMPARE(ediv.PData(QDateTime(QDate(2024, 3, 15), QTime(23, 30), Qt::LocalTime)), QStringLiteral("2024-03-15"));
    // A year below 1000 is padded to four digits, which keeps the stored form at ten characters.
    QCOMPARE(ediv.PData(QDate(999, 1, 2)), QStringLiteral("0999-01-02"));
    QCOMPARE(ediv.PData(QVariant()), QString());
    QCOMPARE(ediv.PData(QVariant(QMetaType(QMetaType::QString))), QString());
    QCOMPARE(ediv.PData(QDate()), QString());
    // Checked before the time value below, which does prompt; up to here every empty or null value
    // must have passed in silence.
    QVERIFY(prompter.calls.isEmpty());
    // A time value is no date: refused, never the zero date.
    QCOMPARE(ediv.PData(QTime(10, 30)), QString());
    QCOMPARE(mensagens(prompter), MsgFormatoDMA);
}

void TstDatas::pDataMessagesUseCriticalBox()
{
    RegionaisGuard g(preset(QStringLiteral("dma")));
    FixedClock relogio(QDate(2024, 3, 20));
    RecordingPrompter prompter;
    EDiv ediv;
    // One input for each message: day 32 takes the format refusal, 31 February the calendar one.
    ediv.PData(QStringLiteral("32012024"));
    ediv.PData(QStringLiteral("31022024"));
    // The count comes first because the loop below would pass without checking anything if no
    // prompt had been recorded.
    QCOMPARE(prompter.calls.size(), 2);
    for (const PromptCall &c : prompter.calls) {
        QCOMPARE(c.operation, QStringLiteral("messageBox"));
        QCOMPARE(c.icon, int(IconeCaixa::Critico));
    }
}

void TstDatas::gData_data()
{
    QTest::addColumn<QString>("regional");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("dma stored") << "dma" << "2024-03-15" << "15-03-2024";
    QTest::newRow("dma empty") << "dma" << "" << "";
    QTest::newRow("dma blanks") << "dma" << "   " << "";
    QTest::newRow("dma date-time") << "dma" << "2024-03-15 10:30:00" << "15-03-2024";
    QTest::newRow("dma display already") << "dma" << "15-03-2024" << "15-03-2024";
    QTest::newRow("dma year 1000") << "dma" << "1000-01-01" << "01-01-1000";
    // Text that is no date is shown as it stands rather than blanked, so the user still sees what
    // is stored.
    QTest::newRow("dma not a date stays") << "dma" << "2024-02-31" << "2024-02-31";
    QTest::newRow("dma time is no date") << "dma" << "10:30" << "10:30";
    QTest::newRow("mda stored") << "mda" << "2024-03-15" << "03/15/2024";
    // The dashes become the regional separator even though the text is no date.
    QTest::newRow("mda not a date, regional separator") << "mda" << "2024-02-31" << "2024/02/31";
    // The separator is replaced before the text is read: 03-15-2024 turns into 03/15/2024, which
    // is then a valid month-first date.
    QTest::newRow("mda dashes read after replacement") << "mda" << "03-15-2024" << "03/15/2024";
    QTest::newRow("ama stored") << "ama" << "2024-03-05" << "2024.03.05";
    QTest::newRow("dm unpadded pattern") << "dm" << "2024-03-05" << "5/3/2024";
    QTest::newRow("dm two-digit day") << "dm" << "2024-12-25" << "25/12/2024";
}

void TstDatas::gData()
{
    QFETCH(QString, regional);
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    RegionaisGuard g(preset(regional));
    RecordingPrompter prompter;
    EDiv ediv;
    QCOMPARE(ediv.GData(texto), esperado);
    // Showing a value must not prompt, not even when the value is no date.
    QVERIFY(prompter.calls.isEmpty());
}

void TstDatas::idaEVolta_data()
{
    QTest::addColumn<QString>("regional");
    QTest::newRow("dma") << "dma";
    QTest::newRow("mda") << "mda";
    QTest::newRow("ama") << "ama";
    QTest::newRow("dm") << "dm";
}

// Every day from 1900 to 2100: the display reads back to the same stored date, silently.
void TstDatas::idaEVolta()
{
    QFETCH(QString, regional);
    RegionaisGuard g(preset(regional));
    FixedClock relogio(QDate(2024, 3, 20));
    RecordingPrompter prompter;
    EDiv ediv;
    // A single comparison guards each day, and the first failure stops the test with the stored,
    // shown and reread texts. The range includes 1900 and 2100, which have no leap day, and 2000,
    // which has one.
    for (QDate d(1900, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(1)) {
        const QString amd = d.toString(Qt::ISODate);
        const QString mostrado = ediv.GData(amd);
        const QString lido = ediv.PData(mostrado);
        if (lido != amd || ediv.GData(lido) != mostrado)
            QFAIL(qPrintable(amd + QStringLiteral(" -> ") + mostrado + QStringLiteral(" -> ") + lido));
    }
    QVERIFY(prompter.calls.isEmpty());
}

void TstDatas::leitoresDePartes()
{
    EDiv ediv;
    QCOMPARE(ediv.PData_Year(QStringLiteral("2024-03-05")), 2024);
    QCOMPARE(ediv.PData_Month(QStringLiteral("2024-03-05")), 3);
    QCOMPARE(ediv.PData_Day(QStringLiteral("2024-03-05")), 5);
    // The day is read from the end of the text, so with a time attached the answer is 30, the
    // minutes. To get a day, the text must end in the date.
    QCOMPARE(ediv.PData_Day(QStringLiteral("2024-03-05 10:30")), 30);
    // Text that is too short or not numeric gives 0, which is no valid part of a date, and raises
    // nothing.
    QCOMPARE(ediv.PData_Year(QString()), 0);
    QCOMPARE(ediv.PData_Month(QStringLiteral("20")), 0);
    QCOMPARE(ediv.PData_Day(QStringLiteral("x")), 0);
    RegionaisGuard g(preset(QStringLiteral("mda")));
    // The year stays first under a month-first setting; only the dashes change to slashes.
    QCOMPARE(ediv.PDataToFuncVB(QStringLiteral("2024-03-05")), QStringLiteral("2024/03/05"));
}

void TstDatas::pDataIsDate_data()
{
    QTest::addColumn<QString>("regional");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("esperado");
    // The same answers are expected under both presets, because the check works on stored text and
    // not on the regional form.
    for (const char *r : {"dma", "mda"}) {
        const QString reg = QString::fromLatin1(r);
        // Returns the row with its first column already filled, so each call below adds only the
        // text and the expected answer.
        const auto linha = [&](const char *nome) -> QTestData & { return QTest::addRow("%s %s", r, nome) << reg; };
        linha("leap day") << "2024-02-29" << true;
        linha("no leap day") << "2023-02-29" << false;
        // Despite the name, a time by itself is accepted too.
        linha("time") << "10:30" << true;
        linha("time with seconds") << "10:30:15" << true;
        linha("hour 25") << "25:00" << false;
        // Stricter than PData, which completes unpadded parts: a stored date must have both digits
        // of its day.
        linha("nine characters") << "2024-03-1" << false;
        linha("empty") << "" << false;
        linha("year below 100") << "0024-03-15" << false;
        linha("letters among the digits") << "2024-03-1x" << false;
        linha("date-time") << "2024-03-15 10:30:15" << true;
        // Both halves of a date-time must be valid; a good one does not make up for the other.
        linha("date-time, bad date") << "2024-02-30 10:30" << false;
        linha("date-time, bad time") << "2024-03-15 10:75" << false;
        linha("date-time, junk time") << "2024-03-15 abc" << false;
    }
}

void TstDatas::pDataIsDate()
{
    QFETCH(QString, regional);
    QFETCH(QString, texto);
    QFETCH(bool, esperado);
    RegionaisGuard g(preset(regional));
    FixedClock relogio(QDate(2024, 3, 20));
    RecordingPrompter prompter;
    EDiv ediv;
    QCOMPARE(ediv.PData_IsDate(texto), esperado);
    QVERIFY(prompter.calls.isEmpty());
}

void TstDatas::convertToDate_data()
{
    QTest::addColumn<QString>("regional");
    QTest::addColumn<QVariant>("conteudo");
    // "amd" true reads the text as year, month, day; false reads it in the regional order.
    QTest::addColumn<bool>("amd");
    QTest::addColumn<bool>("showMsg");
    QTest::addColumn<QDate>("esperado");
    QTest::addColumn<bool>("relatorio");
    const QDate d15(2024, 3, 15);
    QTest::newRow("stored") << "dma" << QVariant("2024-03-15") << true << true << d15 << false;
    QTest::newRow("regional order") << "dma" << QVariant("15-03-2024") << false << true << d15 << false;
    QTest::newRow("mda regional order") << "mda" << QVariant("03/15/2024") << false << true << d15 << false;
    // The text is split at the dashes although the regional separator is a slash, and the parts
    // then follow the month-first order.
    QTest::newRow("dash wins over the regional separator") << "mda" << QVariant("03-15-2024") << false << true
                                                           << d15 << false;
    QTest::newRow("two pieces: no date, no message") << "dma" << QVariant("15-03") << false << true << QDate()
                                                     << false;
    QTest::newRow("empty: no date, no message") << "dma" << QVariant("") << true << true << QDate() << false;
    // Parts beyond their range carry over instead of being refused as in PData: month 13 of 2024
    // is January 2025, and 30 February 2024 is 1 March.
    QTest::newRow("month carries") << "dma" << QVariant("2024-13-01") << true << true << QDate(2025, 1, 1) << false;
    QTest::newRow("day carries") << "dma" << QVariant("2024-02-30") << true << true << QDate(2024, 3, 1) << false;
    // The year 24 is completed to 2024 here, while PData refuses the same text.
    QTest::newRow("two-digit year") << "dma" << QVariant("15-03-24") << false << true << d15 << false;
    // 99999 is above 32767, the top of the Integer range, so the conversion fails and is reported.
    QTest::newRow("beyond the Integer range") << "dma" << QVariant("99999-01-01") << true << true << QDate()
                                              << true;
    // Day 32 of December would carry into the year 10000, past the last year accepted.
    QTest::newRow("beyond the calendar") << "dma" << QVariant("9999-12-32") << true << true << QDate() << true;
    QTest::newRow("beyond the calendar, quiet") << "dma" << QVariant("9999-12-32") << true << false << QDate()
                                                << false;
    // A null value is reported as an error, while the empty text above gives no date in silence.
    QTest::newRow("null") << "dma" << QVariant(QMetaType(QMetaType::QString)) << true << true << QDate() << true;
    QTest::newRow("date value") << "dma" << QVariant(d15) << false << true << d15 << false;
}

void TstDatas::convertToDate()
{
    QFETCH(QString, regional);
    QFETCH(QVariant, conteudo);
    QFETCH(bool, amd);
    QFETCH(bool, showMsg);
    QFETCH(QDate, esperado);
    QFETCH(bool, relatorio);
    RegionaisGuard g(preset(regional));
    RecordingPrompter prompter;
    EDiv ediv;
    QCOMPARE(ediv.ConvertToDate(conteudo, amd, showMsg), esperado);
    QCOMPARE(mensagens(prompter),
             relatorio ? QStringLiteral("alertError:EDIV/ConvertToDate/-153/Data Inválida!") : QString());
}

void TstDatas::dataHoraToDate()
{
    RegionaisGuard g(preset(QStringLiteral("dma")));
    FixedClock relogio(QDate(2024, 3, 20));
    RecordingPrompter prompter;
    EDiv ediv;
    const QDateTime v = ediv.DataHoraToDate(QStringLiteral("2024-03-15"), QStringLiteral("10:30:15"));
    QCOMPARE(v, QDateTime(QDate(2024, 3, 15), QTime(10, 30, 15), Qt::UTC));
    // Compared separately because two QDateTime values are equal when they mark the same instant,
    // whatever their time spec.
    QCOMPARE(v.timeSpec(), Qt::UTC);
    QCOMPARE(ediv.DataHoraToDate(QStringLiteral("2024-03-15"), QStringLiteral("10:30")),
             QDateTime(QDate(2024, 3, 15), QTime(10, 30), Qt::UTC));
    // An empty time means midnight, unlike an unreadable one, which voids the whole value below.
    QCOMPARE(ediv.DataHoraToDate(QStringLiteral("2024-03-15"), QString()),
             QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC));
    // No date is no value: never 30 November 1999 or the zero date.
    QVERIFY(ediv.DataHoraToDate(QString(), QStringLiteral("10:30")).isNull());
    QVERIFY(ediv.DataHoraToDate(QStringLiteral("2024-02-30"), QStringLiteral("10:30")).isNull());
    // A time given but unreadable is no value either, rather than midnight.
    QVERIFY(ediv.DataHoraToDate(QStringLiteral("2024-03-15"), QStringLiteral("25:00")).isNull());
    QVERIFY(prompter.calls.isEmpty());
}

void TstDatas::dataDePartes_data()
{
    QTest::addColumn<int>("ano");
    QTest::addColumn<int>("mes");
    QTest::addColumn<int>("dia");
    QTest::addColumn<QDate>("esperado");
    QTest::newRow("plain") << 2024 << 3 << 15 << QDate(2024, 3, 15);
    QTest::newRow("month 13") << 2024 << 13 << 1 << QDate(2025, 1, 1);
    // Month 0 is the December before. Counting on down, -12 is December 2022 and -13 is November
    // 2022.
    QTest::newRow("month 0") << 2024 << 0 << 1 << QDate(2023, 12, 1);
    QTest::newRow("month -13") << 2024 << -13 << 1 << QDate(2022, 11, 1);
    QTest::newRow("30 February") << 2024 << 2 << 30 << QDate(2024, 3, 1);
    // Day 0 is the day before the first of the month, here 29 February because 2024 is a leap
    // year.
    QTest::newRow("day 0") << 2024 << 3 << 0 << QDate(2024, 2, 29);
    // The two-digit rule turns between these rows: 29 becomes 2029 and 30 becomes 1930.
    QTest::newRow("year 29") << 29 << 1 << 1 << QDate(2029, 1, 1);
    QTest::newRow("year 30") << 30 << 1 << 1 << QDate(1930, 1, 1);
    // Each zero is resolved in turn: year 0 is 2000, month 0 steps back to December 1999, and day
    // 0 to 30 November 1999.
    QTest::newRow("zeros") << 0 << 0 << 0 << QDate(1999, 11, 30);
    QTest::newRow("year 100") << 100 << 1 << 1 << QDate(100, 1, 1);
    // Day 0 of January 100 is 31 December 99. The limit applies to the date after carrying, so the
    // result is null, and 99 is not read again as 1999.
    QTest::newRow("year 99 carried below 100") << 100 << 1 << 0 << QDate();
    QTest::newRow("year 9999 end") << 9999 << 12 << 31 << QDate(9999, 12, 31);
    QTest::newRow("year 10000") << 9999 << 12 << 32 << QDate();
    // Day 1 is the starting point, so day 32767 lies 32766 days after it.
    QTest::newRow("large day carry") << 2000 << 1 << 32767 << QDate(2000, 1, 1).addDays(32766);
    QTest::newRow("negative year") << -5 << 1 << 1 << QDate();
    QTest::newRow("extremes") << 32767 << 32767 << 32767 << QDate();
    // Subtracting 1 from INT_MIN overflows an int, which is undefined in C++, so the carrying must
    // cope with such parts before it can answer with a null date.
    QTest::newRow("int extremes") << INT_MIN << INT_MIN << INT_MIN << QDate();
}

void TstDatas::dataDePartes()
{
    QFETCH(int, ano);
    QFETCH(int, mes);
    QFETCH(int, dia);
    QFETCH(QDate, esperado);
    QCOMPARE(CR::dataDePartes(ano, mes, dia), esperado);
}

void TstDatas::valorNumerico_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("esperado"); // INT_MIN: outside the Integer range
    QTest::newRow("leading zero") << "07" << 7;
    // Reading stops at the first character that does not fit, and what came before it counts.
    QTest::newRow("stops at a letter") << "1a" << 1;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "abc" << 0;
    // Blanks are skipped between digits too, so "1 2" is 12 and not 1.
    QTest::newRow("blanks skipped") << " 1 2 " << 12;
    QTest::newRow("sign") << "-15" << -15;
    QTest::newRow("plus") << "+15" << 15;
    // The second sign ends the reading before any digit, which gives 0 and not an error.
    QTest::newRow("double sign") << "--5" << 0;
    QTest::newRow("Integer top") << "32767" << 32767;
    QTest::newRow("Integer bottom") << "-32768" << -32768;
    QTest::newRow("above") << "32768" << INT_MIN;
    // Too long even for 64 bits, so the range check must not depend on the number having been held
    // whole.
    QTest::newRow("far above") << "99999999999999999999999" << INT_MIN;
}

void TstDatas::valorNumerico()
{
    QFETCH(QString, texto);
    QFETCH(int, esperado);
    // An out-of-range text gives an empty optional. INT_MIN can stand for it because no value from
    // -32768 to 32767 equals it.
    QCOMPARE(CR::valorNumerico(texto).value_or(INT_MIN), esperado);
}

void TstDatas::nomes()
{
    EDiv ediv;
    QCOMPARE(EDiv::Meses(3), QStringLiteral("Mar"));
    QCOMPARE(EDiv::Meses(3, true), QStringLiteral("Março"));
    QCOMPARE(EDiv::Meses(12, true), QStringLiteral("Dezembro"));
    // An index outside the months gives the number followed by this fixed text, in both the short
    // and the long form, and raises nothing.
    QCOMPARE(EDiv::Meses(0), QStringLiteral("0 - Não Defenido"));
    QCOMPARE(EDiv::Meses(13, true), QStringLiteral("13 - Não Defenido"));
    // The week starts at 1 with Sunday, so 3 is Tuesday and 7 is Saturday.
    QCOMPARE(EDiv::Dias(1, true), QStringLiteral("Domingo"));
    QCOMPARE(EDiv::Dias(3, true), QStringLiteral("Terça Feira"));
    QCOMPARE(EDiv::Dias(7), QStringLiteral("Sáb"));
    QCOMPARE(EDiv::Dias(8), QStringLiteral("8 - Não Defenido"));
    QCOMPARE(EDiv::Dias(-1, true), QStringLiteral("-1 - Não Defenido"));
    QCOMPARE(ediv.MesesStr(3), QStringLiteral("março"));
    QCOMPARE(ediv.MesesStr(12), QStringLiteral("dezembro"));
    // MesesStr answers an index outside 1 to 12 with an empty string, unlike Meses, which gives a
    // text.
    QCOMPARE(ediv.MesesStr(0), QString());
    QCOMPARE(ediv.MesesStr(13), QString());
}

void TstDatas::dataToMinutes()
{
    // The month-first preset has the 12-hour clock that the "2:30 PM" case needs.
    RegionaisGuard g(preset(QStringLiteral("mda")));
    QCOMPARE(EDiv::DataToMinutes(QStringLiteral("10:30")), 630);
    // 2:30 PM is 14:30, so 14 * 60 + 30 = 870.
    QCOMPARE(EDiv::DataToMinutes(QStringLiteral("2:30 PM")), 870);
    // Seconds are dropped, not rounded: 23 * 60 + 59 = 1439, where rounding would reach 1440.
    QCOMPARE(EDiv::DataToMinutes(QTime(23, 59, 59)), 1439);
    QCOMPARE(EDiv::DataToMinutes(QDateTime(QDate(2024, 3, 15), QTime(10, 30), Qt::UTC)), 630);
    // A date without a time counts as midnight.
    QCOMPARE(EDiv::DataToMinutes(QDate(2024, 3, 15)), 0);
    try {
        // Unreadable text must raise an error, since a result of 0 would look like midnight. QFAIL
        // is reached only if the call returns.
        EDiv::DataToMinutes(QStringLiteral("abc"));
        QFAIL("no error raised");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), ErroNumero::TiposIncompativeis);
    }
}

ZELVANI_TEST_GUILESS_MAIN(TstDatas)
#include "tst_datas.moc"
