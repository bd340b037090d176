#pragma once
// `frmParamGeral`, "Parâmetros Gerais": edits the general-parameters row (company address and
// contacts, e-mail sending, PDF-signing certificate). Saving shows no message and writes no
// activity-log entry.

#include <QString>
#include <QWidget>

class Inteiro;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class frmParamGeral final : public QWidget {
    Q_OBJECT
public:
    // Builds the screen without reading anything.
    explicit frmParamGeral(QWidget *parent = nullptr);

    // The load: the row's values into the fields (nothing in inventory mode).
    void Carrega();
    // "&Gravar".
    void Gravar();
    // "&P": the certificate file.
    void EscolheCertificado();

    QTabWidget *tabPagina() const { return m_tab; }

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    QLineEdit *caixa(const char *nome, int largura);
    // The row's values into the fields, and its version kept for the save.
    void mostraLinha();
    void focoDaPagina(int pagina);
    // A password the scramble cannot store: its message, the focus on it; true when refused.
    bool recusaPassword(QLineEdit *campo);

    QTabWidget *m_tab = nullptr;
    QLineEdit *m_designacao = nullptr;
    QLineEdit *m_morada = nullptr;
    QLineEdit *m_localidade = nullptr;
    QLineEdit *m_codPostal = nullptr;
    QLineEdit *m_contribuinte = nullptr;
    QLineEdit *m_contactos = nullptr;
    QLineEdit *m_servidor = nullptr;
    QLineEdit *m_login = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_de = nullptr;
    QLineEdit *m_para = nullptr;
    QLineEdit *m_assunto = nullptr;
    QPlainTextEdit *m_corpo = nullptr;
    Inteiro *m_porta = nullptr;
    QCheckBox *m_ssl = nullptr;
    QCheckBox *m_recebeRecibo = nullptr;
    QLineEdit *m_recibo = nullptr;
    QCheckBox *m_certifica = nullptr;
    QLineEdit *m_caminho = nullptr;
    QLineEdit *m_certPassword = nullptr;
    QLineEdit *m_certRazao = nullptr;
    QLineEdit *m_certLocalidade = nullptr;
    QPushButton *m_gravar = nullptr;
    QPushButton *m_fechar = nullptr;
    QPushButton *m_ficheiro = nullptr;
    // Of the row shown ("" none): a save over another version is refused.
    QString m_versao;
};
