// Amount arithmetic: sums that refuse to wrap, products and quotients rounded once by a named
// rule, and splits whose parts add up to the total.
#include "support/main_teste.h"
#include "util/moeda.h"

#include <QtTest>

namespace {

// These are the ends of a signed 64-bit count of ten-thousandths, 9223372036854775807 at the top.
// The bottom reaches one unit further, which is why negating it overflows while negating the top
// does not.
const char *const Maximo = "922337203685477.5807";
const char *const Minimo = "-922337203685477.5808";

// Parses a table entry exactly. A bad entry aborts the whole run, so a typing mistake in a table
// cannot pass for an arithmetic result.
Moeda m(const QString &texto)
{
    const auto v = Moeda::deTextoExacto(texto);
    if (!v)
        qFatal("bad amount in test table: %s", qPrintable(texto));
    return *v;
}

// The result's text, or "erro N" for the run-time error it raised.
template <typename F>
QString resultado(F f)
{
    // Turning the error into text lets a row expect either an amount or an error in the same
    // column. Exceptions of other types pass through and fail the test.
    try {
        return f();
    } catch (const RuntimeError &e) {
        return QStringLiteral("erro %1").arg(e.number());
    }
}

// Joins the parts with semicolons, the same form as the expected column. Trailing zeros are not
// written, so 9.10 appears as 9.1.
QString juntos(const QList<Moeda> &partes)
{
    QStringList t;
    for (const Moeda p : partes)
        t << p.textoPonto();
    return t.join(u';');
}

// The order is part of the tables: the six expected texts of a rounding row are matched to these
// entries by position.
const Arredondamento Modos[] = {Arredondamento::MeioPar,  Arredondamento::MeioLongeDoZero,
                                Arredondamento::ParaZero, Arredondamento::ParaBaixo,
                                Arredondamento::ParaCima, Arredondamento::LongeDoZero};

} // namespace

// Three table-driven tests and one that loops over combinations. Expected values are compared as
// text, so a row shows the exact decimals a caller would see.
class TstMoeda : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arredondamentos_data();
    void arredondamentos();
    void operacoes_data();
    void operacoes();
    void reparte_data();
    void reparte();
    // Has no table: it runs 6 totals against 5 weight sets at 5 precisions, 150 splits, and checks
    // properties instead of fixed answers.
    void reparteSomaOTotalPertoDaQuota();
};

// One quotient under each rule, in the order of Modos: half-even, half-away, towards zero, down,
// up, away from zero.
void TstMoeda::arredondamentos_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<QStringList>("esperados");
    // A tie needs a remainder of exactly half a unit. 0.0003 / 2 is 1.5 units, which half-even
    // takes to 2, or 0.0002; 1.005 to cents is 100.5 cents, which half-even takes down to 100, or
    // 1. Negative twins separate rounding down from rounding towards zero.
    const struct { const char *nome, *a; int divisor, dec; QStringList r; } casos[] = {
        {"half of the smallest", "0.0001", 2, 4, {"0", "0.0001", "0", "0", "0.0001", "0.0001"}},
        {"negative half of the smallest", "-0.0001", 2, 4, {"0", "-0.0001", "0", "-0.0001", "0", "-0.0001"}},
        {"half up to even", "0.0003", 2, 4, {"0.0002", "0.0002", "0.0001", "0.0001", "0.0002", "0.0002"}},
        {"negative half up to even", "-0.0003", 2, 4,
         {"-0.0002", "-0.0002", "-0.0001", "-0.0002", "-0.0001", "-0.0002"}},
        {"a third", "0.0001", 3, 4, {"0", "0", "0", "0", "0.0001", "0.0001"}},
        {"minus two thirds", "-0.0002", 3, 4, {"-0.0001", "-0.0001", "0", "-0.0001", "0", "-0.0001"}},
        {"half a cent", "1.005", 1, 2, {"1", "1.01", "1", "1", "1.01", "1.01"}},
        {"negative half a cent", "-1.005", 1, 2, {"-1", "-1.01", "-1", "-1.01", "-1", "-1.01"}},
        {"half a cent up to even", "1.015", 1, 2, {"1.02", "1.02", "1.01", "1.01", "1.02", "1.02"}},
        {"2.5 whole", "2.5", 1, 0, {"2", "3", "2", "2", "3", "3"}},
        {"-2.5 whole", "-2.5", 1, 0, {"-2", "-3", "-2", "-3", "-2", "-3"}},
        {"3.5 whole", "3.5", 1, 0, {"4", "4", "3", "3", "4", "4"}},
        {"exact stays", "-7.25", 5, 2, {"-1.45", "-1.45", "-1.45", "-1.45", "-1.45", "-1.45"}},
        {"decimals beyond four count as four", "0.0001", 2, 9, {"0", "0.0001", "0", "0", "0.0001", "0.0001"}},
        {"negative decimals count as none", "2.5", 1, -1, {"2", "3", "2", "2", "3", "3"}},
    };
    // The row carries the six results as one list, so a failure shows which position, and so which
    // rule, differs.
    for (const auto &c : casos)
        QTest::newRow(c.nome) << c.a << c.divisor << c.dec << c.r;
}

