// Window, form and control helpers of EDiv on the offscreen platform.
#include "support/main_teste.h"
#include "util/controlos_entrada.h"
#include "util/ediv.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes a line edit owned by `pai`, so tests never delete it. A null tag leaves the `Tag` property
// unset, while a tag that is empty but not null is still stored.
QWidget *filho(QWidget *pai, const QString &nome, const QString &tag = QString())
{
    auto *w = new QLineEdit(pai);
    w->setObjectName(nome);
    if (!tag.isNull())
        w->setProperty("Tag", tag);
    return w;
}

// Amount and integer controls that record what the helpers write.
class ValorFalso : public QLineEdit, public IValor {
public:
    using QLineEdit::QLineEdit;
    // Appends rather than overwrites, so a test can compare which setters ran and also their
    // order, here shared with setComprimento.
    void setDecimais(const QVariant &d) override { escritas << QStringLiteral("Decimais=%1").arg(d.toInt()); }
    void setComprimento(int c) override { escritas << QStringLiteral("Comprimento=%1").arg(c); }
    QStringList escritas;
};

// Stands for an integer field; the two bounds and the value go to one list, so a missing or extra
// write shows up in the comparison.
class InteiroFalso : public QLineEdit, public IInteiro {
public:
    using QLineEdit::QLineEdit;
    void setMinimo(int m) override { escritas << QStringLiteral("Minimo=%1").arg(m); }
    void setMaximo(int m) override { escritas << QStringLiteral("Maximo=%1").arg(m); }
    void setValor(const QVariant &v) override { escritas << QStringLiteral("Valor=%1").arg(v.toInt()); }
    QStringList escritas;
};

// T needs a constructor that takes the parent widget, which the fakes inherit through their
// using-declaration. The typed pointer lets the test read `escritas` without a cast.
template <class T> T *controlo(QWidget *pai, const QString &nome)
{
    auto *c = new T(pai);
    c->setObjectName(nome);
    return c;
}

// The control's own Enabled (a disabled container greys its children without changing it).
bool proprio(const QWidget *w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

} // namespace

// Builds small widget trees by hand and checks what the EDiv helpers do to them. QtTest runs a
// slot named with `_data` first and then its namesake once for each row, so the two names must
// stay paired.
class TstJanelas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void centerForm();
    void enableFrame();
    void controlEnabled_data();
    void controlEnabled();
    void twipsAndPixels_data();
    void twipsAndPixels();
    void systemMetrics();
    void windowClientSize();
    void controlParentForm();
    void decimalsAndLengthOfAmounts();
    void boundsOfIntegers();
    void enableDisableForms();
    void formAlwaysOnTop();
    void harmlessHelpers();
};

void TstJanelas::centerForm()
{
    // A 200 x 120 form over a 400 x 100 parent at (50, 40): centred across, at the parent's
    // top since it is taller.
    QWidget pai, forma;
    // Centring down would give 40 + 50 - 60 = 30, above the parent's top edge, so the expected y
    // is held at 40. Across, 50 + 200 - 100 = 150.
    pai.setGeometry(50, 40, 400, 100);
    forma.resize(200, 120);
    EDiv::CenterForm(&forma, &pai);
    QCOMPARE(forma.pos(), QPoint(50 + 200 - 100, 40));

    // Without a parent: the middle of the primary screen.
    EDiv::CenterForm(&forma);
    // The expected point uses the screen's size alone, not its origin; 100 and 60 are half of the
    // form's 200 x 120.
    const QRect ecra = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(forma.pos(), QPoint(ecra.width() / 2 - 100, ecra.height() / 2 - 60));

    // An MDI child: its sub-window in the middle of the MDI area.
    QMdiArea area;
    area.resize(600, 400);
    area.show();
    auto *ecraFilho = new QWidget;
    // The area wraps the widget in a sub-window that then owns it, hence the plain `new` above.
    // CenterForm receives the inner widget, yet it is the wrapper that has to move.
    QMdiSubWindow *sub = area.addSubWindow(ecraFilho);
    sub->resize(200, 100);
    sub->show();
    EDiv::CenterForm(ecraFilho);
    // The viewport is measured instead of the area, because the area's own frame is not part of
    // the space that sub-windows move in.
    const QSize vista = area.viewport()->size();
    QCOMPARE(sub->pos(), QPoint(vista.width() / 2 - 100, vista.height() / 2 - 50));
}

