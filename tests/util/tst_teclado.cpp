// The keyboard routine of every screen, offscreen: a table of typed keys on a registered
// screen with tagged fields, the focus moves, and the stroke and selection helpers.
#include "support/main_teste.h"
#include "util/ediv.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/teclado.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A composite input control: the outer widget carries the Tag, the inner box the focus.
class Composto : public QWidget {
public:
    // Shows the case where the widget holding the focus is not the one holding the Tag: key
    // handling has to climb from caixa to this widget to find the Tag and the name.
    explicit Composto(QWidget *pai) : QWidget(pai), caixa(new QLineEdit(this))
    {
        auto *l = new QHBoxLayout(this);
        l->addWidget(caixa);
        // setFocus() on the outer widget lands on caixa, and QApplication::focusWidget() then
        // reports caixa.
        setFocusProxy(caixa);
        setFocusPolicy(Qt::StrongFocus);
    }
    QLineEdit *caixa;
};

// frmTeste: txtA "1", txtB "", txtC "1", evalD (composite) "1", txtE disabled, cmdF "1".
class Ecra : public QDialog {
public:
    // Qt's default Tab order is the order of creation, so the focus moves run txtA, txtB, txtC,
    // evalD, txtE, cmdF. Reordering these lines changes the expected results of the tests below.
    Ecra()
    {
        setObjectName(QStringLiteral("frmTeste"));
        auto *l = new QVBoxLayout(this);
        auto campo = [&](const char *nome, const char *tag) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QLatin1String(nome));
            // Tag is a dynamic property. With "1", Enter and Esc in a field move the focus; with
            // an empty Tag they are left to the dialog.
            e->setProperty("Tag", QLatin1String(tag));
            l->addWidget(e);
            return e;
        };
        a = campo("txtA", "1");
        b = campo("txtB", "");
        c = campo("txtC", "1");
        d = new Composto(this);
        d->setObjectName(QStringLiteral("evalD"));
        d->setProperty("Tag", QStringLiteral("1"));
        l->addWidget(d);
        e = campo("txtE", "1");
        // Placed between evalD and cmdF so that a move from one to the other has to step over a
        // disabled control.
        e->setEnabled(false);
        f = new QPushButton(QStringLiteral("&Fechar"), this);
        f->setObjectName(QStringLiteral("cmdF"));
        f->setProperty("Tag", QStringLiteral("1"));
        // Buttons in a QDialog are auto-default, so Enter in a field could click this one and
        // spoil the count in cliques.
        f->setAutoDefault(false);
        connect(f, &QPushButton::clicked, this, [this] { ++cliques; });
        l->addWidget(f);
        // Registration brings the window under the keyboard rules; a window without it keeps its
        // keys as typed.
        RegistoForms::registar(this);
    }
    // Gives the widget that really receives keys: for evalD the inner box, since focusWidget()
    // never reports the outer one. An unknown name gives null.
    QWidget *porNome(const QString &n) { return n == QLatin1String("evalD") ? d->caixa : findChild<QWidget *>(n); }
    QLineEdit *a, *b, *c, *e;
    Composto *d;
    QPushButton *f;
    int cliques = 0;
};

// Sends each character as text with no key code, so accents work whatever the keyboard layout. The
// focus widget is looked up again for each character because a key may move it, and events are
// processed in between so that a queued move takes effect. Some widget must have the focus when
// this is called.
void digita(const QString &texto)
{
    for (const QChar ch : texto) {
        QWidget *w = QApplication::focusWidget();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        QCoreApplication::processEvents();
    }
}

// Names the control rather than the raw focus widget: with the focus in the box of evalD the
// answer is "evalD", not the box's empty name. No focus gives an empty string.
QString nomeFoco()
{
    QWidget *f = QApplication::focusWidget();
    if (!f)
        return QString();
    return Teclado::controloDe(f)->objectName();
}

} // namespace

class TstTeclado : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controlEnterCodes_data();
    void controlEnterCodes();
    void keysOnAScreen_data();
    void keysOnAScreen();
    void escOnFirstFieldWhateverTheTag();
    void enterOnToggleButtonMovesOn();
    void unregisteredWindowsUntouched();
    void dialogOverAScreenUntouched();
    void inputMethodCommitCleaned();
    void kTabWrapsAndSkipsDisabled();
    void mandaTeclas();
    void selSelectsWholeText();

private:
    // No slot calls it or installs it; as a member it lives as long as the test object, so it is
    // there for each slot.
    FiltroTeclado m_filtro;
};

