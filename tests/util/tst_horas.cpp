// Stored times and their regional display.
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "util/ediv.h"

#include <QtTest>

namespace {

// Regional presets by name: "hms" 24-hour "HH:mm:ss", "tt" 12-hour "h:mm:ss tt", "h24" "H:mm",
// "ponto" "hh.mm tt" with "." as separator, "antes" "tt h:mm", "entre" "hh:mm:tt" (the
// designator between separators).
DefRegionais preset(const QString &nome)
{
    // "tt" takes the mesDiaAno() values as they are, while the other names patch the diaMesAno()
    // ones. A name that matches no test below falls through to those plain values, which is how
    // "hms" is served, so a misspelt name in a data row would quietly run as "hms".
    if (nome == u"tt")
        return RegionaisGuard::mesDiaAno();
    DefRegionais r = RegionaisGuard::diaMesAno();
    if (nome == u"h24") {
        r.FormatoHora = QStringLiteral("H:mm");
    } else if (nome == u"ponto") {
        // The dot inside the format and SeparadorHoras have to change together, otherwise the
        // preset would describe a clock whose format and separator disagree.
        r.FormatoHora = QStringLiteral("hh.mm tt");
        r.SeparadorHoras = QStringLiteral(".");
    } else if (nome == u"antes") {
        r.FormatoHora = QStringLiteral("tt h:mm");
    } else if (nome == u"entre") {
        r.FormatoHora = QStringLiteral("hh:mm:tt");
    }
    return r;
}

// Laid out exactly as mensagens() writes a single alertError call: operation, title, message,
// icon, error number and description. A change to that layout has to be repeated here.
const QString RelatorioGHora = QStringLiteral("alertError:EDIV/GHora/0/-153/Hora Inválida!");

// Flattens the recorded calls into one string, so a single comparison checks their number, order
// and content. With no calls the result is empty and equals QString(), which is how the tests
// assert silence; a message shown twice gains a "|" and no longer matches.
QString mensagens(const RecordingPrompter &p)
{
    QStringList textos;
    for (const PromptCall &c : p.calls) {
        // Message boxes keep only text and icon, so a wrong title on one of them would go
        // unnoticed here.
        if (c.operation == u"messageBox")
            textos << c.mensagem + u'#' + QString::number(c.icon);
        else
            textos << c.operation + u':' + c.titulo + u'/' + c.mensagem + u'/' + QString::number(c.icon) + u'/'
                    + QString::number(c.errorNumber) + u'/' + c.errorDescription;
    }
    return textos.join(u'|');
}

// The refused text is repeated exactly as it was passed in, blanks included: "25:00" gives "Hora
// Inválida!25:00#" followed by the icon number.
QString caixa(const QString &texto)
{
    return QStringLiteral("Hora Inválida!") + texto + u'#' + QString::number(int(IconeCaixa::Critico));
}

} // namespace

// QtTest runs each slot once per row of the _data slot that shares its name. The test slots build
// their own RegionaisGuard, and the guard has to stay in scope during the EDiv calls because they
// depend on the regional values it installs.
class TstHoras : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createStrPosHora_data();
    void createStrPosHora();
    void pHora_data();
    void pHora();
    void pHoraValores();
    void gHora_data();
    void gHora();
    void gHoraValores();
    void idaEVolta_data();
    void idaEVolta();
};

void TstHoras::createStrPosHora_data()
{
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("letras");
    QTest::newRow("24-hour") << "HH:mm:ss" << "H:m:s";
    QTest::newRow("12-hour") << "h:mm:ss tt" << "h:m:s t";
    QTest::newRow("padded 12-hour") << "hh:mm tt" << "h:m t";
    // Doubled letters shrink by exact case. "HH" becomes "H", but the capital "MM" and "SS" stay
    // doubled, unlike the "mm" and "ss" of the rows above.
    QTest::newRow("exact case") << "HH:MM:SS" << "H:MM:SS";
}

