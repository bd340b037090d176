/*
 * Builds the budget listing from a period and a set of cost centres, the only filters on this
 * screen. The year and months row comes from EcraListagemAnoMeses.
 */
#include "reports/frm_imp_orcamentos.h"

#include "reports/lista_centros_custo.h"
#include "reports/orcamentos_executado.h"
#include "util/sessao.h"

#include <QSqlDatabase>

frmImpOrcamentos::frmImpOrcamentos(QWidget *parent)
    : EcraListagemAnoMeses(QStringLiteral("frmImpOrcamentos"), QStringLiteral("Relação de Orçamentos"), parent)
{
    anoMeses(120);
    listaCentros(QStringLiteral("Centros de Custo"), 120, 600, 2040, 600, 6735, 5535);
    fechaDisposicao(6240, 6360, 8925, 7080);
}

OrcamentosExecutado::Filtros frmImpOrcamentos::filtros() const
{
    // Values are given by position, period first and then the cost-centre condition, so they
    // depend on the field order of Filtros.
    return {periodo(), lvwCCusto()->condicao(QStringLiteral("MovCentroCustosORC.CentroCusto"))};
}

std::unique_ptr<Listagem> frmImpOrcamentos::listagem()
{
    // No year chosen means no listing, and the print ends here.
    if (!anoEscolhido())
        return nullptr;
    return std::make_unique<OrcamentosExecutadoListagem>(QSqlDatabase::database(LigacaoGeral, false), filtros());
}
