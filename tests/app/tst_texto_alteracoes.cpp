// The change text: the pure comparison on a case table, and snapshot-save-compare round trips on
// the shared connection under both decimal separators.
#include "app/adatabase.h"
#include "app/texto_alteracoes.h"
#include "support/main_teste.h"
#include "support/regionais_guard.h"
#include "support/test_database.h"
#include "util/sessao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using Colunas = QList<ValorColuna>;
// Lets the case table carry whole column lists: addColumn and QFETCH pass their values through
// Qt's metatype system.
Q_DECLARE_METATYPE(Colunas)

class TstTextoAlteracoes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void comparison_data();
    void comparison();
    void budgetRoundTrip_data();
    void budgetRoundTrip();
    void newRecordAndOtherTables();

private:
    // Runs one statement on the shared connection, not on one handed in, so it shares the
    // transaction that the tests open with BEGIN. Values are bound to the ? marks in list order.
    static void executa(const QString &sql, const QVariantList &valores = {})
    {
        QSqlQuery q(QSqlDatabase::database(LigacaoGeral));
        bool ok;
        // Without values the text goes straight to the server, as BEGIN and COMMIT do here; only
        // statements with ? marks are prepared.
        if (valores.isEmpty()) {
            ok = q.exec(sql);
        } else {
            q.prepare(sql);
            for (const QVariant &v : valores)
                q.addBindValue(v);
            ok = q.exec();
        }
        // Ends the whole test program: a QVERIFY in this helper would only return from the helper,
        // and the test would go on over data that was never written.
        if (!ok)
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
};

namespace {

// Builds a column list from name and text pairs, kept in the order given, which is also the order
// of the expected lines. A Null column is written here as empty text.
Colunas colunas(std::initializer_list<std::pair<const char *, const char *>> l)
{
    Colunas r;
    for (const auto &[n, t] : l)
        r.append({QString::fromUtf8(n), QString::fromUtf8(t)});
    return r;
}

} // namespace

void TstTextoAlteracoes::comparison_data()
{
    QTest::addColumn<Colunas>("antes");
    QTest::addColumn<Colunas>("depois");
    QTest::addColumn<QString>("esperado");
    // The reference record: each changed row below repeats it with one or two texts altered, so a
    // column left out of the expected text is one that must give no line.
    const Colunas base = colunas({{"NumRegisto", "17"}, {"Hotel", "00001"}, {"Designacao", "lisboa"}, {"Email", "a@b.pt"}});
    QTest::newRow("nothing changed") << base << base << QString();
    QTest::newRow("case only is a change")
        << base << colunas({{"NumRegisto", "17"}, {"Hotel", "00001"}, {"Designacao", "Lisboa"}, {"Email", "a@b.pt"}})
        << QStringLiteral("[Designacao] lisboa -> Lisboa");
    QTest::newRow("a trailing blank is a change")
        << base << colunas({{"NumRegisto", "17"}, {"Hotel", "00001"}, {"Designacao", "lisboa "}, {"Email", "a@b.pt"}})
        << QStringLiteral("[Designacao] lisboa -> lisboa ");
    QTest::newRow("to Null ends with the arrow")
        << base << colunas({{"NumRegisto", "17"}, {"Hotel", "00001"}, {"Designacao", "lisboa"}, {"Email", ""}})
        << QStringLiteral("[Email] a@b.pt -> ");
    QTest::newRow("several lines in column order, CR LF between")
        << base << colunas({{"NumRegisto", "17"}, {"Hotel", "00002"}, {"Designacao", "lisboa"}, {"Email", "c@d.pt"}})
        << QStringLiteral("[Hotel] 00001 -> 00002\r\n[Email] a@b.pt -> c@d.pt");
    // The old side still names its four columns, with empty texts; that is what sets a new record
    // apart from the empty list of the next row.
    QTest::newRow("new record: every non-empty column")
        << colunas({{"NumRegisto", ""}, {"Hotel", ""}, {"Designacao", ""}, {"Email", ""}}) << base
        << QStringLiteral("[NumRegisto]  -> 17\r\n[Hotel]  -> 00001\r\n[Designacao]  -> lisboa\r\n[Email]  -> a@b.pt");
    QTest::newRow("no snapshot: nothing to compare") << Colunas() << base << QString();
    // Hotel is empty before and counts as empty after, so only NumRegisto gives a line.
    QTest::newRow("record gone: every old value to empty")
        << colunas({{"NumRegisto", "17"}, {"Hotel", ""}}) << Colunas() << QStringLiteral("[NumRegisto] 17 -> ");
}

