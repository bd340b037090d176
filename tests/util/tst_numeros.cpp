// Amounts shown in the regional format and read back: display text, lenient and strict
// readers, SQL literal, zero padding and the 0/1 flags.
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "util/ediv.h"
#include "util/numeros.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Any name other than "mda" selects day-month-year, so a mistyped region tag in a table runs as
// "dma" without complaint.
DefRegionais regiao(const QString &nome)
{
    return nome == u"mda" ? RegionaisGuard::mesDiaAno() : RegionaisGuard::diaMesAno();
}

// Table amounts are written with a decimal point under both regions, apart from the display text
// being tested. A bad one aborts the whole run through qFatal, because it is a mistake in the
// table and not a failed check.
Moeda m(const char *texto)
{
    const auto v = Moeda::deTextoExacto(QString::fromLatin1(texto));
    if (!v)
        qFatal("bad amount in test table: %s", texto);
    return *v;
}

// Outcome of a reader as text: the amount, or "erro N" for a raised run-time error.
template <typename Fn>
QString resultado(Fn fn)
{
    // The reader has to be called inside the lambda, so that what it raises is caught here. Only
    // RuntimeError becomes text; another exception leaves the function and fails the test.
    try {
        return fn().textoPonto();
    } catch (const RuntimeError &e) {
        return QStringLiteral("erro %1").arg(e.number());
    }
}

} // namespace

// Qt Test runs the private slots as tests and calls the matching _data slot first to build its
// rows. A renamed test therefore needs its _data slot renamed too, or its QFETCH finds no data.
class TstNumeros : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fdnum_data();
    void fdnum();
    void fdnumGrouping_data();
    void fdnumGrouping();
    void fdnumEmptyRegionalSeparators();
    void fdnumSingle_data();
    void fdnumSingle();
    void textoParaMoeda_data();
    void textoParaMoeda();
    void displayReadsBack_data();
    void displayReadsBack();
    void textoPontoParaMoeda_data();
    void textoPontoParaMoeda();
    void curToSQL_data();
    void curToSQL();
    void zerar_data();
    void zerar();
    void intToBool();
};

// sMil, sDec and sNeg go in as the caller's separators and sign. The three Depois columns hold
// what those variables must contain after the call.
void TstNumeros::fdnum_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<int>("numDec");
    QTest::addColumn<QString>("sMil");
    QTest::addColumn<QString>("sDec");
    QTest::addColumn<QString>("sNeg");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("sMilDepois");
    QTest::addColumn<QString>("sDecDepois");
    QTest::addColumn<QString>("sNegDepois");

    // A null string stands for "not given by the caller": FDNum then takes the regional value and
    // writes it back, which is why the rows built by pt end with ".", "," and "-".
    const QString v;
    const auto pt = [&](const char *nome, const char *num, int dec, const char *esperado) {
        QTest::newRow(nome) << "dma" << num << dec << v << v << v << esperado << "." << "," << "-";
    };
    pt("grupos e decimais", "1234567.891", 2, "1.234.567,89");
    pt("negativo", "-1234.5", 2, "-1.234,50");
    pt("grupo exacto sem separador a frente", "123456", 0, "123.456");
    // The third decimal is a half, so 999.99 becomes 1000.00; the carry reaches the units and also
    // creates a new group, giving "1.000,00".
    pt("arredonda para cima com transporte", "999.995", 2, "1.000,00");
    pt("meio a zero casas", "0.5", 0, "1");
    pt("meio negativo afasta-se de zero", "-2.5", 0, "-3");
    pt("zero com decimais", "0", 2, "0,00");
    pt("zero", "0", 0, "0");
    // The sign comes from the amount and not from the rounded digits, so -0.004 at two places
    // still shows a minus.
    pt("negativo minusculo guarda o sinal", "-0.004", 2, "-0,00");
    pt("quatro casas", "1.5", 4, "1,5000");
    pt("inteiro com decimais", "1000", 2, "1.000,00");
    pt("milhoes sem decimais", "-1000000", 0, "-1.000.000");
    // Decimals stop at four, the most an amount holds, so asking for 7 adds no zeros. A negative
    // count, in the next row, acts as 0.
    pt("casas acima de 4", "1.2345", 7, "1,2345");
    pt("casas negativas", "1.2345", -1, "1");
    pt("maximo", "922337203685477.5807", 4, "922.337.203.685.477,5807");
    pt("minimo", "-922337203685477.5808", 2, "-922.337.203.685.477,58");
    // "SSM" as the thousands separator switches grouping off, and the variable comes back empty.
    // An empty one on entry means something else: use the regional separator.
    QTest::newRow("SSM sem agrupamento") << "dma" << "1234567.5" << 1 << "SSM" << v << v << "1234567,5" << ""
                                         << "," << "-";
    QTest::newRow("separadores do chamador") << "dma" << "1234.5" << 2 << "," << "." << v << "1,234.50" << ","
                                             << "." << "-";
    // The given sign is only put in front; nothing closes it, so "(" yields "(5".
    QTest::newRow("sinal do chamador") << "dma" << "-5" << 0 << v << v << "(" << "(5" << "." << "," << "(";
    QTest::newRow("mda grupos") << "mda" << "1234567.891" << 2 << v << v << v << "1,234,567.89" << "," << "."
                                << "-";
    QTest::newRow("mda negativo minusculo") << "mda" << "-0.004" << 2 << v << v << v << "-0.00" << "," << "."
                                            << "-";
    QTest::newRow("mda SSM") << "mda" << "1234.5" << 2 << "SSM" << v << v << "1234.50" << "" << "." << "-";
}

