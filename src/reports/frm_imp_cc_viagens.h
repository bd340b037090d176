#pragma once
// `frmImpCC_Viagens`, "Relação de Custos de Viagens por Centro de Custo": the filters, the cost
// categories to print and the cost-centre tick list on the report screen.

#include "reports/custos_viagens_centro_dados.h"
#include "reports/ecra_listagem.h"

#include <array>

class frmImpCC_Viagens final : public EcraListagem {
    Q_OBJECT
public:
    explicit frmImpCC_Viagens(QWidget *parent = nullptr);

    CustosViagensCentro::Filtros filtros() const;

protected:
    std::unique_ptr<Listagem> listagem() override;

private:
    Edatas *m_dataInicial;
    Edatas *m_dataFinal;
    std::array<QCheckBox *, CustosViagensCentro::NumCategorias> m_categorias{};
};
