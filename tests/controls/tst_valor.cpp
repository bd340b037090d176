// The amount field driven by keys offscreen: typing tables under a decimal comma and a
// decimal point, the too-large message, pasting, the lock, events and size.
#include "controls/numero_lido.h"
#include "controls/valor.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <limits>

// Checks the amount field from the outside: keys, clipboard and focus changes go into its inner
// line edit, and the box text, the stored amount and the signals are compared. Tests that build a
// field first install regional settings with a RegionaisGuard, so that the guard outlives the
// field. The same amount appears in three forms: the raw integer in ten-thousandths, the editing
// text with a point, and the display form with the region's separators. Entering turns the display
// form into selected editing text, and leaving turns it back. The metatype declared here lets a
// regional definition be a column of a test table.
Q_DECLARE_METATYPE(DefRegionais)

namespace {

// A window with the amount field and a plain box to leave it for.
struct Janela {
    // Must stay the first member: the two initialisers below take its address as parent. As their
    // parent it also deletes them, so nothing else may.
    QWidget janela;
    Valor *valor = new Valor(&janela);
    QLineEdit *outro = new QLineEdit(&janela);

    // Ends with the focus on the plain box, so that a later entra() is a real focus change and the
    // field prepares its editing text.
    Janela()
    {
        auto *l = new QVBoxLayout(&janela);
        l->addWidget(valor);
        l->addWidget(outro);
        janela.show();
        janela.activateWindow();
        // Keyboard focus is given to a widget only in an active window, so the focus steps below
        // have to wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        outro->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    // The line edit inside the field. Keys are sent to it and not to the Valor around it, since
    // this is the widget that holds the focus while typing.
    QLineEdit *caixa() const { return valor->Hwnd(); }
    // Processes pending events before returning, so a caller can compare the editing text at once.
    // The whole text is then selected, and the first key typed replaces it.
    void entra()
    {
        valor->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Moves the focus to the other box, which makes the field emit evalLostFocus and show the
    // display form. Spies on that signal must be attached before this call.
    void sai()
    {
        outro->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};

// Compared character for character, including the carriage return. The limit is grouped with
// commas even in tests whose region groups with points, so the text does not follow the regional
// settings.
const QString kGrande = QStringLiteral("Número demasiado Grande !\ro Máximo é 922,337,203,685,477.00");

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a twin ending in
// _data runs once for each row the twin adds, and QFETCH names must match the column names and
// types given there.
class TstValor : public QObject {
    Q_OBJECT
private slots:
    void leituraDoNumero_data();
    void leituraDoNumero();
    void valoresIniciais();
    void textoDeEdicao_data();
    void textoDeEdicao();
    void digitacao_data();
    void digitacao();
    void casasAMaisRecusadas_data();
    void casasAMaisRecusadas();
    void demasiadoGrande_data();
    void demasiadoGrande();
    void coladoChegaAoValor();
    void atalhosDeEdicao();
    void teclaSemLibertacaoContaAoSair();
    void enterEEscFormatamSemSair_data();
    void enterEEscFormatamSemSair();
    void bloqueado();
    void eventosDasPropriedades();
    void calculadoraEAnfitriao();
    void decimaisMostrados_data();
    void decimaisMostrados();
    void comprimento();
    void alturaMinima();
};

// The reading behind every typed amount: "." whatever the region, blanks skipped, stops at
// the first character that cannot continue, halves to even at four decimals.
void TstValor::leituraDoNumero_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<qint64>("bruto");
    QTest::addColumn<int>("contraMaximo"); // against 922337203685477
    QTest::newRow("pára no menos") << "12-3" << qint64(120000) << -1;
    QTest::newRow("brancos ignorados") << " - 7 . 5" << qint64(-75000) << -1;
    QTest::newRow("só fracção") << ".5" << qint64(5000) << -1;
    QTest::newRow("sem número") << "abc" << qint64(0) << -1;
    QTest::newRow("menos zero") << "-0" << qint64(0) << -1;
    QTest::newRow("mais") << "+3" << qint64(30000) << -1;
    // In ten-thousandths this is 10000.5, exactly between two raw values, and the even one, 10000,
    // is taken. The next row is 10001.5 and goes up to 10002.
    QTest::newRow("metade para o par abaixo") << "1.00005" << qint64(10000) << -1;
    QTest::newRow("metade para o par acima") << "1.00015" << qint64(10002) << -1;
    // One digit beyond the half is enough to round up: 10000.51 becomes 10001. Looking at the
    // fifth decimal alone would wrongly see a tie.
    QTest::newRow("acima da metade") << "1.000051" << qint64(10001) << -1;
    QTest::newRow("vírgula pára") << "1,5" << qint64(10000) << -1;
    // Times 10000 this is 9223372036854770000, which still fits a signed 64-bit integer, whose
    // largest value is 9223372036854775807.
    QTest::newRow("o máximo") << "922337203685477" << qint64(9223372036854770000) << 0;
    // The excess rounds away in the raw amount, yet the comparison answers 1: it works on the
    // number as read, before it is rounded to four decimals.
    QTest::newRow("pouco acima") << "922337203685477.00001" << qint64(9223372036854770000) << 1;
    // The raw value is exactly the lowest 64-bit integer, so it can still be converted. The
    // comparison gives 1 for a negative number because it ignores the sign.
    QTest::newRow("o menor montante") << "-922337203685477.5808" << std::numeric_limits<qint64>::min() << 1;
}

void TstValor::leituraDoNumero()
{
    QFETCH(QString, texto);
    QFETCH(qint64, bruto);
    QFETCH(int, contraMaximo);
    const NumeroLido n = NumeroLido::ler(texto);
    QCOMPARE(n.comparaMagnitude(Valor::kMaximoDigitado), contraMaximo);
    const std::optional<Moeda> m = n.moeda();
    QVERIFY(m);
    QCOMPARE(m->bruto(), bruto);
    // One whole unit further down would be -9223372036854780000, below the 64-bit range, so the
    // conversion yields an empty optional instead of wrapping round.
    QVERIFY(!NumeroLido::ler(QStringLiteral("-922337203685478")).moeda());
}

void TstValor::valoresIniciais()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    Valor v;
    QCOMPARE(v.Comprimento(), 18);
    QCOMPARE(v.Decimais(), 2);
    QCOMPARE(v.valor(), Moeda());
    QCOMPARE(v.Hwnd()->text(), QStringLiteral("0,00"));
    // These two properties start as point and comma although the box has just shown "0,00": the
    // display takes its separators from the regional settings, not from here.
    QCOMPARE(v.Separador().toString(), QStringLiteral("."));
    QCOMPARE(v.SepMilhares(), QStringLiteral(","));
    QVERIFY(v.disabledPreto());
    QVERIFY(!v.Locked());
    QVERIFY(!v.SelOnGotFocus());
    QVERIFY(v.Texto().toString().isEmpty());
    QVERIFY(v.Hwnd()->alignment() & Qt::AlignRight);
}

void TstValor::textoDeEdicao_data()
{
    QTest::addColumn<qint64>("bruto");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<QString>("edicao");
    // A value with a fraction is written without padding, 1234.5 and not 1234.50, while the whole
    // number in the next row gets as many zeros as there are decimals.
    QTest::newRow("fraccao") << qint64(12345000) << 2 << "1234.5";
    QTest::newRow("inteiro") << qint64(12340000) << 2 << "1234.00";
    QTest::newRow("negativo abaixo de um") << qint64(-2500) << 2 << "-0.25";
    QTest::newRow("sem decimais") << qint64(70000) << 0 << "7";
    QTest::newRow("zero") << qint64(0) << 2 << "0.00";
    QTest::newRow("negativo inteiro") << qint64(-30000) << 3 << "-3.000";
}

void TstValor::textoDeEdicao()
{
    QFETCH(qint64, bruto);
    QFETCH(int, decimais);
    QFETCH(QString, edicao);
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    Janela j;
    j.valor->setDecimais(decimais);
    j.valor->setValor(Moeda::deBruto(bruto));
    j.entra();
    QCOMPARE(j.caixa()->text(), edicao);
    // The selection matters to the typing tests: without it their first key would be added to
    // "0.00" instead of replacing it.
    QCOMPARE(j.caixa()->selectedText(), edicao);
}

void TstValor::digitacao_data()
{
    QTest::addColumn<DefRegionais>("regionais");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("caixaAntesDeSair");
    QTest::addColumn<qint64>("bruto");
    QTest::addColumn<QString>("mostrado");

    const DefRegionais pt = RegionaisGuard::diaMesAno();
    const DefRegionais us = RegionaisGuard::mesDiaAno();
    QTest::newRow("vírgula regional é o ponto") << pt << "1,25" << "1.25" << qint64(12500) << "1,25";
    QTest::newRow("ponto é sempre o ponto") << pt << "1.25" << "1.25" << qint64(12500) << "1,25";
    // Here the comma is not the decimal separator, so the key is dropped and the digits close up:
    // 1,239 is typed as 1239, a whole number. With a decimal comma the same keys give 1.23, two
    // rows below.
    QTest::newRow("vírgula de milhares recusada") << us << "1,239" << "1239" << qint64(12390000) << "1,239.00";
    QTest::newRow("ponto com ponto regional") << us << "1.25" << "1.25" << qint64(12500) << "1.25";
    QTest::newRow("terceira casa recusada") << pt << "1,239" << "1.23" << qint64(12300) << "1,23";
    QTest::newRow("segundo ponto recusado") << pt << "1..5" << "1.5" << qint64(15000) << "1,50";
    QTest::newRow("segundo menos recusado") << pt << "--5" << "-5" << qint64(-50000) << "-5,00";
    // The box accepts a minus after digits, but reading stops there: "12-3" counts as 12, and
    // leaving the field replaces the text with "12,00".
    QTest::newRow("menos depois dos dígitos") << pt << "12-3" << "12-3" << qint64(120000) << "12,00";
    QTest::newRow("negativo") << pt << "-7.5" << "-7.5" << qint64(-75000) << "-7,50";
    QTest::newRow("letras recusadas") << pt << "1a2b" << "12" << qint64(120000) << "12,00";
    QTest::newRow("agrupado") << pt << "1234567.89" << "1234567.89" << qint64(12345678900) << "1.234.567,89";
    QTest::newRow("agrupado ponto") << us << "-1234567.89" << "-1234567.89" << qint64(-12345678900)
                                    << "-1,234,567.89";
    QTest::newRow("o maior aceite") << pt << "922337203685477" << "922337203685477"
                                    << qint64(9223372036854770000) << "922.337.203.685.477,00";
    QTest::newRow("apagar") << pt << "12\b5" << "15" << qint64(150000) << "15,00";
}

void TstValor::digitacao()
{
    QFETCH(DefRegionais, regionais);
    QFETCH(QString, teclas);
    QFETCH(QString, caixaAntesDeSair);
    QFETCH(qint64, bruto);
    QFETCH(QString, mostrado);
    RegionaisGuard r(regionais);
    RecordingPrompter prompter;
    Janela j;
    j.entra();
    for (const QChar c : teclas) {
        // A backspace in the table stands for the Backspace key, which is sent as a key code and
        // not as text.
        if (c == u'\b')
            QTest::keyClick(j.caixa(), Qt::Key_Backspace);
        else
            QTest::keyClicks(j.caixa(), QString(c));
    }
    QCOMPARE(j.caixa()->text(), caixaAntesDeSair);
    QSignalSpy saida(j.valor, &Valor::evalLostFocus);
    j.sai();
    // Exactly one signal for one departure: a second would mean that the formatting on exit had
    // run twice.
    QCOMPARE(saida.count(), 1);
    QCOMPARE(j.valor->valor().bruto(), bruto);
    QCOMPARE(j.caixa()->text(), mostrado);
    QVERIFY(prompter.calls.isEmpty());
}

// Nothing typed is rounded away when the field is left: a digit past `Decimais` (at most the
// four an amount holds) is refused at the key, also a point that would leave too many after it.
void TstValor::casasAMaisRecusadas_data()
{
    QTest::addColumn<int>("decimais");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("caixa");
    QTest::newRow("terceira casa") << 2 << "1.239" << "1.23";
    QTest::newRow("zero também") << 2 << "1.230" << "1.23";
    // The point itself is accepted with no decimals, as it leaves no digit after it. Only the 5 is
    // refused, and "7." reads as 7.
    QTest::newRow("sem decimais") << 0 << "7.5" << "7.";
    QTest::newRow("acima de 4 guarda 4") << 6 << "0.123456" << "0.1234";
    // Three steps left put the caret after the 1, where a point would make 1.234, one decimal too
    // many. With two steps, in the next row, it makes 12.34 and is accepted.
    QTest::newRow("ponto antes de três dígitos") << 2 << "1234←←←." << "1234";
    QTest::newRow("ponto antes de dois dígitos") << 2 << "1234←←." << "12.34";
}

void TstValor::casasAMaisRecusadas()
{
    QFETCH(int, decimais);
    QFETCH(QString, teclas);
    QFETCH(QString, caixa);
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    Janela j;
    j.valor->setDecimais(decimais);
    j.entra();
    for (const QChar c : teclas) {
        // The left arrow character in the table stands for the Left key, so a row can place the
        // caret before typing a point.
        if (c == QChar(0x2190))
            QTest::keyClick(j.caixa(), Qt::Key_Left);
        else
            QTest::keyClicks(j.caixa(), QString(c));
    }
    QCOMPARE(j.caixa()->text(), caixa);
    const Moeda lido = *NumeroLido::ler(caixa).moeda();
    // The value follows the box while typing, before the field is left. The same comparison after
    // sai() shows that leaving does not change it.
    QCOMPARE(j.valor->valor(), lido);
    j.sai();
    QCOMPARE(j.valor->valor(), lido);
    QVERIFY(prompter.calls.isEmpty());
}

void TstValor::demasiadoGrande_data()
{
    // In these rows only the last key crosses the limit, so the message must come once, and at
    // that key.
    QTest::addColumn<QString>("teclas");
    QTest::newRow("acima do máximo") << "922337203685478";
    QTest::newRow("fraccao acima do máximo") << "922337203685477.1";
    QTest::newRow("negativo abaixo do mínimo") << "-922337203685478";
}

void TstValor::demasiadoGrande()
{
    QFETCH(QString, teclas);
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    Janela j;
    // Starts from 5 so that the zero expected below proves the value was cleared, not merely left
    // at its initial state.
    j.valor->setValor(Moeda::deInteiro(5));
    j.entra();
    int soltas = 0;
    connect(j.valor, &Valor::KeyUp, this, [&](int &, int &) { ++soltas; });
    QSignalSpy saidas(j.valor, &Valor::evalLostFocus);
    QTest::keyClicks(j.caixa(), teclas);
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].operation, QStringLiteral("messageBox"));
    QCOMPARE(prompter.calls[0].mensagem, kGrande);
    QCOMPARE(prompter.calls[0].icon, int(IconeCaixa::Nenhum));
    QCOMPARE(j.valor->valor(), Moeda());
    // The field was left and entered again in place: the editing text of 0, selected.
    QCOMPARE(j.caixa()->text(), QStringLiteral("0.00"));
    QCOMPARE(j.caixa()->selectedText(), QStringLiteral("0.00"));
    QCOMPARE(saidas.count(), 1);
    // The key that brings up the message raises no KeyUp: fifteen keys typed give fourteen.
    QCOMPARE(soltas, teclas.size() - 1);
    QVERIFY(j.caixa()->hasFocus());
}

