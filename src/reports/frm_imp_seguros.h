#pragma once
// `frmImpSeguros`, "Relação de Seguros": the insurance cost listing's filters on the report
// screen.

#include "reports/custos_seguros_dados.h"
#include "reports/ecra_listagem.h"

class frmImpSeguros final : public EcraListagem {
    Q_OBJECT
public:
    explicit frmImpSeguros(QWidget *parent = nullptr);

    CustosSeguros::Filtros filtros() const;

protected:
    std::unique_ptr<Listagem> listagem() override;

private:
    Edatas *m_dataInicial;
    Edatas *m_dataFinal;
    SelOpta *m_seguros;
};
