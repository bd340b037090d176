// Wide amounts: reading the server's numeric(38,4) text, the bound of the program's amounts,
// sums at the edge of the range, the display beyond a Moeda and the percentage, which must agree
// with Moeda's own wherever that one has a result.
#include "support/main_teste.h"
#include "support/regionais_guard.h"

#include "util/ediv.h"
#include "util/quantia_larga.h"

#include <QtTest>

namespace {

// Stands for an empty optional in the tables; no amount is written like this, so a missing result
// cannot be mistaken for one.
const QString Nada = QStringLiteral("<nada>");

QString textoOuNada(const std::optional<QuantiaLarga> &q) { return q ? q->textoPonto() : Nada; }
// Reads without checking, so it may only be given texts that are known to be valid amounts.
QuantiaLarga ql(const char *t) { return *QuantiaLarga::deTextoExacto(QString::fromLatin1(t)); }

// 38 nines, four of them decimals: the largest numeric(38,4).
const char *const Maior = "9999999999999999999999999999999999.9999";

} // namespace

// The tables hold amounts as text and go through deTextoExacto, so leitura() covers the ground the
// other tests stand on. The two tests named after Moeda need no table of results: they take
// Moeda's own answer as the expected one.
class TstQuantiaLarga : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leitura_data();
    void leitura();
    void limiteDaMoeda_data();
    void limiteDaMoeda();
    void somas_data();
    void somas();
    void textoRegional_data();
    void textoRegional();
    void textoIgualAoDaMoeda();
    void percentagem_data();
    void percentagem();
    void percentagemIgualADaMoeda();
};

// The expected text is the shortest form: no plus sign, no leading or trailing zeros, and no minus
// on zero.
void TstQuantiaLarga::leitura_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("inteiro") << "10" << "10";
    QTest::newRow("casas do servidor") << "1800000000000000.0000" << "1800000000000000";
    QTest::newRow("fracção") << "-12.3400" << "-12.34";
    QTest::newRow("sinal mais") << "+0.0001" << "0.0001";
    QTest::newRow("menos zero") << "-0.0000" << "0";
    QTest::newRow("maior numeric(38,4)") << Maior << Maior;
    QTest::newRow("menor numeric(38,4)") << "-9999999999999999999999999999999999.9999"
                                         << "-9999999999999999999999999999999999.9999";
    QTest::newRow("zeros à esquerda não contam") << "000000000000000000000000000000000000001.5" << "1.5";
    // One integer digit more than the 34 of Maior. The row above has many more characters, but its
    // leading zeros are dropped before the digits are counted.
    QTest::newRow("35 algarismos inteiros") << "10000000000000000000000000000000000" << Nada;
    QTest::newRow("cinco casas") << "1.00001" << Nada;
    // A fifth decimal is accepted when it is zero, since nothing is lost; 1.00001 is refused and
    // not rounded.
    QTest::newRow("cinco casas, a última zero") << "1.00010" << "1.0001";
    QTest::newRow("expoente") << "1e5" << Nada;
    QTest::newRow("vazio") << "" << Nada;
    QTest::newRow("só sinal") << "-" << Nada;
    // These are digits to Unicode, and so to QChar::isDigit(), but only 0 to 9 are accepted.
    QTest::newRow("algarismos árabes") << QString::fromUtf8("\u0661\u0662") << Nada;
    QTest::newRow("NaN") << "NaN" << Nada;
}

void TstQuantiaLarga::leitura()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(textoOuNada(QuantiaLarga::deTextoExacto(texto)), esperado);
}

// In ten-thousandths the bounds are those of a signed 64-bit integer, 2^63 - 1 above and -2^63
// below, so the negative side reaches one step further.
void TstQuantiaLarga::limiteDaMoeda_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("cabe");
    QTest::newRow("maior Moeda") << "922337203685477.5807" << true;
    QTest::newRow("um décimo de milésimo acima") << "922337203685477.5808" << false;
    QTest::newRow("menor Moeda") << "-922337203685477.5808" << true;
    QTest::newRow("um décimo de milésimo abaixo") << "-922337203685477.5809" << false;
    QTest::newRow("duas linhas de 9x10^14") << "1800000000000000" << false;
    // In ten-thousandths this is exactly 2^64, whose low 64 bits are all zero; a check of the low
    // half alone would take it for 0.
    QTest::newRow("acima de 2^64") << "1844674407370955.1616" << false;
}

