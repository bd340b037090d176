/*
 * Converts a finished report to PDF in a temporary folder, signs it when the parameters ask for
 * it, and hands that folder to the mail window as the source of the attachment. The order matters:
 * the PDF must exist before it is signed and be signed before it is mailed. Each step that fails
 * before the mail window shows a message and ends the function.
 */
#include "report/envio_listagem_email.h"

#include "report/cprinter.h"
#include "report/envio_email_janela.h"
#include "report/envio_listagem.h"
#include "report/saida_documento.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/sessao.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace {

const QString Titulo = QStringLiteral("Envio de listagem por Email");

} // namespace

void EnviaListagemEmail(cPrinter &superficie, const QString &destino, QString &nomeBase)
{
    // Written back through the reference, so the caller sees the new name; the CheckFileName
    // result and the extension stay in `nome`.
    nomeBase = Mervo::TiraAcentos(nomeBase);
    const QString nome = EDiv::CheckFileName(nomeBase) + QStringLiteral(".pdf");
    // A fresh private folder: no PDF of an earlier mailing can travel, and it goes at the end.
    QTemporaryDir pasta;
    const QString alvo = QDir(pasta.path()).filePath(nome);
    Prompter &p = Prompter::actual();
    // The tests run left to right: the document is dereferenced only after its null check, and the
    // size is read only once the PDF was written. An empty file counts as a failure.
    if (!pasta.isValid() || !superficie.VSPrinter() || !relatorio::escrevePdf(*superficie.VSPrinter(), alvo)
        || QFileInfo(alvo).size() == 0) {
        p.alertError(Titulo, QStringLiteral("EnviaListagemEmail"), 0, 0,
                     QStringLiteral("Não foi possível converter a listagem em PDF (%1).").arg(alvo));
        return;
    }
    // The shared connection stays open throughout: the presence mark lives on it.
    const EnvioListagem::Parametros par = EnvioListagem::ler(QSqlDatabase::database(LigacaoGeral, false));
    if (EnvioListagem::pedeAssinatura(par)) {
        QString erro;
        if (!EnvioListagem::assina(par, alvo, erro)) {
            p.alertError(Titulo, QStringLiteral("Assinatura"), 0, 0, erro);
            return;
        }
    }
    // A receipt needs both the flag and a non-blank address.
    const bool recibo = par.recebeRecibo && !par.recibo.trimmed().isEmpty();
    if (par.servidor.trimmed().isEmpty() || par.remetente.trimmed().isEmpty()) {
        p.alertInfo(Titulo,
                    QStringLiteral("O Servidor SMTP e o endereço de origem não se encontram configurados.") + u'\r'
                        + QStringLiteral("A listagem não será enviada!"),
                    2, QStringLiteral("&Ok"));
        return;
    }
    frmSendMail::SendMail(par.servidor, destino, par.remetente, par.assunto, par.corpo, QString(), pasta.path(), nome,
                          par.login, par.password, recibo, recibo ? par.recibo : QString());
    frmSendMail::descarrega();
}