void TstHoras::createStrPosHora()
{
    QFETCH(QString, formato);
    QFETCH(QString, letras);
    // Everything but the time format keeps the portugal() values, so the result can differ between
    // rows through FormatoHora alone.
    DefRegionais r = DefRegionais::portugal();
    r.FormatoHora = formato;
    RegionaisGuard g(r);
    EDiv ediv;
    QCOMPARE(ediv.CreateStrPosHora(), letras);
}

// Typed text goes in and the stored form comes out, "HH:mm" or "HH:mm:ss", whatever the regional
// format. A refusal returns an empty string, and the last column tells whether a box goes with it.
void TstHoras::pHora_data()
{
    QTest::addColumn<QString>("regional");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("comSegundos");
    QTest::addColumn<bool>("showMsg");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<bool>("mensagem"); // "Hora Inválida!" followed by the text
    QTest::newRow("unpadded") << "hms" << "9:05" << false << true << "09:05" << false;
    QTest::newRow("unpadded, seconds") << "hms" << "9:05" << true << true << "09:05:00" << false;
    QTest::newRow("seconds dropped") << "hms" << "10:30:15" << false << true << "10:30" << false;
    QTest::newRow("seconds kept") << "hms" << "10:30:15" << true << true << "10:30:15" << false;
    QTest::newRow("blanks round") << "hms" << " 10:30 " << false << true << "10:30" << false;
    // A date without a time part is accepted and counts as midnight, not as a refusal.
    QTest::newRow("a date is midnight") << "hms" << "15-03-2024" << false << true << "00:00" << false;
    QTest::newRow("date-time") << "hms" << "2024-03-15 14:30:15" << true << true << "14:30:15" << false;
    QTest::newRow("hour 25 refused") << "hms" << "25:00" << false << true << "" << true;
    QTest::newRow("minute 75 refused") << "hms" << "10:75" << false << true << "" << true;
    // Out-of-range parts don't carry over: 10:30:60 is refused and does not become 10:31:00, just
    // as 10:75 does not become 11:15.
    QTest::newRow("second 60 refused") << "hms" << "10:30:60" << true << true << "" << true;
    QTest::newRow("negative hour") << "hms" << "-1:30" << false << true << "" << true;
    QTest::newRow("huge hour") << "hms" << "99999:00:00" << false << true << "" << true;
    QTest::newRow("empty") << "hms" << "" << false << true << "" << true;
    // With showMsg false the result is still empty, but no box appears. The empty string alone is
    // then the caller's sign of a refusal.
    QTest::newRow("empty, quiet") << "hms" << "" << false << false << "" << false;
    QTest::newRow("blanks") << "hms" << "   " << false << true << "" << true;
    // Without a separator the digits are not split, so "1030" is not taken for 10:30.
    QTest::newRow("digits alone") << "hms" << "1030" << false << true << "" << true;
    QTest::newRow("digits alone, quiet") << "hms" << "1030" << false << false << "" << false;
    QTest::newRow("letter in the minutes") << "hms" << "10:3x" << false << true << "" << true;
    // A run of 100000 digits fits no integer type. It has to end as an ordinary refusal, with the
    // whole text repeated in the box.
    QTest::newRow("overlong digits") << "hms" << QString(100000, u'1') << false << true << "" << true;
    QTest::newRow("designator on a 24-hour clock") << "h24" << "10:30 PM" << false << true << "" << true;
    // Three-digit pieces are still read by value, giving 10, 30 and 5. This reading needs three
    // pieces: the next row leaves out the seconds and is refused even though they were not asked
    // for, while "9:05" passes without them.
    QTest::newRow("field by field, three-digit pieces") << "hms" << "010:030:005" << true << true << "10:30:05"
                                                        << false;
    QTest::newRow("field by field, piece missing") << "hms" << "010:030" << false << true << "" << true;
    QTest::newRow("tt pm") << "tt" << "2:30 PM" << true << true << "14:30:00" << false;
    QTest::newRow("tt 12 am is midnight") << "tt" << "12:15 AM" << false << true << "00:15" << false;
    QTest::newRow("tt 12 pm is noon") << "tt" << "12:15 PM" << false << true << "12:15" << false;
    // With a designator the hour runs from 1 to 12, so 0:15 AM and 13:30 PM are refused. Midnight
    // has to be typed as 12:15 AM, which gives 00:15.
    QTest::newRow("tt 0 am refused") << "tt" << "0:15 AM" << false << true << "" << true;
    // The designator is optional under a 12-hour format; without it the hour is read on the
    // 24-hour clock.
    QTest::newRow("tt 24-hour text") << "tt" << "14:30" << false << true << "14:30" << false;
    QTest::newRow("tt hour 13 pm refused") << "tt" << "13:30 PM" << false << true << "" << true;
    QTest::newRow("h24 unpadded") << "h24" << "9:5" << false << true << "09:05" << false;
    QTest::newRow("ponto separator") << "ponto" << "2.30 pm" << false << true << "14:30" << false;
    QTest::newRow("ponto colon still reads") << "ponto" << "14:30" << false << true << "14:30" << false;
    QTest::newRow("entre pm") << "entre" << "02:30:PM" << false << true << "14:30" << false;
    // One "p" is enough for the afternoon, 2 + 12 = 14. Other text in that place, such as "xx"
    // below, does not cause a refusal and leaves the hour at 2.
    QTest::newRow("entre first letter") << "entre" << "02:30:p" << false << true << "14:30" << false;
    QTest::newRow("entre 12 am") << "entre" << "12:30:AM" << false << true << "00:30" << false;
    QTest::newRow("entre other text is morning") << "entre" << "02:30:xx" << false << true << "02:30" << false;
    QTest::newRow("entre hour 13 refused") << "entre" << "13:30:PM" << false << true << "" << true;
    QTest::newRow("entre hour 0 refused") << "entre" << "00:30:AM" << false << true << "" << true;
}

