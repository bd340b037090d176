/*
 * Adds a cost-centre tick list to the shared card filters and builds the listing from both. The
 * base constructor has already laid rows down to y 2040, so the list starts below them at 2520.
 */
#include "reports/frm_imp_cc_cartoes.h"

#include "reports/cartoes_centro_custo.h"
#include "reports/lista_centros_custo.h"
#include "util/sessao.h"

#include <QSqlDatabase>

frmImpCC_Cartoes::frmImpCC_Cartoes(QWidget *parent)
    : EcraListagemCartoes(QStringLiteral("frmImpCC_Cartoes"), QStringLiteral("Relação de Cartões por Centro de Custo"),
                          parent)
{
    listaCentros(QStringLiteral("Centros de Custo"), 120, 2520, 2040, 2520, 6735, 2280);
    fechaDisposicao(4920, 5040, 8925, 5760);
}

std::unique_ptr<Listagem> frmImpCC_Cartoes::listagem()
{
    // The tick list's condition travels beside filtros(), not inside it, and is written against
    // the column that DiarioCartoes names.
    return std::make_unique<CartoesCentroCustoListagem>(QSqlDatabase::database(LigacaoGeral, false), filtros(),
                                                        lvwCCusto()->condicao(DiarioCartoes::ColunaCentros),
                                                        frases());
}
