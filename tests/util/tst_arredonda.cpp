// The program's own rounding: the sixteen modes of the amount rounding, the five of the
// module procedures, and the floating versions that read the value's plain text.
#include "support/main_teste.h"
#include "support/regionais_guard.h"
#include "util/arredonda.h"
#include "util/ediv.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// Turns a table's text into an amount without any rounding, so the expected values rest on exactly
// the digits written. A text that is not a valid amount ends the whole run through qFatal instead
// of failing one row, so a mistyped table entry can't pass for a rounding error.
Moeda m(const QString &texto)
{
    const auto v = Moeda::deTextoExacto(texto);
    if (!v)
        qFatal("bad amount in test table: %s", qPrintable(texto));
    return *v;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// The two amount procedures number their modes differently: mode 2 goes to tens in
// EDiv::ArredondaVal but rounds down in Arredonda_Moeda, so rows can't be moved from one table to
// the other.
class TstArredonda : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modo1_data();
    void modo1();
    void modos_data();
    void modos();
    void resultsBeyondRangeLeaveAmount();
    void arredondaMoeda_data();
    void arredondaMoeda();
    void arredondaDouble_data();
    void arredondaDouble();
    void arredondaSingle();
    void doubleAgreesWithAmount();
};

void TstArredonda::modo1_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("esperado");
    // Halves at zero places go up towards plus infinity (-2.5 gives -2), but from one place on
    // they go away from zero (-2.25 to one place gives -2.3). A negative d counts as zero, and a d
    // beyond the amount's four decimals changes nothing. Expected texts carry no trailing zeros,
    // so 999.995 to two places is "1000", and -0.5 gives "0" without a sign.
    const struct { const char *x; int d; const char *r; } casos[] = {
        {"2.5", 0, "3"}, {"3.5", 0, "4"}, {"-2.5", 0, "-2"}, {"-3.5", 0, "-3"}, {"2.4", 0, "2"},
        {"-2.6", 0, "-3"}, {"2.25", 1, "2.3"}, {"2.45", 1, "2.5"}, {"-2.25", 1, "-2.3"}, {"1.005", 2, "1.01"},
        {"-1.005", 2, "-1.01"}, {"2.344", 2, "2.34"}, {"999.995", 2, "1000"}, {"0.0005", 3, "0.001"},
        {"2.5", 2, "2.5"}, {"1234.5678", 4, "1234.5678"}, {"0.5", 0, "1"}, {"-0.5", 0, "0"}, {"1.5", 0, "2"},
        {"-1.5", 0, "-1"}, {"0.125", 2, "0.13"}, {"0.135", 2, "0.14"}, {"1.2345", 3, "1.235"},
        {"-1.2345", 3, "-1.235"}, {"1.0035", 2, "1"}, {"1.2345", 9, "1.2345"}, {"2.5", -1, "3"},
        {"7", 0, "7"},
    };
    for (const auto &c : casos)
        QTest::addRow("%s a %d", c.x, c.d) << c.x << c.d << c.r;
}

void TstArredonda::modo1()
{
    QFETCH(QString, x);
    QFETCH(int, d);
    QFETCH(QString, esperado);
    // The rounding reads no regional value: the same under either preset.
    for (const DefRegionais &r : {RegionaisGuard::diaMesAno(), RegionaisGuard::mesDiaAno()}) {
        RegionaisGuard guard(r);
        QCOMPARE(EDiv::ArredondaVal(m(x), d, 1).textoPonto(), esperado);
    }
}