void TstJanelas::enableFrame()
{
    QWidget forma;
    // The tree is fraA holding txt1, txt2, lblX and the nested fraB, which holds txt3. txtFora
    // sits beside fraA to show that the helper stays inside the frame it is given.
    auto *fraA = new QGroupBox(&forma);
    fraA->setObjectName(QStringLiteral("fraA"));
    QWidget *txt1 = filho(fraA, QStringLiteral("txt1"));
    QWidget *txt2 = filho(fraA, QStringLiteral("txt2"), QStringLiteral("0"));
    auto *fraB = new QFrame(fraA);
    fraB->setObjectName(QStringLiteral("fraB"));
    QWidget *txt3 = filho(fraB, QStringLiteral("txt3"));
    // QLabel derives from QFrame, so a cast to QFrame would also match it; the label must still be
    // switched like an ordinary control.
    auto *lbl = new QLabel(QStringLiteral("x"), fraA); // a label is no frame to walk into
    lbl->setObjectName(QStringLiteral("lblX"));
    QWidget *fora = filho(&forma, QStringLiteral("txtFora"));

    // The third argument is the new state and the fourth says whether nested frames are walked.
    // Without the walk fraB itself is switched off but its child txt3 keeps its own setting.
    EDiv::EnableFrame(&forma, fraA, false, false);
    QVERIFY(!proprio(txt1));
    // A `Tag` of 0 exempts the control, and it stays exempt in the walking call further down.
    QVERIFY(proprio(txt2));
    QVERIFY(!proprio(fraB));
    QVERIFY(proprio(txt3)); // not walked into
    QVERIFY(!proprio(lbl));
    QVERIFY(proprio(fora));

    // Switches the controls back on first, so that the next call has a visible effect to check.
    EDiv::EnableFrame(&forma, fraA, true, false);
    QVERIFY(proprio(txt1) && proprio(fraB));
    fraB->setObjectName(QStringLiteral("fraB"));
    EDiv::EnableFrame(&forma, fraA, false, true);
    QVERIFY(!proprio(txt3));
    QVERIFY(proprio(txt2));

    // Frames of one name inside each other (unnamed separators alike) are each walked once,
    // and every control under them is reached.
    QWidget outra;
    // The outer frame and both inner ones share a name, so a walk that told frames apart by name
    // could repeat one or miss another. The list collects the two twins and their fields, four
    // widgets in all.
    auto *fraC = new QFrame(&outra);
    fraC->setObjectName(QStringLiteral("fraC"));
    QList<QWidget *> dentro;
    for (int i = 0; i < 2; ++i) {
        auto *gemea = new QFrame(fraC);
        gemea->setObjectName(QStringLiteral("fraC"));
        dentro << gemea << filho(gemea, QStringLiteral("txtG%1").arg(i));
    }
    EDiv::EnableFrame(&outra, fraC, false, true);
    for (const QWidget *w : std::as_const(dentro))
        QVERIFY(!proprio(w));
}

