// The time control: the field order of the regional format, reading typed times by separator
// and by position (24-hour and 12-hour, with and without seconds, empty designators), and
// the control on a window: shown form, stored value, refusal, assignment and sizes.
#include "controls/ehoras.h"
#include "controls/interpreta_hora.h"
#include "support/main_teste.h"

#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Marks the rows of interpretacao() that must be refused. It can't be mistaken for an expected
// time, since those have the form "HH:mm:ss", and blank input has its own marker, the empty text.
const QString kRecusada = QStringLiteral("recusada");

// A window with the time control and a plain box to take the focus away.
struct Janela {
    // Declared before the controls because it is their parent: members are built in this order,
    // and the two pointers need a window that already exists. The window deletes them as its
    // children, so the struct needs no destructor.
    QWidget janela;
    EHoras *hora = new EHoras(&janela);
    QLineEdit *outro = new QLineEdit(&janela);

    // Shows the window and waits until it is active, because focus changes, on which the tests
    // rest, reach the boxes only in an active window.
    Janela()
    {
        auto *l = new QVBoxLayout(&janela);
        l->addWidget(hora);
        l->addWidget(outro);
        janela.show();
        QApplication::setActiveWindow(&janela);
        (void)QTest::qWaitForWindowActive(&janela);
    }
    QLineEdit *caixa() const { return hora->mtxHora(); }
    // Gives the focus to the control, not to its box; the focus proxy passes it on. The pending
    // events are then handled, so a test sees the settled state.
    void entra()
    {
        hora->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Leaving the box is what has typed text read, so a value or a message is to be expected only
    // after this call. A refused time brings the focus back, and by the return that has happened
    // too.
    void sai()
    {
        outro->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Types `texto` into the box and leaves it.
    void escreve(const QString &texto)
    {
        entra();
        // The keys replace what the box held instead of mixing with it.
        caixa()->selectAll();
        QTest::keyClicks(caixa(), texto);
        // An empty text sends no keys, so the selected content would stay; it has to be cleared by
        // hand.
        if (texto.isEmpty())
            caixa()->clear();
        sai();
    }
};

} // namespace

class TstEHoras : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ordemHora_data();
    void ordemHora();
    void interpretacao_data();
    void interpretacao();
    void typedTimeOnTheControl_data();
    void typedTimeOnTheControl();
    void twelveHourValueSurvivesRevalidation();
    void refusalKeepsFocus();
    void messageBoxIsNoFocusLoss();
    void assignments();
    void eventsAndSizes();
};

// The expected order uses one letter for each field and ":" between them, whatever the length of
// the field in the format or the separator given.
void TstEHoras::ordemHora_data()
{
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("separador");
    QTest::addColumn<bool>("segundos");
    QTest::addColumn<QString>("ordem");

    QTest::newRow("24h with seconds") << "HH:mm:ss" << ":" << true << "h:m:s";
    // Without seconds the separator before them goes too: "HH:mm:ss" ends as "h:m".
    QTest::newRow("24h without") << "HH:mm:ss" << ":" << false << "h:m";
    QTest::newRow("12h with seconds") << "h:mm:ss tt" << ":" << true << "h:m:s t";
    // Here the designator follows the seconds, so only the "s" goes and the separator before it
    // stays: "h:m:s t" becomes "h:m: t".
    QTest::newRow("12h without") << "h:mm:ss tt" << ":" << false << "h:m: t";
    QTest::newRow("designator first") << "tt hh.mm.ss" << "." << true << "t h:m:s";
    QTest::newRow("minutes first") << "mm:HH" << ":" << false << "m:h";
}

void TstEHoras::ordemHora()
{
    QFETCH(QString, formato);
    QFETCH(QString, separador);
    QFETCH(bool, segundos);
    QFETCH(QString, ordem);
    QCOMPARE(OrdemHora(formato, separador, segundos), ordem);
}