void TstNumeros::fdnum()
{
    QFETCH(QString, reg);
    QFETCH(QString, numero);
    QFETCH(int, numDec);
    QFETCH(QString, sMil);
    QFETCH(QString, sDec);
    QFETCH(QString, sNeg);
    QFETCH(QString, esperado);
    RegionaisGuard guard(regiao(reg));
    const Moeda x = m(numero.toLatin1().constData());

    // The short form must run first and leave its arguments as they were. In the SSM rows an sMil
    // already emptied would make the long form below use the regional separator and group the
    // digits. The write-back checked afterwards is therefore that of the long form.
    QCOMPARE(EDiv::FDNum(x, numDec, sMil, sDec, sNeg), esperado);
    QCOMPARE(EDiv::FDNum(x, numDec, 0, 0, sMil, sDec, sNeg), esperado);
    QTEST(sMil, "sMilDepois");
    QTEST(sDec, "sDecDepois");
    QTEST(sNeg, "sNegDepois");
}

// Only the first number of the grouping text counts, and it repeats: "3;2;0" gives 1.234.567 and
// "2" gives 1.23.45.67. A text that is empty, or starts with 0 or a non-digit, turns grouping off.
void TstNumeros::fdnumGrouping_data()
{
    QTest::addColumn<QString>("agrupamento");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("3;0") << "3;0" << "1.234.567,00";
    QTest::newRow("3;2;0 agrupa de 3 em 3") << "3;2;0" << "1.234.567,00";
    QTest::newRow("4;0") << "4;0" << "123.4567,00";
    QTest::newRow("2") << "2" << "1.23.45.67,00";
    QTest::newRow("comeca por 0") << "0;3" << "1234567,00";
    QTest::newRow("nao e algarismo") << "x;3" << "1234567,00";
    QTest::newRow("vazio") << "" << "1234567,00";
}

void TstNumeros::fdnumGrouping()
{
    QFETCH(QString, agrupamento);
    DefRegionais r = RegionaisGuard::diaMesAno();
    // The change is made on a copy before the guard receives it, so the rest of the settings stay
    // day-month-year.
    r.AgrupamentoDigitos = agrupamento;
    RegionaisGuard guard(r);
    QTEST(EDiv::FDNum(Moeda::deInteiro(1234567), 2), "esperado");
}