void TstMoeda::arredondamentos()
{
    QFETCH(QString, a);
    QFETCH(int, divisor);
    QFETCH(int, decimais);
    QFETCH(QStringList, esperados);
    QStringList r;
    // The cast selects the overload that divides by a whole number, not the one that divides by
    // another amount.
    for (const Arredondamento modo : Modos)
        r << m(a).divididoPor(qint64(divisor), modo, decimais).textoPonto();
    QCOMPARE(r, esperados);
}

// The `op` code selects a branch in operacoes(). `c` is the denominator and is used by "r" alone;
// rows whose operation takes no rule or precision still fill `modo` and `decimais`, which are then
// ignored.
void TstMoeda::operacoes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("c");
    QTest::addColumn<int>("modo");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<QString>("esperado");
    // The rounding rule travels through the table as an int and is cast back to the enum by the
    // test.
    const int par = int(Arredondamento::MeioPar), longe = int(Arredondamento::MeioLongeDoZero);
    // Error 6 is overflow and error 11 a zero divisor. 50 % of 0.25 is 0.125, so to cents
    // half-away gives 0.13 and half-even 0.12. In top times top over top the product is far beyond
    // 64 bits though the result fits, so the range may only be tested after dividing.
    const struct { const char *nome, *op, *a, *b, *c; int modo, dec; const char *r; } casos[] = {
        {"sum", "+", "1.5", "-2.25", "", par, 4, "-0.75"},
        {"sum of the ends", "+", Maximo, Minimo, "", par, 4, "-0.0001"},
        {"sum past the top", "+", Maximo, "0.0001", "", par, 4, "erro 6"},
        {"sum past the bottom", "+", Minimo, "-0.0001", "", par, 4, "erro 6"},
        {"added in place past the top", "+=", Maximo, "0.0001", "", par, 4, "erro 6"},
        {"difference", "-", "1.5", "2.25", "", par, 4, "-0.75"},
        {"difference past the bottom", "-", Minimo, "0.0001", "", par, 4, "erro 6"},
        {"difference past the top", "-", "0", Minimo, "", par, 4, "erro 6"},
        {"taken in place past the bottom", "-=", Minimo, "0.0001", "", par, 4, "erro 6"},
        {"negation of the top", "neg", Maximo, "", "", par, 4, "-922337203685477.5807"},
        {"negation of the bottom", "neg", Minimo, "", "", par, 4, "erro 6"},

        {"times a whole number", "x", "12.3456", "3", "", par, 4, "37.0368"},
        {"negative times negative", "x", "-12.5", "-4", "", par, 4, "50"},
        {"top times one", "x", Maximo, "1", "", par, 4, Maximo},
        {"top times two", "x", Maximo, "2", "", par, 4, "erro 6"},
        {"bottom times minus one", "x", Minimo, "-1", "", par, 4, "erro 6"},

        {"12.5 % of 10.10", "%", "10.10", "12.5", "", longe, 4, "1.2625"},
        {"12.5 % of 10.10 to cents", "%", "10.10", "12.5", "", longe, 2, "1.26"},
        {"50 % of 0.25, half away", "%", "0.25", "50", "", longe, 2, "0.13"},
        {"50 % of -0.25, half away", "%", "-0.25", "50", "", longe, 2, "-0.13"},
        {"50 % of 0.25, half to even", "%", "0.25", "50", "", par, 2, "0.12"},
        {"negative percentage", "%", "200", "-7.5", "", par, 4, "-15"},
        {"100 % of the top", "%", Maximo, "100", "", par, 4, Maximo},
        {"a little over 100 % of the top", "%", Maximo, "100.0001", "", par, 4, "erro 6"},
        {"the top % of the top", "%", Maximo, Maximo, "", par, 4, "erro 6"},
        {"-100 % of the bottom", "%", Minimo, "-100", "", par, 4, "erro 6"},

        {"a third of 100", "r", "100", "1", "3", par, 4, "33.3333"},
        {"two thirds of 100", "r", "100", "2", "3", par, 4, "66.6667"},
        {"negative denominator", "r", "50", "100", "-100", par, 4, "-50"},
        {"top times top over top", "r", Maximo, Maximo, Maximo, par, 4, Maximo},
        {"bottom times bottom over bottom", "r", Minimo, Minimo, Minimo, par, 4, Minimo},
        {"ratio past the top", "r", Maximo, "2", "1", par, 4, "erro 6"},
        {"zero denominator", "r", "1", "1", "0", par, 4, "erro 11"},

        {"100 by 3", "/n", "100", "3", "", par, 4, "33.3333"},
        {"100 by 3 to cents", "/n", "100", "3", "", par, 2, "33.33"},
        {"-100 by 3 to cents, down", "/n", "-100", "3", "", int(Arredondamento::ParaBaixo), 2, "-33.34"},
        {"bottom by one", "/n", Minimo, "1", "", par, 4, Minimo},
        {"bottom by minus one", "/n", Minimo, "-1", "", par, 4, "erro 6"},
        {"by zero", "/n", "100", "0", "", par, 4, "erro 11"},

        {"1 by 3", "/m", "1", "3", "", par, 4, "0.3333"},
        {"2 by 3", "/m", "2", "3", "", par, 4, "0.6667"},
        {"negative by amount", "/m", "-7.5", "2.5", "", par, 4, "-3"},
        {"1 by the smallest", "/m", "1", "0.0001", "", par, 4, "10000"},
        {"top by the smallest", "/m", Maximo, "0.0001", "", par, 4, "erro 6"},
        {"top by itself", "/m", Maximo, Maximo, "", par, 4, "1"},
        {"by a zero amount", "/m", "10", "0", "", par, 4, "erro 11"},
    };
    for (const auto &c : casos)
        QTest::newRow(c.nome) << c.op << c.a << c.b << c.c << c.modo << c.dec << c.r;
}

