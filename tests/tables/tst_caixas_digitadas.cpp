// Amounts, whole numbers and dates put into the master screens' boxes with the keys and the
// clipboard a user has: select-all then typing replaces the text, decimals beyond the field's
// are refused at the key, and a pasted text that is not a number (or date) leaves the box as
// it was. What the save then writes is read back from the table.
#include "apoio_tables.h"
#include "support/main_teste.h"

#include "app/registo_ecras.h"
#include "controls/edatas.h"
#include "controls/inteiro.h"
#include "controls/valor.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "tables/ecras_tables.h"
#include "util/registo_forms.h"
#include "util/teclado.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace apoio_tables;

namespace {

// The screen as the menu gets it, on screen and active, with the program's keyboard routine.
struct Ecra {
    // Declared before f, so it is built before the screen and, members being destroyed in reverse
    // order, outlives it.
    FiltroTeclado teclado;
    std::unique_ptr<frmTabMestre> f;

    // A test inserts its row before it builds this: the boxes are read straight after
    // construction, with no reload. Set-up failures end the run with qFatal, since a constructor
    // has no result to return.
    explicit Ecra(const QString &form)
    {
        RegistoEcras registo(ecrasDoPrograma());
        RegistaEcrasTables(registo);
        const EntradaEcra *e = registo.entrada(form);
        if (!e || !e->temFabrica())
            qFatal("no factory for %s", qPrintable(form));
        // A screen of another class makes the cast null, which the check below turns into the end
        // of the run.
        f.reset(qobject_cast<frmTabMestre *>(e->constroi().release()));
        if (!f)
            qFatal("not a master screen: %s", qPrintable(form));
        e->carrega(f.get());
        RegistoForms::registar(f.get());
        f->show();
        f->activateWindow();
        // Focus and key events need an active window, so no test goes on without one.
        if (!QTest::qWaitForWindowActive(f.get()))
            qFatal("the screen did not become active");
    }

    // Finds the control by its object name and returns the line edit inside it, which is what
    // takes the keys and shows the text. The screen keeps ownership, so the pointer must not be
    // used after the Ecra is gone.
    template <typename T>
    QLineEdit *caixa(const char *nome) const
    {
        T *c = f->findChild<T *>(QLatin1String(nome));
        if (!c)
            qFatal("no %s", nome);
        // The type of c depends on T: without the word template here the "<" would be parsed as
        // less-than.
        return c->template findChild<QLineEdit *>();
    }

    // Clicked into, the caret then put at the end: the whole text is no longer selected.
    static void entraNoFim(QLineEdit *caixa)
    {
        QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(4, caixa->height() / 2));
        QCoreApplication::processEvents();
        QVERIFY(caixa->hasFocus());
        // End drops any selection made on entering. What poe replaces afterwards is therefore due
        // to its own select-all.
        QTest::keyClick(caixa, Qt::Key_End);
        QVERIFY(!caixa->hasSelectedText());
    }

    // Leaves the box for the save button, as a click does, and saves.
    void grava() const
    {
        // The real click matters: it takes the focus from the box, so the text goes through the
        // leaving step before the save reads it. Calling Gravar directly would skip that.
        QTest::mouseClick(f->botaoGravar(), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
};

// How the text reaches the box after select-all: typed, or pasted from the clipboard by one
// of the ways a user pastes.
enum class Via { Escrito, CtrlV, ShiftInsert, Menu };

// Sends the box a context-menu event, takes the menu it opens as the active popup and triggers its
// paste action. The clipboard must be filled beforehand, or the action may be disabled.
void colaPeloMenu(QLineEdit *caixa)
{
    const QPoint p(4, caixa->height() / 2);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, p, caixa->mapToGlobal(p));
    QApplication::sendEvent(caixa, &ev);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *colar = nullptr;
    // Matched by the start of the text, as a shortcut may follow the caption. It relies on Qt's
    // own English menu texts, so a loaded Qt translation would break the search.
    for (QAction *a : menu->actions())
        if (a->text().startsWith(QLatin1String("&Paste")))
            colar = a;
    QVERIFY(colar && colar->isEnabled());
    colar->trigger();
    menu->close();
    // The offscreen platform gives the window back its activation only when asked.
    caixa->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(caixa->window()));
    QVERIFY(caixa->hasFocus());
}

// Selects the whole text, then types or pastes over it. Typed text returns early and leaves the
// clipboard untouched; for the other ways the clipboard is set before the paste is asked for.
void poe(QLineEdit *caixa, Via via, const QString &texto)
{
    QTest::keySequence(caixa, QKeySequence(QKeySequence::SelectAll));
    if (via == Via::Escrito) {
        QTest::keyClicks(caixa, texto);
        return;
    }
    QGuiApplication::clipboard()->setText(texto);
    switch (via) {
    case Via::CtrlV: QTest::keySequence(caixa, QKeySequence(QKeySequence::Paste)); break;
    case Via::ShiftInsert: QTest::keyClick(caixa, Qt::Key_Insert, Qt::ShiftModifier); break;
    case Via::Menu: colaPeloMenu(caixa); break;
    // Already returned above; listed so that the switch covers the whole enum.
    case Via::Escrito: break;
    }
}

} // namespace

