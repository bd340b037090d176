#pragma once
// The listing screen of one master table: the order (and, for the passengers, the region) to
// print in, and the print and close buttons. One class for the ten listings, told by its
// description.

#include "report/saida_listagem.h"
#include "reports/listagens_tabelas.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class SelOpta;

class frmImpTabela : public QWidget {
    Q_OBJECT
public:
    // Builds the screen without reading anything.
    explicit frmImpTabela(const ListagemTabelaDescricao &descricao, QWidget *parent = nullptr);
    ~frmImpTabela() override;

    // The load step: the orders, and the regions of the passengers.
    void Carrega();

    const ListagemTabelaDescricao &descricao() const { return m_d; }
    SelOpta *eselOrder() const { return m_ordem; }
    QComboBox *cmbRegiao() const { return m_regiao; }
    QPushButton *cmdImprimir() const { return m_imprimir; }
    QPushButton *cmdFechar() const { return m_fechar; }
    // Where the printouts go (the program's own output by default).
    void setSaida(SaidaListagem saida) { m_saida = std::move(saida); }

public Q_SLOTS:
    void cmdImprimir_Click();
    void cmdFechar_Click();

private:
    const ListagemTabelaDescricao &m_d;
    SelOpta *m_ordem;
    QComboBox *m_regiao = nullptr;
    QPushButton *m_imprimir;
    QPushButton *m_fechar;
    SaidaListagem m_saida;
};