// Rows pair a control name and tag with the state asked for and the state expected. The name
// prefix picks the rule; where expected differs from `valor`, the control was exempt or forced.
void TstJanelas::controlEnabled_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("valor");
    QTest::addColumn<bool>("esperado");
    // Every control starts with the opposite of `valor`.
    QTest::newRow("txt tag 1 off") << "txtNome" << "1" << false << false;
    // The control starts enabled and is asked to go off, so an expected true means it was left
    // alone. Tag 1 in the row above does not protect it.
    QTest::newRow("txt tag 2 kept") << "txtNome" << "2" << false << true;
    // Text with no leading number counts as 0 and gives no protection, whereas "2x" below is read
    // as 2 and does.
    QTest::newRow("txt tag text is 0") << "txtNome" << "abc" << false << false;
    QTest::newRow("txt tag 2x is 2") << "txtNome" << "2x" << false << true;
    // The fraction counts: cut down to 1, the tag would let the control be switched off, as in the
    // first row.
    QTest::newRow("txt tag 1.5 kept") << "txtNome" << "1.5" << false << true;
    QTest::newRow("list view never") << "lvwLista" << "" << false << true;
    QTest::newRow("deci always off") << "deciValor" << "" << true << false;
    QTest::newRow("DECI upper too") << "DECIValor" << "" << true << false;
    // With tag 5 the cancel button stays on although the form is being switched off; with a low
    // tag it follows like other buttons. Its full name is matched in any letter case, as
    // CMDCANCELAR shows.
    QTest::newRow("cmdCancelar high tag on") << "cmdCancelar" << "5" << false << true;
    QTest::newRow("cmdCancelar low tag follows") << "cmdCancelar" << "" << false << false;
    QTest::newRow("CMDCANCELAR high tag on") << "CMDCANCELAR" << "5" << false << true;
    QTest::newRow("pag any case") << "pagSeguinte" << "" << false << false;
    // The plain `cmd` prefix is case-sensitive, unlike `pag`, `deci` and `eint`, so this control
    // keeps its starting state.
    QTest::newRow("Cmd capital untouched") << "CmdGravar" << "" << false << true;
    // Here the control starts disabled and has to be switched on, the opposite direction from most
    // rows.
    QTest::newRow("cmd") << "cmdGravar" << "" << true << true;
    QTest::newRow("chk") << "chkActivo" << "" << false << false;
    QTest::newRow("edat") << "edatInicio" << "" << false << false;
    QTest::newRow("eval") << "evalTotal" << "" << false << false;
    QTest::newRow("lbl") << "lblNome" << "" << false << false;
    QTest::newRow("opt") << "optA" << "" << false << false;
    QTest::newRow("esel") << "eselTipo" << "" << false << false;
    QTest::newRow("fra") << "fraDados" << "" << false << false;
    QTest::newRow("SSTab") << "SSTabFichas" << "" << false << false;
    QTest::newRow("EINT upper") << "EINTDias" << "" << false << false;
    QTest::newRow("ecbm") << "ecbmLista" << "" << false << false;
    QTest::newRow("other name untouched") << "gridX" << "" << false << true;
}

void TstJanelas::controlEnabled()
{
    QFETCH(QString, nome);
    QFETCH(QString, tag);
    QFETCH(bool, valor);
    QFETCH(bool, esperado);
    QWidget forma;
    // The control is a line edit whatever its name says, so the outcome depends on name and tag
    // and not on the widget class.
    QWidget *c = filho(&forma, nome, tag);
    // Starting from the opposite state makes a change distinguishable from a control that was
    // skipped.
    c->setEnabled(!valor);
    EDiv::ControlEnabled(&forma, valor);
    QCOMPARE(c->isEnabled(), esperado);
    EDiv::ControlEnabled(nullptr, valor); // nothing
}

void TstJanelas::twipsAndPixels_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("22 -> 1") << 22 << 1;
    QTest::newRow("23 -> 2") << 23 << 2;
    QTest::newRow("7 -> 0") << 7 << 0;
    QTest::newRow("8 -> 1") << 8 << 1;
    QTest::newRow("1440 -> 96") << 1440 << 96;
    QTest::newRow("-22 -> -1") << -22 << -1;
}

void TstJanelas::twipsAndPixels()
{
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QWidget forma;
    // Checks the assumption behind the table: at another density the factor would not be 15 and
    // the expected numbers would not apply.
    QCOMPARE(forma.logicalDpiX(), 96);
    QCOMPARE(EDiv::ConvertTwipsToPixels(&forma, twips), pixels);
    QCOMPARE(EDiv::ConvertPixelToTwips(&forma, 3), 45.0f);
    QCOMPARE(EDiv::ConvertPixelToTwips(&forma, 1), 15.0f);
}

