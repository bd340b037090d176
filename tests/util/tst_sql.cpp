// Running a statement, reading one field, and steps isolated inside an
// open transaction.
#include "support/main_teste.h"
#include "support/test_database.h"
#include "util/ediv.h"
#include "util/transaccao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Exercises the SQL helpers against PostgreSQL, mostly to pin down what happens when something
// fails. RunSQL reports failure by returning false, and GetFieldValue by the kind of QVariant it
// returns. PostgreSQL refuses further statements in a transaction once one has failed, so several
// checks make a statement fail on purpose and then carry on in the same transaction. The database
// slots open a TestDatabase under a name of their own and build their own table t, so they share
// no rows; isNulo needs no connection.
class TstSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runSQL();
    void getFieldValue();
    void isNulo();
    void salvaguarda();
};

void TstSql::runSQL()
{
    TestDatabase db(QStringLiteral("sql_run"), QStringLiteral("sql_run"));
    QSqlDatabase bd = db.connection();
    QVERIFY(EDiv::RunSQL(bd, QStringLiteral("CREATE TABLE t (n int, nome varchar(10))")));
    // The name travels as a bound value, so its apostrophe needs no doubling in the SQL.
    QVERIFY(EDiv::RunSQL(bd, FragmentoSql(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {1, QStringLiteral("O'Neil")})));
    QVERIFY(!EDiv::RunSQL(bd, QStringLiteral("INSERT INTO naoexiste VALUES (1)")));
    // "muito comprido" has 14 characters for a varchar(10): PostgreSQL refuses the row instead of
    // cutting the text, so n = 2 never enters the table.
    QVERIFY(!EDiv::RunSQL(bd, FragmentoSql(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {2, QStringLiteral("muito comprido")})));
    // A default-constructed QSqlDatabase is invalid; the call has to return false.
    QVERIFY(!EDiv::RunSQL(QSqlDatabase(), QStringLiteral("SELECT 1")));

    // Inside a transaction a failing statement is undone alone; the rest commits.
    QVERIFY(bd.transaction());
    QVERIFY(EDiv::RunSQL(bd, FragmentoSql(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {3, QStringLiteral("Porto")})));
    // 'x' cannot become an int. Unless this error is undone on its own, the insert of Faro below
    // is refused as well.
    QVERIFY(!EDiv::RunSQL(bd, QStringLiteral("INSERT INTO t VALUES ('x')")));
    QVERIFY(EDiv::RunSQL(bd, FragmentoSql(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {4, QStringLiteral("Faro")})));
    // Committing an aborted transaction rolls it back in PostgreSQL without raising an error, so
    // success here proves little; the rows read next are the real check.
    QVERIFY2(bd.commit(), qPrintable(bd.lastError().text()));
    // Ordered by n, the surviving rows are 1, 3 and 4; 2 and 'x' left nothing behind.
    QCOMPARE(EDiv::GetFieldValue(bd, QStringLiteral("SELECT string_agg(nome, ',' ORDER BY n) AS nomes FROM t"),
                                 QStringLiteral("nomes")),
             QVariant(QStringLiteral("O'Neil,Porto,Faro")));

    // A rollback removes what ran inside the transaction.
    QVERIFY(bd.transaction());
    QVERIFY(EDiv::RunSQL(bd, QStringLiteral("DELETE FROM t")));
    QVERIFY(bd.rollback());
    // The alias is n and the field is asked for as N: names match whatever their case.
    QCOMPARE(EDiv::GetFieldValue(bd, QStringLiteral("SELECT count(*) AS n FROM t"), QStringLiteral("N")).toLongLong(),
             3);
}