void TstMoeda::operacoes()
{
    QFETCH(QString, op);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, c);
    QFETCH(int, modo);
    QFETCH(int, decimais);
    QFETCH(QString, esperado);
    const auto r = static_cast<Arredondamento>(modo);
    // The lambda captures by reference and runs at once, so an overflow or a zero divisor in any
    // branch comes back as an "erro N" text.
    const QString obtido = resultado([&]() -> QString {
        Moeda x = m(a);
        if (op == u"+")
            return (x + m(b)).textoPonto();
        // The in-place forms have their own branches because they modify `x`; their result must
        // match the plain sum and still refuse to wrap.
        if (op == u"+=")
            return (x += m(b)).textoPonto();
        if (op == u"-")
            return (x - m(b)).textoPonto();
        if (op == u"-=")
            return (x -= m(b)).textoPonto();
        if (op == u"neg")
            return (-x).textoPonto();
        // The factor is read as a whole number, so `b` must not hold decimals in these rows. The
        // percentage branch below reads it as an amount, which allows 12.5.
        if (op == u"x")
            return x.vezes(b.toLongLong()).textoPonto();
        if (op == u"%")
            return x.vezesPercentagem(m(b), r, decimais).textoPonto();
        // Multiplies by `b` and divides by `c` in one step, rounding once: 100 times 2 over 3
        // gives 66.6667, whereas rounding 100 / 3 first and then doubling would give 66.6666.
        if (op == u"r")
            return x.vezesRazao(m(b), m(c), r, decimais).textoPonto();
        if (op == u"/n")
            return x.divididoPor(b.toLongLong(), r, decimais).textoPonto();
        // Reached by "/m", division by an amount, and by any code not handled above, so a new
        // operation needs its own branch before this line.
        return x.divididoPor(m(b), r, decimais).textoPonto();
    });
    QCOMPARE(obtido, esperado);
}