// Needed for Via to travel through the data tables' columns and QFETCH. It has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Via)

class TstCaixasDigitadas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_bd = baseDados(QStringLiteral("caixas_digitadas")); }
    void cleanupTestCase() { m_bd.reset(); }
    void init();

    void valorDaSeguradora_data();
    void valorDaSeguradora();
    void viagensDoPassageiro_data();
    void viagensDoPassageiro();
    void nascimentoDoPassageiro_data();
    void nascimentoDoPassageiro();

private:
    QSqlDatabase bd() const { return m_bd->connection(); }
    std::unique_ptr<TestDatabase> m_bd;
};

// Runs before each data row, not only each test, which is why every row can insert code 00001
// again.
void TstCaixasDigitadas::init()
{
    loginPeer(m_bd->name());
    executa(bd(), QStringLiteral("TRUNCATE tabseguradoras, tabpassageiros, loggeral, movdocumentos, movdocumentosbin"));
}

// The insurer's amount per days: 5000,00 stored, two decimals.
void TstCaixasDigitadas::valorDaSeguradora_data()
{
    QTest::addColumn<Via>("via");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("caixa");   // the box before it is left
    QTest::addColumn<QString>("gravado"); // factor_valor read back
    // The column gives back four decimals while the box works with two, hence 6000 read as
    // 6000.0000.
    QTest::newRow("seleccionado e substituído") << Via::Escrito << "6000" << "6000" << "6000.0000";
    // The decimal comma typed appears as a point, the form the box uses while it is being edited.
    QTest::newRow("vírgula escrita") << Via::Escrito << "12,50" << "12.50" << "12.5000";
    // The keys 1 , 2 3 are taken and the 9, a third decimal, is not: 1.23 is left in the box and
    // saved.
    QTest::newRow("casas a mais recusadas") << Via::Escrito << "1,239" << "1.23" << "1.2300";
    QTest::newRow("casas a mais depois do ponto") << Via::Escrito << "60,0001" << "60.00" << "60.0000";
    QTest::newRow("colado 12,50 com Ctrl+V") << Via::CtrlV << "12,50" << "12.50" << "12.5000";
    QTest::newRow("colado 12,50 pelo menu") << Via::Menu << "12,50" << "12.50" << "12.5000";
    // The blanks around the text are dropped, the point is taken as grouping and the comma as the
    // decimal mark, giving 1234.50.
    QTest::newRow("colado agrupado") << Via::CtrlV << " 1.234,50\n" << "1234.50" << "1234.5000";
    QTest::newRow("colado abc pelo menu") << Via::Menu << "abc" << "5000.00" << "5000.0000";
    QTest::newRow("colado abc com Shift+Insert") << Via::ShiftInsert << "abc" << "5000.00" << "5000.0000";
    // The same 1,239 that typing cuts to 1.23 is refused whole when pasted, so 5000.00 stays.
    QTest::newRow("colado com casas a mais") << Via::Menu << "1,239" << "5000.00" << "5000.0000";
    QTest::newRow("colado com o número a meio") << Via::Menu << "12,50 €" << "5000.00" << "5000.0000";
}

void TstCaixasDigitadas::valorDaSeguradora()
{
    QFETCH(Via, via);
    QFETCH(QString, texto);
    QFETCH(QString, caixa);
    QFETCH(QString, gravado);
    // Fixes the regional settings the expected texts rely on. It is set up before the screen is
    // built and stays for the whole function.
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    executa(bd(), QStringLiteral("INSERT INTO tabseguradoras (seguradora, designacao, factor_dias, factor_valor) "
                                 "VALUES ('00001', 'Fidelis', 30, 5000)"));
    // Declared before the screen so that it is in place for as long as the screen exists.
    RecordingPrompter prompter;
    Ecra e(QStringLiteral("frmTabSeguradoras"));
    QLineEdit *c = e.caixa<Valor>("evalFactor_Valor");
    QCOMPARE(c->text(), QStringLiteral("5.000,00"));
    Ecra::entraNoFim(c);
    // Entering the box changes it from the display form, grouped and with a decimal comma, to the
    // editing form, ungrouped and with a point.
    QCOMPARE(c->text(), QStringLiteral("5000.00"));

    poe(c, via, texto);
    // Compared before the save, because leaving the box may format the text again.
    QCOMPARE(c->text(), caixa);
    e.grava();
    // A refused paste is silent, and the save that follows raises no message either.
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT factor_valor FROM tabseguradoras WHERE seguradora = '00001'")), gravado);
}

