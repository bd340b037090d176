// Amounts in Portuguese words, with the currency names of euros, of a `cambios` row, of
// escudos when the code has no row, and none when the table cannot be read.
#include "support/main_teste.h"
#include "support/regionais_guard.h"
#include "support/test_database.h"
#include "util/ediv.h"
#include "util/sessao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The amount is given as text and not as a double, so a value such as 0.005 reaches the rounding
// unaltered. A text that does not parse is a mistake in the test itself, so it ends the whole run
// and not just one row.
Moeda m(const char *texto)
{
    const auto v = Moeda::deTextoExacto(QString::fromLatin1(texto));
    if (!v)
        qFatal("bad amount in test table: %s", texto);
    return *v;
}

// Gives -1 when the query fails or returns no row, a value no real count can have, so the caller's
// comparison fails as well. The table name is joined to the SQL unquoted: pass plain names only.
int contaLinhas(const QSqlDatabase &db, const QString &tabela)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from ") + tabela) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

class TstExtenso : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void euros_data();
    void euros();
    void cambiosRow();
    void cambiosReadInsideTransaction();
    void brokenCambiosKeepsTransaction();
    void withoutCambiosTable();
    void withoutConnection();
};

void TstExtenso::euros_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("esperado");
    // Texts are compared character by character, so the blank before Zero and the two blanks after
    // Mil belong to the expectation. Amounts round to cents before they are told: 999.999 becomes
    // 1000.00 and reads as a thousand, 0.005 becomes one cent. The largest amount told is
    // 999999999.99; 999999999.995 rounds up to 1000000000 and gives an empty text, as that amount
    // does with either sign.
    const struct { const char *valor; const char *palavras; } casos[] = {
        {"0", " Zero Euros"},
        {"0.01", "Um Centimo"},
        {"0.45", "Quarenta e Cinco Centimos"},
        {"0.2", "Vinte Centimos"},
        {"0.1", "Dez Centimos"},
        {"1", "Um Euros"},
        {"1.45", "Um Euros e Quarenta e Cinco Centimos"},
        {"21", "Vinte e Um Euros"},
        {"100", "Cem Euros"},
        {"101", "Cento e Um Euros"},
        {"111", "Cento e Onze Euros"},
        {"1000", "Mil  Euros"},
        {"1001", "Mil Um Euros"},
        {"1100", "Mil e Cem Euros"},
        {"1200", "Mil Duzentos Euros"},
        {"2100", "Dois Mil e Cem Euros"},
        {"10000", "Dez Mil  Euros"},
        {"1000000", "Um Milhão De Euros"},
        {"1000100", "Um Milhão e Cem Euros"},
        {"2001001", "Dois Milhões Mil Um Euros"},
        {"21000000", "Vinte e Um Milhões De Euros"},
        {"123456789.12", "Cento e Vinte e Três Milhões Quatrocentos e Cinquenta e Seis Mil Setecentos e Oitenta "
                         "e Nove Euros e Doze Centimos"},
        {"-5.5", "Menos Cinco Euros e Cinquenta Centimos"},
        {"999.999", "Mil  Euros"},
        {"0.005", "Um Centimo"},
        {"999999999.99", "Novecentos e Noventa e Nove Milhões Novecentos e Noventa e Nove Mil Novecentos e "
                         "Noventa e Nove Euros e Noventa e Nove Centimos"},
        {"999999999.995", ""},
        {"1000000000", ""},
        {"-1000000000", ""},
    };
    // Each amount runs under both date orders with the same expected words, so a regional setting
    // that leaks into the text fails one half of the rows. The words hold accents and are read as
    // UTF-8.
    for (const char *reg : {"dma", "mda"})
        for (const auto &c : casos)
            QTest::addRow("%s %s", reg, c.valor) << reg << c.valor << QString::fromUtf8(c.palavras);
}

void TstExtenso::euros()
{
    QFETCH(QString, reg);
    QFETCH(QString, valor);
    // The guard has to stay a named variable: it lives to the end of the slot, so the amount is
    // both parsed and told under the chosen format.
    RegionaisGuard guard(reg == u"mda" ? RegionaisGuard::mesDiaAno() : RegionaisGuard::diaMesAno());
    QTEST(EDiv::Extenso(m(valor.toLatin1().constData())), "esperado");
}

void TstExtenso::cambiosRow()
{
    TestDatabase db(QStringLiteral("extenso_cambios"));
    db.exec(QStringLiteral("create table cambios (codigo varchar(10), unidsing varchar(30), unidplur varchar(30), "
                           "decsing varchar(30), decplur varchar(30))"));
    // The blanks around ' Dolar ' and 'Cents ' are deliberate: the expected texts below have them
    // trimmed.
    db.exec(QStringLiteral("insert into cambios values ('USD', ' Dolar ', 'Dolares', 'Cent', 'Cents ')"));
    QCOMPARE(EDiv::Extenso(m("3"), QStringLiteral("USD")), QStringLiteral("Três Dolares"));
    // Codes compare without regard to case or trailing blanks, as the stored codes always did.
    QCOMPARE(EDiv::Extenso(m("1.01"), QStringLiteral("usd ")), QStringLiteral("Um Dolar e Um Cent"));
    // Zero takes the plural name of the unit, while an amount below one unit, as in the next
    // check, names the cents alone.
    QCOMPARE(EDiv::Extenso(m("0"), QStringLiteral("USD")), QStringLiteral(" Zero Dolares"));
    QCOMPARE(EDiv::Extenso(m("0.02"), QStringLiteral("USD")), QStringLiteral("Dois Cents"));
    QCOMPARE(EDiv::Extenso(m("1.01"), QStringLiteral("XYZ")), QStringLiteral("Um Escudo e Um Centavo"));
    // The apostrophe must reach the lookup as data. If it broke the statement, the read would fail
    // and the answer would be "Dois" with no currency name, as in the slots where the table cannot
    // be read.
    QCOMPARE(EDiv::Extenso(m("2"), QStringLiteral("X'Y")), QStringLiteral("Dois Escudos"));
    QCOMPARE(EDiv::Extenso(m("0"), QStringLiteral("XYZ")), QStringLiteral(" Zero Escudos"));
    QCOMPARE(EDiv::Extenso(m("2")), QStringLiteral("Dois Euros"));
}