// codigo is the character code going in and esperado the code left afterwards, where 0 means the
// key is swallowed. The apostrophe (39) turns into a back-quote (96), while a typed back-quote is
// dropped.
void TstTeclado::controlEnterCodes_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("esperado");
    QTest::newRow("apostrophe") << 39 << "" << 96;
    QTest::newRow("apostrophe tag 1") << 39 << "1" << 96;
    QTest::newRow("back-quote") << 96 << "" << 0;
    QTest::newRow("tilde") << 126 << "" << 0;
    QTest::newRow("caret") << 94 << "" << 0;
    QTest::newRow("acute") << 180 << "" << 0;
    QTest::newRow("diaeresis") << 168 << "" << 0;
    QTest::newRow("a acute") << 225 << "" << 225;
    QTest::newRow("a tilde") << 227 << "1" << 227;
    QTest::newRow("zero") << 0 << "" << 0;
    QTest::newRow("letter") << int('A') << "1" << int('A');
    QTest::newRow("digit") << int('7') << "" << int('7');
    QTest::newRow("backslash") << int('\\') << "" << int('\\');
    QTest::newRow("slash") << int('/') << "" << int('/');
    QTest::newRow("Enter no tag") << 13 << "" << 13;
    QTest::newRow("Enter tag 0") << 13 << "0" << 13;
    // The Tag is compared exactly: " 1" is not "1", so Enter passes.
    QTest::newRow("Enter tag blank 1") << 13 << " 1" << 13;
    QTest::newRow("Enter tag 1") << 13 << "1" << 0;
    // With no active control the first-field rule cannot apply and the Tag alone decides: ""
    // leaves 27, "1" gives 0.
    QTest::newRow("Esc no focus, no tag") << 27 << "" << 27;
    QTest::newRow("Esc no focus, tag 1") << 27 << "1" << 0;
    QTest::newRow("Esc tag 2") << 27 << "2" << 27;
}

void TstTeclado::controlEnterCodes()
{
    QFETCH(int, codigo);
    QFETCH(QString, tag);
    QFETCH(int, esperado);
    QVERIFY(!QApplication::focusWidget()); // step 2 is skipped without an active control
    // The code is passed by reference and rewritten in place.
    EDiv::ControlEnter(codigo, tag);
    QCOMPARE(codigo, esperado);
    QCoreApplication::processEvents(); // a queued focus move finds no focus: nothing
}

// Two columns do not apply to every row: conteudo is compared only when the control is a
// QLineEdit, and foco only when the screen is still open.
void TstTeclado::keysOnAScreen_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto");   // typed characters, or "<Enter>" / "<Esc>" / "<Space>"
    QTest::addColumn<QString>("conteudo"); // the field's text afterwards
    QTest::addColumn<QString>("foco");     // the active control afterwards
    QTest::addColumn<bool>("aberto");      // the screen is still shown
    QTest::addColumn<int>("cliques");      // presses of cmdF

    QTest::newRow("apostrophe becomes back-quote") << "txtB" << "d'Ana" << "d`Ana" << "txtB" << true << 0;
    QTest::newRow("back-quote dropped") << "txtB" << "a`b" << "ab" << "txtB" << true << 0;
    QTest::newRow("bare accents dropped") << "txtC" << "~^´¨x" << "x" << "txtC" << true << 0;
    QTest::newRow("accented letters pass") << "txtC" << "ãâáü" << "ãâáü" << "txtC" << true << 0;
    QTest::newRow("letters digits slashes") << "txtB" << "Ab1\\/" << "Ab1\\/" << "txtB" << true << 0;
    QTest::newRow("Enter tag 1 moves on") << "txtA" << "<Enter>" << "" << "txtB" << true << 0;
    QTest::newRow("Enter without tag stays") << "txtB" << "<Enter>" << "" << "txtB" << true << 0;
    QTest::newRow("Esc tag 1 moves back") << "txtC" << "<Esc>" << "" << "txtB" << true << 0;
    // The unhandled Esc reaches QDialog, which closes the screen.
    QTest::newRow("Esc without tag passes") << "txtB" << "<Esc>" << "" << "txtB" << false << 0;
    // A plain backward move from here would wrap to cmdF, as kShiftTAB does. Esc is swallowed
    // instead: the focus stays and the dialog does not close.
    QTest::newRow("Esc on the first field") << "txtA" << "<Esc>" << "" << "txtA" << true << 0;
    QTest::newRow("Enter on composite, disabled skipped") << "evalD" << "<Enter>" << "" << "cmdF" << true << 0;
    QTest::newRow("Esc from button into composite") << "cmdF" << "<Esc>" << "" << "evalD" << true << 0;
    // cmdF has Tag "1" too, yet Enter clicks it instead of moving on: one click, focus unchanged.
    QTest::newRow("Enter on a button presses it") << "cmdF" << "<Enter>" << "" << "cmdF" << true << 1;
    QTest::newRow("Space on a button presses it") << "cmdF" << "<Space>" << "" << "cmdF" << true << 1;
    QTest::newRow("apostrophe in composite") << "evalD" << "'" << "`" << "evalD" << true << 0;
}

