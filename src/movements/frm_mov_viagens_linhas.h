#pragma once
// frmMovViagens_Linhas: one itinerary leg of the trip screen's leg grid, added ("N") or
// changed ("A"): date, time, origin and destination places, waiting list, and a hotel stay
// with check-in and check-out dates. After the grid's first leg it offers the return leg,
// prefilled from the leg just written. Writes only the grid; reads the place and hotel lookups.

#include "movements/frm_mov_viagens_dialogo.h"

#include <QString>

class EHoras;
class Edatas;
class GridView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmMovViagens_Linhas : public frmMovViagensDialogo {
    Q_OBJECT
public:
    explicit frmMovViagens_Linhas(QWidget *parent = nullptr);

    // Shows the dialog on a fresh instance as often as the return-leg offer asks and writes each
    // pass left with "&Gravar" into `lvwMyLista`: a new row for "N", the selected row otherwise.
    // Edit mode without a selected row returns at once.
    static void Abrir(const QString &strAccao_, GridView *lvwMyLista);

    // The opening without showing: caption and fields; false when there is nothing to edit.
    bool prepara(const QString &strAccao_, GridView *lvwMyLista);
    // Writes the fields into the target row (a new one for "N").
    void escreveLinha();
    // Turns the dialog into the return of the leg just written.
    void preparaRegresso();

    QString accao() const { return m_accao; }

    Edatas *edatData() const { return m_edatData; }
    EHoras *ehorHora() const { return m_ehorHora; }
    QLineEdit *txtOrigem() const { return m_txtOrigem; }
    QLabel *lblOrigem() const { return m_lblOrigem; }
    QLineEdit *txtDestino() const { return m_txtDestino; }
    QLabel *lblDestino() const { return m_lblDestino; }
    QCheckBox *chkEspera() const { return m_chkEspera; }
    QLineEdit *txtHotel() const { return m_txtHotel; }
    QLabel *lblHotel() const { return m_lblHotel; }
    Edatas *edatEntrada() const { return m_edatEntrada; }
    Edatas *edatSaida() const { return m_edatSaida; }
    QPushButton *cmdGravar() const { return m_cmdGravar; }
    QPushButton *cmdFechar() const { return m_cmdFechar; }

public Q_SLOTS:
    void cmdGravar_Click();
    void cmdOrigem_Click();
    void cmdDestino_Click();
    void cmdHotel_Click();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void procuraOrigem(bool janela);
    void procuraDestino(bool janela);
    void procuraHotel(bool janela);
    void saiHora();
    void saiHotel();
    QLineEdit *caixaCodigo(const QString &nome, int x, int y);
    QLabel *rotuloCodigo(const QString &nome, int x, int y);

    QString m_accao;
    GridView *m_lista = nullptr;
    Edatas *m_edatData;
    EHoras *m_ehorHora;
    QLineEdit *m_txtOrigem;
    QPushButton *m_cmdOrigem;
    QLabel *m_lblOrigem;
    QLineEdit *m_txtDestino;
    QPushButton *m_cmdDestino;
    QLabel *m_lblDestino;
    QCheckBox *m_chkEspera;
    QLineEdit *m_txtHotel;
    QPushButton *m_cmdHotel;
    QLabel *m_lblHotel;
    Edatas *m_edatEntrada;
    Edatas *m_edatSaida;
    QPushButton *m_cmdGravar;
    QPushButton *m_cmdFechar;
};
