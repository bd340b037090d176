#pragma once
// frmSegurancaShowInfo: before a restore, the company an archive comes from, with "Continuar"
// and "Cancelar". Closing the window answers as "Cancelar".

#include <QDialog>

class QLineEdit;
class QPushButton;

class frmSegurancaShowInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmSegurancaShowInfo(QWidget *parent = nullptr);

    // Shows `Nome` modally; true for "Continuar".
    static bool ShowForm(const QString &Codigo, const QString &Nome);

    void prepara(const QString &Nome);
    bool Resposta() const { return m_resposta; }
    QLineEdit *txtNome() const { return m_txtNome; }

public Q_SLOTS:
    void cmdContinuar_Click();
    void cmdCancelar_Click();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QLineEdit *m_txtNome;
    QPushButton *m_cmdContinuar;
    QPushButton *m_cmdCancelar;
    bool m_resposta = false;
};
