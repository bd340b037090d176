// The date control on a window: the key filter, Enter, focus gain and loss, steps by keys and
// buttons, assignments, the calendar, Locked, pasted text and sizes, under day-first and
// month-first settings with a fixed today.
#include "controls/edatas.h"
#include "controls/frm_data_cal.h"
#include "support/main_teste.h"

#include "support/fixed_clock.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Reported for a text that fits the format but names a day that does not exist, such as 31-4-2024.
const QString kDataInvalida = QStringLiteral("Data Inválida");

// Reported for a text that does not fit the short-date pattern, such as month 13 under MM/dd/yyyy.
// The message ends with the pattern, and the double space before "Painel" belongs to it: the tests
// compare the text exactly.
QString foraDoFormato(const QString &formato)
{
    return QStringLiteral("Data Inválida de Acordo com o formato de data existente no  Painel de Control (") + formato
        + QStringLiteral(")");
}

// Portuguese settings with slashes. Pattern and separators are changed together so that they
// agree; stepUnderPatternWithOtherSeparator covers the case where they don't.
DefRegionais barras()
{
    DefRegionais r = DefRegionais::portugal();
    r.FormatoDataCurta = QStringLiteral("dd/MM/yyyy");
    r.SeparadorData = r.SeparadorDataOriginal = QStringLiteral("/");
    return r;
}

// A window with the date control and a plain box to take the focus away.
struct Janela {
    // Declared first because the two children take it as parent while the members are being built.
    // It also owns them, so nothing deletes them by hand.
    QWidget janela;
    Edatas *data = new Edatas(&janela);
    QLineEdit *outro = new QLineEdit(&janela);

    Janela()
    {
        auto *l = new QVBoxLayout(&janela);
        l->addWidget(data);
        l->addWidget(outro);
        janela.show();
        QApplication::setActiveWindow(&janela);
        (void)QTest::qWaitForWindowActive(&janela);
    }
    QLineEdit *caixa() const { return data->txtData(); }
    // Gives the control the focus as the Tab key would, which puts the box in its entry form.
    void entra()
    {
        data->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Leaving is what makes the control read the typed text. After a refusal the control takes the
    // focus back, so don't assume that the other box has it when this returns.
    void sai()
    {
        outro->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};

// Flattens the recorded calls to "operation: message", so that one comparison checks the kind,
// text, order and number of them.
QStringList mensagens(const RecordingPrompter &p)
{
    QStringList m;
    for (const PromptCall &c : p.calls)
        m << c.operation + QStringLiteral(": ") + c.mensagem;
    return m;
}

// Builds the line that mensagens() gives for a message box with this text.
QString caixaDeMensagem(const QString &texto) { return QStringLiteral("messageBox: ") + texto; }

// Answers the calendar window, once it is up, with a date (or cancels when null).
void respondeCalendario(QDate data)
{
    // Must be called before the double-click that opens the calendar, because that click blocks in
    // the modal loop. The timer keeps looking every 5 ms until the calendar is the active modal
    // window.
    auto *espera = new QTimer(qApp);
    espera->setInterval(5);
    // The timer and the date are captured by value, since this function has returned long before
    // the first tick.
    QObject::connect(espera, &QTimer::timeout, espera, [espera, data] {
        auto *cal = frmDataCal::instancia();
        if (!cal || QApplication::activeModalWidget() != cal)
            return;
        // deleteLater waits for the event loop, so the timer is still there for the stop and its
        // captures for the rest of the lambda. Stopping it before the click prevents a second
        // answer.
        espera->deleteLater();
        espera->stop();
        if (data.isValid()) {
            cal->mView()->setSelectedDate(data);
            QTest::mouseClick(cal->cmdSeleccionar(), Qt::LeftButton);
        } else {
            QTest::mouseClick(cal->cmdCancelar(), Qt::LeftButton);
        }
    });
    espera->start();
}

} // namespace

// Lets whole regional settings be a column type in the data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(DefRegionais)

class TstEdatas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void keyFilter();
    void enterAndFocusShowBothForms();
    void focusLossReadsTyping_data();
    void focusLossReadsTyping();
    void stepsFromBlank();
    void stepsStopAtTheEnds();
    void stepUnderPatternWithOtherSeparator();
    void stepReadsTypingFirst();
    void stepAfterRefusedTypingLeavesEmpty();
    void assignConteudoAMD_data();
    void assignConteudoAMD();
    void assignConteudo();
    void messageBoxIsNoFocusLoss();
    void calendarPickBecomesValue();
    void lockedTakesNothing();
    void pastedTextIsRead();
    void keyEventsReachTheScreen();
    void sizes();

private:
    std::unique_ptr<FixedClock> m_relogio;
    std::unique_ptr<RecordingPrompter> m_prompter;
};