void TstHoras::pHora()
{
    QFETCH(QString, regional);
    QFETCH(QString, texto);
    QFETCH(bool, comSegundos);
    QFETCH(bool, showMsg);
    QFETCH(QString, esperado);
    QFETCH(bool, mensagem);
    RegionaisGuard g(preset(regional));
    RecordingPrompter prompter;
    EDiv ediv;
    QCOMPARE(ediv.PHora(texto, comSegundos, showMsg), esperado);
    // Checked for accepted text too, where the expected string is empty, so a correct result
    // accompanied by a stray box fails.
    QCOMPARE(mensagens(prompter), mensagem ? caixa(texto) : QString());
}

void TstHoras::pHoraValores()
{
    RegionaisGuard g(preset(QStringLiteral("hms")));
    RecordingPrompter prompter;
    EDiv ediv;
    const QDateTime v(QDate(2024, 3, 15), QTime(10, 30, 15), Qt::UTC);
    QCOMPARE(ediv.PHora(v, false), QStringLiteral("10:30"));
    QCOMPARE(ediv.PHora(v, true), QStringLiteral("10:30:15"));
    // The time as stored, whatever its zone.
    QCOMPARE(ediv.PHora(QDateTime(QDate(2024, 3, 31), QTime(1, 30), Qt::LocalTime), false), QStringLiteral("01:30"));
    // A plain date has no time of its own and gives midnight, the same as a date typed as text.
    QCOMPARE(ediv.PHora(QDate(2024, 3, 15), true), QStringLiteral("00:00:00"));
    QCOMPARE(ediv.PHora(QTime(23, 59, 59), true), QStringLiteral("23:59:59"));
    QVERIFY(prompter.calls.isEmpty());
    // A null string is refused like an empty one, and the box ends right after the fixed words.
    // The check above proves the list was empty until now, so this is the one call recorded.
    QCOMPARE(ediv.PHora(QVariant(QMetaType(QMetaType::QString)), false), QString());
    QCOMPARE(mensagens(prompter), caixa(QString()));
}

