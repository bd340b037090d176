/*
 * Sends mail from a worker thread while a modal window shows the progress. The static functions
 * share one registered window: they find or create it, put the server, login and messages into its
 * mailer, set the attachment list and open it, and showing it starts the thread. When the thread
 * finishes, the window reports a failure and hides, and the mailer is dropped. A window that has
 * sent therefore sends nothing more until it is unloaded and a new one is made.
 */
#include "report/envio_email_janela.h"

#include "app/decora_form.h"
#include "util/empresa.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/twips.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <algorithm>

namespace {

const QString NomeForm = QStringLiteral("frmSendMail");

frmSendMail *procura()
{
    for (QWidget *f : RegistoForms::formas())
        if (f->objectName().compare(NomeForm, Qt::CaseInsensitive) == 0)
            if (auto *j = qobject_cast<frmSendMail *>(f))
                return j;
    return nullptr;
}

} // namespace

frmSendMail::frmSendMail(QWidget *pai)
    : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_lblInfo(new QLabel(this))
    , m_prgBar(new QProgressBar(this))
    , m_cmdCancelar(new QPushButton(QStringLiteral("Cancelar"), this))
{
    setObjectName(NomeForm);
    setWindowTitle(QStringLiteral("Ostrel - SMTP"));
    const auto px = [this](int l, int t, int w, int h) { return Twips::paraPixels(this, QRect(l, t, w, h)); };
    setFixedSize(px(0, 0, 7830, 2310).size());
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setGeometry(px(120, 240, 7575, 360));
    m_lblInfo->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_lblInfo->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("MS Sans Serif"), 10);
    f.setPointSizeF(9.75);
    f.setBold(true);
    m_lblInfo->setFont(f);
    m_lblInfo->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
    m_prgBar->setObjectName(QStringLiteral("prgBar"));
    m_prgBar->setGeometry(px(120, 600, 7575, 360));
    m_prgBar->setRange(0, 100);
    m_prgBar->setValue(0);
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    m_cmdCancelar->setGeometry(px(120, 1440, 7575, 735));
    m_cmdCancelar->setAutoDefault(false);
    // Hourglass over the window while it sends, the normal pointer over Cancel.
    setCursor(Qt::WaitCursor);
    m_cmdCancelar->setCursor(Qt::ArrowCursor);
    connect(m_cmdCancelar, &QPushButton::clicked, this, [this] {
        // Only asks the mailer to stop. The window stays until the thread has finished and
        // terminado hides it.
        if (m_mailer)
            m_mailer->cancel();
    });
    RegistoForms::registar(this);
}

frmSendMail &frmSendMail::carregada()
{
    if (frmSendMail *j = procura())
        return *j;
    auto *j = new frmSendMail;
    Decora_Form(j, false, true);
    // The only place a mailer is made. A window already registered is returned as it is, with its
    // queued messages, or without a mailer once it has sent.
    j->m_mailer = std::make_unique<SmtpMailer>();
    // A stored -25536 becomes port 40000 (65536 - 25536).
    j->m_mailer->port = quint16(DadosEmpresa::actual().EmailPorta); // stored in 16 bits: read unsigned
    return *j;
}

void frmSendMail::descarrega()
{
    if (frmSendMail *j = procura()) {
        // Taken off the register first, because deleteLater acts only later: a call to carregada
        // in between must make a new window, not find this one.
        RegistoForms::remover(j);
        j->hide();
        j->deleteLater();
    }
}

QString frmSendMail::listaAnexos(const QString &pasta, const QString &padrao)
{
    QString p = pasta;
    // One trailing separator is dropped because the loop adds its own: "docs/" holding a.pdf and
    // b.pdf gives "docs/a.pdf" and "docs/b.pdf", each ended by CR LF. For "/" nothing is left, so
    // the root is listed and the names come out as "/a.pdf".
    if (p.endsWith(u'/') || p.endsWith(u'\\'))
        p.chop(1);
    QString r;
    const QDir dir(p.isEmpty() ? QStringLiteral("/") : p);
    for (const QString &nome : dir.entryList({padrao}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase))
        r += p + u'/' + nome + QStringLiteral("\r\n");
    return r;
}

int frmSendMail::valorBarra(qint64 total, qint64 actual)
{
    if (total <= 0)
        return 0;
    // 500 of 2000 gives 25; 3000 of 2000 would give 150 and is held at 100. An unknown total of 0
    // has already returned 0, which avoids the division.
    return int(std::clamp<qint64>(actual * 100 / total, 0, 100));
}

