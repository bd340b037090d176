// The date and period helpers of the common services, under both regional presets.
#include "services/mervo.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QtTest>

namespace {

// Checks the date and period helpers of Mervo. Each function ending in _data supplies rows to the
// slot of the same name, which Qt Test runs once per row. Rows hold dates as year-month-day; where
// a helper expects the display form, mostra converts them. Those tests and the month arithmetic
// repeat under both regional presets, and the guard must be in place before mostra is called,
// because it reads the format in force at that moment. A prompter that records its calls shows
// whether a helper raised a message.
DefRegionais preset(bool mesDiaAno) { return mesDiaAno ? RegionaisGuard::mesDiaAno() : RegionaisGuard::diaMesAno(); }

// A stored date in the display form of the preset in force.
QString mostra(const char *amd)
{
    // A text that is no real date in this form makes an invalid QDate, whose toString is empty, so
    // a mistyped row would reach the helper as a blank date.
    return QDate::fromString(QString::fromLatin1(amd), u"yyyy-MM-dd").toString(DefRegionais::actuais().FormatoDataCurta);
}

} // namespace

class TstMervoDatas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periodicidadeLista();
    void periodicidadeDias_data();
    void periodicidadeDias();
    void periodicidadeDiasDataInvalida();
    void converteHoraMinutos_data();
    void converteHoraMinutos();
    void dataAdicionaMes_data();
    void dataAdicionaMes();
    void diasSemana();
    void textoPrintDatas_data();
    void textoPrintDatas();
    void validarData_data();
    void validarData();
};

void TstMervoDatas::periodicidadeLista()
{
    // Callers get key and caption pairs, each closed by a semicolon, the last included. The keys
    // are what Periodicidade_Dias accepts; the captions are not.
    QCOMPARE(Mervo::Periodicidade_Lista(),
             QStringLiteral("DIA:Diário;SEMANA:Semanal;QUINZE:Quinzenal;MES:Mensal;TRIMESTRE:Trimestral;"
                            "QUADRIMESTRE:Quadrimestral;SEMESTRE:Semestral;ANO:Anual;"));
}

void TstMervoDatas::periodicidadeDias_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("inicio"); // stored form, shown in the preset's display form
    QTest::addColumn<QString>("fim");
    QTest::addColumn<int>("esperado");
    // January to March is two months apart, plus one for counting both ends: 3.
    QTest::newRow("months plus one, lower-case kind") << "mes" << "2024-01-15" << "2024-03-10" << 3;
    // The same two dates in quarters: 2 / 3 is 0.67, rounded to 1, with no extra one added.
    QTest::newRow("quarters rounded") << "TRIMESTRE" << "2024-01-15" << "2024-03-10" << 1;
    QTest::newRow("days plus one") << "DIA" << "2024-03-01" << "2024-03-15" << 15;
    // 35 days / 7 gives 5; unlike days and months, weeks do not count both ends.
    QTest::newRow("weeks") << "Semana" << "2024-03-04" << "2024-04-08" << 5;
    // 35 days / 14 is 2.5 and gives 2, while 21 / 14 is 1.5 in the next row and also gives 2. Only
    // rounding halves to the even number satisfies both.
    QTest::newRow("fortnights: 2.5 to even 2") << "QUINZE" << "2024-03-04" << "2024-04-08" << 2;
    QTest::newRow("fortnights: 1.5 to even 2") << "QUINZE" << "2024-03-04" << "2024-03-25" << 2;
    QTest::newRow("four-month: 2.5 to even 2") << "QUADRIMESTRE" << "2024-01-01" << "2024-11-01" << 2;
    QTest::newRow("half-years: 1.5 to even 2") << "SEMESTRE" << "2024-01-01" << "2024-10-01" << 2;
    // Minus 9 months / 6 is -1.5. The sign survives and the half still goes to the even side.
    QTest::newRow("half-years backwards: -1.5 to even -2") << "SEMESTRE" << "2024-10-01" << "2024-01-01" << -2;
    // One day apart, yet the year numbers differ by one, so the count is 1 and not a fraction
    // rounded to 0.
    QTest::newRow("years") << "ANO" << "2023-12-31" << "2024-01-01" << 1;
    // This is close to the caption of QUINZE, not its key, and anything but a key counts as 0.
    QTest::newRow("unknown kind") << "QUINZENAL" << "2024-01-15" << "2024-03-10" << 0;
    QTest::newRow("blank start") << "DIA" << "" << "2024-03-10" << 0;
}

