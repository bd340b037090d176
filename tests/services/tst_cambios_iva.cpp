// Currency conversion at the stored rates and the VAT of an amount, exact to the last decimal.
#include "services/mervo.h"
#include "support/main_teste.h"
#include "support/test_database.h"

#include "apoio_outros_produtos.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
// The parse result is dereferenced unchecked, so the text must be one that deTextoExacto accepts.
Moeda m(const char *t) { return *Moeda::deTextoExacto(QString::fromLatin1(t)); }
// An empty optional becomes "<vazio>", so a data row can expect "no result" in the same text
// column as a number.
QString texto(const std::optional<ValorDecimal> &v) { return v ? v->texto() : QStringLiteral("<vazio>"); }
} // namespace

// One seeded database serves the whole run. Qt Test runs initTestCase first, then each test once
// per row of its _data slot, with cleanup after each row. Tests that rename a table must put it
// back, because later ones read the same tables.
class TstCambiosIva : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_base.emplace(QStringLiteral("cambios_iva"));
        // EMP and IMP lie exactly halfway between two four-decimal rates, one with an even digit
        // before the 5 and one with an odd digit, so together they tell half-to-even from other
        // roundings.
        m_base->exec(QStringLiteral(
            "INSERT INTO cambios VALUES ('USD', 2), ('GBP', 1.234567), ('EMP', 1.23465), ('IMP', 1.23475), "
            "('ZER', 0), ('NUL', NULL), ('TRS', 3), ('BAS', 4)"));
        // NOR has different values in taxa (23) and taxainerente (10), so a result shows which
        // column was used: calculaIva expects 23, intraComunitario 10.
        m_base->exec(QStringLiteral(
            "INSERT INTO tabiva (codigo, taxa, incluido, taxainerente) VALUES ('NOR', 23, 1, 10), ('EXC', 23, 0, 0), "
            "('MEI', 50, 0, NULL), ('NUL', NULL, 1, 10), ('NEG', -100, 1, 10)"));
        // C1 and F1 differ in arreiva, which is what separates 10.8 from 10.7 in the
        // intraComunitario rows.
        m_base->exec(QStringLiteral(
            "INSERT INTO clientes (codigo, deciva, arreiva) VALUES ('C1', 1, 1), ('CNULO', NULL, NULL);"
            "INSERT INTO fornece (codigo, deciva, arreiva) VALUES ('F1', 1, 0);"
            "INSERT INTO paramgeral (caidecivageral, caiarreivageral) VALUES (1, 3)"));
    }
    void cleanupTestCase() { m_base.reset(); }
    // The base currency lives in the shared Mervo object, so without this reset a row's "EUR" or
    // "BAS" would carry over to later tests.
    void cleanup() { Mervo::partilhado().DefineMoedaBase(QString()); }

    void converte_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<QString>("sentido");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("cambioDepois");
        const QVariant dez(10);
        // "-" multiplies by the rate (10 × 2 = 20) and "+" divides by it (10 / 2 = 5); other signs
        // give no result.
        QTest::newRow("para a moeda") << "" << dez << "USD" << "-" << "20" << "USD";
        QTest::newRow("da moeda") << "" << dez << "USD" << "+" << "5" << "USD";
        QTest::newRow("outro sentido") << "" << dez << "USD" << "x" << "<vazio>" << "USD";
        // The rate is rounded before use: 1.234567 becomes 1.2346, giving 12.346 and not 12.34567.
        QTest::newRow("taxa a quatro casas") << "" << dez << "GBP" << "-" << "12.346" << "GBP";
        // The tie 1.23465 goes down to the even 1.2346, while 1.23475 goes up to 1.2348.
        QTest::newRow("taxa meio para par abaixo") << "" << dez << "EMP" << "-" << "12.346" << "EMP";
        QTest::newRow("taxa meio para par acima") << "" << dez << "IMP" << "-" << "12.348" << "IMP";
        QTest::newRow("quociente a 28 digitos") << "" << dez << "TRS" << "+" << "3.333333333333333333333333333" << "TRS";
        // A blank code means no conversion: the value comes back as it was and the caller's code
        // is emptied.
        QTest::newRow("codigo em branco") << "" << QVariant::fromValue(m("12.5")) << "   " << "-" << "12.5" << "";
        // The code equals the base apart from case, so neither the absent EUR rate nor the odd
        // sign matters.
        QTest::newRow("codigo da base sem ler") << "EUR" << dez << "eur" << "?" << "10" << "eur";
        // With a base that has its own rate, both rates count: 10 × 2 / 4 = 5, and the other way
        // 10 × 4 / 2 = 20.
        QTest::newRow("base com taxa") << "BAS" << dez << "USD" << "-" << "5" << "USD";
        QTest::newRow("base com taxa inverso") << "BAS" << dez << "USD" << "+" << "20" << "USD";
        QTest::newRow("sem linha") << "" << dez << "XYZ" << "-" << "<vazio>" << "XYZ";
        QTest::newRow("taxa zero") << "" << dez << "ZER" << "-" << "<vazio>" << "ZER";
        QTest::newRow("taxa nula") << "" << dez << "NUL" << "+" << "<vazio>" << "NUL";
        QTest::newRow("valor sem numero") << "" << QVariant(QStringLiteral("abc")) << "USD" << "-" << "<vazio>" << "USD";
        QTest::newRow("valor vazio sem conversao") << "" << QVariant(QString()) << "" << "-" << "<vazio>" << "";
        // The double goes through its short text 0.1, so its binary tail does not reach the
        // result.
        QTest::newRow("double pelo texto curto") << "" << QVariant(0.1) << "USD" << "-" << "0.2" << "USD";
        QTest::newRow("texto regional") << "" << QVariant(QStringLiteral("1,5")) << "USD" << "-" << "3" << "USD";
        QTest::newRow("negativo") << "" << QVariant(-7) << "USD" << "+" << "-3.5" << "USD";
        QTest::newRow("decimal") << "" << QVariant::fromValue(*ValorDecimal::deTexto(u"0.000001")) << "USD" << "-"
                                 << "0.000002" << "USD";
    }
    void converte()
    {
        QFETCH(QString, base);
        QFETCH(QVariant, valor);
        QFETCH(QString, cambio);
        QFETCH(QString, sentido);
        QFETCH(QString, esperado);
        QFETCH(QString, cambioDepois);
        Mervo::partilhado().DefineMoedaBase(base);
        QCOMPARE(texto(Mervo::partilhado().ConverteCambio_SEIS_Decimais(valor, cambio, sentido)), esperado);
        // The code is an in-out argument, so it is compared after the call.
        QCOMPARE(cambio, cambioDepois);
    }

    // A rate that cannot be read is no rate of 0 or 1: the conversion gives nothing.
    void converteSemTabela()
    {
        Mervo::partilhado().DefineMoedaBase(QString());
        m_base->exec(QStringLiteral("ALTER TABLE cambios RENAME TO cambios_fora"));
        QString cambio = QStringLiteral("USD");
        const auto r = Mervo::partilhado().ConverteCambio_SEIS_Decimais(10, cambio, QStringLiteral("-"));
        // The table is restored before the comparison, since a failing QCOMPARE returns at once
        // and would leave it renamed.
        m_base->exec(QStringLiteral("ALTER TABLE cambios_fora RENAME TO cambios"));
        QCOMPARE(texto(r), QStringLiteral("<vazio>"));
    }

    void calculaIva_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("iva");
        QTest::addColumn<QString>("valorDepois");
        // With the VAT included, 123 / 1.23 = 100 is left in the amount and 23 is returned.
        QTest::newRow("incluido") << "NOR" << "123" << "23" << "100";
        QTest::newRow("excluido") << "EXC" << "123" << "28.29" << "123";
        QTest::newRow("codigo com branco final") << "exc  " << "123" << "28.29" << "123";
        // Half of 0.0001 is 0.00005, a tie that goes to the even 0; half of 0.0003 is 0.00015,
        // which goes to 0.0002.
        QTest::newRow("meio decimo milesimo para par") << "MEI" << "0.0001" << "0" << "0.0001";
        QTest::newRow("tres decimos milesimos") << "MEI" << "0.0003" << "0.0002" << "0.0003";
        // 10 / 1.23 rounds to 8.1301, and 10 - 8.1301 = 1.8699, so both parts still add up to 10.
        QTest::newRow("incluido arredonda o liquido") << "NOR" << "10" << "1.8699" << "8.1301";
        QTest::newRow("sem linha") << "XXX" << "123" << "0" << "123";
        QTest::newRow("taxa nula") << "NUL" << "123" << "0" << "123";
        // Taking out an included -100 % would divide by 1 - 1 = 0; the row expects 50 × -1 = -50
        // with the amount unchanged.
        QTest::newRow("menos cem por cento") << "NEG" << "50" << "-50" << "50";
    }
    void calculaIva()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, valor);
        QFETCH(QString, iva);
        QFETCH(QString, valorDepois);
        Moeda montante = m(valor.toLatin1().constData());
        Ligacao semLigacao;
        QCOMPARE(Mervo::IVA_Calcular_IVA_cur(codigo, montante, semLigacao).textoPonto(), iva);
        QCOMPARE(montante.textoPonto(), valorDepois);
        QVERIFY(semLigacao.ehGeral());
    }

    void intraComunitario_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("terceiro");
        QTest::addColumn<QString>("esperado");
        // 107.5 at 10 % is 10.75.
        QTest::newRow("outro tipo corta a unidades") << "NOR" << "X" << "" << "10";
        QTest::newRow("cliente em minuscula") << "NOR" << "c" << "C1" << "10.8";
        // Without a usable deciva the result is cut to whole units, as for an unknown tipo.
        QTest::newRow("cliente sem linha") << "NOR" << "C" << "C9" << "10";
        QTest::newRow("cliente com nulos") << "NOR" << "C" << "CNULO" << "10";
        // F1 keeps one decimal but has arreiva 0, so 10.75 is cut to 10.7.
        QTest::newRow("fornecedor trunca") << "NOR" << "F" << "F1" << "10.7";
        // No terceiro is needed here: the decimals and rounding mode come from paramgeral.
        QTest::newRow("caixa longe do zero") << "NOR" << "cx" << "" << "10.8";
        QTest::newRow("taxa zero") << "EXC" << "C" << "C1" << "0";
        QTest::newRow("taxa nula") << "MEI" << "C" << "C1" << "0";
        QTest::newRow("sem linha") << "XXX" << "C" << "C1" << "0";
    }
    void intraComunitario()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, tipo);
        QFETCH(QString, terceiro);
        QFETCH(QString, esperado);
        Ligacao semLigacao;
        QCOMPARE(Mervo::IVA_IntraComunitario_cur(codigo, m("107.5"), tipo, terceiro, semLigacao).textoPonto(), esperado);
        QVERIFY(semLigacao.ehGeral());
    }

    // A read that fails is an error for the caller, never a VAT of 0 or one cut to whole units.
    void leituraFalhadaChegaAoChamador()
    {
        Ligacao conn(m_base->bd());
        m_base->exec(QStringLiteral("ALTER TABLE clientes RENAME TO clientes_fora"));
        // The outcome is kept in a flag so that the table is renamed back before any check can
        // leave the test.
        bool erro = false;
        try {
            Mervo::IVA_IntraComunitario_cur(QStringLiteral("NOR"), m("107.5"), QStringLiteral("C"), QStringLiteral("C1"),
                                            conn);
        } catch (const RuntimeError &) {
            erro = true;
        }
        m_base->exec(QStringLiteral("ALTER TABLE clientes_fora RENAME TO clientes"));
        QVERIFY(erro);

        // Inside the caller's transaction the failure leaves that transaction usable.
        QVERIFY(m_base->bd().transaction());
        QSqlQuery(m_base->bd()).exec(QStringLiteral("ALTER TABLE tabiva RENAME TO tabiva_fora"));
        Moeda montante = m("1");
        QVERIFY_THROWS_EXCEPTION(RuntimeError, Mervo::IVA_Calcular_IVA_cur(QStringLiteral("EXC"), montante, conn));
        // This succeeds only if the failed read did not abort the transaction, as a failed
        // statement does on PostgreSQL.
        QVERIFY(QSqlQuery(m_base->bd()).exec(QStringLiteral("ALTER TABLE tabiva_fora RENAME TO tabiva")));
        // EXC adds its VAT on top, so 1 × 0.23 = 0.23 also shows that the failed call left the
        // amount at 1.
        QCOMPARE(Mervo::IVA_Calcular_IVA_cur(QStringLiteral("EXC"), montante, conn).textoPonto(), QStringLiteral("0.23"));
        QVERIFY(m_base->bd().rollback());
    }

private:
    // Optional, so the database is opened in initTestCase and released in cleanupTestCase, not
    // with the test object's own lifetime.
    std::optional<BaseOutrosProdutos> m_base;
};

ZELVANI_TEST_GUILESS_MAIN(TstCambiosIva)
#include "tst_cambios_iva.moc"