// The opposite direction to pHora_data: stored text goes in and the regional display comes out.
void TstHoras::gHora_data()
{
    QTest::addColumn<QString>("regional");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("comSegundos");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<bool>("relatorio");
    QTest::newRow("hms") << "hms" << "09:05" << false << "09:05" << false;
    QTest::newRow("hms seconds") << "hms" << "09:05" << true << "09:05:00" << false;
    QTest::newRow("hms date-time") << "hms" << "2024-03-15 14:30:00" << true << "14:30:00" << false;
    QTest::newRow("hms date-time with T") << "hms" << "2024-03-15T14:30:00" << false << "14:30" << false;
    QTest::newRow("hms stored date") << "hms" << "2024-03-15" << false << "00:00" << false;
    // Empty and blank text give an empty display without a report, whereas PHora answers the same
    // input with a box.
    QTest::newRow("hms empty") << "hms" << "" << false << "" << false;
    QTest::newRow("hms blanks") << "hms" << "   " << false << "" << false;
    QTest::newRow("hms hour 25") << "hms" << "25:00" << false << "" << true;
    QTest::newRow("hms junk") << "hms" << "abc" << false << "" << true;
    QTest::newRow("hms overlong") << "hms" << QString(100000, u'1') << false << "" << true;
    // Leaving out the seconds removes their field and its separator from "h:mm:ss tt" but keeps
    // the designator at the end.
    QTest::newRow("tt afternoon") << "tt" << "14:30" << false << "2:30 PM" << false;
    QTest::newRow("tt noon") << "tt" << "12:00" << false << "12:00 PM" << false;
    // Hour 0 is shown as 12 AM and hour 12 as 12 PM, so neither half of the day displays a zero
    // hour.
    QTest::newRow("tt midnight shows 12") << "tt" << "00:15" << false << "12:15 AM" << false;
    QTest::newRow("tt morning") << "tt" << "09:05" << false << "9:05 AM" << false;
    QTest::newRow("tt morning seconds") << "tt" << "09:05:07" << true << "9:05:07 AM" << false;
    // GHora expects the stored form, not its own display. "2:30 PM" is reported here, although
    // PHora reads the same text under the same preset.
    QTest::newRow("tt 12-hour text loses its time to the blank") << "tt" << "2:30 PM" << false << "" << true;
    QTest::newRow("h24 no seconds") << "h24" << "09:05" << false << "9:05" << false;
    // The format decides in the end: "H:mm" has no place for seconds, so asking for them changes
    // nothing.
    QTest::newRow("h24 seconds asked, none in format") << "h24" << "09:05" << true << "9:05" << false;
    QTest::newRow("ponto") << "ponto" << "14:30" << false << "02.30 PM" << false;
    QTest::newRow("ponto midnight") << "ponto" << "00:05" << false << "12.05 AM" << false;
    QTest::newRow("antes") << "antes" << "14:30" << false << "PM 2:30" << false;
    QTest::newRow("entre") << "entre" << "14:30" << false << "02:30:PM" << false;
}

void TstHoras::gHora()
{
    QFETCH(QString, regional);
    QFETCH(QString, texto);
    QFETCH(bool, comSegundos);
    QFETCH(QString, esperado);
    QFETCH(bool, relatorio);
    RegionaisGuard g(preset(regional));
    RecordingPrompter prompter;
    EDiv ediv;
    QCOMPARE(ediv.GHora(texto, comSegundos), esperado);
    QCOMPARE(mensagens(prompter), relatorio ? RelatorioGHora : QString());
    // The records of the first call have to go before the quiet one, or the emptiness check would
    // see the earlier report. The second pass proves that the last argument silences the report
    // without altering the result.
    prompter.clear();
    QCOMPARE(ediv.GHora(texto, comSegundos, false), esperado);
    QVERIFY(prompter.calls.isEmpty());
}

