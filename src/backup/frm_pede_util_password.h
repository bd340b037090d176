#pragma once
// frmPedeUtilPassword: the login that authorises a restore. Its password is proved by a
// connection to the company database, and the login must be a user of that database.

#include <QColor>
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

struct AutorizacaoRestauro {
    QString utilizador; // as TabUtilizadores stores it
    QString login;      // as typed
    QString password;   // the password the connection proved
};

class frmPedeUtilPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmPedeUtilPassword(QWidget *parent = nullptr);

    // Shows the dialog modally; the proved login, or nothing after "&Fechar".
    static std::optional<AutorizacaoRestauro> ShowPedeUtilPassword(const QString &LabelMsg, const QColor &LabelForeColor);

    void prepara(const QString &LabelMsg, const QColor &LabelForeColor);
    bool Cancelado() const { return m_cancelado; }
    std::optional<AutorizacaoRestauro> resultado() const;

    QLineEdit *txtLogin() const { return m_txtLogin; }
    QLineEdit *txtPassword() const { return m_txtPassword; }
    QLabel *lblMsg() const { return m_lblMsg; }

public Q_SLOTS:
    void cmdOK_Click();
    void cmdFechar_Click();
    void cmdLogin_Click();

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;
    void reject() override;

private:
    QString chaveDefinicoes() const;

    QLabel *m_lblMsg;
    QLineEdit *m_txtLogin;
    QLineEdit *m_txtPassword;
    QPushButton *m_cmdLogin;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdFechar;
    bool m_cancelado = true;
    QString m_utilizadorValidado;
    QString m_passwordValidada;
};