// With nothing from the caller or the region, the separators fall back to "," and ".". The sign
// has no fallback, so -1234.5 shows as "1,234.50" and neg stays empty.
void TstNumeros::fdnumEmptyRegionalSeparators()
{
    DefRegionais r = RegionaisGuard::diaMesAno();
    r.SeparadorDecimal.clear();
    r.SeparadorMilhares.clear();
    r.SinalNegativo.clear();
    RegionaisGuard guard(r);
    QString mil, dec, neg;
    QCOMPARE(EDiv::FDNum(m("-1234.5"), 2, 0, 0, mil, dec, neg), QStringLiteral("1,234.50"));
    QCOMPARE(mil, QStringLiteral(","));
    QCOMPARE(dec, QStringLiteral("."));
    QCOMPARE(neg, QString());
}

// Unlike amounts, a float has no limit of four decimals: 1.5 at 6 places gives "1,500000".
// Negative counts still act as 0, so 1.5 at -3 rounds to "2".
void TstNumeros::fdnumSingle_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<float>("numero");
    QTest::addColumn<int>("numDec");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("grupos") << "dma" << 1234.5f << 2 << "1.234,50";
    QTest::newRow("transporte para as unidades") << "dma" << 9.995f << 2 << "10,00";
    // The nearest float to 2.675 lies slightly below it, about 2.67499995. Rounding the stored
    // value would give 2,67; rounding its decimal text gives 2,68. The 9.995 row depends on the
    // same rule.
    QTest::newRow("meio do texto, nao do binario") << "dma" << 2.675f << 2 << "2,68";
    QTest::newRow("meio a zero casas") << "dma" << 0.5f << 0 << "1";
    QTest::newRow("negativo") << "dma" << -2.5f << 0 << "-3";
    QTest::newRow("sem limite de casas") << "dma" << 1.5f << 6 << "1,500000";
    QTest::newRow("casas negativas") << "dma" << 1.5f << -3 << "2";
    // This float is exactly 123456792, and all nine digits must show. Formatting through a shorter
    // text such as 1.2345679E8 would end in 790.
    QTest::newRow("inteiro grande exacto") << "dma" << 123456792.f << 0 << "123.456.792";
    QTest::newRow("negativo minusculo") << "dma" << -0.004f << 2 << "-0,00";
    QTest::newRow("zero") << "dma" << 0.0f << 2 << "0,00";
    QTest::newRow("mda") << "mda" << 1234.5f << 2 << "1,234.50";
}

void TstNumeros::fdnumSingle()
{
    QFETCH(QString, reg);
    QFETCH(float, numero);
    QFETCH(int, numDec);
    RegionaisGuard guard(regiao(reg));
    QTEST(EDiv::FDNumSingle(numero, numDec), "esperado");
    QString mil = QStringLiteral("SSM"), dec, neg;
    // The returned text is ignored, since the line above has checked the display. This call is for
    // the write-back: "SSM" must come back empty and the null dec must be filled from the region.
    EDiv::FDNumSingle(numero, numDec, 0, 0, mil, dec, neg);
    QCOMPARE(mil, QString());
    QCOMPARE(dec, regiao(reg).SeparadorDecimal);
}