void TstEdatas::init()
{
    // A new clock and a new recorder for each test: today is 10 December 2026, and the list of
    // calls starts empty.
    m_relogio = std::make_unique<FixedClock>(QDate(2026, 12, 10));
    m_prompter = std::make_unique<RecordingPrompter>();
}

void TstEdatas::cleanup()
{
    m_prompter.reset();
    m_relogio.reset();
}

void TstEdatas::keyFilter()
{
    // Declared before the window, so the window is destroyed first and the settings outlive it.
    // The other tests keep this order too.
    RegionaisGuard g(barras());
    Janela j;
    QList<int> teclas;
    // The signal passes the character by reference; this handler just notes what it was given and
    // leaves it unchanged.
    connect(j.data, &Edatas::KeyPress, j.data, [&teclas](int &KeyAscii) { teclas << KeyAscii; });
    j.entra();
    QTest::keyClicks(j.caixa(), QStringLiteral("05/03/2024"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("05/03/2024"));
    // Ten characters went in, two of them separators, so eight events are left.
    QCOMPARE(teclas.size(), 8); // digits only: separators raise no event

    QTest::keyClick(j.caixa(), '/'); // a third separator
    QTest::keyClick(j.caixa(), 'a');
    QCOMPARE(j.caixa()->text(), QStringLiteral("05/03/2024"));
    // A refused letter still raises the event, but with 0 in place of its code.
    QCOMPARE(teclas.last(), 0); // the letter, refused

    QTest::keyClick(j.caixa(), '5'); // the eleventh character still goes in
    QTest::keyClick(j.caixa(), '6'); // the twelfth does not
    QCOMPARE(j.caixa()->text(), QStringLiteral("05/03/20245"));
    // With more than ten characters in the box Enter is refused as well: the event carries 0 and
    // the value stays empty, although the text is still there.
    QTest::keyClick(j.caixa(), Qt::Key_Return); // refused too: nothing read
    QCOMPARE(j.data->ConteudoAMD(), QString());
    QCOMPARE(teclas.last(), 0);
    QCOMPARE(j.caixa()->selectedText(), QStringLiteral("05/03/20245")); // Enter's release selects all

    // End drops the selection that Enter left; otherwise Backspace would clear the whole box and
    // not just the last digit.
    QTest::keyClick(j.caixa(), Qt::Key_End);
    QTest::keyClick(j.caixa(), Qt::Key_Backspace);
    QCOMPARE(j.caixa()->text(), QStringLiteral("05/03/2024"));
    // The text already has its two separators, so a third is accepted only because it replaces
    // them.
    j.caixa()->selectAll(); // with a selection the separator replaces it
    QTest::keyClick(j.caixa(), '/');
    QCOMPARE(j.caixa()->text(), QStringLiteral("/"));
    QVERIFY(m_prompter->calls.isEmpty());

    // The eleven characters are read when the box is left: the year is cut to four digits.
    j.caixa()->setText(QStringLiteral("05/03/20245"));
    j.sai();
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2024-03-05"));
}

void TstEdatas::enterAndFocusShowBothForms()
{
    RegionaisGuard g(barras());
    Janela j;
    j.entra();
    QTest::keyClicks(j.caixa(), QStringLiteral("5/3/2024"));
    QTest::keyClick(j.caixa(), Qt::Key_Return);
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2024-03-05"));
    // Enter reads 5/3/2024 and writes it back in the entry form, padded to two digits, with
    // everything selected for the next typing.
    QCOMPARE(j.caixa()->text(), QStringLiteral("05/03/2024"));
    QCOMPARE(j.caixa()->selectedText(), QStringLiteral("05/03/2024"));

    j.sai();
    // Without the focus the box shows the display form, with the month's short name in place of
    // its number.
    QCOMPARE(j.caixa()->text(), QStringLiteral("05/Mar/2024"));
    j.entra();
    QCOMPARE(j.caixa()->text(), QStringLiteral("05/03/2024"));
    QCOMPARE(j.caixa()->selectedText(), QStringLiteral("05/03/2024"));
    j.sai();
    // Going in and out again without typing must leave the value alone: neither of the two forms
    // may be read back as another date or refused.
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2024-03-05"));
    QVERIFY(m_prompter->calls.isEmpty());
}

void TstEdatas::focusLossReadsTyping_data()
{
    QTest::addColumn<DefRegionais>("regionais");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("amd");
    QTest::addColumn<QString>("visivel");
    // An empty message marks a row whose text is accepted. Otherwise it is the one message
    // expected, and the value and the box end up empty.
    QTest::addColumn<QString>("mensagem");

    const DefRegionais pt = RegionaisGuard::diaMesAno(), us = RegionaisGuard::mesDiaAno();
    // Eight digits without separators are cut up in the order of the pattern. Under the
    // month-first settings below, the same day is typed 03052024.
    QTest::newRow("pt digits") << pt << "05032024" << "2024-03-05" << "05-Mar-2024" << "";
    // A missing year is taken from the clock, hence 2026.
    QTest::newRow("pt pieces") << pt << "5-3" << "2026-03-05" << "05-Mar-2026" << "";
    // Two digits are taken for the day, so 532024 starts with day 53 and does not fit the pattern.
    QTest::newRow("pt day 53") << pt << "532024" << "" << "" << foraDoFormato("dd-MM-yyyy");
    // Day 31 and month 4 are each in range, so the text fits the pattern and fails only as a date;
    // that brings the other message.
    QTest::newRow("pt 31 April") << pt << "31-4-2024" << "" << "" << kDataInvalida;
    QTest::newRow("us digits") << us << "03052024" << "2024-03-05" << "Mar/05/2024" << "";
    // Month-first settings are not bent to make a date work: 13 is read as the month and refused,
    // not swapped with the 5.
    QTest::newRow("us day first refused") << us << "13/5/2024" << "" << "" << foraDoFormato("MM/dd/yyyy");
    // Leaving a blank box is no error: the value stays empty and nothing is reported.
    QTest::newRow("us blank") << us << "" << "" << "" << "";
}

void TstEdatas::focusLossReadsTyping()
{
    QFETCH(DefRegionais, regionais);
    QFETCH(QString, texto);
    QFETCH(QString, amd);
    QFETCH(QString, visivel);
    QFETCH(QString, mensagem);
    RegionaisGuard g(regionais);
    Janela j;
    j.entra();
    QTest::keyClicks(j.caixa(), texto);
    j.sai();
    QCOMPARE(j.data->ConteudoAMD(), amd);
    QCOMPARE(j.caixa()->text(), visivel);
    if (mensagem.isEmpty()) {
        QVERIFY(m_prompter->calls.isEmpty());
        // An accepted text lets the focus go on to the other box.
        QCOMPARE(QApplication::focusWidget(), j.outro);
    } else {
        // Comparing the whole list also shows that the focus going out and coming back produced a
        // single message, not two.
        QCOMPARE(mensagens(*m_prompter), QStringList{caixaDeMensagem(mensagem)});
        QCOMPARE(m_prompter->calls.first().icon, int(IconeCaixa::Critico));
        QCOMPARE(j.data->Conteudo(), QString());
        QCOMPARE(QApplication::focusWidget(), j.caixa()); // the refusal keeps the focus
    }
}

void TstEdatas::stepsFromBlank()
{
    RegionaisGuard g(barras());
    {
        Janela j;
        QSignalSpy baixo(j.data, &Edatas::DownClick);
        j.entra();
        QTest::keyClick(j.caixa(), Qt::Key_Down);
        // A blank control steps from today, so Down on 10 December gives the 9th.
        QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2026-12-09"));
        QCOMPARE(j.caixa()->text(), QStringLiteral("09/12/2026")); // keys: entry form
        QCOMPARE(baixo.size(), 1);
    }
    {
        Janela j; // the buttons, on a control without the focus: display form
        QSignalSpy cima(j.data, &Edatas::UpClick);
        QTest::mouseClick(j.data->botaoCima(), Qt::LeftButton);
        QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2026-12-11"));
        QCOMPARE(j.caixa()->text(), QStringLiteral("11/Dez/2026"));
        QCOMPARE(cima.size(), 1);
        // From here there is a value, and the steps go on from it and not from today: 11, 10, then
        // 9 December.
        QTest::mouseClick(j.data->botaoBaixo(), Qt::LeftButton);
        QTest::mouseClick(j.data->botaoBaixo(), Qt::LeftButton);
        QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2026-12-09"));
    }
    QVERIFY(m_prompter->calls.isEmpty());
}

void TstEdatas::stepsStopAtTheEnds()
{
    RegionaisGuard g(RegionaisGuard::mesDiaAno());
    Janela j;
    // The lowest date the steps can reach is 1 January 1000. Stepping down from it changes nothing
    // and reports nothing.
    j.data->setConteudoAMD(QStringLiteral("1000-01-01"));
    QTest::mouseClick(j.data->botaoBaixo(), Qt::LeftButton);
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("1000-01-01"));
    j.data->setConteudoAMD(QStringLiteral("1000-01-02"));
    QTest::mouseClick(j.data->botaoBaixo(), Qt::LeftButton);
    // The second click is the one that matters: the first goes from 2 to 1 January, and this one
    // has to stay there.
    QTest::mouseClick(j.data->botaoBaixo(), Qt::LeftButton);
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("1000-01-01"));
    j.data->setConteudoAMD(QStringLiteral("9999-12-31"));
    j.entra();
    // The upper end, 31 December 9999, this time by key. The box must keep the entry form and not
    // go blank.
    QTest::keyClick(j.caixa(), Qt::Key_Up);
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("9999-12-31"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("12/31/9999"));
    QVERIFY(m_prompter->calls.isEmpty());
}