void TstTeclado::keysOnAScreen()
{
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(QString, conteudo);
    QFETCH(QString, foco);
    QFETCH(bool, aberto);
    QFETCH(int, cliques);
    Ecra ecra;
    ecra.show();
    QVERIFY(QTest::qWaitForWindowActive(&ecra));
    QWidget *w = ecra.porNome(campo);
    w->setFocus();
    // Makes sure the key starts from the intended control; otherwise an unmoved focus could pass
    // for a correct result.
    QCOMPARE(QApplication::focusWidget(), w);
    if (texto == QLatin1String("<Enter>"))
        QTest::keyClick(w, Qt::Key_Return);
    else if (texto == QLatin1String("<Esc>"))
        QTest::keyClick(w, Qt::Key_Escape);
    else if (texto == QLatin1String("<Space>"))
        QTest::keyClick(w, Qt::Key_Space);
    else
        digita(texto);
    // Focus moves are queued, not done inside the key handler, so the checks have to wait for the
    // event loop. The second pass picks up what the first one posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // For evalD this is the inner box; for cmdF the cast gives null and there is no text to
    // compare.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        QCOMPARE(e->text(), conteudo);
    QCOMPARE(ecra.isVisible(), aberto);
    if (aberto)
        QCOMPARE(nomeFoco(), foco);
    // Enter or Space on a command button presses it, whatever its Tag, and the focus stays.
    QCOMPARE(ecra.cliques, cliques);
}

void TstTeclado::escOnFirstFieldWhateverTheTag()
{
    Ecra ecra;
    ecra.a->setProperty("Tag", QString());
    ecra.show();
    QVERIFY(QTest::qWaitForWindowActive(&ecra));
    ecra.a->setFocus();
    int codigo = 27;
    // Same code and empty Tag as the table row that expects 27. There nothing had the focus; here
    // the first field has it, so the result is 0.
    EDiv::ControlEnter(codigo, QString());
    QCOMPARE(codigo, 0);
    QTest::keyClick(ecra.a, Qt::Key_Escape);
    QVERIFY(ecra.isVisible());
    // Enter on that field with Tag "1" moves on.
    ecra.a->setProperty("Tag", QStringLiteral("1"));
    // Key_Enter is the keypad key; the other tests send Key_Return, and both have to count as
    // Enter.
    QTest::keyClick(ecra.a, Qt::Key_Enter);
    QTRY_COMPARE(nomeFoco(), QStringLiteral("txtB"));
}

void TstTeclado::enterOnToggleButtonMovesOn()
{
    // A toggle button is a field like a check box: Enter on the last control wraps to the first.
    Ecra ecra;
    // Being checkable is the only difference from the button that Enter presses in the table
    // above.
    ecra.f->setCheckable(true);
    ecra.show();
    QVERIFY(QTest::qWaitForWindowActive(&ecra));
    ecra.f->setFocus();
    QTest::keyClick(ecra.f, Qt::Key_Return);
    QTRY_COMPARE(nomeFoco(), QStringLiteral("txtA"));
    // Unchecked and with no clicks: the key moved the focus without also toggling the button.
    QVERIFY(!ecra.f->isChecked());
    QCOMPARE(ecra.cliques, 0);
}

void TstTeclado::unregisteredWindowsUntouched()
{
    QLineEdit solta;
    solta.show();
    QVERIFY(QTest::qWaitForWindowActive(&solta));
    solta.setFocus();
    // On a registered screen the same keys would leave "o`".
    digita(QStringLiteral("o'~"));
    QCOMPARE(solta.text(), QStringLiteral("o'~"));
}

