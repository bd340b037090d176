// The date, time, amount and integer controls entered with the mouse: the click that brings the
// focus leaves the whole text selected, so what is typed replaces it (with or without a tremor
// of the hand between press and release); a second click places the caret and typing inserts;
// a drag selects what it covers.
#include "controls/edatas.h"
#include "controls/ehoras.h"
#include "controls/inteiro.h"
#include "controls/valor.h"
#include "support/main_teste.h"

#include "support/fixed_clock.h"
#include "support/ponto_do_cursor.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

using apoio::pontoDoCursor;

// Portuguese settings with "/" in the dates, so that the typed "11/01/2027" has the same form as
// the text the date box holds afterwards.
DefRegionais barras()
{
    DefRegionais r = DefRegionais::portugal();
    r.FormatoDataCurta = QStringLiteral("dd/MM/yyyy");
    r.SeparadorData = r.SeparadorDataOriginal = QStringLiteral("/");
    return r;
}

// Each control holding a value, between two plain boxes; the focus starts in the first box.
struct Janela {
    QWidget janela;
    QLineEdit *antes = new QLineEdit(&janela);
    Edatas *data = new Edatas(&janela);
    EHoras *hora = new EHoras(&janela);
    Valor *valor = new Valor(&janela);
    Inteiro *inteiro = new Inteiro(&janela);
    QLineEdit *depois = new QLineEdit(&janela);

    // Fills every control before the window is shown, then puts the focus in the first plain box.
    // Each test thus starts outside the fields, and its first click is the one that brings the
    // focus.
    Janela()
    {
        auto *l = new QVBoxLayout(&janela);
        for (QWidget *w : std::initializer_list<QWidget *>{antes, data, hora, valor, inteiro, depois})
            l->addWidget(w);
        janela.resize(360, janela.sizeHint().height());
        data->setConteudoAMD(QStringLiteral("2026-12-15"));
        hora->setConteudoHMS(QStringLiteral("08:30"));
        valor->setDecimais(2);
        valor->setValor(Moeda::deInteiro(1234));
        // The limits come before the value, so 1234 is set with the range 0 to 32000 already in
        // force.
        inteiro->setMinimo(0);
        inteiro->setMaximo(32000);
        inteiro->setValor(1234);
        janela.show();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        antes->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    // Picks the box by the name used in the test data. A name that matches none of the three gets
    // the integer box, so a misspelt one goes unnoticed here; valorDe() does the same.
    QLineEdit *caixa(const QString &campo) const
    {
        if (campo == u"data")
            return data->txtData();
        if (campo == u"hora")
            return hora->mtxHora();
        if (campo == u"valor")
            return valor->Hwnd();
        return inteiro->Hwnd();
    }
    // Gives each value as text so that one column can hold the expected result for all the fields:
    // the date as "2027-01-11", the time as "17:45".
    QString valorDe(const QString &campo) const
    {
        if (campo == u"data")
            return data->ConteudoAMD();
        if (campo == u"hora")
            return hora->ConteudoHMS();
        if (campo == u"valor")
            return valor->valor().textoPonto();
        return QString::number(inteiro->valor());
    }
    // The tests read the value only after this, once the field has lost the focus.
    void sai()
    {
        depois->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};

// A click as the hand makes it: press, a slight move with the button down, release, with the
// events of the moment handled in between.
void cliqueComTremor(QLineEdit *caixa, QPoint p)
{
    QTest::mousePress(caixa, Qt::LeftButton, {}, p);
    QCoreApplication::processEvents();
    // A move of a third of the drag distance, at least one pixel: with a distance of 10 that is 3
    // pixels across and 1 down, too short to count as a drag.
    const QPoint ao_lado = p + QPoint(qMax(1, QApplication::startDragDistance() / 3), 1);
    QTest::mouseMove(caixa, ao_lado);
    QCoreApplication::processEvents();
    // Released where the move ended, not where the press was, as a real hand would.
    QTest::mouseRelease(caixa, Qt::LeftButton, {}, ao_lado);
    QCoreApplication::processEvents();
}

} // namespace

class TstEntradaPeloRato : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void clickSelectsAndTypingReplaces_data();
    void clickSelectsAndTypingReplaces();
    void secondClickPlacesTheCaret_data();
    void secondClickPlacesTheCaret();
    void dragSelectsWhatItCovers();

private:
    // Built in this order by init() and released in reverse by cleanup(), around every test
    // function and every data row, so no settings, date or recorded message pass from one to the
    // next.
    std::unique_ptr<RegionaisGuard> m_regionais;
    std::unique_ptr<FixedClock> m_relogio;
    std::unique_ptr<RecordingPrompter> m_prompter;
};

void TstEntradaPeloRato::init()
{
    m_regionais = std::make_unique<RegionaisGuard>(barras());
    m_relogio = std::make_unique<FixedClock>(QDate(2026, 12, 15));
    m_prompter = std::make_unique<RecordingPrompter>();
}