// The lenient reader takes the longest number it can from the front and gives 0 when there is
// none. Blanks are skipped even between digits, and the only error expected is 6, for a value out
// of range.
void TstNumeros::textoParaMoeda_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    const auto pt = [](const char *nome, const QString &texto, const char *esperado) {
        QTest::newRow(nome) << "dma" << texto << esperado;
    };
    pt("milhares e decimais", "1.234,56", "1234.56");
    pt("negativo", "-1.234,56", "-1234.56");
    pt("vazio", "", "0");
    pt("sem numero", "abc", "0");
    pt("para no primeiro estranho", "12abc", "12");
    pt("branco a frente", " 1.234,5", "1234.5");
    pt("brancos no meio", "1 2 3 , 4 5", "123.45");
    pt("segunda virgula para", "1,2,3", "1.2");
    pt("expoente", "2,5E2", "250");
    pt("expoente D negativo", "1,5d-1", "0.15");
    // An exponent without digits is dropped and the number before it kept, so "1e+" reads as 1.
    pt("expoente incompleto", "1e+", "1");
    pt("so o sinal", "-", "0");
    pt("sinal mais", "+5", "5");
    pt("dois sinais", "--5", "5");
    // The regional thousands separator is skipped wherever it stands, without checking group
    // sizes, so "1.5" becomes 15. The last "mda" row shows the same with a comma.
    pt("ponto e milhares em Portugal", "1.5", "15");
    pt("hexadecimal", "&HfF", "255");
    pt("octal", "&O17", "15");
    pt("hexadecimal negativo", "-&H10", "-16");
    pt("& sozinho", "&", "0");
    // The fifth decimal decides the rounding and a half moves away from zero: 0,00005 becomes
    // 0.0001, and its negative -0.0001. Digits after the fifth must count as well, as 0,000049999
    // stays below the half.
    pt("meio decimo milesimo sobe", "0,00005", "0.0001");
    pt("meio decimo milesimo negativo", "-0,00005", "-0.0001");
    pt("abaixo do meio", "0,000049999", "0");
    pt("muitos algarismos", "0,1234567890123456789012345678901234567890123", "0.1235");
    pt("zeros a esquerda", "000000000000000000000000000000000000000000001", "1");
    // Overflow depends on the value and not on the length of the text. A hundred thousand nines
    // raise error 6, while as many zeros before a 5 read as 5.
    pt("texto muito longo", QString(100000, u'9'), "erro 6");
    pt("muitissimos zeros a esquerda", QString(100000, u'0') + QStringLiteral("5"), "5");
    // Fifty digits with E-40 leave ten before the decimal point: 1234567890.12345..., rounded to
    // .1235. The surplus digits must not raise overflow before the exponent is applied.
    pt("mais de 38 algarismos", "12345678901234567890123456789012345678901234567890E-40", "1234567890.1235");
    pt("expoente minusculo", "1E-400", "0");
    pt("maximo", "922.337.203.685.477,5807", "922337203685477.5807");
    pt("menos o maximo", "-922.337.203.685.477,5807", "-922337203685477.5807");
    pt("acima do maximo", "922337203685477,5808", "erro 6");
    pt("abaixo do minimo", "-922337203685477,5809", "erro 6");
    pt("expoente grande", "1E15", "erro 6");
    // The exponent itself is too long for an integer; it must still end as overflow and not wrap
    // round to a small value.
    pt("expoente enorme", "1E99999999999999999999", "erro 6");
    pt("hexadecimal enorme", "&HFFFFFFFFFFFFFFFFFFFFF", "erro 6");
    // The null character is joined on as a QChar because a plain C string would end there. Reading
    // stops at it, so the 3 is not taken in.
    pt("caracter nulo para", QStringLiteral("12") + QChar(0) + QStringLiteral("3"), "12");
    QTest::newRow("mda milhares e decimais") << "mda" << "1,234.56" << "1234.56";
    QTest::newRow("mda segundo ponto para") << "mda" << "1.2.3" << "1.2";
    QTest::newRow("mda expoente") << "mda" << "2.5E2" << "250";
    QTest::newRow("mda virgula e milhares") << "mda" << "1,5" << "15";
}

void TstNumeros::textoParaMoeda()
{
    QFETCH(QString, reg);
    QFETCH(QString, texto);
    RegionaisGuard guard(regiao(reg));
    QTEST(resultado([&] { return TextoParaMoeda(texto); }), "esperado");
}

void TstNumeros::displayReadsBack_data()
{
    QTest::addColumn<QString>("reg");
    QTest::newRow("dma") << "dma";
    QTest::newRow("mda") << "mda";
}

