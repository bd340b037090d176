#pragma once
// `frmMovCentroCustosOrc`, "Definição do Orçamento nos Centros de Custo": the monthly budget of
// every cost centre. A grid of budget rows under a search by centre, year and month; the record
// area of one row, in add mode (key fields open) or edit mode (key fields locked); save with
// the annual percentage spread over the centre's year, delete, and the copy of every centre's
// latest budget into the months of this month, this year or the next year.

#include "movements/orcamentos_dados.h"

#include <QHash>
#include <QWidget>

#include <optional>

class GridView;
class Inteiro;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SelOpta;
class Valor;

class frmMovCentroCustosOrc final : public QWidget {
    Q_OBJECT
public:
    static const QString Caption;

    // Builds the screen without reading anything.
    explicit frmMovCentroCustosOrc(QWidget *parent = nullptr);

    // The load (nothing in inventory mode): set-up, search of this year's January, focus on the grid.
    void Carrega();

    // Reloads the grid under the search fields and shows the row of that centre, year and month,
    // else the last row.
    void CarregaGrelha(const QString &centroCusto, const QString &ano, const QString &mes);
    void LimpaCampos();
    // The annual percentage of the centre's latest month of the year, in add mode only.
    void PropoeDados();
    // Shows the selected grid row in the record area (edit mode).
    void MostraRegisto();

    void cmdGravar_Click();
    void cmdAdicionar_Click();
    void cmdEliminar_Click();
    void cmdCopiaRegistos_Click();
    void cmdPesquisar_Click();
    void cmdFechar_Click();
    void cmdCentroCusto_Click();
    void txtCentroCusto_LostFocus();
    void txtPesquisa_Mes_LostFocus();

    // Add mode: the key fields are open.
    bool modoAdicao() const;
    // The row the record area shows (0: none).
    qint64 numRegistoMostrado() const { return m_numMostrado; }

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    void bloqueiaChave(bool bloqueia);

    GridView *m_grelha = nullptr;
    QLineEdit *m_centroCusto = nullptr;
    QPushButton *m_cmdCentroCusto = nullptr;
    QLabel *m_designacao = nullptr;
    Inteiro *m_ano = nullptr;
    SelOpta *m_mes = nullptr;
    Valor *m_orcamento = nullptr;
    Valor *m_percentMensal = nullptr;
    Valor *m_percentAnual = nullptr;
    QPlainTextEdit *m_observacoes = nullptr;
    QLineEdit *m_pesquisa = nullptr;
    QLineEdit *m_pesquisaAno = nullptr;
    QLineEdit *m_pesquisaMes = nullptr;
    QPushButton *m_pesquisar = nullptr;
    QPushButton *m_gravar = nullptr;
    QPushButton *m_adicionar = nullptr;
    QPushButton *m_copia = nullptr;
    QPushButton *m_eliminar = nullptr;
    QPushButton *m_fechar = nullptr;
    bool m_carregandoGrelha = false;
    qint64 m_numMostrado = 0;
    // The shown row as read: a save over a row changed since is refused.
    std::optional<OrcamentoRegisto> m_mostrado;
    // The grid's rows whose budget the record area cannot hold, by record number: what is told
    // when one is chosen.
    QHash<qint64, QString> m_alemDaMoeda;
};