void TstEntradaPeloRato::cleanup()
{
    m_prompter.reset();
    m_relogio.reset();
    m_regionais.reset();
}

void TstEntradaPeloRato::clickSelectsAndTypingReplaces_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<bool>("tremor");
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<QString>("valor");
    const struct {
        const char *campo, *escrito, *valor;
    } casos[] = {{"data", "11/01/2027", "2027-01-11"},
                 {"hora", "17:45", "17:45"},
                 {"valor", "987", "987"},
                 {"inteiro", "987", "987"}};
    // Each field runs twice, with a still click and with a tremor: four fields give eight rows.
    for (const auto &c : casos)
        for (const bool tremor : {false, true})
            QTest::addRow("%s, %s", c.campo, tremor ? "press, slight move, release" : "click")
                << QString::fromLatin1(c.campo) << tremor << QString::fromUtf8(c.escrito)
                << QString::fromLatin1(c.valor);
}

void TstEntradaPeloRato::clickSelectsAndTypingReplaces()
{
    QFETCH(QString, campo);
    QFETCH(bool, tremor);
    QFETCH(QString, escrito);
    QFETCH(QString, valor);
    Janela j;
    QLineEdit *caixa = j.caixa(campo);
    const QPoint p = pontoDoCursor(caixa);
    // The point lies past the first character, so a click that merely placed the caret would leave
    // it inside or after the text with nothing selected.
    QVERIFY(caixa->cursorPositionAt(p) > 0);
    if (tremor)
        cliqueComTremor(caixa, p);
    else
        QTest::mouseClick(caixa, Qt::LeftButton, {}, p);
    QVERIFY(caixa->hasFocus());
    // Without this the next comparison would pass on an empty box, where both texts are empty.
    QVERIFY(!caixa->text().isEmpty());
    QCOMPARE(caixa->selectedText(), caixa->text());
    QTest::keyClicks(caixa, escrito);
    // Compared while the field still has the focus: the box holds just what was typed, with
    // nothing left of the old value.
    QCOMPARE(caixa->text(), escrito);
    j.sai();
    QCOMPARE(j.valorDe(campo), valor);
    QVERIFY(m_prompter->calls.isEmpty());
}

void TstEntradaPeloRato::secondClickPlacesTheCaret_data()
{
    QTest::addColumn<QString>("campo");
    for (const char *campo : {"data", "hora", "valor", "inteiro"})
        QTest::newRow(campo) << QString::fromLatin1(campo);
}

void TstEntradaPeloRato::secondClickPlacesTheCaret()
{
    QFETCH(QString, campo);
    Janela j;
    QLineEdit *caixa = j.caixa(campo);
    // This first click only brings the focus and selects all; the next one is the click under
    // test.
    QTest::mouseClick(caixa, Qt::LeftButton, {}, pontoDoCursor(caixa));
    QCOMPARE(caixa->selectedText(), caixa->text());
    // Already in the field: the click puts the caret after the first character.
    const QString antes = caixa->text();
    QTest::mouseClick(caixa, Qt::LeftButton, {}, pontoDoCursor(caixa, 1));
    QCoreApplication::processEvents();
    QVERIFY(!caixa->hasSelectedText());
    QCOMPARE(caixa->cursorPosition(), 1);
    QTest::keyClicks(caixa, QStringLiteral("5"));
    // The old text has to survive around the new digit: "08:30" becomes "058:30". The field is not
    // left afterwards, so this text is never read as a value.
    QCOMPARE(caixa->text(), QString(antes).insert(1, u'5'));
}

void TstEntradaPeloRato::dragSelectsWhatItCovers()
{
    Janela j;
    QLineEdit *caixa = j.caixa(QStringLiteral("data"));
    // "15/Dez/2026" shown, "15/12/2026" while the field has the focus: the same first part.
    const QPoint de = pontoDoCursor(caixa, 1);
    // Four times the drag distance, 40 pixels for a distance of 10, so the move is clearly a drag
    // and not a tremor.
    const QPoint ate = de + QPoint(QApplication::startDragDistance() * 4, 0);
    QTest::mousePress(caixa, Qt::LeftButton, {}, de);
    QTest::mouseMove(caixa, ate);
    QTest::mouseRelease(caixa, Qt::LeftButton, {}, ate);
    QCoreApplication::processEvents();
    // Asked after the drag, because the text changes when the focus arrives and the same point can
    // then fall on another character.
    const int fim = caixa->cursorPositionAt(ate);
    // Makes sure the drag covered at least two characters but not the rest of the text, or a
    // select-all on focus could hardly be told from it.
    QVERIFY(fim > 2 && fim < caixa->text().size());
    // The selection runs from position 1 up to the end position. If that is 5 in "15/12/2026",
    // mid(1, 4) gives "5/12".
    QCOMPARE(caixa->selectedText(), caixa->text().mid(1, fim - 1));
}

ZELVANI_TEST_MAIN(TstEntradaPeloRato)
#include "tst_entrada_pelo_rato.moc"