void TstTextoAlteracoes::comparison()
{
    QFETCH(Colunas, antes);
    QFETCH(Colunas, depois);
    QFETCH(QString, esperado);
    QCOMPARE(TextoAlteracoes(antes, depois), esperado);
}

void TstTextoAlteracoes::budgetRoundTrip_data()
{
    QTest::addColumn<bool>("virgula");
    // Always written with a point, whatever the regional separator; only the expected text follows
    // the separator.
    QTest::addColumn<QString>("novoValor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("comma: fraction changed") << true << QStringLiteral("100.75")
                                             << QStringLiteral("[Orcamento] 100,5 -> 100,75");
    // The row starts as 100.50 and is shown as 100,5; writing 100.5 stores the same amount, so the
    // result is empty.
    QTest::newRow("comma: same amount written differently") << true << QStringLiteral("100.5") << QString();
    QTest::newRow("comma: whole change") << true << QStringLiteral("101.50")
                                         << QStringLiteral("[Orcamento] 100,5 -> 101,5");
    QTest::newRow("comma: to a whole amount") << true << QStringLiteral("100") << QStringLiteral("[Orcamento] 100,5 -> 100");
    QTest::newRow("comma: negative") << true << QStringLiteral("-0.25") << QStringLiteral("[Orcamento] 100,5 -> -0,25");
    QTest::newRow("point: fraction changed") << false << QStringLiteral("100.75")
                                             << QStringLiteral("[Orcamento] 100.5 -> 100.75");
    // Four decimals must survive: rounded to two, 100.5001 would read as 100.5 and the change
    // would vanish.
    QTest::newRow("point: tiny change") << false << QStringLiteral("100.5001")
                                        << QStringLiteral("[Orcamento] 100.5 -> 100.5001");
}

void TstTextoAlteracoes::budgetRoundTrip()
{
    QFETCH(bool, virgula);
    QFETCH(QString, novoValor);
    QFETCH(QString, esperado);
    const RegionaisGuard regionais(virgula ? RegionaisGuard::diaMesAno() : RegionaisGuard::mesDiaAno());
    TestDatabase tdb(QStringLiteral("alteracoes"));
    QCOMPARE(ADataBase::ActualizaEstrutura(tdb.connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
    // The second row differs from the first in its month, so a key that ignored Mes would match
    // both.
    executa(QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) "
                           "VALUES ('C''1', '2024', '03', 100.50, 0), ('C''1', '2024', '04', 7, 0)"));

    // As the budget screen does it: inside its save, on the shared connection.
    const FragmentoSql chave(QStringLiteral(" and CentroCusto = ? and Ano = ? and Mes = ?"),
                             {QStringLiteral("c'1"), QStringLiteral("2024"), QStringLiteral("03")});
    // The snapshot, the update and the comparison run inside one open transaction, so the
    // comparison has to see the new value before COMMIT.
    executa(QStringLiteral("BEGIN"));
    // Has to come before the UPDATE, as it reads the old values. The test gets nothing back to
    // pass on: the comparison finds the snapshot by itself. The key says c'1 while the row holds
    // C'1, so the match must ignore case and the quote must travel as a bound value.
    GuardaValoresAnteriores(QStringLiteral("MovCentrocustosORC"), chave);
    // The new amount is bound as text and the server's cast reads its point, so the regional
    // separator plays no part in the writing.
    executa(QStringLiteral("UPDATE movcentrocustosorc SET orcamento = CAST(? AS numeric) WHERE mes = '03'"), {novoValor});
    QCOMPARE(ComparaValoresAlterados(QStringLiteral("MovCentrocustosORC"), chave), esperado);
    executa(QStringLiteral("COMMIT"));
}

void TstTextoAlteracoes::newRecordAndOtherTables()
{
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    TestDatabase tdb(QStringLiteral("alteracoes_novo"));
    QCOMPARE(ADataBase::ActualizaEstrutura(tdb.connection(), true).estado, ADataBase::EstadoEstrutura::Feita);

    // A new user: no row before, a line per filled column after, names as the catalogue spells them.
    const FragmentoSql utilizador(QStringLiteral(" and Utilizador = ?"), {QStringLiteral("o'brien")});
    GuardaValoresAnteriores(QStringLiteral("TabUtilizadores"), utilizador);
    // email_linha1 is filled with empty text on purpose: it must give no line, just like the
    // columns left out.
    executa(QStringLiteral("INSERT INTO tabutilizadores (numregisto, utilizador, wmenu_backcolor, email_linha1) "
                           "VALUES (17, 'O''Brien', 16777215, '')"));
    QCOMPARE(ComparaValoresAlterados(QStringLiteral("TabUtilizadores"), utilizador),
             QStringLiteral("[NumRegisto]  -> 17\r\n[Utilizador]  -> O'Brien\r\n[WMenu_BackColor]  -> 16777215"));

    // A card: the first row by NumRegisto when two match; a Null written.
    executa(QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao, cartaovalor, motivo, concluido) VALUES "
                           "('0000000001', '111', 25, 'Feira', 0), ('0000000002', '111', 30, 'Outra', 1)"));
    const FragmentoSql cartao(QStringLiteral("  and Cartao = ?"), {QStringLiteral("111")});
    // Both cards match the key, but the UPDATE below touches only process 0000000001. Taking the
    // other row on both sides would give no lines; taking a different one on each side would
    // report columns nobody changed.
    GuardaValoresAnteriores(QStringLiteral("MovCartoes"), cartao);
    // Three columns are assigned but two lines are expected: 25 rewritten as 25.0 is the same
    // amount.
    executa(QStringLiteral("UPDATE movcartoes SET motivo = NULL, concluido = 1, cartaovalor = 25.0 WHERE idprocesso = '0000000001'"));
    QCOMPARE(ComparaValoresAlterados(QStringLiteral("MovCartoes"), cartao),
             QStringLiteral("[Motivo] Feira -> \r\n[Concluido] 0 -> 1"));

    // A table the catalogue does not know gives nothing, and so does a failing condition; the
    // caller's transaction stays usable.
    executa(QStringLiteral("BEGIN"));
    GuardaValoresAnteriores(QStringLiteral("pg_class"), FragmentoSql());
    QCOMPARE(ComparaValoresAlterados(QStringLiteral("pg_class"), FragmentoSql()), QString());
    // The table is known but has no column nada, so the server rejects the condition; the caller
    // must get empty text and no exception.
    GuardaValoresAnteriores(QStringLiteral("MovCartoes"), FragmentoSql(QStringLiteral(" and nada = ?"), {1}));
    QCOMPARE(ComparaValoresAlterados(QStringLiteral("MovCartoes"), FragmentoSql(QStringLiteral(" and nada = ?"), {1})),
             QString());
    // The real check of the transaction: PostgreSQL refuses further statements after an error that
    // was not rolled back, and executa would then end the program. COMMIT alone would not show it,
    // as on a failed transaction it rolls back without an error.
    executa(QStringLiteral("SELECT 1"));
    executa(QStringLiteral("COMMIT"));
}

ZELVANI_TEST_GUILESS_MAIN(TstTextoAlteracoes)
#include "tst_texto_alteracoes.moc"