void TstArredonda::modos_data()
{
    QTest::addColumn<int>("modo");
    QTest::addColumn<QString>("x");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("esperado");
    // Mode 0 returns the amount as it is. Modes 2 to 4 round to tens, hundreds and thousands after
    // first rounding to d places: 124.9 at d 0 becomes 125 and then 130, while 124.46 at d 2 goes
    // to 120. Modes 5 to 8 cut, and 9 to 12 move away from zero, at d places, tens, hundreds and
    // thousands, with no rounding beforehand: 1999.5 in mode 8 gives 1000. Modes 13 to 15 round,
    // move away or cut to whole numbers whatever d is. Negative modes act as 1, and those above 15
    // as 5.
    const struct { int modo; const char *x; int d; const char *r; } casos[] = {
        {0, "1.2345", 2, "1.2345"}, {0, "-0.0001", 0, "-0.0001"},
        {2, "124.4", 0, "120"}, {2, "124.9", 0, "130"}, {2, "2.5", 0, "0"}, {2, "45", 0, "50"},
        {2, "124.46", 2, "120"}, {2, "-124.9", 0, "-130"},
        {3, "149.5", 0, "200"}, {3, "1249.99", 2, "1200"}, {3, "1250", 0, "1300"},
        {4, "45", 0, "0"}, {4, "1500", 0, "2000"}, {4, "1499.99", 2, "1000"}, {4, "1499.5", 0, "2000"},
        {5, "2.349", 2, "2.34"}, {5, "-2.349", 2, "-2.34"}, {5, "2.5", 2, "2.5"}, {5, "2.9", 0, "2"},
        {6, "1239.99", 2, "1230"}, {7, "1299", 0, "1200"}, {8, "1999.5", 0, "1000"}, {6, "-1239.99", 0, "-1230"},
        {9, "0.191", 2, "0.2"}, {9, "0.19", 2, "0.19"}, {9, "9.995", 2, "10"}, {9, "2.1", 0, "3"}, {9, "2", 0, "2"},
        {9, "-0.191", 2, "-0.2"},
        {10, "120", 0, "120"}, {10, "120.01", 0, "130"}, {10, "120.01", 2, "130"}, {11, "101", 0, "200"},
        {12, "0", 0, "0"}, {12, "45", 0, "1000"}, {12, "1000", 0, "1000"}, {12, "1000.0001", 4, "2000"},
        {10, "-121", 0, "-130"},
        {13, "2.5", 2, "3"}, {13, "-2.5", 2, "-3"}, {13, "2.4999", 4, "2"},
        {14, "2.9", 3, "2"}, {14, "-2.9", 3, "-2"},
        {15, "2.0001", 4, "3"}, {15, "2", 0, "2"}, {15, "-2.3", 1, "-3"},
        {-1, "-2.5", 0, "-2"}, {-7, "2.25", 1, "2.3"}, {16, "2.349", 2, "2.34"}, {99, "-2.9", 0, "-2"},
    };
    for (const auto &c : casos)
        QTest::addRow("modo %d, %s a %d", c.modo, c.x, c.d) << c.modo << c.x << c.d << c.r;
}

void TstArredonda::modos()
{
    QFETCH(int, modo);
    QFETCH(QString, x);
    QFETCH(int, d);
    // QTEST fetches the "esperado" column itself, which is why that column has no QFETCH here.
    QTEST(EDiv::ArredondaVal(m(x), d, modo).textoPonto(), "esperado");
}

// When the rounded value doesn't fit the amount type, the amount comes back untouched, with all
// its decimals, neither wrapped nor clamped to a rounder figure. Results that do fit are still
// rounded at the very ends of the range: two places turn .5807 into .58, which lies inside it.
void TstArredonda::resultsBeyondRangeLeaveAmount()
{
    const Moeda max = Moeda::maximo(), min = Moeda::minimo();
    QCOMPARE(EDiv::ArredondaVal(max, 3, 1), max);   // .5807 would round to .581
    // Moving up to the next thousand would need 922337203686000, above the maximum.
    QCOMPARE(EDiv::ArredondaVal(max, 0, 12), max);
    QCOMPARE(EDiv::ArredondaVal(min, 0, 9), min);
    QCOMPARE(EDiv::ArredondaVal(max, 2, 1).textoPonto(), QStringLiteral("922337203685477.58"));
    QCOMPARE(EDiv::ArredondaVal(min, 2, 1).textoPonto(), QStringLiteral("-922337203685477.58"));
    QCOMPARE(EDiv::ArredondaVal(min, 0, 14).textoPonto(), QStringLiteral("-922337203685477"));
    QCOMPARE(Arredonda_Moeda(max, 0, 3), max);
}

void TstArredonda::arredondaMoeda_data()
{
    QTest::addColumn<int>("modo");
    QTest::addColumn<QString>("x");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("esperado");
    // Mode 1 rounds halves as the first mode of ArredondaVal does. Mode 2 goes towards minus
    // infinity (-2.3 at zero places gives -3), mode 3 away from zero, and mode 4 leaves the amount
    // alone. Other modes, negative ones included, cut: -2.9 in mode -1 gives -2. A negative d
    // counts as zero.
    const struct { int modo; const char *x; int d; const char *r; } casos[] = {
        {1, "10.125", 2, "10.13"}, {1, "-10.125", 2, "-10.13"}, {1, "10.12", 2, "10.12"}, {1, "2.5", 0, "3"},
        {1, "-2.5", 0, "-2"},
        {2, "2.259", 2, "2.25"}, {2, "-2.25", 1, "-2.3"}, {2, "-2.3", 0, "-3"}, {2, "2.25", 2, "2.25"},
        {2, "-0.0001", 3, "-0.001"},
        {3, "2.231", 2, "2.24"}, {3, "-2.231", 2, "-2.24"}, {3, "2.23", 2, "2.23"}, {3, "0.0001", 0, "1"},
        {3, "2.5", -2, "3"},
        {4, "2.259", 0, "2.259"},
        {0, "2.259", 2, "2.25"}, {5, "-2.259", 2, "-2.25"}, {-1, "-2.9", 0, "-2"},
    };
    for (const auto &c : casos)
        QTest::addRow("modo %d, %s a %d", c.modo, c.x, c.d) << c.modo << c.x << c.d << c.r;
}

void TstArredonda::arredondaMoeda()
{
    QFETCH(int, modo);
    QFETCH(QString, x);
    QFETCH(int, d);
    QTEST(Arredonda_Moeda(m(x), d, modo).textoPonto(), "esperado");
}

