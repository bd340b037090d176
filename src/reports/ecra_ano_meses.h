#pragma once
// The report screen of the budget reports: a year list (the years of the trips' cost-centre
// rows), a first and a last month, and the cost-centre tick list, loaded in that order with the
// current year and month chosen last.

#include "reports/ano_meses.h"
#include "reports/ecra_listagem.h"

class EcraListagemAnoMeses : public EcraListagem {
    Q_OBJECT
public:
    // The year and the two months as chosen.
    AnoMeses::Periodo periodo() const;

protected:
    using EcraListagem::EcraListagem;

    // The caption "Ano / Mês Inicial/Final" and the three lists side by side at y.
    void anoMeses(int y);
    void carregaCampos() override;
    // False, with the focus on the year list, when no year is chosen.
    bool anoEscolhido() const;

private:
    SelOpta *m_ano = nullptr;
    SelOpta *m_mesInicial = nullptr;
    SelOpta *m_mesFinal = nullptr;
};
