#pragma once
// `frmImpCC_Cartoes`, "Relação de Cartões por Centro de Custo": the card filters and the
// cost-centre tick list on the report screen.

#include "reports/frm_imp_diario_cartoes.h"

class frmImpCC_Cartoes final : public EcraListagemCartoes {
    Q_OBJECT
public:
    explicit frmImpCC_Cartoes(QWidget *parent = nullptr);

protected:
    std::unique_ptr<Listagem> listagem() override;
};