void TstTeclado::dialogOverAScreenUntouched()
{
    Ecra ecra;
    ecra.show();
    // The dialog has a registered screen as its parent, so a search that climbed past the dialog's
    // own window would wrongly apply the screen's rules to it.
    QDialog sobre(&ecra);
    auto *campo = new QLineEdit(&sobre);
    sobre.show();
    QVERIFY(QTest::qWaitForWindowActive(&sobre));
    campo->setFocus();
    digita(QStringLiteral("o'~"));
    QCOMPARE(campo->text(), QStringLiteral("o'~"));
    QTest::keyClick(campo, Qt::Key_Escape);
    QVERIFY(!sobre.isVisible()); // its own Esc, not the screen's first-field rule
}

void TstTeclado::inputMethodCommitCleaned()
{
    Ecra ecra;
    ecra.show();
    QVERIFY(QTest::qWaitForWindowActive(&ecra));
    ecra.b->setFocus();
    // Text from an input method arrives as a commit string without key presses, so it needs
    // cleaning of its own. The same rules hold: the apostrophe is replaced, the bare tilde is
    // dropped, and ç and ñ pass.
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("a'b~çñ"));
    QApplication::sendEvent(ecra.b, &ime);
    QCOMPARE(ecra.b->text(), QStringLiteral("a`bçñ"));
}

void TstTeclado::kTabWrapsAndSkipsDisabled()
{
    Ecra ecra;
    ecra.c->hide();
    ecra.show();
    QVERIFY(QTest::qWaitForWindowActive(&ecra));
    ecra.b->setFocus();
    EDiv::kTAB(); // queued: nothing moves until the current event is done
    QCOMPARE(nomeFoco(), QStringLiteral("txtB"));
    QTRY_COMPARE(nomeFoco(), QStringLiteral("evalD")); // hidden txtC skipped
    // The way back starts in the inner box of evalD and has to get past both the composite's own
    // outer widget and the hidden txtC.
    EDiv::kShiftTAB();
    QTRY_COMPARE(nomeFoco(), QStringLiteral("txtB"));
    ecra.a->setFocus();
    EDiv::kShiftTAB();
    QTRY_COMPARE(nomeFoco(), QStringLiteral("cmdF")); // wraps backwards
}

void TstTeclado::mandaTeclas()
{
    Ecra ecra;
    ecra.show();
    QVERIFY(QTest::qWaitForWindowActive(&ecra));
    ecra.b->setText(QStringLiteral("12345"));
    ecra.b->setFocus();
    // setText() leaves the cursor at the end, where the later move to position 5 would prove
    // nothing.
    ecra.b->setCursorPosition(0);
    // The nearest values on either side of 0 to 255; each must raise RuntimeError number 6.
    for (const qint64 fora : {qint64(256), qint64(-1)}) {
        try {
            EDiv::MandaTeclas(fora);
            QFAIL("no overflow");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), 6);
        }
    }
    // Lets a wrongly queued key arrive before the cursor is checked.
    QCoreApplication::processEvents();
    QCOMPARE(ecra.b->cursorPosition(), 0); // nothing was sent
    // Code 35 takes the cursor from 0 to the end of the five characters, and 36 brings it back to
    // 0.
    EDiv::MandaTeclas(35);
    QTRY_COMPARE(ecra.b->cursorPosition(), 5);
    EDiv::MandaTeclas(36);
    QTRY_COMPARE(ecra.b->cursorPosition(), 0);
}

void TstTeclado::selSelectsWholeText()
{
    Ecra ecra;
    ecra.show();
    QVERIFY(QTest::qWaitForWindowActive(&ecra));
    ecra.c->setText(QStringLiteral("Lisboa"));
    // Puts the focus elsewhere first, so that Sel has to move it as well as select the text.
    ecra.a->setFocus();
    EDiv::Sel(ecra.c);
    QCOMPARE(QApplication::focusWidget(), ecra.c);
    QCOMPARE(ecra.c->selectedText(), QStringLiteral("Lisboa"));
    // Typing over the selection replaces it, so "Lisboa" becomes "P" and not "LisboaP".
    digita(QStringLiteral("P"));
    QCOMPARE(ecra.c->text(), QStringLiteral("P"));
    // Through a composite control's focus proxy, and nothing at all for no widget.
    ecra.d->caixa->setText(QStringLiteral("12,50"));
    EDiv::Sel(ecra.d);
    QCOMPARE(ecra.d->caixa->selectedText(), QStringLiteral("12,50"));
    EDiv::Sel(nullptr);
}

ZELVANI_TEST_MAIN(TstTeclado)
#include "tst_teclado.moc"