void TstQuantiaLarga::limiteDaMoeda()
{
    QFETCH(QString, texto);
    QFETCH(bool, cabe);
    const QuantiaLarga q = *QuantiaLarga::deTextoExacto(texto);
    QCOMPARE(q.cabeNaMoeda(), cabe);
    // paraMoeda() is only dereferenced where the amount fits.
    if (cabe)
        QCOMPARE(q.paraMoeda()->textoPonto(), texto);
}

void TstQuantiaLarga::somas_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("soma");
    QTest::addColumn<QString>("diferenca");
    QTest::newRow("dois meses de 9x10^14") << "900000000000000" << "900000000000000" << "1800000000000000" << "0";
    QTest::newRow("a maior Moeda e mais um") << "922337203685477.5807" << "0.0001" << "922337203685477.5808"
                                             << "922337203685477.5806";
    // The sum leaves the range while the difference stays inside; the next row has it the other
    // way round.
    QTest::newRow("o maior e mais um") << Maior << "0.0001" << Nada << "9999999999999999999999999999999999.9998";
    QTest::newRow("o menor e menos o maior") << "-9999999999999999999999999999999999.9999" << Maior << "0" << Nada;
}

void TstQuantiaLarga::somas()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, soma);
    QFETCH(QString, diferenca);
    const QuantiaLarga x = *QuantiaLarga::deTextoExacto(a), y = *QuantiaLarga::deTextoExacto(b);
    QCOMPARE(textoOuNada(x.mais(y)), soma);
    QCOMPARE(textoOuNada(x.menos(y)), diferenca);
    // A running sum once beyond stays beyond.
    std::optional<QuantiaLarga> s = x;
    acumula(s, y);
    // Taking 1 away would bring the largest amount plus 0.0001 back into range, so this shows that
    // acumula does not revive an empty sum.
    acumula(s, QuantiaLarga(Moeda::deInteiro(-1)));
    QCOMPARE(s.has_value(), soma != Nada);
}

// With one or more decimals a half moves away from zero; with none it moves up, toward the larger
// number. So -0.125 shows as -0.13 at two decimals, while -0.5 shows as 0 at none, here on amounts
// beyond a Moeda.
void TstQuantiaLarga::textoRegional_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("duas linhas de 9x10^14") << "1800000000000000" << 2 << "1.800.000.000.000.000,00";
    QTest::newRow("negativo") << "-1800000000000000.5" << 2 << "-1.800.000.000.000.000,50";
    QTest::newRow("meio sobe") << "1800000000000000.125" << 2 << "1.800.000.000.000.000,13";
    QTest::newRow("meio negativo afasta-se do zero") << "-1800000000000000.125" << 2
                                                     << "-1.800.000.000.000.000,13";
    // .9951 rounds to 1.00, and the carry runs through all the nines of the integer part.
    QTest::newRow("transporte para as unidades") << "1999999999999999.9951" << 2 << "2.000.000.000.000.000,00";
    QTest::newRow("uma casa") << "1800000000000000.04" << 1 << "1.800.000.000.000.000,0";
    QTest::newRow("sem casas, meio sobe") << "1800000000000000.5" << 0 << "1.800.000.000.000.001";
    QTest::newRow("sem casas, meio negativo vai para o zero") << "-1800000000000000.5" << 0
                                                              << "-1.800.000.000.000.000";
    QTest::newRow("quatro casas") << "1800000000000000.0001" << 4 << "1.800.000.000.000.000,0001";
    // Rounding gives 10^34, which has 35 integer digits and could not be read back as an amount;
    // the display must still manage it.
    QTest::newRow("o maior") << Maior << 2 << "10.000.000.000.000.000.000.000.000.000.000.000,00";
}

void TstQuantiaLarga::textoRegional()
{
    QFETCH(QString, valor);
    QFETCH(int, decimais);
    QFETCH(QString, esperado);
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    QCOMPARE(QuantiaLarga::deTextoExacto(valor)->textoRegional(decimais), esperado);
}

void TstQuantiaLarga::textoIgualAoDaMoeda()
{
    // Within a Moeda the text is EDiv::FDNum's, under either regional setting.
    const RegionaisGuard regionais(RegionaisGuard::mesDiaAno());
    // The values include both ends of Moeda's range and amounts close to a rounding half, each
    // shown with 0 to 4 decimals.
    for (const char *t : {"0", "-0.005", "1234.5", "-922337203685477.5808", "922337203685477.5807", "0.0049"})
        for (int d = 0; d <= 4; ++d) {
            const Moeda m = *Moeda::deTextoExacto(QString::fromLatin1(t));
            QCOMPARE(QuantiaLarga(m).textoRegional(d), EDiv::FDNum(m, d));
        }
    // Too large for a Moeda, so FDNum has no answer to compare with and the text is written out,
    // with this preset's separators.
    QCOMPARE(ql("-1800000000000000.25").textoRegional(2), QStringLiteral("-1,800,000,000,000,000.25"));
}

