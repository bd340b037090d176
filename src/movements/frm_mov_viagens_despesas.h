#pragma once
// frmMovViagens_Despesas: a trip's costs by category, the advance paid and how it was paid,
// with the total and the balance kept up to date and an estimate of the insurance cost from
// the trip's insurer and days. Reads the cost grid; rewrites the trip screen's
// cost grid (Viagens::CarregaCustos) and the advance mode, only when left with "&Gravar".

#include "movements/frm_mov_viagens_despesas_calculo.h"
#include "movements/frm_mov_viagens_dialogo.h"

#include <QString>

#include <array>

class GridView;
class QComboBox;
class QLabel;
class Valor;

class frmMovViagens_Despesas : public frmMovViagensDialogo {
    Q_OBJECT
public:
    explicit frmMovViagens_Despesas(QWidget *parent = nullptr);

    // Opens a fresh dialog on the ten rows of `lvwMyLista`; when it is left with "&Gravar",
    // rewrites the ten rows with the amounts shown and replaces the advance mode.
    static void Abrir(GridView *lvwMyLista, int intDiasViagem, const QString &strSeguradora,
                      QString &strAdiantamentoModo_RET);

    // The opening without showing; every step's failure is passed over.
    void prepara(GridView *lvwMyLista, int intDiasViagem, const QString &strSeguradora,
                 const QString &strAdiantamentoModo);
    // The ten amounts shown.
    Viagens::CustosViagem custos() const;
    QString adiantamentoModo() const;

    // Field n (1 to 10) in the order of the cost grid.
    Valor *campo(int n) const { return m_campos.at(n - 1); }
    Valor *evalCusto_Total() const { return campo(8); }
    Valor *evalSaldo() const { return campo(10); }
    QComboBox *cmbAdiantamentoModo() const { return m_cmbAdiantamentoModo; }
    QLabel *lblCalcSeguro() const { return m_lblCalcSeguro; }
    QPushButton *cmdGravar() const { return m_cmdGravar; }
    QPushButton *cmdFechar() const { return m_cmdFechar; }

public Q_SLOTS:
    void CalculaTotais();
    void cmdGravar_Click();

private:
    std::array<Valor *, 10> m_campos{};
    QComboBox *m_cmbAdiantamentoModo;
    QLabel *m_lblCalcSeguro;
    QPushButton *m_cmdGravar;
    QPushButton *m_cmdFechar;
    // The last computation left the amount range: total and balance are stale.
    bool m_estouro = false;
};
