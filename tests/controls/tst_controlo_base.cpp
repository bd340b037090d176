// What the input controls share: twips, key codes, the control as one focus unit that a
// message box or popup does not take the focus from, the Tag and DisabledPreto.
#include "controls/controlo_base.h"
#include "support/main_teste.h"

#include "util/teclado.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A minimal concrete control: one box fills it, and the two overridden hooks count how often the
// base reports a focus gain or loss, so a test can tell one report from two.
class Controlo final : public ControloBase {
public:
    explicit Controlo(QWidget *pai) : ControloBase(pai)
    {
        // The member initialisers below have run by now, so the box exists before it is laid out
        // and handed to the base. Without margins the box covers the whole control.
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(caixa);
        // Tells the base which inner widget takes the input. The focus, palette and tag tests
        // below all look at this box while calling the control.
        defineCaixa(caixa);
    }
    QLineEdit *caixa = new QLineEdit(this);
    int ganhos = 0, perdas = 0;

protected:
    void focoGanho() override { ++ganhos; }
    void focoPerdido() override { ++perdas; }
};

} // namespace

// The test slots run in the order they are declared, and keyCodes_data fills the table that
// keyCodes runs through row by row.
class TstControloBase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twips();
    void keyCodes_data();
    void keyCodes();
    void focusAsOneUnit();
    void tagLivesOnTheControl();
    void disabledPretoKeepsColours();
};

void TstControloBase::twips()
{
    // There are 1440 twips to the inch, so 1440 twips must equal the screen's own dpi in pixels.
    // These two checks hold on any screen.
    QWidget w;
    const int dpi = w.logicalDpiY();
    QCOMPARE(ControloBase::twipsParaPixels(&w, 1440), dpi);
    QCOMPARE(ControloBase::pixelsParaTwips(&w, dpi), 1440);
    // The fixed numbers are true at 96 dpi alone, where a pixel is 15 twips: 315 / 15 = 21 and 375
    // / 15 = 25.
    if (dpi == 96) {
        QCOMPARE(ControloBase::twipsParaPixels(&w, 315), 21);
        QCOMPARE(ControloBase::twipsParaPixels(&w, 375, Qt::Horizontal), 25);
        // Parts just under half a pixel must go down, whether the whole part is even or odd;
        // rounding up would give 1, 2 and 3 here.
        QCOMPARE(ControloBase::twipsParaPixels(&w, 7), 0);  // 0.47
        QCOMPARE(ControloBase::twipsParaPixels(&w, 22), 1); // 1.47
        QCOMPARE(ControloBase::twipsParaPixels(&w, 37), 2); // 2.47
    }
}

void TstControloBase::keyCodes_data()
{
    // The first three columns build the key event and the last three are the expected results. An
    // ascii of -1 means the key types no character, and a vk of 0 means it has no key code. The
    // shift column adds 1 for Shift, 2 for Ctrl and 4 for Alt.
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("modificadores");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("ascii");
    QTest::addColumn<int>("vk");
    QTest::addColumn<int>("shift");

    QTest::newRow("digit") << int(Qt::Key_5) << 0 << "5" << 53 << 53 << 0;
    // Same key and text as the row above; the keypad modifier by itself turns key code 53 into
    // 101. It adds nothing to the shift mask.
    QTest::newRow("keypad digit") << int(Qt::Key_5) << int(Qt::KeypadModifier) << "5" << 53 << 101 << 0;
    QTest::newRow("capital letter") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "A" << 65 << 65 << 1;
    QTest::newRow("ç") << int(Qt::Key_Ccedilla) << 0 << "ç" << 231 << 0 << 0;
    // The character is the Windows code page's number, 128, not the Unicode value of the euro sign
    // (8364).
    QTest::newRow("euro") << int(Qt::Key_E) << int(Qt::AltModifier) << "€" << 128 << 69 << 4;
    // Ctrl+V arrives without text, so its character has to come from the key: V is the 22nd
    // letter, hence 22.
    QTest::newRow("ctrl+v") << int(Qt::Key_V) << int(Qt::ControlModifier) << "" << 22 << 86 << 2;
    QTest::newRow("enter") << int(Qt::Key_Return) << 0 << "\r" << 13 << 13 << 0;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << 13 << 13 << 0;
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << "\x1b" << 27 << 27 << 0;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "\b" << 8 << 8 << 0;
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << "" << -1 << 38 << 0;
    // Ctrl and Shift together add up: 2 + 1 = 3.
    QTest::newRow("down") << int(Qt::Key_Down) << int(Qt::ControlModifier | Qt::ShiftModifier) << "" << -1 << 40 << 3;
    // Delete does carry a text, yet must count as typing no character, so the event's text can't
    // be passed on as it is.
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << "\x7f" << -1 << 46 << 0;
    QTest::newRow("F2") << int(Qt::Key_F2) << 0 << "" << -1 << 113 << 0;
    QTest::newRow("outside the code page") << int(Qt::Key_unknown) << 0 << "Ж" << -1 << 0 << 0;
}

