#pragma once
// The PDF export and mailing window ("Selecione o Destino :"): the previewed document as a
// PDF file on disk, or mailed as an attachment (signed when the general parameters say so).

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class ReportDocument;

class WVSExportPDF : public QDialog {
    Q_OBJECT
public:
    explicit WVSExportPDF(QWidget *pai = nullptr);
    ~WVSExportPDF() override;

    // Exports the document of the preview `previsao` (its caption is the title): the window
    // proposes the file, shows itself modally and returns when it closes.
    static void ShowExport(QWidget *previsao, const ReportDocument &documento);
    // The opening steps without the modal show.
    void prepara(const QString &titulo, const ReportDocument *documento);

    QPushButton *optDisco() const { return m_optDisco; }
    QPushButton *optMail() const { return m_optMail; }
    QLabel *lblPath() const { return m_lblPath; }
    QPushButton *cmdPath() const { return m_cmdPath; }
    QLineEdit *txtMail() const { return m_txtMail; }
    QPushButton *cmdPM() const { return m_cmdPM; }
    QPushButton *cmdMailTabelas() const { return m_cmdMailTabelas; }
    QLineEdit *txtAssunto() const { return m_txtAssunto; }
    QPlainTextEdit *txtCorpoMensagem() const { return m_txtCorpoMensagem; }
    QPushButton *cmdExportar() const { return m_cmdExportar; }
    QPushButton *cmdCancelar() const { return m_cmdCancelar; }
    QWidget *fraDisco() const { return m_fraDisco; }
    QWidget *fraMail() const { return m_fraMail; }

    // The file name of the disk road and of the attachment, for a title.
    static QString nomeDisco(const QString &titulo);
    static QString nomeAnexo(const QString &titulo);

public slots:
    void done(int r) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void escolheDestino(bool mail);
    void escolheFicheiro();
    void escolheEnderecos(bool tabelas);
    void exportar();
    // Writes the document at `caminho` through a temporary file beside it; "" or the reason.
    QString escreveDocumento(const QString &caminho) const;

    QPushButton *m_optDisco;
    QPushButton *m_optMail;
    QWidget *m_fraDisco;
    QLabel *m_lblPath;
    QPushButton *m_cmdPath;
    QWidget *m_fraMail;
    QLineEdit *m_txtMail;
    QPushButton *m_cmdPM;
    QPushButton *m_cmdMailTabelas;
    QLineEdit *m_txtAssunto;
    QPlainTextEdit *m_txtCorpoMensagem;
    QPushButton *m_cmdExportar;
    QPushButton *m_cmdCancelar;

    const ReportDocument *m_documento = nullptr;
    QString m_titulo;
    QString m_pastaInicial;
    bool m_viaShowExport = false;
};