void TstMervoDatas::periodicidadeDias()
{
    QFETCH(QString, tipo);
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(int, esperado);
    for (const bool mdy : {false, true}) {
        RegionaisGuard regionais(preset(mdy));
        FixedClock relogio(QDate(2024, 3, 20));
        RecordingPrompter prompter;
        // An empty start is passed as three spaces, so that a text of blanks must be treated as no
        // date.
        const QString a = inicio.isEmpty() ? QStringLiteral("   ") : mostra(qPrintable(inicio));
        QCOMPARE(Mervo::partilhado().Periodicidade_Dias(tipo, a, mostra(qPrintable(fim))), esperado);
        // Neither the unknown kind nor the blank start may raise a message; both just return 0.
        QCOMPARE(prompter.calls.size(), 0);
    }
}

void TstMervoDatas::periodicidadeDiasDataInvalida()
{
    // An impossible date gives no count (not "0 + 1" days) after the date's own message.
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    FixedClock relogio(QDate(2024, 3, 20));
    RecordingPrompter prompter;
    QCOMPARE(Mervo::partilhado().Periodicidade_Dias(QStringLiteral("DIA"), QStringLiteral("31-02-2024"),
                                                    QStringLiteral("10-03-2024")),
             0);
    // One message in all: the valid end date adds none.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("messageBox")});
}

void TstMervoDatas::converteHoraMinutos_data()
{
    QTest::addColumn<QString>("hora");
    QTest::addColumn<int>("esperado");
    // 8 x 60 + 30 = 510 minutes since midnight.
    QTest::newRow("eight thirty") << "08:30" << 510;
    QTest::newRow("midnight") << "00:00" << 0;
    QTest::newRow("end of day") << "23:59" << 1439;
    // Without its leading zero the hour is lost and only the 30 minutes remain, so callers must
    // pass two-digit hours.
    QTest::newRow("hour not a number counts 0") << "8:30" << 30;
    QTest::newRow("empty") << "" << 0;
    // The parts fail separately: the hour still gives 10 x 60 and the unreadable minutes add 0.
    QTest::newRow("minutes not a number") << "10:xx" << 600;
}

void TstMervoDatas::converteHoraMinutos()
{
    QFETCH(QString, hora);
    QFETCH(int, esperado);
    QCOMPARE(Mervo::ConverteHora_Minutos(hora), esperado);
}

void TstMervoDatas::dataAdicionaMes_data()
{
    QTest::addColumn<int>("meses");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("esperado");
    // The day in the input is dropped: the result is the last day of the month reached, here 29
    // because 2024 is a leap year.
    QTest::newRow("into a leap February") << 1 << "2024-01-15" << "2024-02-29";
    QTest::newRow("same month") << 0 << "2024-01-15" << "2024-01-31";
    QTest::newRow("previous month") << -1 << "2024-01-15" << "2023-12-31";
    // The month length comes from the target year: February 2023 has 28 days, but twelve months on
    // it has 29.
    QTest::newRow("a year on") << 12 << "2023-02-10" << "2024-02-29";
    QTest::newRow("no date") << 1 << "" << "";
}

void TstMervoDatas::dataAdicionaMes()
{
    QFETCH(int, meses);
    QFETCH(QString, data);
    QFETCH(QString, esperado);
    for (const bool mdy : {false, true}) {
        RegionaisGuard regionais(preset(mdy));
        FixedClock relogio(QDate(2024, 3, 20));
        RecordingPrompter prompter;
        // Input and result both stay in stored form, so the same row must pass under either
        // preset.
        QCOMPARE(Mervo::partilhado().Data_AdicionaMes(meses, data), esperado);
        QCOMPARE(prompter.calls.size(), 0);
    }
}

