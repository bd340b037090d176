// SQL text builders, running a statement, reading one field, and steps isolated inside an
// open transaction.
#include "support/test_database.h"
#include "util/ediv.h"
#include "util/transaccao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

class TstSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insertSQL_data();
    void insertSQL();
    void updateSQL_data();
    void updateSQL();
    void booleanoFicaInteiro();
    void construtoresNoServidor();
    void runSQL();
    void getFieldValue();
    void isNulo();
    void salvaguarda();
};

namespace {
QVariant moeda(qint64 bruto) { return QVariant::fromValue(Moeda::deBruto(bruto)); }
} // namespace

void TstSql::insertSQL_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QStringList>("campos");
    QTest::addColumn<QVariantList>("valores");
    QTest::addColumn<QString>("esperado");

    // Index 0 is never read.
    QTest::newRow("exemplo") << " Tab  " << QStringList{"x", "Codigo", "Nome"} << QVariantList{"x", 7, "Lisboa"}
                             << "INSERT INTO Tab (Codigo,Nome) VALUES (7 , 'Lisboa' )";
    QTest::newRow("montante e decimal") << "Tab" << QStringList{"", "A", "B", "C"}
                                        << QVariantList{{}, moeda(125000), 12.5, moeda(-10000)}
                                        << "INSERT INTO Tab (A,B,C) VALUES (12.5 , 12.5 , -1 )";
    QTest::newRow("apostrofo dobrado") << "Tab" << QStringList{"", "Nome"} << QVariantList{{}, "O'Neil"}
                                       << "INSERT INTO Tab (Nome) VALUES ('O''Neil' )";
    QTest::newRow("datas") << "Tab" << QStringList{"", "D", "DH"}
                           << QVariantList{{}, QDate(2024, 3, 5), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC)}
                           << "INSERT INTO Tab (D,DH) VALUES ('2024-03-05' , '2024-03-05 14:07:09' )";
    QTest::newRow("meia-noite sem hora") << "Tab" << QStringList{"", "DH"}
                                         << QVariantList{{}, QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC)}
                                         << "INSERT INTO Tab (DH) VALUES ('2024-03-05' )";
    QTest::newRow("booleanos e nulo") << "Tab" << QStringList{"", "A", "B", "C"}
                                      << QVariantList{{}, true, false, QVariant()}
                                      << "INSERT INTO Tab (A,B,C) VALUES (-1 , 0 , NULL )";
    QTest::newRow("sem colunas") << "Tab" << QStringList{"x"} << QVariantList{"x"} << "INSERT INTO Tab () VALUES ()";
}

void TstSql::insertSQL()
{
    QFETCH(QString, tabela);
    QFETCH(QStringList, campos);
    QFETCH(QVariantList, valores);
    QFETCH(QString, esperado);
    QCOMPARE(EDiv::InsertSQL(tabela, campos, valores), esperado);
}

void TstSql::updateSQL_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QStringList>("campos");
    QTest::addColumn<QVariantList>("valores");
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QString>("esperado");

    QTest::newRow("exemplo") << "Tab" << QStringList{"", "Codigo", "Nome"} << QVariantList{{}, 7, "Lisboa"}
                             << "Where Codigo=7" << "UPDATE Tab SET Codigo=7,Nome='Lisboa' Where Codigo=7";
    // The table name is not trimmed here.
    QTest::newRow("tabela com brancos") << " Tab" << QStringList{"", "V"} << QVariantList{{}, moeda(125000)}
                                        << "" << "UPDATE  Tab SET V=12.5 ";
    QTest::newRow("texto e data") << "Tab" << QStringList{"", "N", "D"}
                                  << QVariantList{{}, "d'Ávila", QDate(2024, 12, 31)} << "WHERE 1=1"
                                  << "UPDATE Tab SET N='d''Ávila',D='2024-12-31' WHERE 1=1";
    QTest::newRow("valores a menos") << "Tab" << QStringList{"", "A", "B"} << QVariantList{{}, 1} << "W"
                                     << "UPDATE Tab SET A=1 W";
}

void TstSql::updateSQL()
{
    QFETCH(QString, tabela);
    QFETCH(QStringList, campos);
    QFETCH(QVariantList, valores);
    QFETCH(QString, filtro);
    QFETCH(QString, esperado);
    QCOMPARE(EDiv::UpdateSQL(tabela, campos, valores, filtro), esperado);
}

void TstSql::booleanoFicaInteiro()
{
    QVariantList valores{{}, true, false, 3};
    EDiv::InsertSQL(QStringLiteral("T"), {QString(), "A", "B", "C"}, valores);
    QCOMPARE(valores.at(1).typeId(), QMetaType::Int);
    QCOMPARE(valores.at(1).toInt(), -1);
    QCOMPARE(valores.at(2).typeId(), QMetaType::Int);
    QCOMPARE(valores.at(2).toInt(), 0);

    QVariantList outros{{}, true};
    EDiv::UpdateSQL(QStringLiteral("T"), {QString(), "A"}, outros, QString());
    QCOMPARE(outros.at(1), QVariant(-1));
}