// What the display shows reads back as the amount shown (rounded as shown).
void TstNumeros::displayReadsBack()
{
    QFETCH(QString, reg);
    RegionaisGuard guard(regiao(reg));
    QList<Moeda> valores{Moeda(), m("0.0001"), m("-0.0001"), m("0.5"), m("-2.5"), m("-999.995"), m("1000"),
                         m("123456.7891"), m("-922337203685476.5")};
    // The fixed seed makes each run draw the same amounts, so a failure can be repeated.
    QRandomGenerator gen(20240320);
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is exclusive, giving 1 to 18 digits; the limit reaches at most 10^18,
        // which fits in qint64. Drawing the number of digits first gives small amounts as much
        // weight as large ones.
        const int digitos = gen.bounded(1, 19);
        qint64 limite = 1;
        for (int k = 0; k < digitos; ++k)
            limite *= 10;
        // The remainder is taken unsigned, so v cannot be negative before the sign is drawn below.
        const qint64 v = qint64(gen.generate64() % quint64(limite));
        valores << Moeda::deBruto(gen.bounded(2) ? -v : v);
    }
    for (const Moeda x : valores) {
        // Both regions go through 0 to 4 decimals; -2.5 at 0 shows as "-3" and must read back as
        // -3, not as the original amount.
        for (int dec = 0; dec <= 4; ++dec) {
            const QString texto = EDiv::FDNum(x, dec);
            // The display rounds the size, so a negative half at 0 decimals goes away from zero.
            const Moeda mostrado = x < Moeda() ? -EDiv::ArredondaVal(-x, dec, 1) : EDiv::ArredondaVal(x, dec, 1);
            QCOMPARE(TextoParaMoeda(texto), mostrado);
        }
    }
    // At the ends of the range: what can be held reads back; a display rounded past the end
    // (.5807 shown as ,581) is refused as overflow rather than misread.
    for (const Moeda x : {Moeda::maximo(), -Moeda::maximo()}) {
        QCOMPARE(TextoParaMoeda(EDiv::FDNum(x, 4)), x);
        // At two places .5807 goes down to .58, which is still inside the range, so both ends read
        // back.
        QCOMPARE(TextoParaMoeda(EDiv::FDNum(x, 2)), EDiv::ArredondaVal(x, 2, 1));
        QCOMPARE(resultado([x] { return TextoParaMoeda(EDiv::FDNum(x, 3)); }), QStringLiteral("erro 6"));
    }
    // The lowest amount shows, but its size alone is beyond the range: reading it overflows.
    QCOMPARE(resultado([] { return TextoParaMoeda(EDiv::FDNum(Moeda::minimo(), 4)); }), QStringLiteral("erro 6"));
}

// The strict reader accepts blanks around the number but wants the rest to be a whole number:
// empty text, trailing letters or a second point raise error 13. A well-formed number that is too
// large raises 6. The point is the decimal sign in both regions, and under "mda" the comma is
// accepted as a thousands separator.
void TstNumeros::textoPontoParaMoeda_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("ponto decimal") << "dma" << "1234.56" << "1234.56";
    QTest::newRow("negativo") << "dma" << "-0.5" << "-0.5";
    QTest::newRow("brancos a volta") << "dma" << " 12 " << "12";
    QTest::newRow("expoente") << "dma" << "1.5E2" << "150";
    QTest::newRow("arredonda a 4 casas") << "dma" << "0.00005" << "0.0001";
    QTest::newRow("vazio") << "dma" << "" << "erro 13";
    QTest::newRow("so brancos") << "dma" << "   " << "erro 13";
    QTest::newRow("lixo") << "dma" << "abc" << "erro 13";
    QTest::newRow("lixo no fim") << "dma" << "12abc" << "erro 13";
    QTest::newRow("dois pontos") << "dma" << "1.2.3" << "erro 13";
    QTest::newRow("expoente sem algarismos") << "dma" << "1E" << "erro 13";
    QTest::newRow("fora do intervalo") << "dma" << "1e400" << "erro 6";
    QTest::newRow("mda ponto decimal") << "mda" << "1234.56" << "1234.56";
    QTest::newRow("mda milhares") << "mda" << "1,234.5" << "1234.5";
}

void TstNumeros::textoPontoParaMoeda()
{
    QFETCH(QString, reg);
    QFETCH(QString, texto);
    RegionaisGuard guard(regiao(reg));
    // The copy allows the last check to prove that the reader leaves its argument unchanged, even
    // when it raises an error.
    const QString antes = texto;
    QTEST(resultado([&] { return TextoPontoParaMoeda(texto); }), "esperado");
    QCOMPARE(texto, antes);
}

