#pragma once
// The mail sender's small window ("Ostrel - SMTP"): prepares one SMTP component, sends on a
// worker thread while it shows the component's progress with a Cancel button, and reports a
// failed send. One window is loaded at a time; the caller unloads it after the send.

#include "report/envio_smtp.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

class frmSendMail : public QDialog {
    Q_OBJECT
public:
    // The loaded window, loaded (component made, its port set) when none is.
    static frmSendMail &carregada();
    // Unloads the window when it is loaded.
    static void descarrega();

    // Sends one message with every file of `AttachPath` matching `AttachPattern` attached;
    // shows its own failure message. False in every case.
    static bool SendMail(const QString &SMTPServer, const QString &sTo, const QString &From, const QString &Subject,
                         const QString &Text, const QString &CC, const QString &AttachPath,
                         const QString &AttachPattern, const QString &uID, const QString &Pwd, bool RequestReceipt,
                         const QString &ReceiptAddress);
    // Adds one message for SendMailVarious.
    static void AppendReceipient(const QString &sTo, const QString &CC, const QString &BCC, const QString &Subject,
                                 const QString &Message);
    // Sends the messages added, with a ready attachment list (full paths, each + CR LF).
    static void SendMailVarious(const QString &SMTPServer, const QString &Login, const QString &Password,
                                const QString &From, const QString &AttachCRLF, bool RequestReceipt,
                                const QVariant &ReceiptAddress);
    // Kept for its callers' sake; sends nothing.
    static void SendMail_OLD() {}

    // The attachment list of `pasta` (one trailing "/" or "\" dropped): every file whose name
    // matches `padrao` (wildcards, case ignored), in name order, as pasta + "/" + name + CR LF.
    static QString listaAnexos(const QString &pasta, const QString &padrao);
    // The bar's value for a progress report: current / total x 100, 0 for no total, kept in 0-100.
    static int valorBarra(qint64 total, qint64 actual);

    // The component of the loaded window (nullptr once released after a send).
    SmtpMailer *mailer() const { return m_mailer.get(); }

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override; // Esc never closes it: the send ends first

private:
    explicit frmSendMail(QWidget *pai = nullptr);
    void mostraProgresso(const QString &operacao, qint64 total, qint64 actual);
    void terminado(bool ok);
    void executa(); // the modal show, then the component is released

    QLabel *m_lblInfo;
    QProgressBar *m_prgBar;
    QPushButton *m_cmdCancelar;
    std::unique_ptr<SmtpMailer> m_mailer;
    QString m_anexos;
    bool m_aEnviar = false;
};