void TstSql::construtoresNoServidor()
{
    // The texts the builders make are statements the server runs as meant.
    TestDatabase db(QStringLiteral("sql_construtores"), QStringLiteral("sql_construtores"));
    db.exec(QStringLiteral("CREATE TABLE tab (codigo int, nome varchar(20), valor numeric(19,4), dia timestamp(3))"));
    QVariantList valores{{}, 7, "O'Neil", moeda(125000), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC)};
    const QStringList campos{QString(), "codigo", "nome", "valor", "dia"};
    QVERIFY(EDiv::RunSQL(db.connection(), EDiv::InsertSQL(QStringLiteral("tab"), campos, valores)));
    QVariantList novos{{}, 8, "d'Ávila", moeda(-5), QDate(2025, 1, 2)};
    QVERIFY(EDiv::RunSQL(db.connection(),
                         EDiv::UpdateSQL(QStringLiteral("tab"), campos, novos, QStringLiteral("WHERE codigo = 7"))));
    QSqlQuery q(db.connection());
    QVERIFY(q.exec(QStringLiteral("SELECT codigo, nome, valor::text, dia::text FROM tab")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 8);
    QCOMPARE(q.value(1).toString(), QStringLiteral("d'Ávila"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("-0.0005"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("2025-01-02 00:00:00"));
}

void TstSql::runSQL()
{
    TestDatabase db(QStringLiteral("sql_run"), QStringLiteral("sql_run"));
    QSqlDatabase bd = db.connection();
    QVERIFY(EDiv::RunSQL(bd, QStringLiteral("CREATE TABLE t (n int, nome varchar(10))")));
    QVERIFY(EDiv::RunSQL(bd, FragmentoSql(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {1, QStringLiteral("O'Neil")})));
    QVERIFY(!EDiv::RunSQL(bd, QStringLiteral("INSERT INTO naoexiste VALUES (1)")));
    QVERIFY(!EDiv::RunSQL(bd, FragmentoSql(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {2, QStringLiteral("muito comprido")})));
    QVERIFY(!EDiv::RunSQL(QSqlDatabase(), QStringLiteral("SELECT 1")));

    // Inside a transaction a failing statement is undone alone; the rest commits.
    QVERIFY(bd.transaction());
    QVERIFY(EDiv::RunSQL(bd, FragmentoSql(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {3, QStringLiteral("Porto")})));
    QVERIFY(!EDiv::RunSQL(bd, QStringLiteral("INSERT INTO t VALUES ('x')")));
    QVERIFY(EDiv::RunSQL(bd, FragmentoSql(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {4, QStringLiteral("Faro")})));
    QVERIFY2(bd.commit(), qPrintable(bd.lastError().text()));
    QCOMPARE(EDiv::GetFieldValue(bd, QStringLiteral("SELECT string_agg(nome, ',' ORDER BY n) AS nomes FROM t"),
                                 QStringLiteral("nomes")),
             QVariant(QStringLiteral("O'Neil,Porto,Faro")));

    // A rollback removes what ran inside the transaction.
    QVERIFY(bd.transaction());
    QVERIFY(EDiv::RunSQL(bd, QStringLiteral("DELETE FROM t")));
    QVERIFY(bd.rollback());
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
    QCOMPARE(ler(um, QStringLiteral("valor")), QVariant(QStringLiteral("100.5000"))); // exact
    // Empty: no row.
    const QVariant vazio = ler(FragmentoSql(QStringLiteral("SELECT * FROM t WHERE n = ?"), {9}), QStringLiteral("nome"));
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
    QCOMPARE(ler(FragmentoSql(QStringLiteral("SELECT nome FROM t WHERE n = ?"), {3}), QStringLiteral("nome")),
             QVariant(QStringLiteral("Faro")));
    QVERIFY(escrita.commit());
}

void TstSql::isNulo()
{
    const QVariant nulo = QVariant::fromValue(nullptr);
    const QVariant nuloDaBase{QMetaType::fromType<QString>()}; // as the driver gives a Null column
    QCOMPARE(EDiv::IsNulo(nulo, QStringLiteral("x")), QVariant(QStringLiteral("x")));
    QCOMPARE(EDiv::IsNulo(nuloDaBase, QStringLiteral("x")), QVariant(QStringLiteral("x")));
    QVERIFY(!EDiv::IsNulo(QVariant(), QStringLiteral("x")).isValid()); // Empty stays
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
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QVERIFY(transaccaoAberta(bd));
    {
        Salvaguarda exterior(bd);
        QVERIFY(exterior.activa());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
        {
            Salvaguarda interior(bd);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
            QVERIFY(!q.exec(QStringLiteral("SELECT 1/0")));
        } // undone: 2
        {
            Salvaguarda interior(bd);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (3)")));
            interior.concluir();
        }
        exterior.concluir();
    }
    QVERIFY(q.exec(QStringLiteral("COMMIT")));
    QVERIFY(!transaccaoAberta(bd));
    QVERIFY(q.exec(QStringLiteral("SELECT string_agg(n::text, ',' ORDER BY n) FROM t")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("1,3"));
}

QTEST_MAIN(TstSql)
#include "tst_sql.moc"
