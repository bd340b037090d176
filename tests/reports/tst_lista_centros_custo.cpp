// The cost-centre tick list: filled all ticked, the condition over the ticks in the list's
// order, and a failed fill reported rather than left as an empty list.
#include "apoio_listagens.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include "reports/lista_centros_custo.h"

#include <QtTest>

// Runs the cost-centre list against a small table made afresh for each test, and reads its state
// back through the condition it builds. That condition gives both the SQL text and the bound
// codes, so the codes also show the order of the rows. The tests load the list with CarregaCC
// first, then untick rows or click a heading, and only then ask for the condition. Messages to the
// user are caught by a RecordingPrompter, so a clean load and a failed one can be told apart.
class TstListaCentrosCusto : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_bd = apoio_listagens::baseDados(QStringLiteral("centros"));
        // Inserted out of code order, so that CC1, CC2, CC3 in the results comes from the list and
        // not from the table.
        m_bd->exec(QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES "
                                  "('CC2', 'Produção'), ('CC1', 'Comercial'), ('CC3', 'Gestão')"));
    }
    void cleanup() { m_bd.reset(); }
    void condicao_data();
    void condicao();
    void ordenacao();
    void falhaAoCarregar();

private:
    std::unique_ptr<TestDatabase> m_bd;
};

void TstListaCentrosCusto::condicao_data()
{
    // Row numbers counted from 1; condicao() takes one off before unticking, so {2} unticks CC2.
    QTest::addColumn<QList<int>>("desmarcar");
    QTest::addColumn<int>("cliquesNoCodigo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QVariantList>("valores");
    const QString c = QStringLiteral("MovViagens_CCustos.CentroCusto");
    QTest::newRow("todos")
        << QList<int>{} << 0
        << " And (MovViagens_CCustos.CentroCusto=? or MovViagens_CCustos.CentroCusto=? or MovViagens_CCustos.CentroCusto=?) "
        << QVariantList{"CC1", "CC2", "CC3"};
    QTest::newRow("um desmarcado") << QList<int>{2} << 0
                                   << " And (MovViagens_CCustos.CentroCusto=? or MovViagens_CCustos.CentroCusto=?) "
                                   << QVariantList{"CC1", "CC3"};
    // With no tick left the condition is still there, as a literal comparison with no bound
    // values, and does not fall away into "no filter".
    QTest::newRow("nenhum") << QList<int>{1, 2, 3} << 0 << " and MovViagens_CCustos.CentroCusto='XXXXXXXXXX' "
                            << QVariantList{};
}

void TstListaCentrosCusto::condicao()
{
    QFETCH(QList<int>, desmarcar);
    QFETCH(int, cliquesNoCodigo);
    QFETCH(QString, texto);
    QFETCH(QVariantList, valores);
    RecordingPrompter prompter;
    ListaCentrosCusto lista;
    QVERIFY(lista.CarregaCC(m_bd->connection(), QStringLiteral("Relação de Orçamentos")));
    QCOMPARE(lista.linhas(), 3);
    for (int r = 0; r < 3; ++r)
        QVERIFY(lista.modelo()->marcada(r));
    for (int r : desmarcar)
        lista.modelo()->setMarcada(r - 1, false);
    for (int i = 0; i < cliquesNoCodigo; ++i)
        emit lista.cabecalhoClicado(1);
    const FragmentoSql f = lista.condicao(QStringLiteral("MovViagens_CCustos.CentroCusto"));
    QCOMPARE(f.texto, texto);
    QCOMPARE(f.valores, valores);
    QVERIFY(prompter.operations().isEmpty());
}

void TstListaCentrosCusto::ordenacao()
{
    ListaCentrosCusto lista;
    QVERIFY(lista.CarregaCC(m_bd->connection(), QString()));
    // The direction is the program's one switch: each click turns it over.
    const QString coluna = QStringLiteral("CentroCusto");
    emit lista.cabecalhoClicado(1);
    const QVariantList primeira = lista.condicao(coluna).valores;
    emit lista.cabecalhoClicado(1);
    const QVariantList segunda = lista.condicao(coluna).valores;
    // The switch outlives the list, so the first click may sort either way; what is sure is that
    // the second gives the reverse.
    QVERIFY(primeira == (QVariantList{"CC1", "CC2", "CC3"}) || primeira == (QVariantList{"CC3", "CC2", "CC1"}));
    QVariantList invertida(segunda.rbegin(), segunda.rend());
    QCOMPARE(primeira, invertida);
}

void TstListaCentrosCusto::falhaAoCarregar()
{
    RecordingPrompter prompter;
    // Only this test's table is lost: init() builds another database for the next one.
    m_bd->exec(QStringLiteral("DROP TABLE tabcentrocustos CASCADE"));
    ListaCentrosCusto lista;
    QVERIFY(!lista.CarregaCC(m_bd->connection(), QStringLiteral("Relação de Orçamentos")));
    QCOMPARE(lista.linhas(), 0);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    // The title passed to CarregaCC opens the alert's title, so the user sees which report failed.
    QVERIFY(prompter.calls.first().titulo.startsWith(u"Relação de Orçamentos"));
}

ZELVANI_TEST_MAIN(TstListaCentrosCusto)
#include "tst_lista_centros_custo.moc"