void TstMervoDatas::diasSemana()
{
    for (const bool mdy : {false, true}) {
        RegionaisGuard regionais(preset(mdy));
        FixedClock relogio(QDate(2024, 3, 20));
        RecordingPrompter prompter;
        Mervo &m = Mervo::partilhado();
        QCOMPARE(m.Dias_Semana_str(mostra("2024-03-17")), QStringLiteral("DOM"));
        QCOMPARE(m.Dias_Semana_str(mostra("2024-03-17"), true), QStringLiteral("Domingo"));
        QCOMPARE(m.Dias_Semana_str(mostra("2024-03-18")), QStringLiteral("SEG"));
        QCOMPARE(m.Dias_Semana_str(mostra("2024-03-19"), true), QStringLiteral("Terça-feira"));
        // The short form of Saturday has no accent, although the long form does.
        QCOMPARE(m.Dias_Semana_str(mostra("2024-03-16")), QStringLiteral("SAB"));
        QCOMPARE(m.Dias_Semana_str(mostra("2024-03-16"), true), QStringLiteral("Sábado"));
        QCOMPARE(prompter.calls.size(), 0);
        // A blank date gives an empty text, not the name of some default day.
        QCOMPARE(m.Dias_Semana_str(QStringLiteral("  ")), QString());
    }
}

void TstMervoDatas::textoPrintDatas_data()
{
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::addColumn<QString>("esperado");
    // Every non-empty result begins with a space, so it can be appended straight to a heading.
    QTest::newRow("both") << "01-03-2024" << "31-03-2024" << " entre 01-03-2024 e 31-03-2024";
    QTest::newRow("start only") << "01-03-2024" << "  " << " a partir de 01-03-2024";
    QTest::newRow("end only") << "" << "31-03-2024" << " até 31-03-2024";
    QTest::newRow("neither") << " " << "" << "";
    // Blanks decide only whether a side is missing. The text itself goes in untrimmed and
    // unchecked, hence the doubled spaces around 1/3.
    QTest::newRow("inserted as given") << " 1/3 " << "x" << " entre  1/3  e x";
}

void TstMervoDatas::textoPrintDatas()
{
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(QString, esperado);
    QCOMPARE(Mervo::Gerar_Texto_Print_Datas(inicio, fim), esperado);
}

void TstMervoDatas::validarData_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("correccao");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("30 February, leap year") << "2024-02-30" << -1 << "2024-02-29";
    // The correction is applied repeatedly: 30 is tried, then 29, then 28, the first day that
    // exists in February 2023.
    QTest::newRow("30 February, common year") << "2023-02-30" << -1 << "2023-02-28";
    QTest::newRow("31 April") << "2024-04-31" << -1 << "2024-04-30";
    QTest::newRow("valid unchanged") << "2024-03-15" << -1 << "2024-03-15";
    QTest::newRow("empty") << "" << -1 << "";
    // Stepping forward goes from 30 to 31 and then off the end of the possible days. It does not
    // roll into March, so the result is empty.
    QTest::newRow("forward into day 01 is not reached") << "2024-02-30" << 1 << "";
    // A step of 0 would test the same day for ever; the search has to stop and return empty.
    QTest::newRow("no correction ends") << "2024-02-30" << 0 << "";
    QTest::newRow("day 00 moved forward") << "2024-02-00" << 1 << "2024-02-01";
}

void TstMervoDatas::validarData()
{
    QFETCH(QString, data);
    QFETCH(int, correccao);
    QFETCH(QString, esperado);
    QCOMPARE(Mervo::partilhado().ValidarData(data, correccao), esperado);
}

// Q_OBJECT is used inside a .cpp here, so the generated .moc must be included after the class.
ZELVANI_TEST_GUILESS_MAIN(TstMervoDatas)
#include "tst_mervo_datas.moc"