void TstSql::getFieldValue()
{
    TestDatabase db(QStringLiteral("sql_campo"), QStringLiteral("sql_campo"));
    db.exec(QStringLiteral("CREATE TABLE t (n int, nome varchar(10), valor numeric(19,4))"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'Lisboa', 100.5), (2, NULL, NULL)"));
    const QSqlDatabase bd = db.connection();
    const auto ler = [&](const FragmentoSql &sql, const QString &campo) { return EDiv::GetFieldValue(bd, sql, campo); };
    const FragmentoSql um(QStringLiteral("SELECT * FROM t WHERE n = ?"), {1});
    const FragmentoSql dois(QStringLiteral("SELECT * FROM t WHERE n = ?"), {2});

    QCOMPARE(ler(um, QStringLiteral("Nome")), QVariant(QStringLiteral("Lisboa")));
    // The numeric(19,4) arrives as text with its four decimals, not as a double that would compare
    // as 100.5.
    QCOMPARE(ler(um, QStringLiteral("valor")), QVariant(QStringLiteral("100.5000"))); // exact
    // Empty: no row.
    const QVariant vazio = ler(FragmentoSql(QStringLiteral("SELECT * FROM t WHERE n = ?"), {9}), QStringLiteral("nome"));
    // An invalid QVariant means no row was found; the cases below give a valid one that is null.
    // Callers can tell the two apart, and so does IsNulo.
    QVERIFY(!vazio.isValid());
    // Null: a Null value, a missing column, a failing query, no connection.
    for (const QVariant &nulo : {ler(dois, QStringLiteral("nome")), ler(um, QStringLiteral("naoexiste")),
                                 ler(QStringLiteral("SELECT * FROM naoexiste"), QStringLiteral("n")),
                                 EDiv::GetFieldValue(QSqlDatabase(), um, QStringLiteral("n"))}) {
        QVERIFY(nulo.isValid());
        QVERIFY(nulo.isNull());
    }

    // A failing read inside a transaction leaves it usable.
    QSqlDatabase escrita = db.connection();
    QVERIFY(escrita.transaction());
    QVERIFY(EDiv::RunSQL(escrita, QStringLiteral("INSERT INTO t VALUES (3, 'Faro', 1)")));
    QVERIFY(ler(QStringLiteral("SELECT * FROM naoexiste"), QStringLiteral("n")).isNull());
    // Row 3 is not committed yet, so finding it shows that the read runs on the connection that
    // holds the transaction.
    QCOMPARE(ler(FragmentoSql(QStringLiteral("SELECT nome FROM t WHERE n = ?"), {3}), QStringLiteral("nome")),
             QVariant(QStringLiteral("Faro")));
    QVERIFY(escrita.commit());
}

void TstSql::isNulo()
{
    // Both variants are valid and null, but of different types; the replacement must be given for
    // either.
    const QVariant nulo = QVariant::fromValue(nullptr);
    const QVariant nuloDaBase{QMetaType::fromType<QString>()}; // as the driver gives a Null column
    QCOMPARE(EDiv::IsNulo(nulo, QStringLiteral("x")), QVariant(QStringLiteral("x")));
    QCOMPARE(EDiv::IsNulo(nuloDaBase, QStringLiteral("x")), QVariant(QStringLiteral("x")));
    QVERIFY(!EDiv::IsNulo(QVariant(), QStringLiteral("x")).isValid()); // Empty stays
    // An empty string and 0 are values, not Null, so they come back unchanged.
    QCOMPARE(EDiv::IsNulo(QStringLiteral(""), QStringLiteral("x")), QVariant(QStringLiteral("")));
    QCOMPARE(EDiv::IsNulo(0, 5), QVariant(0));
}

void TstSql::salvaguarda()
{
    TestDatabase db(QStringLiteral("sql_salvaguarda"), QStringLiteral("sql_salvaguarda"));
    QSqlDatabase bd = db.connection();
    db.exec(QStringLiteral("CREATE TABLE t (n int)"));
    QVERIFY(!transaccaoAberta(bd));
    QVERIFY(!transaccaoAberta(QSqlDatabase()));
    {
        Salvaguarda fora(bd);
        QVERIFY(!fora.activa()); // nothing sent outside a transaction
    }

    // A transaction begun as plain text counts too; steps nest; an unfinished one is undone.
    QSqlQuery q(bd);
    // Sent as a query, without QSqlDatabase::transaction(), so detection cannot rely on that call
    // having been made.
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QVERIFY(transaccaoAberta(bd));
    {
        Salvaguarda exterior(bd);
        QVERIFY(exterior.activa());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
        {
            Salvaguarda interior(bd);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
            // The error aborts the transaction. Leaving the scope without concluir() must undo row
            // 2 and clear the error, or the next insert would fail.
            QVERIFY(!q.exec(QStringLiteral("SELECT 1/0")));
        } // undone: 2
        {
            Salvaguarda interior(bd);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (3)")));
            interior.concluir();
        }
        // Without this the outer step would be undone at the closing brace, taking row 1 and the
        // already concluded row 3 with it.
        exterior.concluir();
    }
    QVERIFY(q.exec(QStringLiteral("COMMIT")));
    QVERIFY(!transaccaoAberta(bd));
    QVERIFY(q.exec(QStringLiteral("SELECT string_agg(n::text, ',' ORDER BY n) FROM t")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("1,3"));
}

// The Q_OBJECT class is declared in a .cpp, so its moc output is included below; without it the
// link fails.
ZELVANI_TEST_MAIN(TstSql)
#include "tst_sql.moc"