bool frmSendMail::SendMail(const QString &SMTPServer, const QString &sTo, const QString &From, const QString &Subject,
                           const QString &Text, const QString &CC, const QString &AttachPath,
                           const QString &AttachPattern, const QString &uID, const QString &Pwd, bool RequestReceipt,
                           const QString &ReceiptAddress)
{
    frmSendMail &j = carregada();
    if (!j.m_mailer)
        return false;
    SmtpMailer &m = *j.m_mailer;
    m.server = SMTPServer;
    m.login = uID;
    m.sender = From;
    m.password = Pwd;
    if (RequestReceipt)
        m.receiptAddress = ReceiptAddress;
    m.addMessage(sTo, CC, {}, Subject, Text);
    j.m_anexos = listaAnexos(AttachPath, AttachPattern);
    j.executa();
    return false;
}

void frmSendMail::AppendReceipient(const QString &sTo, const QString &CC, const QString &BCC, const QString &Subject,
                                   const QString &Message)
{
    frmSendMail &j = carregada();
    if (j.m_mailer)
        j.m_mailer->addMessage(sTo, CC, BCC, Subject, Message);
}

void frmSendMail::SendMailVarious(const QString &SMTPServer, const QString &Login, const QString &Password,
                                  const QString &From, const QString &AttachCRLF, bool RequestReceipt,
                                  const QVariant &ReceiptAddress)
{
    frmSendMail &j = carregada();
    if (!j.m_mailer)
        return;
    SmtpMailer &m = *j.m_mailer;
    m.server = SMTPServer;
    m.login = Login;
    m.sender = From;
    m.password = Password;
    if (RequestReceipt)
        m.receiptAddress = ReceiptAddress.toString();
    // Takes a ready-made list into the field that SendMail fills from a folder. The messages are
    // those AppendReceipient put into the same mailer, so those calls come first.
    j.m_anexos = AttachCRLF;
    j.executa();
}

void frmSendMail::executa()
{
    exec();
    // exec() returns only after the window hides, and while sending just terminado hides it, so
    // the thread is done with the mailer by now.
    m_mailer.reset();
}

void frmSendMail::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A window can be shown more than once; a second show during sending must not start a second
    // thread.
    if (m_aEnviar || !m_mailer)
        return;
    m_aEnviar = true;
    SmtpMailer *mailer = m_mailer.get();
    QPointer<frmSendMail> eu(this);
    mailer->setProgresso([eu](const QString &operacao, qint64 total, qint64 actual) {
        // Queues the update to the window's own thread, since widgets may be touched only there.
        QMetaObject::invokeMethod(
            eu, [eu, operacao, total, actual] {
                if (eu)
                    eu->mostraProgresso(operacao, total, actual);
            },
            Qt::QueuedConnection);
    });
    auto resultado = std::make_shared<bool>(false);
    // The SSL setting and the attachment list are copied here, before the thread starts, so it
    // reads neither the window nor the company data. The outcome sits in a shared pointer that
    // both lambdas hold.
    QThread *trabalho = QThread::create([mailer, resultado, ssl = DadosEmpresa::actual().EmailSSL, anexos = m_anexos] {
        // Nothing escapes the thread: a failure of any kind is a mail not sent.
        try {
            *resultado = mailer->send(ssl, anexos);
        } catch (...) {
            *resultado = false;
        }
    });
    // With the window as context, this runs on the window's thread, after the worker has written
    // its outcome.
    connect(trabalho, &QThread::finished, this, [this, trabalho, resultado] {
        trabalho->deleteLater();
        terminado(*resultado);
    });
    trabalho->start();
}

void frmSendMail::mostraProgresso(const QString &operacao, qint64 total, qint64 actual)
{
    m_lblInfo->setText(operacao);
    m_prgBar->setValue(valorBarra(total, actual));
}

void frmSendMail::terminado(bool ok)
{
    m_aEnviar = false;
    if (!ok)
        Prompter::actual().alertInfo(QStringLiteral("Envio de E-mail"),
                                     QStringLiteral("Não foi possível enviar E-mail") + u'\r' + m_mailer->falha(), 3,
                                     QStringLiteral("&Ok"));
    hide();
}

void frmSendMail::reject()
{
    // Esc is ignored while sending: closing would end exec() and destroy the mailer under the
    // running thread.
    if (!m_aEnviar)
        QDialog::reject();
}
