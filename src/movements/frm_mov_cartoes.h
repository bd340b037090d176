#pragma once
// `frmMovCartoes`, "Movimentos de Cartões": the cards the office pays with. A grid of cards
// under a text search and two filters kept per user; the chosen card's fields; add, save,
// delete and the card's attached documents.

#include "movements/cartoes_dados.h"

#include <QWidget>

#include <functional>

class Edatas;
class GridView;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Valor;

class frmMovCartoes final : public QWidget {
    Q_OBJECT
public:
    static const QString Caption;
    // The mode label of a card being entered (case counts).
    static const QString NovoRegisto;

    // Builds the screen without reading anything.
    explicit frmMovCartoes(QWidget *parent = nullptr);

    // The load (nothing in inventory mode): set-up, the user's filters, the grid.
    void Carrega();

    // Reloads the grid under the search and the filters and loads the card of that number
    // (the last such row), else the last card in sorted order.
    void CarregaGrelha(const QString &cartao);
    void LimpaCampos();
    // Loads the selected row's card (not while a key is held in the grid or a load runs).
    void CarregaCartao();

    void cmdGravar_Click();
    void cmdAdicionar_Click();
    void cmdEliminar_Click();
    void cmdPesquisar_Click();
    void cmdFechar_Click();
    void cmdFicheiros_Click();
    void cmdCentroCusto_Click();
    void chkPesquisa_Click();
    void txtCartao_LostFocus();
    void txtCentroCusto_LostFocus();

    // Where a new card's number comes from (tests force a collision through it).
    void setFonteNumero(Cartoes::FonteNumero fonte) { m_fonte = std::move(fonte); }

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Modo { Nenhum, Novo, Cartao };
    void defineModo(Modo modo, const QString &processo = QString());
    // CarregaGrelha, loading the last row `lembrar` picks (else the last card in sorted order).
    void carregaGrelha(const std::function<bool(const CartaoGrelha &)> &lembrar);
    CartaoRegisto campos() const;
    void teclaLargada(int tecla, bool repeticao);

    GridView *m_grelha = nullptr;
    QLabel *m_idProcesso = nullptr;
    QLineEdit *m_cartao = nullptr;
    QLineEdit *m_codigoEncomenda = nullptr;
    Valor *m_valor = nullptr;
    Edatas *m_dataCarregamento = nullptr;
    QPlainTextEdit *m_motivo = nullptr;
    QLineEdit *m_email = nullptr;
    Edatas *m_dataEntrega = nullptr;
    QLineEdit *m_entregarA = nullptr;
    QLineEdit *m_centroCusto = nullptr;
    QPushButton *m_cmdCentroCusto = nullptr;
    QLabel *m_designacao = nullptr;
    QCheckBox *m_concluido = nullptr;
    QCheckBox *m_facturado = nullptr;
    QCheckBox *m_fatura = nullptr;
    Edatas *m_faturaData = nullptr;
    QLineEdit *m_faturaNumero = nullptr;
    QCheckBox *m_pagamento = nullptr;
    Edatas *m_pagamentoData = nullptr;
    Edatas *m_pagamentoAlertData = nullptr;
    QCheckBox *m_pagamentoAlertExecutado = nullptr;
    QLineEdit *m_pesquisa = nullptr;
    QPushButton *m_pesquisar = nullptr;
    QPushButton *m_chkPesquisa = nullptr;
    QFrame *m_fraPesquisa = nullptr;
    QCheckBox *m_semFacturados = nullptr;
    QCheckBox *m_semConcluidos = nullptr;
    QPushButton *m_gravar = nullptr;
    QPushButton *m_adicionar = nullptr;
    QPushButton *m_eliminar = nullptr;
    QPushButton *m_fechar = nullptr;
    QPushButton *m_ficheiros = nullptr;

    Modo m_modo = Modo::Nenhum;
    // The shown card: its row and its number go together, so a delete acts on that card only.
    qint64 m_numRegisto = 0;
    QString m_processo;
    // The shown card's version as read: a save over a card changed since is refused.
    QString m_versao;
    bool m_carregandoGrelha = false;
    bool m_carregandoCartao = false;
    bool m_teclaPremida = false;
    bool m_eliminando = false;
    bool m_carregado = false;
    Cartoes::FonteNumero m_fonte;
};
