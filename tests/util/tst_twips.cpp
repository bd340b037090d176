// Measures: twips and the pixels of a screen on both axes, and the rounding that makes a
// measure whole (halves to even).
#include "support/main_teste.h"
#include "util/arredonda.h"
#include "util/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <limits>

// Expected values are worked out from the DPI the widget or screen reports, so the tests hold on
// screens of different densities. An inch is 1440 twips, which ties pixels to twips on each axis.
// ArredondaPar is checked first by itself, then used to build the expected rectangle.
class TstTwips : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arredondaPar_data();
    void arredondaPar();
    void ambosOsEixos();
    void semJanelaOEcraPrincipal();
    void extremosNaoDaoVolta();
};

void TstTwips::arredondaPar_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<double>("esperado");
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("3.5") << 3.5 << 4.0;
    // The result may be a negative zero, which compares equal to 0.0.
    QTest::newRow("-0.5") << -0.5 << 0.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("just under a half") << 2.4999999 << 2.0;
    QTest::newRow("just over a half") << 2.5000001 << 3.0;
    QTest::newRow("negative just over") << -2.5000001 << -3.0;
    QTest::newRow("whole") << 7.0 << 7.0;
    // Just below 2^52, where doubles are 0.5 apart, so the half is still exact. The whole number
    // under it is odd, so it goes up.
    QTest::newRow("large half") << 4503599627370495.5 << 4503599627370496.0;
}

void TstTwips::arredondaPar()
{
    QFETCH(double, valor);
    QFETCH(double, esperado);
    QCOMPARE(ArredondaPar(valor), esperado);
}

void TstTwips::ambosOsEixos()
{
    QWidget w;
    const int dx = w.logicalDpiX(), dy = w.logicalDpiY();
    QCOMPARE(Twips::dpi(&w, Qt::Horizontal), dx);
    QCOMPARE(Twips::dpi(&w, Qt::Vertical), dy);
    QCOMPARE(Twips::paraPixels(&w, 1440, Qt::Horizontal), dx);
    QCOMPARE(Twips::paraPixels(&w, 2880, Qt::Vertical), 2 * dy);
    QCOMPARE(Twips::dePixels(&w, dx, Qt::Horizontal), 1440);
    QCOMPARE(Twips::dePixels(&w, -dy, Qt::Vertical), -1440);
    // Each measure on its own axis, each rounded once.
    const QRect t(100, 200, 8400, 3075);
    // At 96 DPI, 100 twips are 6.67 pixels and give 7, and 200 are 13.33 and give 13. Width and
    // height are converted as lengths, not as the difference of rounded edges.
    const auto h = [&](int v) { return int(ArredondaPar(v * double(dx) / 1440)); };
    const auto v = [&](int n) { return int(ArredondaPar(n * double(dy) / 1440)); };
    QCOMPARE(Twips::paraPixels(&w, t), QRect(h(100), v(200), h(8400), v(3075)));
    // Back from pixels is the same number of twips whenever a pixel is a whole number of them.
    if (1440 % dx == 0)
        for (int px = -50; px <= 50; ++px)
            QCOMPARE(Twips::paraPixels(&w, Twips::dePixels(&w, px, Qt::Horizontal), Qt::Horizontal), px);
}

void TstTwips::semJanelaOEcraPrincipal()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    QVERIFY(s);
    // Without a widget the primary screen answers, its fractional DPI rounded to a whole number.
    QCOMPARE(Twips::dpi(nullptr, Qt::Horizontal), qRound(s->logicalDotsPerInchX()));
    QCOMPARE(Twips::dpi(nullptr, Qt::Vertical), qRound(s->logicalDotsPerInchY()));
}

void TstTwips::extremosNaoDaoVolta()
{
    QWidget w;
    constexpr int maior = std::numeric_limits<int>::max(), menor = std::numeric_limits<int>::min();
    // Below 1440 DPI a pixel is more than one twip, so the extremes do not fit in an int and must
    // stop at its limits.
    if (w.logicalDpiX() < 1440) {
        QCOMPARE(Twips::dePixels(&w, maior, Qt::Horizontal), maior);
        QCOMPARE(Twips::dePixels(&w, menor, Qt::Horizontal), menor);
    }
    // The product with the DPI overflows 32 bits before the division; a wrapped result could
    // change sign.
    QVERIFY(Twips::paraPixels(&w, maior, Qt::Vertical) > 0);
    QVERIFY(Twips::paraPixels(&w, menor, Qt::Vertical) < 0);
}

ZELVANI_TEST_MAIN(TstTwips)
#include "tst_twips.moc"