void TstJanelas::systemMetrics()
{
    const QRect ecra = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(EDiv::GetSystemMetricsPx(0), ecra.width());
    QCOMPARE(EDiv::GetSystemMetricsPx(1), ecra.height());
    QCOMPARE(EDiv::GetSystemMetricsPx(5), 1);
    QCOMPARE(EDiv::GetSystemMetricsPx(6), 1);
    // The heights of title bar and menu depend on the style in use, so they are only required to
    // be positive.
    QVERIFY(EDiv::GetSystemMetricsPx(4) > 0);
    QVERIFY(EDiv::GetSystemMetricsPx(15) > 0);
    QCOMPARE(EDiv::GetSystemMetricsPx(32), QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth));
    QCOMPARE(EDiv::GetSystemMetricsPx(33), EDiv::GetSystemMetricsPx(32));
    // An index without a metric yields 0 and raises no error.
    QCOMPARE(EDiv::GetSystemMetricsPx(99), 0);
    QVERIFY(!EDiv::ISDesign());
}

void TstJanelas::windowClientSize()
{
    QWidget janela;
    janela.setGeometry(100, 50, 800, 600);
    float l = 0, a = 0, lMax = 0, aMax = 0;
    // The last argument is the window state: 0 is normal and 2 is maximised. Sizes come back in
    // twips through the two reference parameters.
    EDiv::GetWindowClientSize(&janela, l, a, 0);
    EDiv::GetWindowClientSize(&janela, lMax, aMax, 2);
    const int moldura = EDiv::GetSystemMetricsPx(32);
    const int titulo = EDiv::GetSystemMetricsPx(4);
    const int menu = EDiv::GetSystemMetricsPx(15);
    const QRect f = janela.frameGeometry();
    // Takes two border pixels and two frame widths off the outer width, then converts at 15 twips
    // a pixel. With an 800-pixel window and a 4-pixel frame that is (800 - 2 - 8) * 15 = 11850.
    QCOMPARE(l, float((f.width() - 2 - 2 * moldura) * 15));
    QCOMPARE(a, float((f.height() - titulo - menu) * 15));
    QCOMPARE(aMax, a);
    // Maximised: 2.8 frame widths, rounded to whole pixels, halves to even.
    const double larguraMax = (f.width() - 2) - 2.8 * moldura;
    // The half-pixel tolerance covers the rounding. With a 4-pixel frame, 798 - 11.2 = 786.8
    // becomes 787 pixels.
    QVERIFY(std::abs(lMax / 15.0f - float(larguraMax)) <= 0.5f);
    QVERIFY(lMax <= l);

    float lD = 0, aD = 0;
    EDiv::GetWindowClientSizeComDescontos(&janela, lD, aD, 0);
    const QPoint cliente = janela.mapToGlobal(QPoint(0, 0));
    // This variant also subtracts the client area's screen position, in twips: a client area
    // starting at x = 100 costs 1500.
    QCOMPARE(lD, l - cliente.x() * 15);
    QCOMPARE(aD, a - cliente.y() * 15);
}

void TstJanelas::controlParentForm()
{
    QWidget forma;
    forma.setObjectName(QStringLiteral("frmTabAgencias"));
    // Registration is what makes a widget count as a form here; `solto` below is top-level too,
    // but unregistered, and yields null.
    RegistoForms::registar(&forma);
    auto *fra = new QGroupBox(&forma);
    QWidget *txt = filho(fra, QStringLiteral("txtNome"));
    QCOMPARE(EDiv::GetControlParentForm(txt), &forma);
    QCOMPARE(EDiv::GetControlParentForm(&forma), &forma);
    QWidget solto;
    QCOMPARE(EDiv::GetControlParentForm(&solto), static_cast<QWidget *>(nullptr));
    QCOMPARE(EDiv::GetControlParentForm(nullptr), static_cast<QWidget *>(nullptr));

    // An MDI child: its own registered widget, not the main window.
    QMdiArea area;
    area.setObjectName(QStringLiteral("WMenu"));
    auto *ecra = new QWidget;
    ecra->setObjectName(QStringLiteral("frmTabPaises"));
    RegistoForms::registar(ecra);
    QWidget *dentro = filho(ecra, QStringLiteral("txtPais"));
    // Once added, `ecra` is no longer a top-level window, so asking Qt for the field's window
    // would give the area instead of the form.
    area.addSubWindow(ecra);
    QCOMPARE(EDiv::GetControlParentForm(dentro), ecra);
}