// A short-date pattern written with "-" under the separator "/" (the start-up check lets it
// pass): steps still land on the next day.
void TstEdatas::stepUnderPatternWithOtherSeparator()
{
    DefRegionais r = DefRegionais::portugal();
    // The pattern keeps its "-"; just the separators change, which makes the two disagree.
    r.SeparadorData = r.SeparadorDataOriginal = QStringLiteral("/");
    RegionaisGuard g(r);
    Janela j;
    j.data->setConteudoAMD(QStringLiteral("2024-02-28"));
    // What the box shows follows the pattern, while Conteudo() below uses the regional separator:
    // 28-Fev-2024 here, 29/02/2024 there.
    QCOMPARE(j.caixa()->text(), QStringLiteral("28-Fev-2024"));
    // 2024 is a leap year, so the day after 28 February is the 29th.
    QTest::mouseClick(j.data->botaoCima(), Qt::LeftButton);
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2024-02-29"));
    QCOMPARE(j.data->Conteudo(), QStringLiteral("29/02/2024"));
    QVERIFY(m_prompter->calls.isEmpty());
}

// Typed text not read yet is where a step starts from, never the old value or 1899.
void TstEdatas::stepReadsTypingFirst()
{
    RegionaisGuard g(barras());
    Janela j;
    // An old value far from the typed date tells the two apart: a step from it would give
    // 2020-01-02 instead of 2024-03-06.
    j.data->setConteudoAMD(QStringLiteral("2020-01-01"));
    j.entra();
    j.caixa()->selectAll();
    QTest::keyClicks(j.caixa(), QStringLiteral("5/3/2024"));
    QTest::keyClick(j.caixa(), Qt::Key_Up);
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2024-03-06"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("06/03/2024"));

    Janela k; // no value at all
    k.entra();
    QTest::keyClicks(k.caixa(), QStringLiteral("28/2"));
    QTest::keyClick(k.caixa(), Qt::Key_Down);
    // 28/2 takes its year from the clock, giving 2026-02-28, and the step down then gives the
    // 27th.
    QCOMPARE(k.data->ConteudoAMD(), QStringLiteral("2026-02-27"));
    QVERIFY(m_prompter->calls.isEmpty());
}