void TstEHoras::interpretacao_data()
{
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("am");
    QTest::addColumn<QString>("pm");
    QTest::addColumn<bool>("segundos");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("hms"); // "HH:mm:ss", "" for blank, kRecusada

    const QString f24 = QStringLiteral("HH:mm:ss"), am = QStringLiteral("AM"), pm = QStringLiteral("PM");
    QTest::newRow("14:30") << f24 << am << pm << false << "14:30" << "14:30:00";
    QTest::newRow("leading blank, by position") << f24 << am << pm << false << " 1430" << "14:30:00";
    QTest::newRow("14h30") << f24 << am << pm << false << "14h30" << "14:30:00";
    QTest::newRow("9:5") << f24 << am << pm << false << "9:5" << "09:05:00";
    QTest::newRow("1430 by position") << f24 << am << pm << false << "1430" << "14:30:00";
    QTest::newRow("14") << f24 << am << pm << false << "14" << "14:00:00";
    // "HH" takes two digits for the hour, so "930" reads as hour 93. With "H", in the last row of
    // this group, the same text gives hour 9 and minutes 30.
    QTest::newRow("930: hours 93") << f24 << am << pm << false << "930" << kRecusada;
    QTest::newRow("24:00") << f24 << am << pm << false << "24:00" << kRecusada;
    QTest::newRow("23:60") << f24 << am << pm << false << "23:60" << kRecusada;
    // The sign is dropped, so -5 counts as hour 5.
    QTest::newRow("-5:30 without sign") << f24 << am << pm << false << "-5:30" << "05:30:00";
    // The seconds count only when they are asked for: 61 passes unseen here and causes the refusal
    // in the next row.
    QTest::newRow("12:30:61 seconds ignored") << f24 << am << pm << false << "12:30:61" << "12:30:00";
    QTest::newRow("12:30:61 with seconds") << f24 << am << pm << true << "12:30:61" << kRecusada;
    QTest::newRow("14:") << f24 << am << pm << false << "14:" << "14:00:00";
    // The empty piece between the separators holds the place of the minutes and counts as 0. The
    // 30 falls in the place of the seconds, which are not read here.
    QTest::newRow("14::30") << f24 << am << pm << false << "14::30" << "14:00:00";
    QTest::newRow("1:2:3") << f24 << am << pm << false << "1:2:3" << "01:02:00";
    QTest::newRow("1:2:3 with seconds") << f24 << am << pm << true << "1:2:3" << "01:02:03";
    // A 24-hour format gives the designator no say: 2:30 PM stays 02:30, where the 12-hour rows
    // below make it 14:30.
    QTest::newRow("24h ignores a designator") << f24 << am << pm << false << "2:30 PM" << "02:30:00";
    QTest::newRow("14:30:15 with seconds") << f24 << am << pm << true << "14:30:15" << "14:30:15";
    QTest::newRow("143015 by position") << f24 << am << pm << true << "143015" << "14:30:15";
    QTest::newRow("empty designators: 14h30") << f24 << "" << "" << false << "14h30" << "14:00:00";
    QTest::newRow("empty designators: 14.30") << f24 << "" << "" << false << "14.30" << "14:00:00";
    QTest::newRow("blank") << f24 << am << pm << false << "   " << "";
    // A fractional hour is rounded with halves going to the even number: 2.5 gives 2, while 3.5 in
    // the next row gives 4.
    QTest::newRow("half to even: 2.5") << f24 << am << pm << false << "2.5:10" << "02:10:00";
    QTest::newRow("half to even: 3.5") << f24 << am << pm << false << "3.5:10" << "04:10:00";
    // Half to even takes -23.5 to -24, and there is no hour 24 with or without the sign, so the
    // time is refused.
    QTest::newRow("-23.5 cannot be built") << f24 << am << pm << false << "-23.5:00" << kRecusada;
    QTest::newRow("H:mm:ss 930") << "H:mm:ss" << am << pm << false << "930" << "09:30:00";

    const QString f12 = QStringLiteral("h:mm:ss tt");
    // PM adds 12 to hours below 12: 2 + 12 = 14. The rows after it hold the exceptions: 12 AM
    // becomes hour 0 and 12 PM stays 12.
    QTest::newRow("12h 2:30 PM") << f12 << am << pm << false << "2:30 PM" << "14:30:00";
    QTest::newRow("12h 2:30pm") << f12 << am << pm << false << "2:30pm" << "14:30:00";
    QTest::newRow("12h 12:15 AM") << f12 << am << pm << false << "12:15 AM" << "00:15:00";
    QTest::newRow("12h 12:15 PM") << f12 << am << pm << false << "12:15 PM" << "12:15:00";
    // The single "h" takes one digit by position, so the hour is 2 and the minutes are 30; PM then
    // makes it 14:30.
    QTest::newRow("12h 230PM by position") << f12 << am << pm << false << "230PM" << "14:30:00";
    QTest::newRow("12h 14:30 without designator") << f12 << am << pm << false << "14:30" << "14:30:00";
    // An hour already past noon is left alone; adding 12 would give 25.
    QTest::newRow("12h 13:00 PM stays") << f12 << am << pm << false << "13:00 PM" << "13:00:00";
    QTest::newRow("12h with seconds") << f12 << am << pm << true << "2:30:15 PM" << "14:30:15";
}