void TstExtenso::cambiosReadInsideTransaction()
{
    TestDatabase db(QStringLiteral("extenso_transaccao"));
    db.exec(QStringLiteral("create table cambios (codigo varchar(10), unidsing varchar(30), unidplur varchar(30), "
                           "decsing varchar(30), decplur varchar(30))"));
    db.exec(QStringLiteral("insert into cambios values ('USD', 'Dolar', 'Dolares', 'Cent', 'Cents')"));
    db.exec(QStringLiteral("create table trabalho (n int)"));
    // Copies of a QSqlDatabase share one connection, so the transaction opened through this copy
    // is open on the test database's own connection.
    QSqlDatabase c = db.connection();
    QVERIFY(c.transaction());
    QSqlQuery q(c);
    QVERIFY(q.exec(QStringLiteral("insert into trabalho values (1)")));
    QCOMPARE(EDiv::Extenso(m("3"), QStringLiteral("USD")), QStringLiteral("Três Dolares"));
    QCOMPARE(EDiv::Extenso(m("3"), QStringLiteral("ABC")), QStringLiteral("Três Escudos"));
    // PostgreSQL refuses every further command in a transaction after an error, so this second
    // insert shows that neither lookup, the one with a row and the one without, left the
    // transaction aborted.
    QVERIFY2(q.exec(QStringLiteral("insert into trabalho values (2)")), qPrintable(q.lastError().text()));
    QVERIFY(c.commit());
    QCOMPARE(contaLinhas(c, QStringLiteral("trabalho")), 2);
}

// A `cambios` table of another shape makes the read fail; the caller's open transaction
// must not be aborted by it.
void TstExtenso::brokenCambiosKeepsTransaction()
{
    TestDatabase db(QStringLiteral("extenso_partida"));
    db.exec(QStringLiteral("create table cambios (codigo varchar(10), nome varchar(30))"));
    db.exec(QStringLiteral("insert into cambios values ('USD', 'Dolar')"));
    db.exec(QStringLiteral("create table trabalho (n int)"));
    // The row for USD exists, but the columns with the currency names do not: the amount is told
    // without names, and not in escudos as for a missing code.
    QCOMPARE(EDiv::Extenso(m("3"), QStringLiteral("USD")), QStringLiteral("Três"));
    QSqlDatabase c = db.connection();
    QVERIFY(c.transaction());
    QSqlQuery q(c);
    QVERIFY(q.exec(QStringLiteral("insert into trabalho values (1)")));
    // With no names to add, the units and the cents are still joined by "e": 1.01 gives "Um e Um".
    QCOMPARE(EDiv::Extenso(m("1.01"), QStringLiteral("USD")), QStringLiteral("Um e Um"));
    QVERIFY2(q.exec(QStringLiteral("insert into trabalho values (2)")), qPrintable(q.lastError().text()));
    QVERIFY(c.commit());
    QCOMPARE(contaLinhas(c, QStringLiteral("trabalho")), 2);
}

void TstExtenso::withoutCambiosTable()
{
    TestDatabase db(QStringLiteral("extenso_sem_tabela"));
    db.exec(QStringLiteral("create table trabalho (n int)"));
    QCOMPARE(EDiv::Extenso(m("3"), QStringLiteral("USD")), QStringLiteral("Três"));
    // Zero without a currency name is the empty text, not "Zero".
    QCOMPARE(EDiv::Extenso(m("0"), QStringLiteral("USD")), QString());
    // Euros need no row, so the missing table does not touch them.
    QCOMPARE(EDiv::Extenso(m("3")), QStringLiteral("Três Euros"));
    QSqlDatabase c = db.connection();
    QVERIFY(c.transaction());
    QSqlQuery q(c);
    QVERIFY(q.exec(QStringLiteral("insert into trabalho values (1)")));
    QCOMPARE(EDiv::Extenso(m("1.01"), QStringLiteral("USD")), QStringLiteral("Um e Um"));
    QVERIFY2(q.exec(QStringLiteral("insert into trabalho values (2)")), qPrintable(q.lastError().text()));
    QVERIFY(c.commit());
    QCOMPARE(contaLinhas(c, QStringLiteral("trabalho")), 2);
}

void TstExtenso::withoutConnection()
{
    // A precondition, not a result: a connection left registered by an earlier slot would make the
    // checks below test something else.
    QVERIFY(!QSqlDatabase::contains(LigacaoGeral));
    QCOMPARE(EDiv::Extenso(m("3"), QStringLiteral("USD")), QStringLiteral("Três"));
    QCOMPARE(EDiv::Extenso(m("3")), QStringLiteral("Três Euros"));
}

ZELVANI_TEST_GUILESS_MAIN(TstExtenso)
#include "tst_extenso.moc"
