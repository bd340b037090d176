#pragma once
// frmMovViagens_CentroCustos: a trip split over cost centres in percent. Every centre is listed
// with the trip's share; ticking centres shares 100 % equally among them, "&Actualizar" puts a
// typed percentage on the selected centre, and the split is accepted only when it totals 0 %
// or 100 %. On saving, the centres with a share above 0 replace the trip screen's rows.

#include "movements/frm_mov_viagens_dialogo.h"

#include <QString>

class GridView;
class QLabel;
class Valor;

class frmMovViagens_CentroCustos : public frmMovViagensDialogo {
    Q_OBJECT
public:
    explicit frmMovViagens_CentroCustos(QWidget *parent = nullptr);

    // The list's columns (the trip screen's cost-centre grid has the same five tags in the same
    // order).
    static const QString EspecColunas;

    // Opens a fresh dialog for trip `strIDProcesso_` over the rows of `lvwMyLista`, which are
    // replaced when the dialog is left with "&Gravar". Read failures reach the caller.
    static void Abrir(const QString &strIDProcesso_, GridView *lvwMyLista);

    // The opening without showing: every centre, the screen's rows laid over them.
    void prepara(const QString &strIDProcesso_, GridView *lvwMyLista);
    // Empties `lvwMyLista` and copies into it the rows with a share above 0, in the list's order.
    void devolve(GridView *lvwMyLista) const;

    GridView *lvwCCusto() const { return m_lvwCCusto; }
    Valor *evalPercentagem() const { return m_evalPercentagem; }
    QLabel *lblPercTotal() const { return m_lblPercTotal; }
    QPushButton *cmdActualizar() const { return m_cmdActualizar; }
    QPushButton *cmdGravar() const { return m_cmdGravar; }
    QPushButton *cmdFechar() const { return m_cmdFechar; }

public Q_SLOTS:
    void SomaPerc();
    void cedeDesignacao();
    void CalculaPerc();
    void cmdActualizar_Click();
    void cmdGravar_Click();

private:
    void lvwCCusto_ItemClick();

    QString m_processo;
    GridView *m_lvwCCusto;
    Valor *m_evalPercentagem;
    QPushButton *m_cmdActualizar;
    QPushButton *m_cmdGravar;
    QPushButton *m_cmdFechar;
    QLabel *m_lblPercTotal;
};
