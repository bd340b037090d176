#pragma once
// The printer choice ("Impressoras Disponíveis"): lists the printers and makes the one the
// user picks the default printer.

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;

class frmPrintDlg : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintDlg(QWidget *pai = nullptr);
    ~frmPrintDlg() override; // the two settings are written here, at unload

    // Shows the dialog modally; true once "&Selecionar Impressora" was pressed (also when the
    // printer could not be made the default).
    bool ShowPrinters();

    // The printers of the catalogue (its first 51 names), the catalogue's default as current.
    void CarregarImpressorasUtilizador();
    // The names of a text separated by character 0, blanks skipped.
    void CarregarImpressorasPerfil(QListWidget *lista, const QString &nomes);

    bool selecionado() const { return m_selecionado; }
    QListWidget *lstLista() const { return m_lstLista; }
    QPushButton *cmdSelecionar() const { return m_cmdSelecionar; }
    QPushButton *cmdCancelar() const { return m_cmdCancelar; }
    QCheckBox *chkApenasImpressorasUtilizador() const { return m_chkApenas; }
    QCheckBox *chkSelecPrinterNovaAPI() const { return m_chkNovaApi; }

private:
    void acrescenta(const QString &nome);
    void selecionaActual(const QString &actual);
    void selecionar();

    QListWidget *m_lstLista;
    QPushButton *m_cmdSelecionar;
    QPushButton *m_cmdCancelar;
    QCheckBox *m_chkApenas;
    QCheckBox *m_chkNovaApi;
    bool m_selecionado = false;
};

namespace CtrlPrinters {

// The driver and port of a printer entry "driver,port[,more]": the text before the first
// comma and the text between it and the next one (empty without a second comma).
void SeparaDriverPorta(const QString &entrada, QString &driver, QString &porta);

} // namespace CtrlPrinters
