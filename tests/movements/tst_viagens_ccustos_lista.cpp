// A trip's cost centres written into the split list: cells by tag, amount texts, ticks.
#include "apoio_viagens.h"
#include "support/main_teste.h"

#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "movements/viagens_ccustos_lista.h"
#include "support/regionais_guard.h"

#include <QtTest>

using namespace apoio_viagens;

// Fills one GridView twice from the same stored trip, first with just the trip's centres and then
// with the master list, and compares each grid row flattened into one text.
class TstViagensCCustosLista : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listaDaViagemETodos();
};

namespace {

QStringList conteudo(GridView *g)
{
    QStringList r;
    // Rows count from 1 for lvw_GetValue but from 0 in the model, hence n - 1 for the tick.
    for (int n = 1; n <= g->linhas(); ++n) {
        QStringList c;
        for (const char *campo : {"NumRegisto", "CentroCusto", "CentroCustoDesignacao", "Peso", "Valor"})
            c << MervoListas::lvw_GetValue(g, n, QString::fromLatin1(campo));
        c << (g->modelo()->marcada(n - 1) ? QStringLiteral("ticked") : QStringLiteral("-"));
        r << c.join(u'|');
    }
    return r;
}

} // namespace

void TstViagensCCustosLista::listaDaViagemETodos()
{
    // The expected texts depend on the regional settings: 1234.5 must come out as 1.234,50.
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    auto bd = baseDados(QStringLiteral("viagens_cclista"));
    executa(bd->connection(), QStringLiteral(
        "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) VALUES "
        "('0000000008', 'CC2', '', '', 40, 0, 'N'), ('0000000008', 'ZZ', '', '', 60, 1234.5, 'N')"));
    const QString nr = valor(bd->connection(), QStringLiteral("SELECT min(numregisto) FROM movviagens_ccustos"));
    const QString nr2 = QString::number(nr.toInt() + 1);

    GridView g;
    MervoListas::Cria_lvwLISTA(&g, QStringLiteral("Nº Registo,330,,,NumRegisto/C.Custo,1200,,,CentroCusto/"
                                                  "Centro de Custo,3200,,,CentroCustoDesignacao/Perc.,1200,D,,Peso/"
                                                  "Valor,0,D,,Valor/"));
    Viagens::CarregaCCustosViagem(&g, bd->connection(), QStringLiteral("0000000008"), false);
    // CC2 has a weight but no amount and stays unticked, while ZZ with 1234.5 is ticked; ZZ is not
    // in the master table, so its name is blank.
    QCOMPARE(conteudo(&g), QStringList({nr + "|CC2|Produção|40,00|0,00|-", nr2 + "|ZZ||60,00|1.234,50|ticked"}));

    // Loading into the same grid replaces the earlier rows. Master centres the trip lacks carry
    // record number 0, and ZZ drops out.
    Viagens::CarregaCCustosViagem(&g, bd->connection(), QStringLiteral("0000000008"), true);
    QCOMPARE(conteudo(&g), QStringList({"0|CC1|Comercial|0,00|0,00|-", nr + "|CC2|Produção|40,00|0,00|-",
                                        "0|CC3|Gestão|0,00|0,00|-"}));
}

ZELVANI_TEST_MAIN(TstViagensCCustosLista)
#include "tst_viagens_ccustos_lista.moc"
