// The whole-number field driven by keys and its buttons offscreen: limits and their two
// messages, clamping, stepping, the lock, events and size.
#include "controls/inteiro.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Drives an Inteiro in a small shown window, with a second line edit beside it so that the focus
// can enter and leave the field as it does for a user. Tests that look at messages create a
// RecordingPrompter first, act on the field through this fixture, and compare the recorded calls
// with the texts built by grande and pequeno. Tests of plain properties use a bare Inteiro and no
// window. The window has to be active before any key is sent, because the check on leaving the
// field depends on real focus changes.
struct Janela {
    QWidget janela;
    Inteiro *inteiro = new Inteiro(&janela);
    QLineEdit *outro = new QLineEdit(&janela);

    // The value is set after both limits, so it is held against the limits of the test and not
    // against the defaults of -32000 and 32000.
    Janela(int minimo, int maximo, int valor)
    {
        auto *l = new QVBoxLayout(&janela);
        l->addWidget(inteiro);
        l->addWidget(outro);
        inteiro->setMinimo(minimo);
        inteiro->setMaximo(maximo);
        inteiro->setValor(valor);
        janela.show();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        // The focus is parked on the other edit so that entra() causes a real focus change; a
        // field that already had the focus would get none.
        outro->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    // QTest delivers keys to the widget it is given, not to the one with the focus, so tests type
    // into the inner line edit and not into the control around it.
    QLineEdit *caixa() const { return inteiro->Hwnd(); }
    void entra()
    {
        inteiro->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Asks for the focus to move but does not promise that it stays away: when the field refuses
    // its number on leaving, it has the focus again once the events have run.
    void sai()
    {
        outro->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Finds a step button by its object name, UpDown1Cima or UpDown1Baixo, so renaming either in
    // the control breaks these tests.
    QToolButton *botao(const char *nome) const
    {
        return inteiro->findChild<QToolButton *>(QLatin1String(nome));
    }
};

// Messages are compared whole, so the bare \r between the two sentences and the space before the
// exclamation mark are part of the expected text.
QString grande(int maximo) { return QStringLiteral("Número demasiado Grande !\ro Máximo é ") + QString::number(maximo); }
QString pequeno(int minimo) { return QStringLiteral("Número demasiado Pequeno !\ro Mínimo é ") + QString::number(minimo); }

QStringList mensagens(const RecordingPrompter &p)
{
    QStringList r;
    for (const PromptCall &c : p.calls) {
        // A call of another kind, or a box with an icon, is kept as "?" plus its operation, for
        // example "?messageBox". It then fails the comparison instead of dropping out of the list
        // unseen.
        if (c.operation != QLatin1String("messageBox") || c.icon != int(IconeCaixa::Nenhum))
            r << QStringLiteral("?") + c.operation;
        else
            r << c.mensagem;
    }
    return r;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds; the
// slots without such a partner run once.
class TstInteiro : public QObject {
    Q_OBJECT
private slots:
    void valoresIniciais();
    void digitacao_data();
    void digitacao();
    void maiorAvisaNaTecla();
    void coladoComoDigitado();
    void setasEBotoes();
    void setasPartemDoDigitado();
    void valorAtribuido_data();
    void valorAtribuido();
    void limitesMudados();
    void valorForaDos16Bits();
    void bloqueado();
    void eventos();
    void tamanho();
};

// Other tests lean on these defaults: limitesMudados assigns 500 before it sets any limit and
// needs the range to hold it.
void TstInteiro::valoresIniciais()
{
    Inteiro i;
    QCOMPARE(i.Minimo(), -32000);
    QCOMPARE(i.Maximo(), 32000);
    QCOMPARE(i.valor(), 0);
    QCOMPARE(i.Hwnd()->text(), QStringLiteral("0"));
    QVERIFY(i.disabledPreto());
    QVERIFY(!i.Locked());
    QVERIFY(i.Hwnd()->alignment() & Qt::AlignRight);
}

void TstInteiro::digitacao_data()
{
    QTest::addColumn<int>("minimo");
    QTest::addColumn<int>("maximo");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("antes");  // the box before the field is left
    QTest::addColumn<QString>("depois"); // and after
    QTest::addColumn<QStringList>("avisos");

    // 215 is below 2000 but could be the start of a longer number, so nothing is said while
    // typing. Leaving the field brings the message and puts 2000 in the box.
    QTest::newRow("abaixo do mínimo só avisa ao sair")
        << 2000 << 2100 << "215" << "215" << "2000" << QStringList{pequeno(2000)};
    // The first three digits pass; the last one makes 2150, above 2100, so the box is already
    // corrected before the field is left.
    QTest::newRow("acima do máximo avisa na tecla")
        << 2000 << 2100 << "2150" << "2100" << "2100" << QStringList{grande(2100)};
    // The box keeps 12- while it is being edited; on leaving, the leading digits are read as 12
    // and the text is rewritten without a message.
    QTest::newRow("menos depois dos dígitos") << -10 << 100 << "12-" << "12-" << "12" << QStringList();
    QTest::newRow("negativo") << -10 << 100 << "-7" << "-7" << "-7" << QStringList();
    QTest::newRow("segundo menos recusado") << -100 << 100 << "-5-" << "-5" << "-5" << QStringList();
    // A refused character refocuses the field, which selects its text again.
    QTest::newRow("ponto recusado") << 0 << 1000 << "1.5" << "5" << "5" << QStringList();
    // The refused comma leaves the 12 selected, so the 5 replaces it and the box ends with 5, not
    // 125.
    QTest::newRow("vírgula recusada") << 0 << 1000 << "12,5" << "5" << "5" << QStringList();
    // The letter makes the field check the 2 at once: it is below 2000, so the message and the
    // correction come before leaving, and leaving adds no second message.
    QTest::newRow("letra revalida") << 2000 << 2100 << "2a" << "2000" << "2000" << QStringList{pequeno(2000)};
    // Only the upper limit is checked while typing, so -40000 stands until the field is left. It
    // is then answered as too small and becomes -32000, although it lies below the 16-bit range
    // too.
    QTest::newRow("mínimo negativo escrito por inteiro")
        << -32000 << 0 << "-40000" << "-40000" << "-32000" << QStringList{pequeno(-32000)};
}

// Typed over the whole text, then the field is left with Tab.
void TstInteiro::digitacao()
{
    QFETCH(int, minimo);
    QFETCH(int, maximo);
    QFETCH(QString, teclas);
    QFETCH(QString, antes);
    QFETCH(QString, depois);
    QFETCH(QStringList, avisos);
    // Declared before the window, so it is in place while the window is built and is destroyed
    // after it.
    RecordingPrompter prompter;
    // Starting at the minimum keeps the first value inside the limits, so any message recorded
    // comes from the typed keys.
    Janela j(minimo, maximo, minimo);
    j.entra();
    // The keys column assumes that entering the field selects its whole text; otherwise the digits
    // would be added to the starting value.
    QCOMPARE(j.caixa()->selectedText(), j.caixa()->text());
    QTest::keyClicks(j.caixa(), teclas);
    // Read before sai(), because leaving may rewrite the box, as with 12- becoming 12.
    QCOMPARE(j.caixa()->text(), antes);
    j.sai();
    QCOMPARE(j.caixa()->text(), depois);
    QCOMPARE(mensagens(prompter), avisos);
    QCOMPARE(j.inteiro->valor(), depois.toInt());
}

void TstInteiro::maiorAvisaNaTecla()
{
    RecordingPrompter prompter;
    Janela j(1, 100, 50);
    j.entra();
    int soltas = 0;
    connect(j.inteiro, &Inteiro::KeyUp, this, [&](int &, int &) { ++soltas; });
    // 1 and 12 are within the limit and their releases are reported. The 3 makes 123, the message
    // appears, and that key's release is not reported, which leaves soltas at 2.
    QTest::keyClicks(j.caixa(), QStringLiteral("123"));
    QCOMPARE(mensagens(prompter), QStringList{grande(100)});
    QCOMPARE(soltas, 2); // none after the message
    QCOMPARE(j.caixa()->text(), QStringLiteral("100"));
    QCOMPARE(j.caixa()->selectedText(), QStringLiteral("100"));
    QVERIFY(j.caixa()->hasFocus());

    // Too small, then Tab: the message when the field is validated, the focus stays.
    prompter.clear();
    // The corrected 100 is still selected, so the 0 replaces it. Added at the end it would make
    // 1000 and bring the other message.
    QTest::keyClicks(j.caixa(), QStringLiteral("0"));
    QVERIFY(mensagens(prompter).isEmpty());
    j.sai();
    QCOMPARE(mensagens(prompter), QStringList{pequeno(1)});
    QCOMPARE(j.caixa()->text(), QStringLiteral("1"));
    QVERIFY(j.caixa()->hasFocus());
}

// Pasted with the mouse (no key release follows): a number above the maximum is answered as
// if typed, never clamped away unseen at the focus loss; one inside the limits is the value.
void TstInteiro::coladoComoDigitado()
{
    RecordingPrompter prompter;
    Janela j(1, 100, 50);
    j.entra();
    QGuiApplication::clipboard()->setText(QStringLiteral("70"));
    j.caixa()->selectAll();
    j.caixa()->paste();
    QVERIFY(prompter.calls.isEmpty());
    // The pasted number is the value at once, without leaving the field.
    QCOMPARE(j.inteiro->valor(), 70);

    QGuiApplication::clipboard()->setText(QStringLiteral("250"));
    j.caixa()->selectAll();
    j.caixa()->paste();
    QCOMPARE(mensagens(prompter), QStringList{grande(100)});
    QCOMPARE(j.caixa()->text(), QStringLiteral("100"));
    QVERIFY(j.caixa()->hasFocus());

    // Ctrl+V pastes the same way; a text that is no whole number is not pasted, silently.
    prompter.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("999"));
    // Selecting everything first makes the paste replace the 100 instead of being inserted into
    // it.
    QTest::keyClick(j.caixa(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(j.caixa(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(mensagens(prompter), QStringList{grande(100)});
    QCOMPARE(j.caixa()->text(), QStringLiteral("100"));
    prompter.clear();
    // A decimal, letters and a lone sign are each refused before the selection is touched, so the
    // selected 100 is not even deleted.
    for (const QString &t : {QStringLiteral("7,5"), QStringLiteral("abc"), QStringLiteral("-")}) {
        QGuiApplication::clipboard()->setText(t);
        QTest::keyClick(j.caixa(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(j.caixa(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(j.caixa()->text(), QStringLiteral("100"));
    }
    QVERIFY(mensagens(prompter).isEmpty());
}

void TstInteiro::setasEBotoes()
{
    RecordingPrompter prompter;
    Janela j(1, 3, 2);
    // The spy is made after the fixture has set its value, so only the steps below are counted.
    QSignalSpy mudou(j.inteiro, &Inteiro::Change);
    j.entra();
    QTest::keyClick(j.caixa(), Qt::Key_Up);
    QCOMPARE(j.caixa()->text(), QStringLiteral("3"));
    QCOMPARE(j.caixa()->selectedText(), QStringLiteral("3"));
    QTest::keyClick(j.caixa(), Qt::Key_Up); // at the maximum: nothing
    QCOMPARE(j.caixa()->text(), QStringLiteral("3"));
    QCOMPARE(mudou.count(), 1);

    // Leaves the field first, so that the focus found after the click can only come from the click
    // itself.
    j.sai();
    QTest::mouseClick(j.botao("UpDown1Baixo"), Qt::LeftButton);
    QCOMPARE(j.caixa()->text(), QStringLiteral("2"));
    QVERIFY(j.caixa()->hasFocus()); // a click brings the focus with the text selected
    QCOMPARE(j.caixa()->selectedText(), QStringLiteral("2"));
    QTest::keyClick(j.caixa(), Qt::Key_Down);
    QTest::keyClick(j.caixa(), Qt::Key_Down); // at the minimum: nothing
    QCOMPARE(j.caixa()->text(), QStringLiteral("1"));
    // One change for 2 to 3, one for 3 to 2 and one for 2 to 1; the two steps tried at a limit
    // report none.
    QCOMPARE(mudou.count(), 3);
    QVERIFY(prompter.calls.isEmpty());
}

// What was typed is where a step starts from, never the number shown before.
void TstInteiro::setasPartemDoDigitado()
{
    Janela j(0, 100, 10);
    j.entra();
    QTest::keyClicks(j.caixa(), QStringLiteral("50"));
    // The step gives 50 - 1 = 49; starting from the old value it would give 9.
    QTest::keyClick(j.caixa(), Qt::Key_Down);
    QCOMPARE(j.caixa()->text(), QStringLiteral("49"));
    QTest::mouseClick(j.botao("UpDown1Cima"), Qt::LeftButton);
    QCOMPARE(j.caixa()->text(), QStringLiteral("50"));
    QCOMPARE(j.inteiro->valorBotoes(), 50);
}

void TstInteiro::valorAtribuido_data()
{
    QTest::addColumn<int>("minimo");
    QTest::addColumn<int>("maximo");
    QTest::addColumn<QVariant>("dado");
    QTest::addColumn<int>("valor");
    QTest::newRow("acima do máximo") << 1 << 10 << QVariant(50) << 10;
    QTest::newRow("abaixo do mínimo") << 20 << 30 << QVariant(5) << 20;
    QTest::newRow("50 desce ao máximo 30") << 20 << 30 << QVariant(50) << 30;
    // A half is rounded to the even neighbour, so 2.5 becomes 2 and not 3.
    QTest::newRow("metade para o par") << 0 << 10 << QVariant(2.5) << 2;
    // The text turns into 0, which survives only because the limits -5 and 5 include it.
    QTest::newRow("texto não numérico é 0") << -5 << 5 << QVariant(QStringLiteral("abc")) << 0;
}

void TstInteiro::valorAtribuido()
{
    QFETCH(int, minimo);
    QFETCH(int, maximo);
    QFETCH(QVariant, dado);
    QFETCH(int, valor);
    Inteiro i;
    i.setMinimo(minimo);
    i.setMaximo(maximo);
    QSignalSpy mudou(&i, &Inteiro::Change);
    // The assignment goes through the IInteiro interface with the QVariant as it stands, so
    // converting, rounding and clamping are all left to the field.
    IInteiro *interface = &i;
    interface->setValor(dado);
    QCOMPARE(i.valor(), valor);
    QCOMPARE(i.Hwnd()->text(), QString::number(valor));
    QCOMPARE(i.valorBotoes(), valor);
}

void TstInteiro::limitesMudados()
{
    Inteiro i;
    i.setValor(500);
    i.setMaximo(100);
    QCOMPARE(i.Hwnd()->text(), QStringLiteral("100"));
    // A minimum above the current maximum of 100 is taken as given: the text follows it to 200,
    // while Maximo() still answers 100 at the end of the test.
    i.setMinimo(200);
    QCOMPARE(i.Hwnd()->text(), QStringLiteral("200"));
    QCOMPARE(i.Minimo(), 200);
    // Beyond 16 bits: not taken.
    i.setMaximo(40000);
    QCOMPARE(i.Maximo(), 100);
}

void TstInteiro::valorForaDos16Bits()
{
    Inteiro i;
    // Text set by code is not corrected against the limits, so valor() has to cope with whatever
    // the box holds.
    i.Hwnd()->setText(QStringLiteral("99999"));
    // A number that does not fit 16 bits reads as 0; it is not cut to the nearest limit.
    QCOMPARE(i.valor(), 0);
    i.Hwnd()->setText(QStringLiteral("-32768"));
    // The lowest 16-bit number is returned although it is below the default minimum of -32000:
    // reading the value applies no limits.
    QCOMPARE(i.valor(), -32768);
    i.Hwnd()->setText(QStringLiteral("12abc"));
    QCOMPARE(i.valor(), 12);
}

// The lock covers both ways of changing the number, the keys and the two buttons, and lifting it
// enables the button again.
void TstInteiro::bloqueado()
{
    Janela j(0, 100, 5);
    j.inteiro->setLocked(true);
    QVERIFY(j.inteiro->Locked());
    QVERIFY(!j.botao("UpDown1Cima")->isEnabled());
    QVERIFY(!j.botao("UpDown1Baixo")->isEnabled());
    j.entra();
    QTest::keyClicks(j.caixa(), QStringLiteral("7"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("5"));
    j.inteiro->setLocked(false);
    QVERIFY(j.botao("UpDown1Cima")->isEnabled());
}

void TstInteiro::eventos()
{
    Janela j(0, 100, 5);
    j.entra();
    QSignalSpy calculadora(j.inteiro, &Inteiro::ShowCalculadora);
    QList<int> premidas;
    // The key arrives by reference, and setting it to 0 cancels it: the 9 is reported but never
    // reaches the box.
    connect(j.inteiro, &Inteiro::KeyPress, this, [&](int &k) {
        premidas << k;
        if (k == '9')
            k = 0;
    });
    QTest::keyClicks(j.caixa(), QStringLiteral("19\\"));
    QTest::keyClick(j.caixa(), Qt::Key_Return);
    QCOMPARE(calculadora.count(), 1);
    // The backslash asks for the calculator and is not reported as a key press, while Return
    // arrives as 13. The 1 replaced the selected 5, so the box ends with 1.
    QCOMPARE(premidas, (QList<int>{'1', '9', 13}));
    QCOMPARE(j.caixa()->text(), QStringLiteral("1"));
    // Disabled with DisabledPreto: the control takes no input, its parts keep their look.
    j.inteiro->setEnabled(false);
    QVERIFY(!j.inteiro->isEnabled());
    QCOMPARE(j.caixa()->palette().color(QPalette::Disabled, QPalette::Text),
             j.caixa()->palette().color(QPalette::Active, QPalette::Text));
}

void TstInteiro::tamanho()
{
    QWidget janela;
    auto *i = new Inteiro(&janela);
    janela.show();
    // Asks for less than the field accepts: at 96 dots per inch 200 twips are about 13 pixels, and
    // the least height of 315 twips is 21.
    i->resize(200, ControloBase::twipsParaPixels(i, 200));
    QCoreApplication::processEvents();
    QVERIFY(i->height() >= ControloBase::twipsParaPixels(i, 315));
    auto *botoes = i->findChild<QWidget *>(QStringLiteral("UpDown1"));
    QVERIFY(botoes);
    QCOMPARE(botoes->width(), ControloBase::twipsParaPixels(i, 240, Qt::Horizontal));
    QCOMPARE(botoes->height(), i->Hwnd()->height());
    // The buttons start exactly where the box ends, with no gap and no overlap.
    QCOMPARE(botoes->x(), i->Hwnd()->width());

    // In a tall layout it keeps one line's height, as a native spin box does, the box and the
    // buttons filling it.
    QWidget alto;
    auto *l = new QVBoxLayout(&alto);
    auto *j = new Inteiro;
    l->addWidget(j);
    // The layout has far more height to give than one line needs, so a field able to grow would
    // end up taller than its size hint.
    alto.resize(300, 400);
    alto.show();
    QCoreApplication::processEvents();
    QCOMPARE(j->height(), j->sizeHint().height());
    QCOMPARE(j->Hwnd()->height(), j->height());
    QCOMPARE(j->findChild<QWidget *>(QStringLiteral("UpDown1"))->height(), j->height());
}

ZELVANI_TEST_MAIN(TstInteiro)
#include "tst_inteiro.moc"