// A split shares out the total by weight and must lose nothing to rounding. The rows cover who
// receives the leftover units, zero and negative weights, empty lists and totals at both ends of
// the range.
void TstMoeda::reparte_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("pesos");
    QTest::addColumn<bool>("pesosMoeda"); // weights read as amounts rather than whole numbers
    // Sets the unit in which shares are handed out. A total finer than that still adds up: 100.005
    // in cents starts as three times 33.33, and of the 0.015 left one cent goes to the last part
    // and 0.005 to the one before.
    QTest::addColumn<int>("decimais");
    QTest::addColumn<QString>("esperado");
    // Leftover units go to the largest remainders, later parts first on a tie. 1 over 2;3;2 is
    // 28.57, 42.86 and 28.57 cents: cut to 28, 42 and 28, two cents remain, one for the middle
    // part and one for the last, giving 0.28;0.43;0.29. For 100 over six, four cents remain and go
    // to the last four.
    const struct { const char *nome, *total, *pesos; bool moeda; int dec; const char *r; } casos[] = {
        {"100 over three equal weights", "100", "1;1;1", false, 2, "33.33;33.33;33.34"},
        {"100 over nine", "100", "1;1;1;1;1;1;1;1;1", false, 2, "11.11;11.11;11.11;11.11;11.11;11.11;11.11;11.11;11.12"},
        {"100 over eleven", "100", "1;1;1;1;1;1;1;1;1;1;1", false, 2,
         "9.09;9.09;9.09;9.09;9.09;9.09;9.09;9.09;9.09;9.09;9.1"},
        {"100 over six", "100", "1;1;1;1;1;1", false, 2, "16.66;16.66;16.67;16.67;16.67;16.67"},
        {"-100 over three", "-100", "1;1;1", false, 2, "-33.33;-33.33;-33.34"},
        {"unequal weights", "10", "1;2", false, 2, "3.33;6.67"},
        {"largest rest first", "1", "2;3;2", false, 2, "0.28;0.43;0.29"},
        {"amount weights", "1000", "12.5;87.5", true, 2, "125;875"},
        {"amount weights of percentages", "10.10", "33.33;33.33;33.34", true, 2, "3.36;3.37;3.37"},
        {"zero weights get nothing", "100", "0;1;0;1", false, 2, "0;50;0;50"},
        {"one cent past zero weights", "0.01", "1;0;1", false, 2, "0;0;0.01"},
        {"zero total", "0", "1;2", false, 2, "0;0"},
        {"all weights zero, zero total", "0", "0;0;0", false, 2, "0;0;0"},
        {"all weights zero", "100", "0;0", false, 2, "erro 11"},
        {"no weights, zero total", "0", "", false, 2, ""},
        {"no weights", "100", "", false, 2, "erro 11"},
        {"negative weight", "100", "1;-1;2", false, 2, "erro 5"},
        {"negative amount weight", "100", "1;-0.01", true, 2, "erro 5"},
        {"finer total", "100.005", "1;1;1", false, 2, "33.33;33.335;33.34"},
        {"four decimals", "1", "1;1;1", false, 4, "0.3333;0.3333;0.3334"},
        {"whole units", "10", "1;1;1", false, 0, "3;3;4"},
        {"the top in halves", Maximo, "1;1", false, 4, "461168601842738.7903;461168601842738.7904"},
        {"the bottom in halves", Minimo, "1;1", false, 4, "-461168601842738.7904;-461168601842738.7904"},
        {"largest weights", "1", "9223372036854775807;9223372036854775807", false, 2, "0.5;0.5"},
        {"largest amount weights", Maximo, "922337203685477.5807;0.0001", true, 4, "922337203685477.5806;0.0001"},
    };
    // Two weights of 9223372036854775807 already add up to more than 64 bits hold, so those rows
    // also exercise the sum of the weights.
    for (const auto &c : casos)
        QTest::newRow(c.nome) << c.total << c.pesos << c.moeda << c.dec << c.r;
}

