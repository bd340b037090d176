/*
 * Turns the general-parameters row into plain values for mailing a listing and signs the PDF from
 * those same values. The caller reads once, asks whether a signature is wanted, and only then
 * signs. Nothing is kept between the calls.
 */
#include "report/envio_listagem.h"

#include "app/param_geral_dados.h"
#include "report/assinatura_pdf.h"
#include "util/ediv.h"
#include "util/runtime_error.h"

EnvioListagem::Parametros EnvioListagem::ler(const QSqlDatabase &db)
{
    Parametros p;
    std::optional<ParamGeral::Linha> l;
    try {
        l = ParamGeral::ler(db);
    } catch (const RuntimeError &) {
    }
    // The defaults go back with `temLinha` still false, so a failed read and an absent row look
    // alike to the caller.
    if (!l)
        return p;
    p.temLinha = true;
    p.servidor = l->EmailSMTPServer.value_or(QString());
    p.login = l->EmailSMTPLogin.value_or(QString());
    p.password = EDiv::Decrypt(l->EmailSMTPPassword.value_or(QString()));
    p.remetente = l->EmailSMTPFrom.value_or(QString());
    p.assunto = l->EmailAssunto.value_or(QString());
    p.corpo = l->EmailCorpoMensagem.value_or(QString());
    // Only the exact value 1 turns signing on; Null and other numbers leave it off.
    p.certifica = l->EmailCertificaPDF.value_or(0) == 1;
    p.nomeCertificado = l->EmailFicheiroCertificadoNome.value_or(QString());
    p.certificado = l->EmailFicheiroCertificado.value_or(QByteArray());
    p.passwordCertificado = EDiv::Decrypt(l->EmailCertificadoPassword.value_or(QString()));
    p.razao = l->EmailCertificadoRazao.value_or(QString());
    p.local = l->EmailCertificadoLocalidade.value_or(QString());
    p.recebeRecibo = l->EmailRecebeRecibo.value_or(0) == 1;
    p.recibo = l->EmailRecibo.value_or(QString());
    return p;
}

bool EnvioListagem::pedeAssinatura(const Parametros &p)
{
    return p.certifica && !p.nomeCertificado.trimmed().isEmpty();
}

bool EnvioListagem::assina(const Parametros &p, const QString &pdf, QString &erro)
{
    return AssinaturaPdf::SignPDF(pdf, {p.certificado, p.passwordCertificado, p.local, p.razao}, erro);
}