void TstJanelas::decimalsAndLengthOfAmounts()
{
    QWidget forma;
    auto *a = controlo<ValorFalso>(&forma, QStringLiteral("evalPreco"));
    auto *b = controlo<ValorFalso>(&forma, QStringLiteral("evalTotal"));
    auto *outro = controlo<ValorFalso>(&forma, QStringLiteral("valorX"));
    EDiv::SetCasasDecimaisEmValores(&forma, 2, QStringLiteral("Todos"), 15);
    QCOMPARE(a->escritas, (QStringList{QStringLiteral("Decimais=2"), QStringLiteral("Comprimento=15")}));
    QCOMPARE(b->escritas, a->escritas);
    QVERIFY(outro->escritas.isEmpty());

    a->escritas.clear();
    b->escritas.clear();
    EDiv::SetCasasDecimaisEmValores(&forma, 4, QStringLiteral("evalTotal"), 20);
    QVERIFY(a->escritas.isEmpty());
    QCOMPARE(b->escritas, (QStringList{QStringLiteral("Decimais=4"), QStringLiteral("Comprimento=20")}));
    EDiv::SetCasasDecimaisEmValores(&forma, 4, QStringLiteral("EVALTOTAL"), 20); // exact name only
    QCOMPARE(b->escritas.size(), 2);

    // A matched control that is not an amount control: the error reaches the caller.
    filho(&forma, QStringLiteral("evalSemInterface"));
    try {
        EDiv::SetCasasDecimaisEmValores(&forma, 2, QStringLiteral("Todos"), 15);
        // QFAIL records the failure and returns from the test, so reaching this line cannot be
        // mistaken for the expected error.
        QFAIL("no error");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), 438);
    }
}

void TstJanelas::boundsOfIntegers()
{
    QWidget forma;
    auto *a = controlo<InteiroFalso>(&forma, QStringLiteral("eintDias"));
    auto *b = controlo<InteiroFalso>(&forma, QStringLiteral("eintMeses"));
    filho(&forma, QStringLiteral("eintSemInterface")); // skipped without error
    // With the fourth argument true the minimum is also written as the value, after both bounds.
    // With false, as in the second call, the current value is not touched.
    EDiv::SetMinMaxEmInteiros(&forma, 1, 31, true, QStringLiteral("Todos"));
    QCOMPARE(a->escritas,
             (QStringList{QStringLiteral("Minimo=1"), QStringLiteral("Maximo=31"), QStringLiteral("Valor=1")}));
    QCOMPARE(b->escritas, a->escritas);
    a->escritas.clear();
    b->escritas.clear();
    EDiv::SetMinMaxEmInteiros(&forma, 0, 12, false, QStringLiteral("eintMeses"));
    QVERIFY(a->escritas.isEmpty());
    QCOMPARE(b->escritas, (QStringList{QStringLiteral("Minimo=0"), QStringLiteral("Maximo=12")}));
}