void TstEdatas::stepAfterRefusedTypingLeavesEmpty()
{
    RegionaisGuard g(barras());
    Janela j;
    j.data->setConteudoAMD(QStringLiteral("2020-01-01"));
    QSignalSpy cima(j.data, &Edatas::UpClick);
    j.entra();
    j.caixa()->selectAll();
    QTest::keyClicks(j.caixa(), QStringLiteral("31/02/2024"));
    // The click makes the control read the typed text first. 31 February is refused, so no step
    // follows and UpClick is not raised.
    QTest::mouseClick(j.data->botaoCima(), Qt::LeftButton);
    QCOMPARE(mensagens(*m_prompter), QStringList{caixaDeMensagem(kDataInvalida)});
    // The old value must not come back either: after a refusal the control is empty, not on
    // 2020-01-01.
    QCOMPARE(j.data->ConteudoAMD(), QString());
    QCOMPARE(j.caixa()->text(), QString());
    QCOMPARE(cima.size(), 0);
}

void TstEdatas::assignConteudoAMD_data()
{
    QTest::addColumn<DefRegionais>("regionais");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("amd");
    QTest::addColumn<QString>("visivel");
    // visivel is what the box shows without the focus. entrada is what it shows with the focus,
    // and also what Conteudo() returns.
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("mensagem");

    const DefRegionais b = barras(), us = RegionaisGuard::mesDiaAno(), pt = RegionaisGuard::diaMesAno();
    QTest::newRow("dd/MM") << b << "2024-03-05" << "2024-03-05" << "05/Mar/2024" << "05/03/2024" << "";
    QTest::newRow("MM/dd") << us << "2024-03-05" << "2024-03-05" << "Mar/05/2024" << "03/05/2024" << "";
    QTest::newRow("dd-MM") << pt << "2024-12-25" << "2024-12-25" << "25-Dez-2024" << "25-12-2024" << "";
    // The year-month-day value is taken with the regional separator in place of "-" too, and is
    // still given back with "-".
    QTest::newRow("with the regional separator") << b << "2024/03/05" << "2024-03-05" << "05/Mar/2024"
                                                 << "05/03/2024" << "";
    QTest::newRow("30 February") << b << "2024-02-30" << "" << "" << "" << kDataInvalida;
    // This property wants two digits for month and day. That is stricter than typing, where
    // 5/3/2024 is read.
    QTest::newRow("month and day of one digit") << b << "2024-3-5" << "" << "" << ""
                                                << foraDoFormato("dd/MM/yyyy");
    // Spaces alone count as blank, so they clear the control without a message.
    QTest::newRow("blank") << b << "  " << "" << "" << "" << "";
}