void TstNumeros::curToSQL_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("decimais") << "1234.5" << "1234.5";
    QTest::newRow("negativo") << "-0.25" << "-0.25";
    QTest::newRow("inteiro") << "1000" << "1000";
    QTest::newRow("minimo") << "-922337203685477.5808" << "-922337203685477.5808";
}

void TstNumeros::curToSQL()
{
    QFETCH(QString, numero);
    // One expected text serves both regions, because an SQL literal must have a decimal point and
    // no grouping whatever the regional settings. The guard is built anew for each region.
    for (const char *reg : {"dma", "mda"}) {
        RegionaisGuard guard(regiao(QString::fromLatin1(reg)));
        QTEST(EDiv::CurToSQL(m(numero.toLatin1().constData())), "esperado");
    }
}

// Zerar can change its arguments: an empty pad character comes back as "0", and a text that is too
// long comes back cut. Padding alone leaves the text as it was.
void TstNumeros::zerar_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("nchar");
    QTest::addColumn<QString>("caracter");
    QTest::addColumn<bool>("esquerda");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("textoDepois");
    QTest::addColumn<QString>("caracterDepois");
    QTest::newRow("enche com zeros") << "12" << 5 << "" << true << "00012" << "12" << "0";
    QTest::newRow("corta e devolve o corte") << "123456" << 5 << "" << true << "12345" << "12345" << "0";
    // The cut is made on the text with its blanks, leaving "  1"; the result then drops the blanks
    // and pads the 1 to "001".
    QTest::newRow("corta com brancos a frente") << "  12345" << 3 << "0" << true << "001" << "  1" << "0";
    QTest::newRow("enche a direita") << "AB" << 4 << "x" << false << "ABxx" << "AB" << "x";
    // The length is compared without the outer blanks: "123" already has 3 characters, so the text
    // is returned whole, blanks included.
    QTest::newRow("do tamanho com brancos") << " 123 " << 3 << "0" << true << " 123 " << " 123 " << "0";
    // A negative size returns an empty text without cutting the caller's variable, though the pad
    // character is still filled in.
    QTest::newRow("tamanho negativo") << "12" << -1 << "" << true << "" << "12" << "0";
}

void TstNumeros::zerar()
{
    QFETCH(QString, texto);
    QFETCH(int, nchar);
    QFETCH(QString, caracter);
    QFETCH(bool, esquerda);
    // Zerar has to run before the two checks below, which look at what it left in texto and
    // caracter.
    QTEST(EDiv::Zerar(texto, nchar, caracter, esquerda), "esperado");
    QTEST(texto, "textoDepois");
    QTEST(caracter, "caracterDepois");
}

void TstNumeros::intToBool()
{
    // The recorder must exist before the calls, so that the warning is captured in its list.
    RecordingPrompter prompter;
    QCOMPARE(EDiv::BoolToInt(true), 1);
    QCOMPARE(EDiv::BoolToInt(false), 0);
    QVERIFY(EDiv::IntToBool(1));
    QVERIFY(!EDiv::IntToBool(0));
    // -1 is accepted without a warning but counts as false; only 1 gives true.
    QVERIFY(!EDiv::IntToBool(-1));
    // Checked before the call with 2, so that the warning found later can only come from that
    // call.
    QVERIFY(prompter.calls.isEmpty());
    QVERIFY(!EDiv::IntToBool(2));
    // This proves there was exactly one prompt. QCOMPARE leaves the test on failure, so first()
    // below is not reached with an empty list.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    const PromptCall &c = prompter.calls.first();
    QCOMPARE(c.titulo, QStringLiteral("EDIV - IntToBool"));
    QCOMPARE(c.mensagem, QStringLiteral("Esta função só deve ser utilizada com valores de 1, 0 e -1!"));
    QCOMPARE(c.icon, 2);
    QCOMPARE(c.botoes, QStringList{QStringLiteral("&Ok")});
}

// The class with Q_OBJECT is declared in this source, so the moc output has to be included at the
// end, after the class is complete.
ZELVANI_TEST_GUILESS_MAIN(TstNumeros)
#include "tst_numeros.moc"
