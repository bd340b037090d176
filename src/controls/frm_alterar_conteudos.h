#pragma once
// `frmAlterarConteudos`: a small modal dialog that asks for one new value of a given kind
// (an amount, a whole number, a date or a text), preloaded with the current one. It returns
// what was accepted, or "*VAZIO*" when the user cancels. A fresh window serves each call.

#include <QDialog>
#include <QVariant>

class Edatas;
class QLabel;
class QLineEdit;
class QPushButton;
class Valor;

class frmAlterarConteudos : public QDialog {
    Q_OBJECT
public:
    // What a cancelled (or flagless) call returns.
    static QString vazio() { return QStringLiteral("*VAZIO*"); }

    // Shows the dialog modally with the editor of each flag set, preloaded with
    // strConteudo_G. Accepted: for each flag set, in the order Valor (a Moeda), Inteiro
    // (a double), Data (a `DataAMD`, "" for no date), Texto, txtValor (texts), the last one
    // wins; with no flag, cancelled or closed: "*VAZIO*".
    static QVariant Carregar_(const QString &strNome_LBL, const QString &strConteudo_G, bool blnValor,
                              bool blnInteiro, bool blnData, bool blnTexto, const QString &strCaption_Form,
                              bool blntxtValor = false, int lngNumDecimais_ = 0, QWidget *parent = nullptr);

    QLabel *lblCampoAlterar() const { return m_lbl; }
    Valor *evalValor() const { return m_valor; }
    QLineEdit *eintInteiro() const { return m_inteiro; }
    Edatas *edatData() const { return m_data; }
    QLineEdit *txtTexto() const { return m_texto; }
    QLineEdit *txtValor() const { return m_txtValor; }
    QPushButton *cmdAceitar() const { return m_aceitar; }
    QPushButton *cmdCancelar() const { return m_cancelar; }

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    explicit frmAlterarConteudos(QWidget *parent);
    ~frmAlterarConteudos() override;
    void mostraEditor(QWidget *editor);

    QLabel *m_lbl = nullptr;
    Valor *m_valor = nullptr;
    QLineEdit *m_inteiro = nullptr;
    Edatas *m_data = nullptr;
    QLineEdit *m_texto = nullptr;
    QLineEdit *m_txtValor = nullptr;
    QPushButton *m_aceitar = nullptr;
    QPushButton *m_cancelar = nullptr;
    bool m_aceite = false;
    int m_decimais = 0;
};
