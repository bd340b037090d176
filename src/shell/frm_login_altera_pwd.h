#pragma once
// The dialog in which a login changes its own password: current password, new password and its
// confirmation; the look-up, checks, proof and save are AlteracaoPassword's. Enter and Esc move
// between the fields (the keyboard routine); neither closes the dialog; the close box cancels.

#include "services/alteracao_password.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class frmLogin_AlteraPwd final : public QDialog {
    Q_OBJECT
public:
    // True when the password of `Utilizador` was changed; False when the look-up connection
    // fails, the login has no row, or the dialog was cancelled or closed. A failing look-up
    // read raises RuntimeError.
    static bool ShowAlteraPwd(const QString &Utilizador);

    // Built around a look-up already made; shows nothing.
    explicit frmLogin_AlteraPwd(const AlteracaoPassword &alteracao, QWidget *parent = nullptr);

    bool cancelado() const { return m_cancelado; }

    // The handlers.
    void cmdGravar_Click();
    void cmdCancelar_Click();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void Form_Load();

    const AlteracaoPassword &m_alteracao;
    bool m_cancelado = true;
    QLineEdit *m_login = nullptr;
    QLineEdit *m_actual = nullptr;
    QLineEdit *m_nova = nullptr;
    QLineEdit *m_confirmacao = nullptr;
    QPushButton *m_gravar = nullptr;
    QPushButton *m_cancelar = nullptr;
};