void TstEHoras::interpretacao()
{
    QFETCH(QString, formato);
    QFETCH(QString, am);
    QFETCH(QString, pm);
    QFETCH(bool, segundos);
    QFETCH(QString, texto);
    QFETCH(QString, hms);

    // The separator is ":" in every row, whatever the row's format, so texts such as "14h30" test
    // the reading of other characters. The rules are filled by position: format, separator, AM,
    // PM, seconds.
    const InterpretacaoHora r = InterpretaHora(texto, RegrasHora{formato, QStringLiteral(":"), am, pm, segundos});
    // The time is compared only when the text was accepted; for blank and refused texts the state
    // alone is checked.
    if (hms.isEmpty()) {
        QCOMPARE(r.estado, InterpretacaoHora::Estado::Vazio);
    } else if (hms == kRecusada) {
        QCOMPARE(r.estado, InterpretacaoHora::Estado::Recusado);
    } else {
        QCOMPARE(r.estado, InterpretacaoHora::Estado::Aceite);
        // Written with seconds even when they were not read, so "12:30:61" without seconds must
        // show "12:30:00" here.
        QCOMPARE(r.hora.toString(QStringLiteral("HH:mm:ss")), hms);
    }
}

// Lets the regional settings travel as a column of test data; it has to stand before the first
// addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(DefRegionais)

void TstEHoras::typedTimeOnTheControl_data()
{
    QTest::addColumn<DefRegionais>("regionais");
    QTest::addColumn<bool>("segundos");
    QTest::addColumn<QString>("texto");
    // The box shows the regional form while "valor" is the stored 24-hour form, so the two differ
    // in the 12-hour rows: "2:30 PM" against "14:30".
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("valor");

    const DefRegionais pt = RegionaisGuard::diaMesAno(), us = RegionaisGuard::mesDiaAno();
    QTest::newRow("24h") << pt << false << "1430" << "14:30" << "14:30";
    QTest::newRow("24h 9:5") << pt << false << "9:5" << "09:05" << "09:05";
    QTest::newRow("24h seconds") << pt << true << "14:30:15" << "14:30:15" << "14:30:15";
    QTest::newRow("12h afternoon") << us << false << "2:30 PM" << "2:30 PM" << "14:30";
    QTest::newRow("12h typed as 24h") << us << false << "14:30" << "2:30 PM" << "14:30";
    // One digit goes to the hour, as in the "230PM" row above, but without a designator the hour
    // stays 2 and the box adds AM.
    QTest::newRow("12h digits: one for the hour") << us << false << "230" << "2:30 AM" << "02:30";
    QTest::newRow("12h morning") << us << false << "9:05" << "9:05 AM" << "09:05";
    QTest::newRow("blank") << pt << false << "" << "" << "";
}

void TstEHoras::typedTimeOnTheControl()
{
    QFETCH(DefRegionais, regionais);
    QFETCH(bool, segundos);
    QFETCH(QString, texto);
    QFETCH(QString, caixa);
    QFETCH(QString, valor);
    // Set up before the window, so the control is built and read under these settings. Locals go
    // in reverse order, so the window is gone before the settings are put back.
    RegionaisGuard g(regionais);
    RecordingPrompter prompter;
    Janela j;
    // Has to come before the typing: a later change does not reformat the box, as assignments()
    // shows.
    j.hora->setSegundos(segundos);
    j.escreve(texto);
    QCOMPARE(j.caixa()->text(), caixa);
    QCOMPARE(j.hora->ConteudoHMS(), valor);
    QVERIFY(prompter.calls.isEmpty());
    // An accepted time lets the focus go on to the other box.
    QCOMPARE(QApplication::focusWidget(), j.outro);
}