void TstEdatas::assignConteudoAMD()
{
    QFETCH(DefRegionais, regionais);
    QFETCH(QString, valor);
    QFETCH(QString, amd);
    QFETCH(QString, visivel);
    QFETCH(QString, entrada);
    QFETCH(QString, mensagem);
    RegionaisGuard g(regionais);
    Janela j;
    // The other box gets the focus first, so that the assigned value is seen in the display form.
    j.outro->setFocus();
    QCoreApplication::processEvents();
    j.data->setConteudoAMD(valor);
    QCOMPARE(j.data->ConteudoAMD(), amd);
    QCOMPARE(j.data->Conteudo(), entrada);
    QCOMPARE(j.caixa()->text(), visivel);
    QCOMPARE(mensagens(*m_prompter), mensagem.isEmpty() ? QStringList() : QStringList{caixaDeMensagem(mensagem)});
    if (!amd.isEmpty()) {
        // The expected parts are cut from the fixed year-month-day layout: 2024-03-05 gives 2024,
        // 3 and 5.
        QCOMPARE(j.data->DtPart_Year(), amd.left(4).toInt());
        QCOMPARE(j.data->DtPart_Month(), amd.mid(5, 2).toInt());
        QCOMPARE(j.data->DtPart_Day(), amd.right(2).toInt());
        j.entra();
        QCOMPARE(j.caixa()->text(), entrada);
    } else {
        // Without a value the three parts are 0, which no real date gives.
        QCOMPARE(j.data->DtPart_Year(), 0);
        QCOMPARE(j.data->DtPart_Month(), 0);
        QCOMPARE(j.data->DtPart_Day(), 0);
    }
}

