// Decimal values: reading, exact products and quotients rounded once, halves to even.
#include "util/valor_decimal.h"

#include <QtTest>

namespace {
// Turns an empty result into a marker, so one text column can hold both values and refusals.
QString textoOuNada(const std::optional<ValorDecimal> &v) { return v ? v->texto() : QStringLiteral("<nada>"); }
// Dereferences the result unchecked, so the text must be a readable amount.
Moeda m(const char *t) { return *Moeda::deTextoExacto(QString::fromLatin1(t)); }
} // namespace

// Results are compared as text, so the tables check the written form as well as the value: no
// trailing zeros, a point as separator and no minus on zero.
class TstValorDecimal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deTexto_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("inteiro") << "10" << "10";
        QTest::newRow("zeros finais") << "1.2300" << "1.23";
        QTest::newRow("negativo") << " -0.5 " << "-0.5";
        QTest::newRow("menos zero") << "-0.000" << "0";
        QTest::newRow("virgula") << "2,5" << "2.5";
        QTest::newRow("expoente") << "1.5e-3" << "0.0015";
        QTest::newRow("expoente positivo") << "12E2" << "1200";
        QTest::newRow("28 digitos") << "1234567890123456789012345678" << "1234567890123456789012345678";
        // Whole digits cannot be dropped without changing the size of the number, so a 29th is
        // refused, while surplus decimals are rounded.
        QTest::newRow("29 digitos") << "12345678901234567890123456789" << "<nada>";
        // The 29th decimal is a 5, an exact half; the 8 before it is even and stays. In the next
        // row the digit before is 7, odd, so it rises to 8.
        QTest::newRow("casas a mais arredondam") << "0.12345678901234567890123456785" << "0.1234567890123456789012345678";
        QTest::newRow("meio impar sobe") << "0.12345678901234567890123456775" << "0.1234567890123456789012345678";
        QTest::newRow("vazio") << "" << "<nada>";
        QTest::newRow("brancos") << "   " << "<nada>";
        QTest::newRow("letras") << "abc" << "<nada>";
        QTest::newRow("lixo no fim") << "12abc" << "<nada>";
        QTest::newRow("dois pontos") << "1.2.3" << "<nada>";
    }
    void deTexto()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        // The comma is passed as decimal separator, yet the rows written with a point must be read
        // too.
        QCOMPARE(textoOuNada(ValorDecimal::deTexto(texto, u',')), esperado);
    }

    void aritmetica_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("operacao");
        QTest::addColumn<QString>("moeda");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("10/2") << "10" << "/" << "2" << "5";
        QTest::newRow("10*2") << "10" << "*" << "2" << "20";
        QTest::newRow("1/3 a 28 digitos") << "1" << "/" << "3" << "0.3333333333333333333333333333";
        QTest::newRow("2/3 sobe") << "2" << "/" << "3" << "0.6666666666666666666666666667";
        // The limit counts significant digits, so the two before the point leave fewer decimals
        // than in 1/3.
        QTest::newRow("100/3") << "100" << "/" << "3" << "33.33333333333333333333333333";
        QTest::newRow("sinal") << "-7.5" << "/" << "-2.5" << "3";
        // The full product ends in 9125678; rounding once at the end turns the 912 into 913.
        QTest::newRow("produto exacto") << "1.234567890123456789012345678" << "*" << "1.0001" << "1.234691346912469134691246913";
        QTest::newRow("por zero") << "1" << "/" << "0" << "<nada>";
        QTest::newRow("fora do alcance") << "9999999999999999999999999999" << "*" << "10" << "<nada>";
        // Only two significant digits, but the last is the 29th decimal, so the limit holds for
        // decimals too. The half goes to the even 2.
        QTest::newRow("meio para par") << "0.00000000000000000000000000025" << "*" << "1" << "0.0000000000000000000000000002";
    }
    void aritmetica()
    {
        QFETCH(QString, valor);
        QFETCH(QString, operacao);
        QFETCH(QString, moeda);
        QFETCH(QString, esperado);
        const auto v = ValorDecimal::deTexto(valor);
        // A value that cannot be read is accepted only in a row that expects nothing.
        if (!v) {
            QCOMPARE(esperado, QStringLiteral("<nada>"));
            return;
        }
        const Moeda f = m(moeda.toLatin1().constData());
        // Any operation other than "/" multiplies.
        QCOMPARE(textoOuNada(operacao == u"/" ? v->divididoPor(f) : v->vezes(f)), esperado);
    }

    void paraMoeda_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("taxa de seis casas") << "1.234567" << "1.2346";
        // Halfway between 0 and 0.0001, so it goes to the even 0; 0.00015 in the next row goes up
        // to 0.0002.
        QTest::newRow("meio para par abaixo") << "0.00005" << "0";
        QTest::newRow("meio para par acima") << "0.00015" << "0.0002";
        QTest::newRow("negativo") << "-2.34565" << "-2.3456";
        // The largest 64-bit signed integer divided by 10000. One more unit in the last place, as
        // in the next row, must give nothing instead of wrapping round.
        QTest::newRow("grande") << "922337203685477.5807" << "922337203685477.5807";
        QTest::newRow("fora do alcance") << "922337203685477.5808" << "<nada>";
    }
    void paraMoeda()
    {
        QFETCH(QString, valor);
        QFETCH(QString, esperado);
        // The read is dereferenced unchecked, so each row needs a readable value; only the
        // conversion to Moeda may come back empty.
        const auto mo = ValorDecimal::deTexto(valor)->paraMoeda();
        QCOMPARE(mo ? mo->textoPonto() : QStringLiteral("<nada>"), esperado);
    }
};

// Creates no application object, which is enough because these tests use only values and text.
QTEST_APPLESS_MAIN(TstValorDecimal)
#include "tst_valor_decimal.moc"