// The shown "2:30 PM" read again (the user passes through the box) keeps 14:30.
void TstEHoras::twelveHourValueSurvivesRevalidation()
{
    RegionaisGuard g(RegionaisGuard::mesDiaAno());
    RecordingPrompter prompter;
    Janela j;
    // An afternoon time is the telling case: if the second reading lost the PM of "2:30 PM", the
    // value would turn into 02:30.
    j.hora->setConteudoHMS(QStringLiteral("14:30"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("2:30 PM"));
    j.entra();
    j.sai();
    QCOMPARE(j.hora->ConteudoHMS(), QStringLiteral("14:30"));
    // Midnight is the other end of the conversion: 12 AM is stored as 00:00, shown as 12:00 AM,
    // and must read back as 00:00.
    j.escreve(QStringLiteral("12:00 AM"));
    QCOMPARE(j.hora->ConteudoHMS(), QStringLiteral("00:00"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("12:00 AM"));
    j.entra();
    j.sai();
    QCOMPARE(j.hora->ConteudoHMS(), QStringLiteral("00:00"));
    QVERIFY(prompter.calls.isEmpty());
}

void TstEHoras::refusalKeepsFocus()
{
    RegionaisGuard g(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    Janela j;
    // A good value beforehand shows that a refusal does not bring the old one back: the box ends
    // blank, not at 08:00.
    j.hora->setConteudoHMS(QStringLiteral("08:00"));
    j.escreve(QStringLiteral("24:00"));
    // Exactly one message: giving the focus back to the box must not raise a second.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("messageBox")});
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Hora Inválida!"));
    QCOMPARE(prompter.calls.first().icon, int(IconeCaixa::Critico));
    QCOMPARE(j.caixa()->text(), QString());
    QCOMPARE(j.hora->ConteudoHMS(), QString()); // blank box: no value
    QCOMPARE(QApplication::focusWidget(), j.caixa());
}

void TstEHoras::messageBoxIsNoFocusLoss()
{
    RegionaisGuard g(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    Janela j;
    j.entra();
    // Hour 99 would be refused if read, so the silence and the untouched text below prove that the
    // event did not cause a reading.
    QTest::keyClicks(j.caixa(), QStringLiteral("99"));
    // The event a box gets when another window, such as a message box, becomes active. It is sent
    // directly, so the window keeps its real focus and only the reason is tested.
    QFocusEvent sai(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(j.caixa(), &sai);
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(j.caixa()->text(), QStringLiteral("99"));
    j.sai(); // the window's other box takes the focus: now it is a loss
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("messageBox")});
}

void TstEHoras::assignments()
{
    RegionaisGuard g(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    Janela j;
    j.hora->setConteudoHMS(QStringLiteral("07:45"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("07:45"));
    QCOMPARE(j.hora->ConteudoHMS(), QStringLiteral("07:45"));
    QCOMPARE(j.hora->Conteudo(), QStringLiteral("07:45"));

    // Not checked: stored as given, the general utilities report it.
    j.hora->setConteudoHMS(QStringLiteral("25:00"));
    // An assignment reports through a different operation than typing does: "alertError" here,
    // "messageBox" in refusalKeepsFocus().
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(j.caixa()->text(), QString());
    QCOMPARE(j.hora->ConteudoHMS(), QString()); // hidden while the box is blank

    // Fills the box without touching the stored time, so the 25:00 kept from before is visible
    // again as soon as the box is not blank.
    j.hora->setConteudo(QStringLiteral("qualquer"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("qualquer"));
    QCOMPARE(j.hora->ConteudoHMS(), QStringLiteral("25:00"));

    // Segundos set later does not reformat the box.
    j.hora->setConteudoHMS(QStringLiteral("07:45:10"));
    j.hora->setSegundos(true);
    QCOMPARE(j.caixa()->text(), QStringLiteral("07:45"));
}

void TstEHoras::eventsAndSizes()
{
    RegionaisGuard g(RegionaisGuard::diaMesAno());
    Janela j;
    // Key presses are recorded as positive codes and releases as negative ones, so a single list
    // checks both the codes and their order.
    QList<int> teclas;
    QList<float> rato;
    connect(j.hora, &EHoras::KeyDown, j.hora, [&teclas](int &KeyCode, int &) { teclas << KeyCode; });
    connect(j.hora, &EHoras::KeyUp, j.hora, [&teclas](int &KeyCode, int &) { teclas << -KeyCode; });
    connect(j.hora, &EHoras::MouseDown, j.hora, [&rato](int &Button, int &Shift, float X, float Y) {
        rato << Button << Shift << X << Y;
    });
    j.entra();
    QTest::keyClick(j.caixa(), Qt::Key_5);
    QCOMPARE(teclas, (QList<int>{53, -53}));
    QTest::mouseClick(j.caixa(), Qt::LeftButton, Qt::ControlModifier, QPoint(3, 4));
    // The left button arrives as 1 and Ctrl as 2, not as Qt's own modifier value.
    QCOMPARE(rato.mid(0, 2), (QList<float>{1, 2}));
    // The position is given in twips, so the 3 pixels of the click are converted before comparing.
    QCOMPARE(rato.at(2), float(ControloBase::pixelsParaTwips(j.hora, 3, Qt::Horizontal)));

    QCOMPARE(j.caixa()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // Asks for less than the control allows; the width and height must stop at 375 and 315 twips,
    // with the box still filling the control.
    j.hora->resize(1, 1);
    QVERIFY(j.hora->width() >= ControloBase::twipsParaPixels(j.hora, 375, Qt::Horizontal));
    QVERIFY(j.hora->height() >= ControloBase::twipsParaPixels(j.hora, 315));
    QCOMPARE(j.caixa()->geometry(), j.hora->rect());
    // A large font must raise the minimum height, or the box would cut the text.
    j.hora->SetFonte(j.hora->Fonte().family(), 36, true);
    QVERIFY(j.hora->Fonte().bold());
    QVERIFY(j.hora->minimumHeight() >= j.caixa()->minimumSizeHint().height());
    // entra() relies on this: setFocus on the control reaches the box.
    QCOMPARE(j.hora->focusProxy(), j.caixa());
}

ZELVANI_TEST_MAIN(TstEHoras)
#include "tst_ehoras.moc"
