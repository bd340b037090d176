#pragma once
// `frmImpCC_CustosDeslocacoes`, "Custos com Deslocações por Centro de Custo": the code filters,
// year and months and the cost-centre tick list on the report screen.

#include "reports/custos_orcamento_centro_dados.h"
#include "reports/ecra_ano_meses.h"

class frmImpCC_CustosDeslocacoes final : public EcraListagemAnoMeses {
    Q_OBJECT
public:
    explicit frmImpCC_CustosDeslocacoes(QWidget *parent = nullptr);

    CustosOrcamentoCentro::Filtros filtros() const;

protected:
    std::unique_ptr<Listagem> listagem() override;
};