void TstValor::coladoChegaAoValor()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    Janela j;
    j.valor->setValor(Moeda::deInteiro(5));
    j.entra();
    QGuiApplication::clipboard()->setText(QStringLiteral("1234.5"));
    // Sends no key event, so the value can only have followed the change of text. The text
    // selected on entering is replaced, not added to.
    j.caixa()->paste(); // what the context menu's paste does
    QCOMPARE(j.valor->valor(), Moeda::deBruto(12345000));
    j.sai();
    QCOMPARE(j.caixa()->text(), QStringLiteral("1.234,50"));

    // Cut with the mouse: the box is empty, so is the value.
    j.entra();
    j.caixa()->selectAll();
    j.caixa()->cut();
    QCOMPARE(j.valor->valor(), Moeda());

    // A pasted number too large for the field is answered as if typed.
    QGuiApplication::clipboard()->setText(QStringLiteral("99999999999999999"));
    j.caixa()->paste();
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].mensagem, kGrande);
    QCOMPARE(j.valor->valor(), Moeda());
}

// Select-all selects, paste goes in where it reads as part of one number; the cut shortcut
// stays refused like any other control character.
void TstValor::atalhosDeEdicao()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    Janela j;
    j.entra();
    QTest::keyClicks(j.caixa(), QStringLiteral("12"));
    QGuiApplication::clipboard()->setText(QStringLiteral("99"));
    // With the caret at the start, 99 goes in before 12 and leaves the caret at position 2. The
    // next paste would then give "99-112", which is not one number, and is refused whole.
    j.caixa()->setCursorPosition(0);
    QTest::keyClick(j.caixa(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(j.caixa()->text(), QStringLiteral("9912"));
    QCOMPARE(j.valor->valor(), Moeda::deInteiro(9912));
    QGuiApplication::clipboard()->setText(QStringLiteral("-1"));
    QTest::keyClick(j.caixa(), Qt::Key_V, Qt::ControlModifier); // a sign in the middle
    QCOMPARE(j.caixa()->text(), QStringLiteral("9912"));
    // Moved away from the end first, so that finding the caret at 4 after the refused cut shows
    // that it really moved.
    j.caixa()->setCursorPosition(0);
    QTest::keyClick(j.caixa(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(j.caixa()->text(), QStringLiteral("9912"));
    QCOMPARE(j.caixa()->cursorPosition(), 4); // refused: the caret went to the end
    QTest::keyClick(j.caixa(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(j.caixa()->selectedText(), QStringLiteral("9912"));
    QTest::keyClicks(j.caixa(), QStringLiteral("3"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("3"));
    QCOMPARE(j.valor->valor(), Moeda::deInteiro(3));
}

void TstValor::teclaSemLibertacaoContaAoSair()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    Janela j;
    j.entra();
    // A press with no release, as when the focus moves while a key is still down. Leaving must
    // then take the 7 from the box itself.
    QTest::keyPress(j.caixa(), Qt::Key_7, Qt::NoModifier);
    j.sai();
    QCOMPARE(j.valor->valor(), Moeda::deInteiro(7));
    QCOMPARE(j.caixa()->text(), QStringLiteral("7,00"));
}

void TstValor::enterEEscFormatamSemSair_data()
{
    QTest::addColumn<DefRegionais>("regionais");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("vírgula") << RegionaisGuard::diaMesAno() << "1.234,50";
    QTest::newRow("ponto") << RegionaisGuard::mesDiaAno() << "1,234.50";
}

void TstValor::enterEEscFormatamSemSair()
{
    QFETCH(DefRegionais, regionais);
    QFETCH(QString, mostrado);
    RegionaisGuard r(regionais);
    Janela j;
    j.entra();
    QTest::keyClicks(j.caixa(), QStringLiteral("1234.5"));
    // Records the order across two signals: -1 for evalLostFocus and the key code for KeyPress.
    // Enter and Escape format the field before the host's KeyPress handler runs, so the handler
    // already finds the final value.
    QList<int> ordem;
    QSignalSpy saidas(j.valor, &Valor::evalLostFocus);
    connect(j.valor, &Valor::evalLostFocus, this, [&] { ordem << -1; });
    connect(j.valor, &Valor::KeyPress, this, [&](int &k) { ordem << k; });
    QTest::keyClick(j.caixa(), Qt::Key_Return);
    QCOMPARE(ordem, (QList<int>{-1, 13}));
    QCOMPARE(j.caixa()->text(), mostrado);
    QVERIFY(j.caixa()->hasFocus());
    // Releasing Enter, or any key, over the display form keeps the value it shows.
    QCOMPARE(j.valor->valor(), Moeda::deBruto(12345000));
    QTest::keyClick(j.caixa(), Qt::Key_Left);
    QCOMPARE(j.valor->valor(), Moeda::deBruto(12345000));
    QTest::keyClick(j.caixa(), Qt::Key_Escape);
    QCOMPARE(ordem, (QList<int>{-1, 13, -1, 27}));
    QCOMPARE(j.valor->valor(), Moeda::deBruto(12345000));
    j.sai();
    QCOMPARE(j.caixa()->text(), mostrado);
}

void TstValor::bloqueado()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    Janela j;
    j.valor->setValor(Moeda::deBruto(12345000));
    j.valor->setLocked(true);
    QList<int> premidas;
    connect(j.valor, &Valor::KeyPress, this, [&](int &k) { premidas << k; });
    int soltas = 0;
    connect(j.valor, &Valor::KeyUp, this, [&](int &, int &) { ++soltas; });
    QSignalSpy saidas(j.valor, &Valor::evalLostFocus);
    j.entra();
    QCOMPARE(j.caixa()->text(), QStringLiteral("1.234,50")); // no editing text
    QTest::keyClicks(j.caixa(), QStringLiteral("9"));
    QTest::keyClick(j.caixa(), Qt::Key_Return);
    // On a locked field the digit never reaches the host, while Enter still does, as code 13.
    // Neither key raises KeyUp.
    QCOMPARE(premidas, QList<int>{13});
    QCOMPARE(soltas, 0);
    QCOMPARE(j.caixa()->text(), QStringLiteral("1.234,50"));
    j.sai();
    QCOMPARE(saidas.count(), 1); // leaving, without reformatting
    QCOMPARE(j.valor->valor(), Moeda::deBruto(12345000));
    // Assigned values are shown on a locked field too: it is how read-only amounts are filled.
    j.valor->setValor(Moeda::deInteiro(2));
    QCOMPARE(j.caixa()->text(), QStringLiteral("2,00"));
}

void TstValor::eventosDasPropriedades()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    Valor v;
    QSignalSpy saidas(&v, &Valor::evalLostFocus);
    v.setValor(Moeda::deBruto(12346));
    QCOMPARE(saidas.count(), 0);
    // Assigning cuts the amount to the field's decimals, 1.2346 to 1.23, in the stored value as
    // well as in the display, and emits nothing. Changing Decimais or Separador, below, emits
    // evalLostFocus each time.
    QCOMPARE(v.valor(), Moeda::deBruto(12300));
    QCOMPARE(v.Hwnd()->text(), QStringLiteral("1,23"));
    // Text that is no number counts as 0 decimals. The amount is cut to 1 as well, which is why
    // the box shows "1,00" and not "1,23" once two decimals are back.
    v.setDecimais(QStringLiteral("abc"));
    QCOMPARE(saidas.count(), 1);
    QCOMPARE(v.Decimais(), 0);
    QCOMPARE(v.Hwnd()->text(), QStringLiteral("1"));
    v.setDecimais(2.5); // halves to even
    QCOMPARE(v.Decimais(), 2);
    v.setSeparador(QStringLiteral("$"));
    QCOMPARE(saidas.count(), 3);
    QCOMPARE(v.Separador().toString(), QStringLiteral("$"));
    // The separator property was stored, but the display keeps the regional comma.
    QCOMPARE(v.Hwnd()->text(), QStringLiteral("1,00"));
    // The window helpers reach it through its interface.
    IValor *i = &v;
    i->setDecimais(3);
    QCOMPARE(v.Decimais(), 3);
}

void TstValor::calculadoraEAnfitriao()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    Janela j;
    j.entra();
    QSignalSpy calculadora(j.valor, &Valor::ShowCalculadora);
    QList<int> premidas;
    // The key code comes by reference, and the field types whatever the handler leaves in it: 0
    // drops the key, another code replaces it.
    connect(j.valor, &Valor::KeyPress, this, [&](int &k) {
        premidas << k;
        if (k == '5')
            k = 0; // the screen refuses it
        else if (k == '6')
            k = '9'; // the screen changes it
    });
    // The backslash asks for the calculator and is neither typed nor passed to KeyPress. The comma
    // has already become a point when the handler sees it. So 1 stays, 5 is dropped, 6 becomes 9
    // and the box holds "19.".
    QTest::keyClicks(j.caixa(), QStringLiteral("1\\56,"));
    QCOMPARE(calculadora.count(), 1);
    QCOMPARE(premidas, (QList<int>{'1', '5', '6', '.'}));
    QCOMPARE(j.caixa()->text(), QStringLiteral("19."));
    QList<int> descidas;
    connect(j.valor, &Valor::KeyDown, this, [&](int &k, int &) { descidas << k; });
    QTest::keyClick(j.caixa(), Qt::Key_Up);
    QCOMPARE(descidas, QList<int>{38});
    // The Up key selects the whole text, after KeyDown has passed its code, 38, to the host.
    QCOMPARE(j.caixa()->selectedText(), QStringLiteral("19."));
}

void TstValor::decimaisMostrados_data()
{
    QTest::addColumn<int>("decimais");
    QTest::addColumn<qint64>("bruto");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("zero com 2") << 2 << qint64(0) << "0,00";
    QTest::newRow("zero com 0") << 0 << qint64(0) << "0";
    QTest::newRow("acima de 4 mostra 4") << 6 << qint64(12345) << "1,2345";
    // The amount 2.5 is shown as 3, where rounding halves to even would give 2. The display
    // therefore rounds differently from the reading of typed numbers.
    QTest::newRow("negativos como 0") << -1 << qint64(25000) << "3";
}

void TstValor::decimaisMostrados()
{
    QFETCH(int, decimais);
    QFETCH(qint64, bruto);
    QFETCH(QString, mostrado);
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    Valor v;
    // Set before the value, because assigning cuts to the current decimals: with the default two,
    // 1.2345 would already be stored as 1.23 and the row with 6 decimals could not show four.
    v.setDecimais(decimais);
    v.setValor(Moeda::deBruto(bruto));
    QCOMPARE(v.Hwnd()->text(), mostrado);
}

void TstValor::comprimento()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    Janela j;
    j.valor->setComprimento(3);
    j.entra();
    QTest::keyClicks(j.caixa(), QStringLiteral("12345"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("123"));
    // A whole selection is replaced.
    j.caixa()->selectAll();
    // The box is refilled to its limit of three before this, so a length check that ignored the
    // selection would refuse the key.
    QTest::keyClicks(j.caixa(), QStringLiteral("9"));
    QCOMPARE(j.caixa()->text(), QStringLiteral("9"));
    // The display form may be longer than what can be typed.
    j.valor->setValor(Moeda::deInteiro(123456));
    QCOMPARE(j.caixa()->text(), QStringLiteral("123.456,00"));
}

void TstValor::alturaMinima()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    QWidget janela;
    Valor *v = new Valor(&janela);
    janela.show();
    // Asks for 200 twips, less than the minimum of 315, and the field must not shrink that far.
    // Both sizes are converted through the same widget, so the check does not depend on the
    // screen's resolution.
    v->resize(100, ControloBase::twipsParaPixels(v, 200));
    QCoreApplication::processEvents();
    QVERIFY(v->height() >= ControloBase::twipsParaPixels(v, 315));
    QVERIFY(v->Hwnd()->height() <= v->height());
    // In a tall layout it keeps one line's height, the box filling it.
    {
        QWidget alto;
        auto *l = new QVBoxLayout(&alto);
        // Created without a parent: adding it to the layout makes it a child of the window, which
        // deletes it at the end of the block.
        auto *w = new Valor;
        l->addWidget(w);
        alto.resize(300, 400);
        alto.show();
        QCoreApplication::processEvents();
        QCOMPARE(w->height(), w->sizeHint().height());
        QCOMPARE(w->Hwnd()->height(), w->height());
    }
    // Disabled with DisabledPreto: no input, but the box keeps its colours.
    v->setEnabled(false);
    QVERIFY(!v->isEnabled());
    QCOMPARE(v->Hwnd()->palette().color(QPalette::Disabled, QPalette::Text),
             v->Hwnd()->palette().color(QPalette::Active, QPalette::Text));
}

// The test class is defined in a source file and uses Q_OBJECT, so moc's output has to be included
// after it, at the end, for its slots to be found.
ZELVANI_TEST_MAIN(TstValor)
#include "tst_valor.moc"
