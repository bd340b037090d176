// The calendar window: the date it returns, cancelling, Esc and Enter doing nothing, the
// double-click on a day, one window reused, and a whole date set at once.
#include "controls/frm_data_cal.h"
#include "support/main_teste.h"

#include "support/fixed_clock.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs `passos` on the window once it is up (the modal loop is running then).
void quandoAberta(std::function<void(frmDataCal *)> passos)
{
    // The timer can fire only when an event loop runs, and ShowDataCal_ blocks in its own, so the
    // steps must be queued before that call. They must also end by closing the window, or the call
    // does not return. A failed check in here leaves the lambda, not the test.
    QTimer::singleShot(0, [passos = std::move(passos)] {
        frmDataCal *cal = frmDataCal::instancia();
        QVERIFY(cal);
        QVERIFY(cal->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), cal);
        passos(cal);
    });
}

// Fits quandoAberta as it stands, for the tests that accept the day already shown.
void seleciona(frmDataCal *cal) { QTest::mouseClick(cal->cmdSeleccionar(), Qt::LeftButton); }

} // namespace

class TstDataCal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test gets its own clock stopped at 10 December 2026, so "today" is a known date.
    void init() { m_relogio = std::make_unique<FixedClock>(QDate(2026, 12, 10)); }
    void cleanup() { m_relogio.reset(); }
    void opensAtTheGivenDate();
    void opensAtTodayWhenEmpty();
    void cancelKeepsData();
    void escAndEnterDoNothing();
    void doubleClickTakesTheDay();
    void wholeDateSetAtOnce();
    void windowLooks();

private:
    std::unique_ptr<FixedClock> m_relogio;
};

void TstDataCal::opensAtTheGivenDate()
{
    QString data = QStringLiteral("2024-03-05");
    quandoAberta(seleciona);
    // The call returns true when a day was taken and writes that day into the string passed to it,
    // in year-month-day form.
    QVERIFY(frmDataCal::ShowDataCal_(data));
    QCOMPARE(data, QStringLiteral("2024-03-05"));
    // Closing hides the window but keeps the instance, which the next call shows again.
    QVERIFY(!frmDataCal::instancia()->isVisible());
}

void TstDataCal::opensAtTodayWhenEmpty()
{
    QString data;
    // Nothing is picked here: accepting at once returns the day the window opened at, which is the
    // fixed clock's today.
    quandoAberta(seleciona);
    QVERIFY(frmDataCal::ShowDataCal_(data));
    QCOMPARE(data, QStringLiteral("2026-12-10"));
}

void TstDataCal::cancelKeepsData()
{
    QString data = QStringLiteral("2024-03-05");
    quandoAberta([](frmDataCal *cal) {
        // Another day is selected before cancelling, so an unchanged string shows that the cancel
        // wrote nothing, not just that nothing had moved.
        cal->mView()->setSelectedDate(QDate(2024, 8, 1));
        QTest::mouseClick(cal->cmdCancelar(), Qt::LeftButton);
    });
    QVERIFY(!frmDataCal::ShowDataCal_(data));
    QCOMPARE(data, QStringLiteral("2024-03-05"));

    QString vazio;
    quandoAberta([](frmDataCal *cal) { cal->close(); }); // the desktop's close: a cancel
    QVERIFY(!frmDataCal::ShowDataCal_(vazio));
    QCOMPARE(vazio, QString());
}

void TstDataCal::escAndEnterDoNothing()
{
    QString data = QStringLiteral("2024-03-05");
    quandoAberta([](frmDataCal *cal) {
        // Escape is tried on the window and on a button, since a key the button ignores goes on to
        // its parent.
        QTest::keyClick(cal, Qt::Key_Escape);
        QTest::keyClick(cal->cmdCancelar(), Qt::Key_Escape);
        QTest::keyClick(cal->cmdSeleccionar(), Qt::Key_Return);
        // QCalendarWidget offers no access to its grid of days, so the inner view is looked up as
        // a child.
        auto *vista = cal->mView()->findChild<QAbstractItemView *>();
        QTest::keyClick(vista, Qt::Key_Right);
        QTest::keyClick(vista, Qt::Key_Return);
        // The window must have outlived all five keys; the click that follows is what ends the
        // modal loop.
        QVERIFY(cal->isVisible());
        seleciona(cal);
    });
    QVERIFY(frmDataCal::ShowDataCal_(data));
    QCOMPARE(data, QStringLiteral("2024-03-06")); // the arrow moved the day; nothing closed the window
}

