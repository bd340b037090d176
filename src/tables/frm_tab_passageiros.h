#pragma once
// `frmTabPassageiros`, "Tabela de Passageiros": the family's screen with the passenger's
// fields, a five-column search and the documents attached to the passenger, which a save marks
// as saved and a delete removes with it.

#include "tables/frm_tab_mestre.h"

class QPushButton;

class frmTabPassageiros final : public frmTabMestre {
    Q_OBJECT
public:
    explicit frmTabPassageiros(QWidget *parent = nullptr);

    // "&Doc. Anexos".
    void Ficheiros();
    QPushButton *botaoFicheiros() const { return m_ficheiros; }

protected:
    void aoMostrar(const QSqlRecord &) override;
    void aoAdicionar() override;
    DadosMestre::Passo passoGravar() override;
    DadosMestre::Passo passoEliminar() override;

private:
    QPushButton *m_ficheiros = nullptr;
};
