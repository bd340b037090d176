// Text boxes whose focus-in handler selects through EDiv, as the screens' boxes do, entered with
// the mouse: the click that enters selects the whole text; so does the first click into a box
// entered otherwise (Tab, the program, a window opening on it); after that click or a key, a
// click places the caret; a drag and a Shift-click keep their own selection; a read-only box
// keeps the caret.
#include "support/main_teste.h"
#include "support/ponto_do_cursor.h"
#include "util/ediv.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

using apoio::pontoDoCursor;

// The screens' handler: the box's text selected on every entry.
class SeleccionaAoEntrar final : public QObject {
protected:
    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn)
            EDiv::SelAoEntrar(static_cast<QWidget *>(obj));
        return false;
    }
};

// A box inside a frame that takes clicks for it (as a composite control's arrows do).
struct Moldura : QWidget {
    QLineEdit *caixa = new QLineEdit(this);
    explicit Moldura(QWidget *pai) : QWidget(pai)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 40, 0);
        l->addWidget(caixa);
        setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(caixa);
    }
};

struct Ecra {
    QWidget janela;
    SeleccionaAoEntrar filtro;
    QLineEdit *a = new QLineEdit(QStringLiteral("Lisboa"), &janela);
    QLineEdit *b = new QLineEdit(QStringLiteral("Porto de Leixões"), &janela);
    QLineEdit *leitura = new QLineEdit(QStringLiteral("Só para ler"), &janela);
    Moldura *moldura = new Moldura(&janela);

    // `primeiro`: the box the window opens on.
    explicit Ecra(QLineEdit *Ecra::*primeiro = &Ecra::a)
    {
        auto *l = new QVBoxLayout(&janela);
        for (QWidget *w : std::initializer_list<QWidget *>{a, b, leitura, moldura})
            l->addWidget(w);
        leitura->setReadOnly(true);
        moldura->caixa->setText(QStringLiteral("Faro"));
        for (QLineEdit *c : {a, b, leitura, moldura->caixa})
            c->installEventFilter(&filtro);
        janela.resize(320, janela.sizeHint().height());
        (this->*primeiro)->setFocus(Qt::OtherFocusReason);
        janela.show();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        QCoreApplication::processEvents();
    }
};

void clica(QLineEdit *caixa, QPoint p)
{
    QTest::mouseClick(caixa, Qt::LeftButton, {}, p);
    QCoreApplication::processEvents();
}

} // namespace

class TstSelPeloRato : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clickEntersAndTypingReplaces();
    void otherEntriesTakeInTheFirstClick_data();
    void otherEntriesTakeInTheFirstClick();
    void afterAKeyAClickPlacesTheCaret();
    void focusFromAClickBesideTheBox();
    void dragAndShiftClickKeepTheirSelection();
    void readOnlyBoxKeepsTheCaret();
};

void TstSelPeloRato::clickEntersAndTypingReplaces()
{
    Ecra e;
    QCOMPARE(QApplication::focusWidget(), e.a);
    clica(e.b, pontoDoCursor(e.b));
    QVERIFY(e.b->hasFocus());
    QCOMPARE(e.b->selectedText(), QStringLiteral("Porto de Leixões"));
    QTest::keyClicks(e.b, QStringLiteral("Braga"));
    QCOMPARE(e.b->text(), QStringLiteral("Braga"));
    // Now in the box, a click places the caret and typing inserts there.
    clica(e.b, pontoDoCursor(e.b, 2));
    QVERIFY(!e.b->hasSelectedText());
    QTest::keyClicks(e.b, QStringLiteral("x"));
    QCOMPARE(e.b->text(), QStringLiteral("Brxaga"));
}

void TstSelPeloRato::otherEntriesTakeInTheFirstClick_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::newRow("Tab") << "tab";
    QTest::newRow("given by the program") << "programa";
    QTest::newRow("window opening on the box") << "janela";
}

void TstSelPeloRato::otherEntriesTakeInTheFirstClick()
{
    QFETCH(QString, entrada);
    Ecra e(entrada == u"janela" ? &Ecra::b : &Ecra::a);
    if (entrada == u"tab")
        QTest::keyClick(e.a, Qt::Key_Tab);
    else if (entrada == u"programa")
        EDiv::Sel(e.b);
    QCOMPARE(QApplication::focusWidget(), e.b);
    QCOMPARE(e.b->selectedText(), e.b->text());
    clica(e.b, pontoDoCursor(e.b));
    QCOMPARE(e.b->selectedText(), e.b->text());
    clica(e.b, pontoDoCursor(e.b, 3));
    QVERIFY(!e.b->hasSelectedText());
    QCOMPARE(e.b->cursorPosition(), 3);
}

void TstSelPeloRato::afterAKeyAClickPlacesTheCaret()
{
    Ecra e(&Ecra::b);
    QTest::keyClicks(e.b, QStringLiteral("Viseu"));
    QCOMPARE(e.b->text(), QStringLiteral("Viseu"));
    clica(e.b, pontoDoCursor(e.b, 2));
    QVERIFY(!e.b->hasSelectedText());
    QCOMPARE(e.b->cursorPosition(), 2);
    // Put back by the program, as after a message: the next click enters again.
    EDiv::Sel(e.b);
    clica(e.b, pontoDoCursor(e.b, 2));
    QCOMPARE(e.b->selectedText(), QStringLiteral("Viseu"));
}

void TstSelPeloRato::focusFromAClickBesideTheBox()
{
    Ecra e;
    QTest::mouseClick(e.moldura, Qt::LeftButton, {}, QPoint(e.moldura->width() - 10, e.moldura->height() / 2));
    QCOMPARE(QApplication::focusWidget(), e.moldura->caixa);
    QCOMPARE(e.moldura->caixa->selectedText(), QStringLiteral("Faro"));
    QTest::keyClicks(e.moldura->caixa, QStringLiteral("Beja"));
    QCOMPARE(e.moldura->caixa->text(), QStringLiteral("Beja"));
}

void TstSelPeloRato::dragAndShiftClickKeepTheirSelection()
{
    Ecra e;
    const QPoint de = pontoDoCursor(e.b, 2);
    const QPoint ate = pontoDoCursor(e.b, 8);
    QVERIFY((ate - de).manhattanLength() >= QApplication::startDragDistance());
    QTest::mousePress(e.b, Qt::LeftButton, {}, de);
    QTest::mouseMove(e.b, ate);
    QTest::mouseRelease(e.b, Qt::LeftButton, {}, ate);
    QCoreApplication::processEvents();
    QCOMPARE(e.b->selectedText(), QStringLiteral("rto de"));

    // Entered by a Shift-click: from where the caret was.
    e.a->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    e.b->setCursorPosition(2);
    QTest::mouseClick(e.b, Qt::LeftButton, Qt::ShiftModifier, ate);
    QCoreApplication::processEvents();
    QCOMPARE(e.b->selectedText(), QStringLiteral("rto de"));
}

void TstSelPeloRato::readOnlyBoxKeepsTheCaret()
{
    Ecra e;
    clica(e.leitura, pontoDoCursor(e.leitura, 3));
    QVERIFY(e.leitura->hasFocus());
    QVERIFY(!e.leitura->hasSelectedText());
    QCOMPARE(e.leitura->cursorPosition(), 3);
}

ZELVANI_TEST_MAIN(TstSelPeloRato)
#include "tst_sel_pelo_rato.moc"
