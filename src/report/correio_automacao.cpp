/*
 * Delivers one message by either of two routes: a percent-encoded mailto: address handed to the
 * desktop, or an SMTP send set up from the company's settings. Failures on both routes end in the
 * same helper, which alerts the user and yields false, so a caller needs no message of its own.
 */
#include "report/correio_automacao.h"

#include "report/envio_listagem.h"
#include "report/envio_smtp.h"
#include "util/abridor.h"
#include "util/empresa.h"
#include "util/prompter.h"
#include "util/sessao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUrl>

namespace {

bool falha()
{
    Prompter::actual().alertInfo(QStringLiteral("Envio de E-main (OutLook)"),
                                 QStringLiteral("Não foi possível enviar a mensagem!"), 2, QStringLiteral("&Ok"));
    return false;
}

// Encodes as UTF-8 and escapes the separators, so text cannot start a new field: "a&b" becomes
// "a%26b". The result is pure ASCII, which Latin-1 reads without loss.
QString parametro(const QString &texto)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(texto));
}

} // namespace

QString COutLook::enderecoMailto(const QString &to, const QString &cc, const QString &subject, const QString &body)
{
    QStringList partes;
    if (!cc.isEmpty())
        partes << QStringLiteral("cc=") + parametro(cc);
    partes << QStringLiteral("subject=") + parametro(subject);
    partes << QStringLiteral("body=") + parametro(body + QStringLiteral("\r\n"));
    // Only the recipient gets its "@" back; the one in cc stays "%40".
    return QStringLiteral("mailto:") + parametro(to).replace(QStringLiteral("%40"), QStringLiteral("@"))
           + u'?' + partes.join(u'&');
}

bool COutLook::SendOutLookEmail(bool Preview, const QString &Subject, const QString &Body, const QString &emailTO,
                                const QString &emailCC, const QString &strFileName,
                                const QString &strFilenameDescription)
{
    // True on this route means the address was opened, not that the user sent the mail.
    if (Preview) {
        if (!Abridor::actual().abrir(QUrl(enderecoMailto(emailTO, emailCC, Subject, Body))))
            return falha();
        return true;
    }
    // Sending without a recipient sends nothing: say so rather than answer True.
    if (emailTO.trimmed().isEmpty())
        return falha();
    const EnvioListagem::Parametros p = EnvioListagem::ler(QSqlDatabase::database(LigacaoGeral, false));
    SmtpMailer mailer;
    mailer.port = quint16(DadosEmpresa::actual().EmailPorta); // stored in 16 bits: read unsigned
    mailer.server = p.servidor;
    mailer.login = p.login;
    mailer.password = p.password;
    mailer.sender = p.remetente;
    mailer.addMessage(emailTO, emailCC, {}, Subject, Body);
    // Deletes its folder when destroyed, so it must outlive the send, which receives only the
    // copy's path.
    QTemporaryDir pasta;
    QString anexos;
    if (!strFileName.isEmpty()) {
        const QString nome = strFilenameDescription.trimmed().isEmpty() ? QFileInfo(strFileName).fileName()
                                                                         : strFilenameDescription;
        // A slash would point into a subfolder: "Fatura 1/2" is copied as "Fatura 1_2".
        const QString copia = QDir(pasta.path()).filePath(QString(nome).replace(u'/', u'_'));
        if (!QFile::copy(strFileName, copia))
            return falha();
        anexos = copia + QStringLiteral("\r\n");
    }
    if (!mailer.send(DadosEmpresa::actual().EmailSSL, anexos))
        return falha();
    return true;
}
