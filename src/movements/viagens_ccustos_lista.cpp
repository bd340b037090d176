/*
 * Fills a list with a trip's cost centres, either from rows already in memory or by reading them
 * first and handing them to the same filling code.
 */
#include "movements/viagens_ccustos_lista.h"

#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "util/ediv.h"
#include "util/sessao.h"

namespace Viagens {

namespace {

QString montante(Moeda m)
{
    return EDiv::FDNum(m, DecimaisMoeda).trimmed();
}

} // namespace

void PreencheCCustosViagem(GridView *lista, const QList<ViagemCCustoLista> &centros)
{
    if (!lista)
        return;
    lista->modelo()->limpaLinhas();
    for (const ViagemCCustoLista &c : centros) {
        const qint32 n = MervoListas::lvw_AddLinha(lista);
        // A row the list did not add is skipped, so no value lands in another row.
        if (n <= 0)
            continue;
        MervoListas::lvw_PutValue(lista, n, QStringLiteral("NumRegisto"), QString::number(c.NumRegisto));
        MervoListas::lvw_PutValue(lista, n, QStringLiteral("CentroCusto"), c.CentroCusto);
        MervoListas::lvw_PutValue(lista, n, QStringLiteral("CentroCustoDesignacao"), c.CentroCustoDesignacao);
        MervoListas::lvw_PutValue(lista, n, QStringLiteral("Peso"), montante(c.Peso));
        MervoListas::lvw_PutValue(lista, n, QStringLiteral("Valor"), montante(c.Valor));
        // The list counts rows from 1 and the model from 0: row 1 is index 0. A negative amount
        // ticks the row too.
        lista->modelo()->setMarcada(n - 1, c.Valor != Moeda());
    }
}

void CarregaCCustosViagem(GridView *lista, const QSqlDatabase &db, const QString &processo, bool todos)
{
    // Emptied before the read, so that a failure cannot leave another trip's centres showing.
    if (lista)
        lista->modelo()->limpaLinhas();
    PreencheCCustosViagem(lista, CarregaCCustosViagem(db, processo, todos));
}

} // namespace Viagens