void TstEdatas::assignConteudo()
{
    RegionaisGuard g(barras());
    Janela j;
    j.outro->setFocus();
    QCoreApplication::processEvents();

    // Unlike ConteudoAMD, this property takes the text in the regional order, and single digits
    // are enough.
    j.data->setConteudo(QStringLiteral("5/3/2024"));
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2024-03-05"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("05/Mar/2024"));

    // Assigning an empty text clears the value, the box and the parts together, without a message.
    j.data->setConteudo(QString());
    QCOMPARE(j.data->ConteudoAMD(), QString());
    QCOMPARE(j.caixa()->text(), QString());
    QCOMPARE(j.data->DtPart_Year(), 0);
    QVERIFY(m_prompter->calls.isEmpty());

    // Refused by the control, read by the general utilities: no message of the control's own.
    j.data->setConteudo(QStringLiteral("2024-03-05"));
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2024-03-05"));
    QVERIFY(m_prompter->calls.isEmpty());
    QCOMPARE(QApplication::focusWidget(), j.caixa()); // the silent refusal took the focus

    // A bare time is no date: the control ends empty, never on 1899-12-30.
    j.data->setConteudo(QStringLiteral("10:30"));
    QCOMPARE(j.data->ConteudoAMD(), QString());
    QCOMPARE(j.data->Conteudo(), QString());
    // Only the kind of call is compared here, not its text: one message box, since a bare time is
    // refused aloud.
    QCOMPARE(m_prompter->operations(), QStringList{QStringLiteral("messageBox")});
}

// A message box or popup taking the keyboard is no focus loss; leaving afterwards for
// another control of the window is.
void TstEdatas::messageBoxIsNoFocusLoss()
{
    RegionaisGuard g(barras());
    Janela j;
    j.entra();
    // An impossible date is typed on purpose: if one of the events below made the control read its
    // text, a message would give it away.
    QTest::keyClicks(j.caixa(), QStringLiteral("31/04/2024"));
    for (const Qt::FocusReason r : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent sai(QEvent::FocusOut, r);
        QCoreApplication::sendEvent(j.caixa(), &sai);
        QFocusEvent volta(QEvent::FocusIn, r);
        QCoreApplication::sendEvent(j.caixa(), &volta);
    }
    // Neither way of losing the keyboard read the text, so nothing has been reported so far.
    QVERIFY(m_prompter->calls.isEmpty());
    QCOMPARE(j.caixa()->text(), QStringLiteral("31/04/2024")); // not selected anew, not read

    QFocusEvent sai(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(j.caixa(), &sai);
    // The real move to the other box now counts as the loss, and the text is refused once, though
    // a focus-out event had come before it.
    j.sai();
    QCOMPARE(mensagens(*m_prompter), QStringList{caixaDeMensagem(kDataInvalida)});
}

void TstEdatas::calendarPickBecomesValue()
{
    RegionaisGuard g(barras());
    Janela j;
    QSignalSpy valida(j.data, &Edatas::ValidaData);
    j.entra();
    // Armed before the double-click, which does not return until the calendar is closed.
    respondeCalendario(QDate(2025, 7, 14));
    QTest::mouseDClick(j.caixa(), Qt::LeftButton);
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2025-07-14"));
    // The picked date appears in the display form, although the control had the focus when the
    // calendar was opened.
    QCOMPARE(j.caixa()->text(), QStringLiteral("14/Jul/2025"));
    QCOMPARE(valida.size(), 1);

    // The shown date is the value: leaving keeps it, without a message.
    j.sai();
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2025-07-14"));
    QVERIFY(m_prompter->calls.isEmpty());

    respondeCalendario(QDate()); // cancelled: nothing changes
    QTest::mouseDClick(j.caixa(), Qt::LeftButton);
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2025-07-14"));
    // The count stays at 1: a pick raises ValidaData and a cancel does not.
    QCOMPARE(valida.size(), 1);
}

void TstEdatas::lockedTakesNothing()
{
    RegionaisGuard g(barras());
    Janela j;
    j.data->setConteudoAMD(QStringLiteral("2024-03-05"));
    // The value is set before locking. Locking also disables the step button, which the last line
    // of this test sees come back.
    j.data->setLocked(true);
    QVERIFY(j.data->Locked());
    QVERIFY(!j.data->botaoCima()->isEnabled());
    // Leaving and entering again makes sure that the box has the focus and shows the entry form
    // before the keys are tried.
    j.sai();
    j.entra();
    QTest::keyClick(j.caixa(), '7');
    QTest::keyClick(j.caixa(), Qt::Key_Up);
    QTest::mouseDClick(j.caixa(), Qt::LeftButton); // no calendar: the test would hang otherwise
    // The digit, the Up key and the double-click all left the text and the value as they were.
    QCOMPARE(j.caixa()->text(), QStringLiteral("05/03/2024"));
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2024-03-05"));
    j.data->setLocked(false);
    QVERIFY(j.data->botaoCima()->isEnabled());
}

// Text put in through the box's own paste() (a user's paste is checked before it gets there)
// passes no key filter; it is read like typing when the box is left, and a text that is no
// date is reported, never dropped silently.
void TstEdatas::pastedTextIsRead()
{
    RegionaisGuard g(barras());
    Janela j;
    j.entra();
    QGuiApplication::clipboard()->setText(QStringLiteral("05032024"));
    // The box's own paste goes past the key filter, so the digits are judged only when the box is
    // left.
    j.caixa()->paste();
    j.sai();
    QCOMPARE(j.data->ConteudoAMD(), QStringLiteral("2024-03-05"));

    j.entra();
    // The earlier date is replaced whole; otherwise the pasted word would be added to it.
    j.caixa()->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("ontem"));
    j.caixa()->paste();
    j.sai();
    QCOMPARE(mensagens(*m_prompter), QStringList{caixaDeMensagem(foraDoFormato("dd/MM/yyyy"))});
    // The refused word also clears the date that was there before.
    QCOMPARE(j.data->ConteudoAMD(), QString());
}

