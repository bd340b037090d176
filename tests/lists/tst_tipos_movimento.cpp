// The other products' movement types listed in a caller's list.
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "support/main_teste.h"
#include "util/runtime_error.h"

#include "services/apoio_outros_produtos.h"

#include <QtTest>

namespace {

// Checks MervoListas::Carregar_TiposMovimento_lvw, which fills a caller's grid with movement
// types, by reading the grid back as text. The class builds one database before its tests, and the
// tests only read from it, so none depends on another having run. linhasDaLista turns each grid
// row into a single string, check mark included, and linhaAntiga supplies a leftover row that a
// load has to remove.
QStringList linhasDaLista(const GridView &v)
{
    QStringList r;
    for (int i = 0; i < v.modelo()->linhas(); ++i)
        r << (v.modelo()->marcada(i) ? QStringLiteral("[x] ") : QString()) + v.modelo()->linha(i).celulas.join(u'|');
    return r;
}

LinhaGrelha linhaAntiga()
{
    LinhaGrelha l;
    l.celulas = {QStringLiteral("antiga")};
    return l;
}

} // namespace

class TstTiposMovimento : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_base.emplace(QStringLiteral("tipos_movimento"));
        // Row 3 has Nulls in its description and flags, to show how they are displayed. Row 0 must
        // stay out of every list: its module 'AA' would sort first, so an unfiltered load would
        // expose it at once.
        m_base->exec(QStringLiteral(
            "INSERT INTO tabtipomov (numregisto, codigo, descricao, modulo, afectacli, afectafor, afectastk, "
            "afectacaixa, afectaban) VALUES (1, 'VD', 'Venda', 'ST', 1, 0, -1, 1, 0),"
            " (2, 'CP', 'Compra', 'ST', 0, 1, 1, 0, 1), (3, 'RC', NULL, 'CA', NULL, NULL, NULL, NULL, NULL),"
            " (0, 'ZZ', 'Nunca', 'AA', 0, 0, 0, 0, 0)"));
    }
    void cleanupTestCase() { m_base.reset(); }

    void colunasPedidas_data()
    {
        // The flags follow the order of the loader's parameters, except that its check mark flag,
        // between stock and cash, has no entry here.
        QTest::addColumn<QList<bool>>("pedidos"); // module, clients, suppliers, stock, cash, bank
        QTest::addColumn<QString>("venda");
        QTest::newRow("nenhuma") << QList<bool>{false, false, false, false, false, false} << "VD|Venda";
        QTest::newRow("so stock") << QList<bool>{false, false, false, true, false, false} << "VD|Venda|-1";
        QTest::newRow("todas") << QList<bool>{true, true, true, true, true, true} << "VD|Venda|ST|1|0|-1|1|0";
        QTest::newRow("caixa e banco") << QList<bool>{false, false, false, false, true, true} << "VD|Venda|1|0";
        QTest::newRow("modulo e fornecedores") << QList<bool>{true, false, true, false, false, false} << "VD|Venda|ST|0";
    }
    void colunasPedidas()
    {
        QFETCH(QList<bool>, pedidos);
        QFETCH(QString, venda);
        GridView lista;
        FragmentoSql ordem;
        // The lower-case "vd" has to find the stored 'VD'. The constant false is the check mark
        // flag, so the expected text has no "[x] " prefix.
        MervoListas::Carregar_TiposMovimento_lvw(&lista, FragmentoSql(QStringLiteral(" AND codigo = ?"), {QStringLiteral("vd")}),
                                                 pedidos[0], pedidos[1], pedidos[2], pedidos[3], false, pedidos[4],
                                                 pedidos[5], ordem);
        QCOMPARE(linhasDaLista(lista), QStringList{venda});
    }

    void ordemEMarcas()
    {
        GridView lista;
        lista.modelo()->acrescentaLinha(linhaAntiga());
        // The order is passed by reference and written back: a text of blanks counts as no order
        // and comes back as the default one.
        FragmentoSql ordem(QStringLiteral("   "));
        MervoListas::Carregar_TiposMovimento_lvw(&lista, FragmentoSql(), true, false, false, false, true, false, false,
                                                 ordem);
        QCOMPARE(ordem.texto, QStringLiteral(" Order by Modulo,Descricao"));
        // Nulls show as empty cells; module then description (a Null description last).
        QCOMPARE(linhasDaLista(lista), (QStringList{QStringLiteral("[x] RC||CA"), QStringLiteral("[x] CP|Compra|ST"),
                                                    QStringLiteral("[x] VD|Venda|ST")}));

        // An order given by the caller is kept as it is, so VD comes before CP. Loading the same
        // grid again without marks must also drop the "[x] " of the first load.
        FragmentoSql propria(QStringLiteral(" ORDER BY codigo DESC"));
        MervoListas::Carregar_TiposMovimento_lvw(&lista, FragmentoSql(QStringLiteral(" AND modulo = ?"), {QStringLiteral("st")}),
                                                 false, true, false, false, false, false, false, propria);
        QCOMPARE(propria.texto, QStringLiteral(" ORDER BY codigo DESC"));
        QCOMPARE(linhasDaLista(lista), (QStringList{QStringLiteral("VD|Venda|1"), QStringLiteral("CP|Compra|0")}));

        // A filter that matches nothing is no error: the three rows of the previous load go and
        // the grid ends empty.
        FragmentoSql semOrdem;
        MervoListas::Carregar_TiposMovimento_lvw(&lista, FragmentoSql(QStringLiteral(" AND codigo = 'XX'")), false, false,
                                                 false, false, false, false, false, semOrdem);
        QCOMPARE(lista.modelo()->linhas(), 0);
    }

    // A read that fails is reported to the caller, never shown as an empty list of types.
    void leituraFalhada()
    {
        GridView lista;
        lista.modelo()->acrescentaLinha(linhaAntiga());
        FragmentoSql ordem;
        // The unknown column makes the statement fail. The old row must be gone even so, or the
        // caller would take it for a current type.
        QVERIFY_THROWS_EXCEPTION(RuntimeError,
                                 MervoListas::Carregar_TiposMovimento_lvw(&lista, FragmentoSql(QStringLiteral(" AND naoexiste = 1")),
                                                                          false, false, false, false, false, false,
                                                                          false, ordem));
        QCOMPARE(lista.modelo()->linhas(), 0);
    }

private:
    // Optional because the database can only be built in initTestCase; cleanupTestCase destroys it
    // before the test object itself goes.
    std::optional<BaseOutrosProdutos> m_base;
};

ZELVANI_TEST_MAIN(TstTiposMovimento)
#include "tst_tipos_movimento.moc"