// The result is part times 100 over whole, rounded to four decimals with halves going to the even
// digit.
void TstQuantiaLarga::percentagem_data()
{
    QTest::addColumn<QString>("parte");
    QTest::addColumn<QString>("todo");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("um terço") << "1" << "3" << "33.3333";
    QTest::newRow("dois terços") << "2" << "3" << "66.6667";
    // 0.0001 x 100 / 200 is 0.00005, halfway between 0 and 0.0001, and goes to the even 0. In the
    // next row 0.00015 goes up to 0.0002.
    QTest::newRow("meio desce para par") << "0.0001" << "200" << "0";
    QTest::newRow("meio sobe para par") << "0.0003" << "200" << "0.0002";
    QTest::newRow("negativo") << "-0.0003" << "200" << "-0.0002";
    QTest::newRow("todo negativo") << "50" << "-100" << "-50";
    // A whole of zero gives an empty result, not an error.
    QTest::newRow("todo zero") << "10" << "0" << Nada;
    QTest::newRow("gasto de dois meses de 9x10^14") << "1800000000000000" << "1000" << "180000000000000";
    QTest::newRow("além da Moeda, sobre além da Moeda") << "1800000000000000" << "3600000000000000" << "50";
    QTest::newRow("o maior sobre si") << Maior << Maior << "100";
    // 2 x 10^37 - 1 over 10^37: each remainder lies just below the divisor, ten of it beyond 2^128.
    QTest::newRow("resto perto do divisor") << Maior << "5000000000000000000000000000000000" << "200";
    QTest::newRow("resultado além do alcance") << Maior << "0.0001" << Nada;
    // Over 100 the largest amount is its own percentage and just fits; over 99.9999 it comes out
    // slightly larger and has no result.
    QTest::newRow("no limite do alcance") << Maior << "100" << Maior;
    QTest::newRow("logo acima do limite") << Maior << "99.9999" << Nada;
}

void TstQuantiaLarga::percentagem()
{
    QFETCH(QString, parte);
    QFETCH(QString, todo);
    QFETCH(QString, esperado);
    const auto r = QuantiaLarga::deTextoExacto(parte)->percentagemDe(*QuantiaLarga::deTextoExacto(todo));
    QCOMPARE(textoOuNada(r), esperado);
}

void TstQuantiaLarga::percentagemIgualADaMoeda()
{
    // Every pair from a spread of sizes and signs: where Moeda's ratio has a result, the wide one
    // is the same; where it overflows, the wide one still has one.
    QList<Moeda> valores;
    for (const char *t : {"0.0001", "0.0003", "1", "3", "7.77", "100", "12345.6789", "999999.9999", "900000000000000",
                          "922337203685477.5807"}) {
        const Moeda m = *Moeda::deTextoExacto(QString::fromLatin1(t));
        // Ten texts with both signs make 20 values and so 400 pairs. Zero is left out, because
        // with it as the whole there would be no result to require below.
        valores << m << -m;
    }
    for (const Moeda a : std::as_const(valores))
        for (const Moeda b : std::as_const(valores)) {
            std::optional<Moeda> esperada;
            try {
                // Same factor, rounding and decimals as the wide percentage. A RuntimeError leaves
                // esperada empty, which marks the pair as having no Moeda result.
                esperada = Moeda::deInteiro(100).vezesRazao(a, b, Arredondamento::MeioPar, 4);
            } catch (const RuntimeError &) {
            }
            const auto larga = QuantiaLarga(a).percentagemDe(b);
            QVERIFY(larga);
            // Without a Moeda result, the wide one must really lie beyond a Moeda; otherwise the
            // exception had some cause other than size and the test fails.
            if (esperada)
                QCOMPARE(larga->textoPonto(), esperada->textoPonto());
            else
                QVERIFY(!larga->cabeNaMoeda());
        }
}

ZELVANI_TEST_GUILESS_MAIN(TstQuantiaLarga)
#include "tst_quantia_larga.moc"