void TstMoeda::reparte()
{
    QFETCH(QString, total);
    QFETCH(QString, pesos);
    QFETCH(bool, pesosMoeda);
    QFETCH(int, decimais);
    QFETCH(QString, esperado);
    // Skipping empty pieces turns a blank weights text into an empty list; otherwise it would
    // split into one blank weight.
    const QStringList textos = pesos.split(u';', Qt::SkipEmptyParts);
    const QString obtido = resultado([&] {
        QList<Moeda> partes;
        if (pesosMoeda) {
            QList<Moeda> p;
            for (const QString &t : textos)
                p << m(t);
            // The leading `::` is required: inside this class the plain name means the test slot,
            // which hides the free function. The element type of the list chooses between amount
            // weights and whole-number weights.
            partes = ::reparte(m(total), p, decimais);
        } else {
            QList<qint64> p;
            for (const QString &t : textos)
                p << t.toLongLong();
            partes = ::reparte(m(total), p, decimais);
        }
        // Checked before joining, so a wrong number of parts is reported as a count and not as a
        // confusing text difference.
        if (partes.size() != textos.size())
            return QStringLiteral("%1 parts").arg(partes.size());
        return juntos(partes);
    });
    QCOMPARE(obtido, esperado);
}

// Whatever the total and weights: the parts add up to the total, and each lies within one unit
// of its exact share (share x weights is compared in whole ten-thousandths, exactly).
void TstMoeda::reparteSomaOTotalPertoDaQuota()
{
    // Mixes a total too small to give every weight a cent, negative amounts, four-decimal amounts
    // and both ends of the range.
    const char *const totais[] = {"0.07", "-1000.0001", "12345.6789", "99.99", Maximo, Minimo};
    // Includes a zero weight, a very uneven pair and seven equal weights, whose shares rarely come
    // out even.
    const QList<qint64> conjuntos[] = {{1, 1, 1, 1, 1, 1, 1}, {3, 0, 5, 7}, {1, 1000000}, {9, 1}, {2, 2, 2, 3}};
    for (const char *t : totais) {
        const Moeda total = m(QString::fromLatin1(t));
        for (const QList<qint64> &pesos : conjuntos) {
            for (int dec = 0; dec <= 4; ++dec) {
                const QList<Moeda> partes = ::reparte(total, pesos, dec);
                QCOMPARE(partes.size(), pesos.size());
                // The products below multiply a raw amount near the 64-bit limit by as much as
                // 1000001, which would overflow qint64.
                __int128 soma = 0, somaPesos = 0;
                for (const qint64 p : pesos)
                    somaPesos += p;
                // The size of one unit in raw ten-thousandths: 10000 for whole numbers, 100 for
                // cents and 1 at four decimals.
                const __int128 unidade = dec >= 4 ? 1 : (dec == 3 ? 10 : dec == 2 ? 100 : dec == 1 ? 1000 : 10000);
                for (qsizetype i = 0; i < partes.size(); ++i) {
                    soma += partes[i].bruto();
                    // Compares part times the sum of weights with total times weight, avoiding a
                    // division that would itself round. For 33.34 out of 100 over three equal
                    // weights: 333400 * 3 - 1000000 = 200, under the limit of 100 * 3 = 300.
                    const __int128 desvio = __int128(partes[i].bruto()) * somaPesos - __int128(total.bruto()) * pesos[i];
                    const __int128 limite = unidade * somaPesos;
                    // Strict on both sides, so a part that is a full unit away from its share
                    // fails.
                    QVERIFY2(desvio < limite && desvio > -limite,
                             qPrintable(QStringLiteral("%1 part %2 at %3 decimals").arg(QString::fromLatin1(t)).arg(i).arg(dec)));
                    // The bound alone would let a zero weight receive something smaller than a
                    // unit, so it is required to get exactly nothing.
                    if (pesos[i] == 0)
                        QCOMPARE(partes[i], Moeda());
                }
                // The sum has no tolerance: one ten-thousandth lost or gained across the parts
                // fails the test.
                QVERIFY(soma == total.bruto());
            }
        }
    }
}

// Amounts need no widgets or screen, so this test uses the main without a GUI.
ZELVANI_TEST_GUILESS_MAIN(TstMoeda)
#include "tst_moeda.moc"