void TstEdatas::keyEventsReachTheScreen()
{
    RegionaisGuard g(barras());
    Janela j;
    // Each event adds two numbers, the key code and then the shift mask, so {49, 0} is one event.
    QList<int> desce, sobe;
    // The screen's handler may change the typed character.
    connect(j.data, &Edatas::KeyPress, j.data, [](int &KeyAscii) {
        if (KeyAscii == '1')
            KeyAscii = '2';
    });
    connect(j.data, &Edatas::KeyDown, j.data, [&desce](int &KeyCode, int &Shift) { desce << KeyCode << Shift; });
    connect(j.data, &Edatas::KeyUp, j.data, [&sobe](int &KeyCode, int &Shift) { sobe << KeyCode << Shift; });
    QSignalSpy muda(j.data, &Edatas::Change);
    j.entra();
    QTest::keyClick(j.caixa(), Qt::Key_1);
    // The character changed by the handler is the one that reaches the box, while KeyDown and
    // KeyUp still report the key really pressed, 49.
    QCOMPARE(j.caixa()->text(), QStringLiteral("2"));
    QCOMPARE(desce, (QList<int>{49, 0}));
    QCOMPARE(sobe, (QList<int>{49, 0}));
    QVERIFY(muda.size() >= 1);
    desce.clear();
    sobe.clear();
    QTest::keyClick(j.caixa(), Qt::Key_Down, Qt::ShiftModifier);
    // Just the last pair is compared, because the simulated Shift key may add a pair of its own
    // before it.
    QCOMPARE(desce.mid(desce.size() - 2), (QList<int>{40, 1})); // after the step
    QVERIFY(!sobe.contains(40));                                // Up, Down and Enter raise no KeyUp
}

void TstEdatas::sizes()
{
    Janela j;
    // The least height is 315 twips, which is 21 pixels at 96 dpi. Asking for 5 below must not go
    // under it.
    const int minima = ControloBase::twipsParaPixels(j.data, 315);
    j.data->resize(200, 5);
    QVERIFY(j.data->height() >= minima);
    j.data->resize(200, 40);
    // The buttons keep their width at the right edge and the box takes the rest at full height.
    // QRect::right() is the last pixel inside, hence 199 for a width of 200.
    QCOMPARE(j.caixa()->geometry(), QRect(0, 0, 200 - j.data->botaoCima()->parentWidget()->width(), 40));
    QCOMPARE(j.data->botaoCima()->parentWidget()->geometry().right(), 199);
    QCOMPARE(j.data->sizeHint().height(), qMax(minima, QLineEdit().sizeHint().height()));

    QFont grande = j.data->Fonte();
    // A larger font must raise the least height with it, or the text would be cut off.
    grande.setPointSize(40);
    j.data->setFonte(grande);
    QVERIFY(j.data->minimumHeight() >= j.caixa()->minimumSizeHint().height());
    // Font and size changes must leave the box as the focus proxy, as entra() and sai() rely on
    // it.
    QCOMPARE(j.data->focusProxy(), j.caixa());
    j.data->setTag(QStringLiteral("1"));
    QCOMPARE(j.data->property("Tag").toString(), QStringLiteral("1"));
}

ZELVANI_TEST_MAIN(TstEdatas)
#include "tst_edatas.moc"
