#pragma once
// `frmTabUtilizadores`, "Tabela de Utilizadores": the program's users. Each row keeps a login's
// main-window colour, e-mail account and footer lines; saving with a password creates the
// server login or gives it the new password in the same transaction as the row and its log
// entry; deleting removes the user's rights and keeps the login from connecting. A user kept for
// his history may have his login disabled instead; a disabled login is marked, and saving the
// user with a password enables it again.

#include "tables/frm_tab_mestre.h"

#include <QColor>

class QLabel;
class QLineEdit;
class QPushButton;

class frmTabUtilizadores final : public frmTabMestre {
    Q_OBJECT
public:
    explicit frmTabUtilizadores(QWidget *parent = nullptr);

    // "Pa&leta de Cores".
    void EscolheCor();
    // "Aces&sos".
    void Acessos();

    QLineEdit *caixaPassword() const { return m_password; }
    QLineEdit *caixaConfirmacao() const { return m_confirmacao; }
    // The mark of a user whose login is disabled (hidden otherwise).
    QLabel *marcaDesactivado() const { return m_desactivado; }
    // The colour shown and saved.
    QColor corAmostra() const { return m_cor; }
    // Red + 256 green + 65536 blue, as the row keeps it.
    static qint64 valorCor(const QColor &cor);
    static QColor corDoValor(qint64 valor);

protected:
    void depoisDeCarregar() override;
    void aoMostrar(const QSqlRecord &r) override;
    void aoLimpar() override;
    void codigoEmFalta() override;
    bool validaGravar() override;
    QList<ValorCampo> valoresExtra() const override;
    DadosMestre::Passo passoGravar() override;
    DadosMestre::Passo passoEliminar() override;
    void eliminacaoRecusada(qint64 numRegisto) override;
    void depoisDeGravar(const QString &login) override;
    void depoisDeEliminar(const QString &login) override;
    QString descricaoLog() const override;

private:
    void mostraCor(const QColor &cor);
    bool passwordDefinida() const;
    void mostraAcesso();

    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirmacao = nullptr;
    QPushButton *m_paleta = nullptr;
    QLabel *m_amostra = nullptr;
    QLabel *m_desactivado = nullptr;
    QPushButton *m_acessos = nullptr;
    QColor m_cor = Qt::black;
    QColor m_ultimaEscolhida = Qt::black; // where the colour dialog opens
    QString m_desactivadoAoEliminar;      // the login the delete's transaction disabled
};
