#pragma once
// `frmImpViagens`, "Relação de Viagens": the trip listing's filters on the report screen.

#include "reports/ecra_listagem.h"
#include "reports/relacao_viagens_dados.h"

class frmImpViagens final : public EcraListagem {
    Q_OBJECT
public:
    explicit frmImpViagens(QWidget *parent = nullptr);

    RelacaoViagens::Filtros filtros() const;

protected:
    std::unique_ptr<Listagem> listagem() override;

private:
    SelOpta *m_ordem;
    SelOpta *m_despesas;
    Edatas *m_dataInicial;
    Edatas *m_dataFinal;
};
