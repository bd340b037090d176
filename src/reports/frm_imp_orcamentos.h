#pragma once
// `frmImpOrcamentos`, "Relação de Orçamentos": year, months and the cost-centre tick list on the
// report screen.

#include "reports/ecra_ano_meses.h"
#include "reports/orcamentos_executado_dados.h"

class frmImpOrcamentos final : public EcraListagemAnoMeses {
    Q_OBJECT
public:
    explicit frmImpOrcamentos(QWidget *parent = nullptr);

    OrcamentosExecutado::Filtros filtros() const;

protected:
    std::unique_ptr<Listagem> listagem() override;
};
