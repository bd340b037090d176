#pragma once
// frmPrintAlert, the output chooser: screen or printer, and which printer. The printer chosen
// last is remembered per calling screen (settings section = the screen's name, key
// "PrinterName").

#include <QDialog>

class CListViewManager;
class GridView;
class QPushButton;

class frmPrintAlert : public QDialog {
    Q_OBJECT
public:
    // 0 cancel, 1 screen, 2 printer; ByRefPrinterName receives the selected row's printer
    // ("" when none), which is remembered whatever the button.
    static qint16 ShowPrintAlert(const QString &FormName, QString &ByRefPrinterName);

    explicit frmPrintAlert(const QString &FormName, QWidget *parent = nullptr);
    ~frmPrintAlert() override;

    GridView *lvwImpressora() const { return m_lista; }
    CListViewManager &lista() const { return *m_gestor; }
    QPushButton *cmdEcra() const { return m_ecra; }
    QPushButton *cmdImpressora() const { return m_impressora; }
    QPushButton *cmdCancelar() const { return m_cancelar; }
    qint16 escolha() const { return m_escolha; }
    // The selected row's printer ("" when none).
    QString impressoraEscolhida() const;
    // Remembers the selected printer for the form.
    void grava() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void escolhe(qint16 escolha);

    QString m_formName;
    GridView *m_lista;
    CListViewManager *m_gestor;
    QPushButton *m_ecra;
    QPushButton *m_impressora;
    QPushButton *m_cancelar;
    qint16 m_escolha = 0;
};