// The passenger's maximum of trips, 0 to 32000: 25 stored.
void TstCaixasDigitadas::viagensDoPassageiro_data()
{
    QTest::addColumn<Via>("via");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("gravado");
    QTest::newRow("seleccionado e substituído") << Via::Escrito << "60" << "60" << "60";
    QTest::newRow("colado com Ctrl+V") << Via::CtrlV << "40" << "40" << "40";
    // The point is read as grouping here too: 1.500 is fifteen hundred, within the maximum of
    // 32000.
    QTest::newRow("colado agrupado") << Via::CtrlV << "1.500" << "1500" << "1500";
    // A valid amount but not a whole number: the paste is refused, not cut to 12.
    QTest::newRow("colado 12,50 pelo menu") << Via::Menu << "12,50" << "25" << "25";
    QTest::newRow("colado abc pelo menu") << Via::Menu << "abc" << "25" << "25";
    QTest::newRow("colado abc com Shift+Insert") << Via::ShiftInsert << "abc" << "25" << "25";
}

void TstCaixasDigitadas::viagensDoPassageiro()
{
    QFETCH(Via, via);
    QFETCH(QString, texto);
    QFETCH(QString, caixa);
    QFETCH(QString, gravado);
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    executa(bd(), QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao, maxviagens) "
                                 "VALUES ('00001', 'Rui', 25)"));
    RecordingPrompter prompter;
    Ecra e(QStringLiteral("frmTabPassageiros"));
    QLineEdit *c = e.caixa<Inteiro>("eintMaxViagens");
    QCOMPARE(c->text(), QStringLiteral("25"));
    Ecra::entraNoFim(c);

    poe(c, via, texto);
    QCOMPARE(c->text(), caixa);
    e.grava();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT maxviagens FROM tabpassageiros WHERE passageiro = '00001'")), gravado);
}

// The passenger's date of birth, 15-01-1980 stored, dates written dd-MM-yyyy.
void TstCaixasDigitadas::nascimentoDoPassageiro_data()
{
    QTest::addColumn<Via>("via");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("gravado");
    // Eight digits without separators are accepted and stay as typed until the box is left; the
    // save reads them as day 05, month 03, year 2024.
    QTest::newRow("seleccionado e substituído") << Via::Escrito << "05032024" << "05032024" << "2024-03-05";
    QTest::newRow("com separadores") << Via::Escrito << "5-3-2024" << "5-3-2024" << "2024-03-05";
    QTest::newRow("colado com Ctrl+V") << Via::CtrlV << "05-03-2024" << "05-03-2024" << "2024-03-05";
    QTest::newRow("colado pelo menu") << Via::Menu << " 05-03-2024 " << "05-03-2024" << "2024-03-05";
    QTest::newRow("colado abc pelo menu") << Via::Menu << "abc" << "15-01-1980" << "1980-01-15";
    QTest::newRow("colado 12,50 pelo menu") << Via::Menu << "12,50" << "15-01-1980" << "1980-01-15";
    QTest::newRow("colado abc com Shift+Insert") << Via::ShiftInsert << "abc" << "15-01-1980" << "1980-01-15";
    // Well formed, but February has no day 31, so the paste is refused and the stored date stays.
    QTest::newRow("colado dia que não existe") << Via::CtrlV << "31-02-2024" << "15-01-1980" << "1980-01-15";
    // A five-digit year refuses the whole paste; it is not shortened to 2024.
    QTest::newRow("colado com dígitos a mais") << Via::Menu << "05-03-20245" << "15-01-1980" << "1980-01-15";
}

void TstCaixasDigitadas::nascimentoDoPassageiro()
{
    QFETCH(Via, via);
    QFETCH(QString, texto);
    QFETCH(QString, caixa);
    QFETCH(QString, gravado);
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    executa(bd(), QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao, datanascimento) "
                                 "VALUES ('00001', 'Rui', '1980-01-15')"));
    RecordingPrompter prompter;
    Ecra e(QStringLiteral("frmTabPassageiros"));
    QLineEdit *c = e.caixa<Edatas>("edatDataNascimento");
    QCOMPARE(c->text(), QStringLiteral("15-Jan-1980"));
    Ecra::entraNoFim(c);
    // Out of focus the month shows as a name, in focus as a number; a refused paste must leave
    // this second form.
    QCOMPARE(c->text(), QStringLiteral("15-01-1980"));

    poe(c, via, texto);
    QCOMPARE(c->text(), caixa);
    e.grava();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT datanascimento FROM tabpassageiros WHERE passageiro = '00001'")),
             gravado);
}

ZELVANI_TEST_MAIN(TstCaixasDigitadas)
#include "tst_caixas_digitadas.moc"