void TstControloBase::keyCodes()
{
    QFETCH(int, tecla);
    QFETCH(int, modificadores);
    QFETCH(QString, texto);
    QFETCH(int, ascii);
    QFETCH(int, vk);
    QFETCH(int, shift);
    // The table keeps the modifiers as an int, so they are turned back into Qt's flags here. The
    // event is never sent: the three functions are called on it directly.
    const QKeyEvent e(QEvent::KeyPress, tecla, Qt::KeyboardModifiers(modificadores), texto);
    QCOMPARE(ControloBase::codigoCaracter(&e), ascii);
    QCOMPARE(ControloBase::codigoTecla(&e), vk);
    QCOMPARE(ControloBase::mascaraShift(e.modifiers()), shift);
}

void TstControloBase::focusAsOneUnit()
{
    QWidget janela;
    auto *l = new QVBoxLayout(&janela);
    auto *c = new Controlo(&janela);
    auto *outro = new QLineEdit(&janela);
    l->addWidget(outro);
    l->addWidget(c);
    janela.show();
    // Qt gives a widget the focus only inside the active window, so the moves below need this wait
    // first.
    QApplication::setActiveWindow(&janela);
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    outro->setFocus();
    QCoreApplication::processEvents();
    // Showing the window may already have moved the focus about, so counting starts from zero once
    // the plain box has it.
    c->ganhos = c->perdas = 0;

    c->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), c->caixa); // the box is the focus proxy
    QCOMPARE(c->ganhos, 1);
    QVERIFY(c->comFoco());

    // A message box and a popup borrow the keyboard: no loss, no second gain.
    for (const Qt::FocusReason r : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        // The events go straight to the box and Qt's focus widget stays the same, so the reason
        // they carry is what the control has to judge by.
        QFocusEvent sai(QEvent::FocusOut, r);
        QCoreApplication::sendEvent(c->caixa, &sai);
        QFocusEvent volta(QEvent::FocusIn, r);
        QCoreApplication::sendEvent(c->caixa, &volta);
    }
    QCOMPARE(c->ganhos, 1);
    QCOMPARE(c->perdas, 0);

    // The window was left while the control had the focus; back in it, the user picks
    // another control: that is the loss.
    QFocusEvent sai(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // This event alone must not count as a loss. The signal emitted next, naming the other box as
    // the new focus widget, is what does.
    QCoreApplication::sendEvent(c->caixa, &sai);
    Q_EMIT qApp->focusChanged(c->caixa, outro);
    QCOMPARE(c->perdas, 1);
    QVERIFY(!c->comFoco());

    outro->setFocus(Qt::TabFocusReason); // Qt's own move, already counted
    QCOMPARE(c->perdas, 1);
    // A full round trip by real focus moves adds exactly one to each counter, which shows that the
    // loss counted early left the control in step.
    c->setFocus(Qt::MouseFocusReason);
    outro->setFocus(Qt::TabFocusReason);
    QCOMPARE(c->ganhos, 2);
    QCOMPARE(c->perdas, 2);
}

void TstControloBase::tagLivesOnTheControl()
{
    QWidget janela;
    auto *c = new Controlo(&janela);
    c->setTag(QStringLiteral("1"));
    QCOMPARE(c->tag(), QStringLiteral("1"));
    // The tag is also readable as the dynamic property "Tag" of the control, and the inner box
    // must not carry one: code that looks for tags would otherwise meet the same control twice.
    QCOMPARE(c->property("Tag").toString(), QStringLiteral("1"));
    QVERIFY(!c->caixa->property("Tag").isValid());
    // The keyboard routine finds the control from its focused box.
    QCOMPARE(Teclado::controloDe(c->caixa), c);
    // An invalid size hint has a height of -1, so this asks for a usable one.
    QVERIFY(c->minimumSizeHint().height() >= 0);
}

void TstControloBase::disabledPretoKeepsColours()
{
    QWidget janela;
    auto *c = new Controlo(&janela);
    janela.show();
    QVERIFY(c->disabledPreto());
    // Disabling the control reaches the box because a child widget is disabled along with its
    // parent.
    c->setEnabled(false);
    QVERIFY(!c->caixa->isEnabled()); // no input
    const QPalette p = c->caixa->palette();
    // The box is really disabled, so it paints with the Disabled colour group; the text stays
    // readable because that group now holds the Active colours.
    QCOMPARE(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Active, QPalette::Text));
    QCOMPARE(p.color(QPalette::Disabled, QPalette::Base), p.color(QPalette::Active, QPalette::Base));

    c->setDisabledPreto(false);
    // Switched off while the control is still disabled, the setting must give the box back the
    // application's usual disabled text colour at once.
    const QPalette normal = QApplication::palette(c->caixa);
    QCOMPARE(c->caixa->palette().color(QPalette::Disabled, QPalette::Text),
             normal.color(QPalette::Disabled, QPalette::Text));
}

ZELVANI_TEST_MAIN(TstControloBase)
#include "tst_controlo_base.moc"