void TstHoras::gHoraValores()
{
    RegionaisGuard g(preset(QStringLiteral("hms")));
    RecordingPrompter prompter;
    EDiv ediv;
    QCOMPARE(ediv.GHora(QDateTime(QDate(2024, 3, 15), QTime(14, 30, 15), Qt::UTC), true), QStringLiteral("14:30:15"));
    QCOMPARE(ediv.GHora(QTime(7, 8, 9), true), QStringLiteral("07:08:09"));
    QCOMPARE(ediv.GHora(QDate(2024, 3, 15), false), QStringLiteral("00:00"));
    // An invalid QVariant counts as no value and stays silent, unlike the typed null string
    // further down.
    QCOMPARE(ediv.GHora(QVariant(), false), QString());
    QVERIFY(prompter.calls.isEmpty());
    // A database Null is reported, as the classic conversion refused it.
    QCOMPARE(ediv.GHora(QVariant(QMetaType(QMetaType::QString)), false), QString());
    QCOMPARE(mensagens(prompter), RelatorioGHora);
    // The display follows a change of the regional values at once.
    {
        // The same EDiv object is used before, during and after this inner guard, so it may not
        // keep the format from an earlier call. When the block ends, the outer "hms" values must
        // be in force again.
        RegionaisGuard doze(preset(QStringLiteral("tt")));
        QCOMPARE(ediv.GHora(QStringLiteral("14:30"), false), QStringLiteral("2:30 PM"));
    }
    QCOMPARE(ediv.GHora(QStringLiteral("14:30"), false), QStringLiteral("14:30"));
}

void TstHoras::idaEVolta_data()
{
    QTest::addColumn<QString>("regional");
    // The row name is also the preset name passed on to preset().
    for (const char *r : {"hms", "tt", "h24", "ponto", "antes", "entre"})
        QTest::newRow(r) << QString::fromLatin1(r);
}

// Every second of the day: the display reads back to the stored time, silently.
void TstHoras::idaEVolta()
{
    QFETCH(QString, regional);
    RegionaisGuard g(preset(regional));
    RecordingPrompter prompter;
    EDiv ediv;
    // Read after the guard is in place, since it describes the active preset. Formats without an
    // "s" can't return seconds: 09:05:07 would show as "9:05" under "h24" and read back as
    // 09:05:00, so those presets skip the second check.
    const bool formatoComSegundos = DefRegionais::actuais().FormatoHora.contains(u's');
    for (int s = 0; s < 86400; ++s) {
        const QTime t = QTime(0, 0).addSecs(s);
        const QString hm = t.toString(QStringLiteral("HH:mm"));
        const QString hms = t.toString(QStringLiteral("HH:mm:ss"));
        // The form without seconds is tried once a minute, 1440 times in all. Under "tt", 14:30
        // shows as "2:30 PM" and has to read back as 14:30.
        if (t.second() == 0) {
            const QString mostrado = ediv.GHora(hm, false);
            // A plain comparison keeps the message text from being built on each pass. QFAIL
            // leaves the function at the first mismatch and shows the stored time, its display and
            // what was read back.
            if (ediv.PHora(mostrado, false) != hm)
                QFAIL(qPrintable(hm + QStringLiteral(" -> ") + mostrado + QStringLiteral(" -> ") + ediv.PHora(mostrado, false)));
        }
        if (formatoComSegundos) {
            const QString mostrado = ediv.GHora(hms, true);
            if (ediv.PHora(mostrado, true) != hms)
                QFAIL(qPrintable(hms + QStringLiteral(" -> ") + mostrado + QStringLiteral(" -> ") + ediv.PHora(mostrado, true)));
        }
    }
    QVERIFY(prompter.calls.isEmpty());
}

ZELVANI_TEST_GUILESS_MAIN(TstHoras)
#include "tst_horas.moc"
