#pragma once
// A trip's cost centres written into a list whose columns carry the tags NumRegisto,
// CentroCusto, CentroCustoDesignacao, Peso and Valor (the trip screen's and the split dialog's).

#include "movements/viagens_dados.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

class GridView;

namespace Viagens {

// Empties the list and writes one row per centre, amounts with DecimaisMoeda decimals; a row
// is ticked when its amount is not 0.
void PreencheCCustosViagem(GridView *lista, const QList<ViagemCCustoLista> &centros);

// The same from the database (see CarregaCCustosViagem in viagens_dados.h). A failed read
// raises RuntimeError and leaves the list empty.
void CarregaCCustosViagem(GridView *lista, const QSqlDatabase &db, const QString &processo, bool todos);

} // namespace Viagens
