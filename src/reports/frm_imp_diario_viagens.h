#pragma once
// `frmImpDiarioViagens`, "Diário de Viagens": the trip journal's filters on the report screen.

#include "reports/diario_viagens_dados.h"
#include "reports/ecra_listagem.h"

class frmImpDiarioViagens final : public EcraListagem {
    Q_OBJECT
public:
    explicit frmImpDiarioViagens(QWidget *parent = nullptr);

    DiarioViagens::Filtros filtros() const;

protected:
    std::unique_ptr<Listagem> listagem() override;

private:
    Edatas *m_dataInicial;
    Edatas *m_dataFinal;
};
