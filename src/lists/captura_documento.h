#pragma once
// frmDoc: the small dialog through which the user names one document to attach to a record's
// history: a file chosen on disk or a page just scanned, with the date it entered the system.
// Esc never closes it; every key goes through the keyboard routine first.

#include <QDialog>
#include <QString>

class Edatas;
class QLabel;
class QLineEdit;
class QPushButton;

class frmDoc : public QDialog {
    Q_OBJECT
public:
    explicit frmDoc(QWidget *parent = nullptr);
    // Unloading saves the path box's text (also an empty one) as "Caminho".
    ~frmDoc() override;

    // Shows the dialog modally over ParentForm. True after "&Adicionar", with the document's
    // path and the entry date (`DataAMD`); otherwise false and both outputs untouched.
    static bool ShowDoc(QWidget *ParentForm, QString &ByRefPath, QString &ByRefDataEntrada);

    // Opening without showing: caption, today's date, empty path, centred over ParentForm.
    void prepara(QWidget *ParentForm);
    // True until "&Adicionar" accepts.
    bool cancelado() const { return m_cancelado; }
    QString caminho() const;
    QString dataEntrada() const;

    QLineEdit *txtPath() const { return m_txtPath; }
    Edatas *edatDataEntrada() const { return m_edatDataEntrada; }

    // Settings of this dialog: group "frmDoc" of the program's settings.
    static QString caminhoGuardado();

    // The name a scan gets now: "DocGestao" + yyyyMMdd + "-" + HHmm + ".jpg" in the program's
    // private scan folder; "-2", "-3", ... before ".jpg" when a file of that name is there.
    static QString nomeDigitalizacao();

public Q_SLOTS:
    void cmdAdicionar_Click();
    void cmdCancelar_Click();
    void cmdPesqPath_Click();
    void cmdScan_Click();
    // Leaving the path box: a path that is no present, visible file is refused and emptied.
    void txtPath_LostFocus();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    QLineEdit *m_txtPath;
    QPushButton *m_cmdPesqPath;
    QPushButton *m_cmdScan;
    Edatas *m_edatDataEntrada;
    QPushButton *m_cmdAdicionar;
    QPushButton *m_cmdCancelar;
    bool m_cancelado = true;
    bool m_validando = false;
};