void TstDataCal::doubleClickTakesTheDay()
{
    QString data = QStringLiteral("2024-03-05");
    quandoAberta([](frmDataCal *cal) {
        auto *vista = cal->mView()->findChild<QAbstractItemView *>();
        QVERIFY(vista);
        const QModelIndex dia = vista->currentIndex();
        // Takes the next day in the same week row, going back to the first column from the last.
        // With weeks starting on Sunday or Monday, the row of 5 March 2024 runs from 3 to 9 or
        // from 4 to 10, so the neighbour stays in March.
        const QModelIndex seguinte = dia.sibling(dia.row(), dia.column() + 1 < 7 ? dia.column() + 1 : 0);
        const QRect r = vista->visualRect(seguinte.isValid() ? seguinte : dia);
        // visualRect answers in viewport coordinates, so the mouse events go to the viewport and
        // not to the view. The single click selects the day before the double-click takes it.
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, r.center());
    });
    QVERIFY(frmDataCal::ShowDataCal_(data));
    // The exact day depends on where the locale starts the week, so the test asks for another day
    // of the same month.
    QVERIFY(data != QStringLiteral("2024-03-05"));
    QVERIFY(data.startsWith(QStringLiteral("2024-03")));
}

// Shown at 31 January and then asked for 15 February: the reused window lands there.
void TstDataCal::wholeDateSetAtOnce()
{
    // The 31st is chosen on purpose: changing the month before the day would pass through 31
    // February, which does not exist.
    QString janeiro = QStringLiteral("2024-01-31");
    quandoAberta(seleciona);
    QVERIFY(frmDataCal::ShowDataCal_(janeiro));
    frmDataCal *primeira = frmDataCal::instancia();

    QString fevereiro = QStringLiteral("2024-02-15");
    quandoAberta(seleciona);
    QVERIFY(frmDataCal::ShowDataCal_(fevereiro));
    QCOMPARE(fevereiro, QStringLiteral("2024-02-15"));
    QCOMPARE(frmDataCal::instancia(), primeira); // one window, hidden and shown again
}

void TstDataCal::windowLooks()
{
    QString data = QStringLiteral("2024-03-05");
    quandoAberta([](frmDataCal *cal) {
        QCOMPARE(cal->windowTitle(), QStringLiteral("Selecção de Data"));
        QVERIFY(!cal->windowIcon().isNull()); // decorated at load
        QCOMPARE(cal->cmdSeleccionar()->text(), QStringLiteral("&Selecionar"));
        QCOMPARE(cal->cmdCancelar()->text(), QStringLiteral("&Cancelar"));
        // A default or auto-default button would be pressed by Enter, which must do nothing in
        // this window.
        QVERIFY(!cal->cmdSeleccionar()->isDefault() && !cal->cmdSeleccionar()->autoDefault());
        QVERIFY(!cal->cmdCancelar()->isDefault() && !cal->cmdCancelar()->autoDefault());
        QVERIFY(!(cal->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(cal->isModal());
        const QRect dentro = cal->rect();
        // geometry() is relative to the parent widget, so comparing it with the window's own
        // rectangle has meaning as long as the button and the calendar sit directly on the window.
        QVERIFY(dentro.contains(cal->cmdCancelar()->geometry()));
        QVERIFY(dentro.contains(cal->mView()->geometry()));
        // The looks are checked while the window is up, so it still has to be closed here to let
        // the call below return, with false.
        QTest::mouseClick(cal->cmdCancelar(), Qt::LeftButton);
    });
    QVERIFY(!frmDataCal::ShowDataCal_(data));
}

ZELVANI_TEST_MAIN(TstDataCal)
#include "tst_datacal.moc"