void TstJanelas::enableDisableForms()
{
    QWidget menu, a, b;
    menu.setObjectName(QStringLiteral("WMenu"));
    a.setObjectName(QStringLiteral("frmA"));
    b.setObjectName(QStringLiteral("frmB"));
    QWidget wmenuMinusculas;
    wmenuMinusculas.setObjectName(QStringLiteral("wmenu"));
    // EnableDisableForms is given one form and finds the others through the registry, so they must
    // be registered before the call.
    for (QWidget *f : {&menu, &a, &b, &wmenuMinusculas})
        RegistoForms::registar(f);
    // The form passed in and the one named WMenu stay enabled; the remaining registered forms take
    // the new state.
    EDiv::EnableDisableForms(&a, false);
    QVERIFY(menu.isEnabled());
    QVERIFY(a.isEnabled());
    QVERIFY(!b.isEnabled());
    QVERIFY(!wmenuMinusculas.isEnabled()); // names compared case-sensitively
    EDiv::EnableDisableForms(&a, true);
    QVERIFY(b.isEnabled());
}

void TstJanelas::formAlwaysOnTop()
{
    QTemporaryDir dir;
    // Sends the user's settings to a temporary folder. It has to come before the first QSettings
    // object is created, or the test would use the real settings location.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
        // Positions are stored in twips as text: 1500 / 15 = 100 and 3000 / 15 = 200, the point
        // expected below.
        s.setValue(QStringLiteral("frmRelogio/X"), QStringLiteral("1500"));
        s.setValue(QStringLiteral("frmRelogio/Y"), QStringLiteral("3000"));
        s.setValue(QStringLiteral("frmMau/X"), QStringLiteral("abc"));
        // 3000000000 is above 2147483647, the largest 32-bit value, while 1e300 below is still a
        // valid double. One tests X and the other Y.
        s.setValue(QStringLiteral("frmLonge/X"), QStringLiteral("3000000000"));
        s.setValue(QStringLiteral("frmMaisLonge/Y"), QStringLiteral("1e300"));
    }
    QWidget relogio;
    relogio.setObjectName(QStringLiteral("frmRelogio"));
    EDiv::FormAlwaysOnTop(&relogio);
    QCOMPARE(relogio.pos(), QPoint(100, 200));
    QVERIFY(relogio.windowFlags() & Qt::WindowStaysOnTopHint);

    QWidget semPosicao;
    semPosicao.setObjectName(QStringLiteral("frmNovo"));
    // Moves the form away from the origin first, so the check proves that a missing position is
    // taken as 0, 0.
    semPosicao.move(300, 300);
    EDiv::FormAlwaysOnTop(&semPosicao);
    QCOMPARE(semPosicao.pos(), QPoint(0, 0));

    QWidget mau;
    mau.setObjectName(QStringLiteral("frmMau"));
    try {
        EDiv::FormAlwaysOnTop(&mau);
        QFAIL("no error");
    } catch (const RuntimeError &e) {
        // Stored text that is not a number raises error 13, not the overflow error 6 expected
        // further down.
        QCOMPARE(e.number(), 13);
    }
    // Positions beyond a 32-bit whole number overflow instead of wrapping.
    for (const char *nome : {"frmLonge", "frmMaisLonge"}) {
        QWidget longe;
        longe.setObjectName(QString::fromLatin1(nome));
        try {
            EDiv::FormAlwaysOnTop(&longe);
            QFAIL("no error");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), 6);
        }
    }
}

void TstJanelas::harmlessHelpers()
{
    const QRect antes = QGuiApplication::primaryScreen()->geometry();
    EDiv::MudaResolucao(640, 480);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), antes);

    QTableView lista;
    // Starts from a different selection mode so that the switch to whole rows is visible.
    lista.setSelectionBehavior(QAbstractItemView::SelectItems);
    EDiv::RowListview(&lista);
    QCOMPARE(lista.selectionBehavior(), QAbstractItemView::SelectRows);
    // A null view must be accepted; the next call is only required to return, on a table that has
    // no model.
    EDiv::RowListview(nullptr);
    EDiv::PrintLvwColWidths(&lista);
}

// The generated .moc file is included after this because a Q_OBJECT class defined in a .cpp file
// needs its meta-object code compiled in the same unit.
ZELVANI_TEST_MAIN(TstJanelas)
#include "tst_janelas.moc"
