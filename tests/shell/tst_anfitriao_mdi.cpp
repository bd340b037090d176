// The main window's host of the working screens: closing a screen gives the front back to the
// screen the user came from, not to the first one opened (the notices, opened at login).
#include "shell/anfitriao_mdi.h"
#include "support/main_teste.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

// Each data row goes through one script: screens are opened through the host, some brought to the
// front, some closed, and the area's active subwindow is then compared by object name. The
// screens' names are thus the whole link between the rows and the check.
class TstAnfitriaoMdi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fechoDevolveAoEcraAnterior_data();
    void fechoDevolveAoEcraAnterior();
};

namespace {

// The host takes the widget over, so the caller gets a plain pointer and must keep it in a
// QPointer to notice when the screen is destroyed.
QWidget *ecra(AnfitriaoMdi &anfitriao, const QString &nome)
{
    auto w = std::make_unique<QWidget>();
    w->setObjectName(nome);
    w->setWindowTitle(nome);
    w->resize(200, 100);
    QWidget *p = w.get();
    anfitriao.mostra(std::move(w), false);
    return p;
}

} // namespace

void TstAnfitriaoMdi::fechoDevolveAoEcraAnterior_data()
{
    // Screens opened in order, then brought to the front, then closed; the active one after.
    QTest::addColumn<QStringList>("abre");
    QTest::addColumn<QStringList>("frente");
    QTest::addColumn<QStringList>("fecha");
    QTest::addColumn<QString>("activo");
    const QStringList tres = {"avisos", "viagens", "cartoes"};
    QTest::newRow("the last opened") << tres << QStringList() << QStringList({"cartoes"}) << "viagens";
    QTest::newRow("back to one used in between") << tres << QStringList({"viagens", "cartoes"})
                                                 << QStringList({"cartoes"}) << "viagens";
    // Last use runs cartoes, avisos, viagens, so closing viagens must give avisos, although
    // cartoes was opened after it.
    QTest::newRow("the notices were the one before") << tres << QStringList({"cartoes", "avisos", "viagens"})
                                                     << QStringList({"viagens"}) << "avisos";
    // Orcamentos gives way to viagens, and viagens, closed next, to cartoes: the order of use must
    // survive the first close.
    QTest::newRow("two closed in turn") << QStringList({"avisos", "viagens", "cartoes", "orcamentos"})
                                        << QStringList({"cartoes", "viagens", "orcamentos"})
                                        << QStringList({"orcamentos", "viagens"}) << "cartoes";
    // Closing a screen that is not in front must leave the front alone.
    QTest::newRow("one closed behind the front") << tres << QStringList({"viagens", "cartoes"})
                                                 << QStringList({"viagens"}) << "cartoes";
}

void TstAnfitriaoMdi::fechoDevolveAoEcraAnterior()
{
    QFETCH(QStringList, abre);
    QFETCH(QStringList, frente);
    QFETCH(QStringList, fecha);
    QFETCH(QString, activo);
    QMainWindow janela;
    auto *area = new QMdiArea(&janela);
    janela.setCentralWidget(area);
    janela.resize(1000, 700);
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    AnfitriaoMdi anfitriao(area, &janela);
    QMap<QString, QPointer<QWidget>> ecras;
    for (const QString &n : abre)
        ecras[n] = ecra(anfitriao, n);
    for (const QString &n : frente)
        anfitriao.frente(ecras[n]);
    for (const QString &n : fecha) {
        AnfitriaoMdi::subJanela(ecras[n])->close();
        // The pointer turns null once the closed screen is destroyed; the wait runs the event
        // loop, so one close is finished before the next begins.
        QTRY_VERIFY(!ecras[n]);
    }
    QVERIFY(area->activeSubWindow());
    QCOMPARE(area->activeSubWindow()->widget()->objectName(), activo);
}

ZELVANI_TEST_MAIN(TstAnfitriaoMdi)
#include "tst_anfitriao_mdi.moc"