void TstArredonda::arredondaDouble_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("modo");
    QTest::addColumn<double>("esperado");
    QTest::newRow("meio sobe") << 2.5 << 0 << 1 << 3.0;
    QTest::newRow("meio negativo a zero casas") << -2.5 << 0 << 1 << -2.0;
    // The double nearest to 1.005 lies slightly below it, so rounding its binary value would give
    // 1. The shortest decimal text, 1.005, is a true half and goes up to 1.01.
    QTest::newRow("1.005 pelo texto") << 1.005 << 2 << 1 << 1.01;
    QTest::newRow("2.675 pelo texto") << 2.675 << 2 << 1 << 2.68;
    QTest::newRow("-1.005 pelo texto") << -1.005 << 2 << 1 << -1.01;
    QTest::newRow("mais casas do que tem") << 0.1 << 5 << 1 << 0.1;
    QTest::newRow("para baixo negativo") << -2.25 << 1 << 2 << -2.3;
    QTest::newRow("afasta-se de zero") << 2.231 << 2 << 3 << 2.24;
    QTest::newRow("corta") << -2.259 << 2 << 5 << -2.25;
    // Moving away from zero must notice even a digit twenty places down, while ordinary rounding
    // of the same value gives zero.
    QTest::newRow("fraccao minuscula para cima") << 1e-20 << 2 << 3 << 0.01;
    QTest::newRow("fraccao minuscula arredonda") << 1e-20 << 2 << 1 << 0.0;
    QTest::newRow("mais de 4 casas") << 1.0000005 << 6 << 1 << 1.000001;
    QTest::newRow("muito grande fica") << 1e300 << 2 << 1 << 1e300;
    QTest::newRow("inalterado") << 2.259 << 0 << 4 << 2.259;
}

void TstArredonda::arredondaDouble()
{
    QFETCH(double, x);
    QFETCH(int, d);
    QFETCH(int, modo);
    // This comparison of doubles is a fuzzy one, with a relative tolerance of about 1e-12, enough
    // to tell the table's results from their unrounded inputs. The exact comparison is made in
    // doubleAgreesWithAmount.
    QTEST(Arredonda_Double(x, d, modo), "esperado");
    // NaN and infinity have no decimal digits to round and must come back as they are. These two
    // checks don't depend on the row.
    QVERIFY(std::isnan(Arredonda_Double(std::numeric_limits<double>::quiet_NaN(), 2, 1)));
    QCOMPARE(Arredonda_Double(std::numeric_limits<double>::infinity(), 2, 1), std::numeric_limits<double>::infinity());
}

void TstArredonda::arredondaSingle()
{
    // A Single's plain text has 7 digits: 2.675f and 9.995f are exact halves there.
    QCOMPARE(Arredonda_Single(2.675f, 2, 1), 2.68f);
    // The carry runs through every digit: 9.995 becomes 10.00.
    QCOMPARE(Arredonda_Single(9.995f, 2, 1), 10.0f);
    QCOMPARE(Arredonda_Single(0.125f, 2, 1), 0.13f);
    QCOMPARE(Arredonda_Single(-0.5f, 0, 1), 0.0f);
    QCOMPARE(Arredonda_Single(1.2344f, 3, 1), 1.234f); // no nudge moves a value that is not a half
    QCOMPARE(Arredonda_Single(-2.25f, 1, 2), -2.3f);
}

// The floating procedures read the value's decimal text and must land where the amount
// rounding lands for every amount of four decimals.
void TstArredonda::doubleAgreesWithAmount()
{
    // Covers -3.0000 to 3.0000 in steps of 0.0001, so halves on both sides of zero are met at each
    // number of places below four.
    for (qint64 bruto = -30000; bruto <= 30000; ++bruto) {
        const Moeda x = Moeda::deBruto(bruto);
        // Both operands are exact, so the division gives the double nearest to the decimal amount,
        // the same one its text would parse to. Building it by adding 0.0001 repeatedly would
        // gather error and change the digits read.
        const double xd = double(bruto) / 10000.0;
        for (int d = 0; d <= 4; ++d) {
            // Mode 4 is absent because it returns its input; mode 5 stands for the modes that cut.
            for (int modo : {1, 2, 3, 5}) {
                const double esperado = Arredonda_Moeda(x, d, modo).textoPonto().toDouble();
                const double obtido = Arredonda_Double(xd, d, modo);
                // Compared bit for bit in effect, with only the two signed zeros counting as
                // equal: both sides should be the double nearest to the same decimal.
                if (obtido != esperado)
                    QFAIL(qPrintable(QStringLiteral("%1 a %2 casas, modo %3: %4, esperado %5")
                                         .arg(x.textoPonto()).arg(d).arg(modo)
                                         .arg(obtido, 0, 'g', 17).arg(esperado, 0, 'g', 17)));
            }
        }
    }
}

ZELVANI_TEST_GUILESS_MAIN(TstArredonda)
#include "tst_arredonda.moc"
