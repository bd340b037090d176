#pragma once
// The mailing fixture of the output tests: the general parameters' e-mail settings written to
// the company database, the local SMTP server's port given to the program, a report document
// with a line of text, and an address picker that answers from a script.

#include "app/param_geral_dados.h"
#include "report/documento_relatorio.h"
#include "support/servidor_smtp.h"
#include "util/ediv.h"
#include "util/empresa.h"
#include "util/seletor_contactos.h"

#include <QSqlDatabase>

#include <memory>

namespace apoio_envio {

inline void parametros(const QSqlDatabase &db, const ServidorSmtp &servidor, const QString &remetente,
                       const QByteArray &pfx = {}, const QString &senhaPfx = {})
{
    ParamGeral::Linha p;
    p.EmailSMTPServer = QStringLiteral("127.0.0.1");
    p.EmailSMTPLogin = QStringLiteral("agencia");
    p.EmailSMTPPassword = EDiv::Encrypt(QStringLiteral("segredo"));
    p.EmailSMTPFrom = remetente;
    p.EmailAssunto = QStringLiteral("Assunto geral");
    p.EmailCorpoMensagem = QStringLiteral("Corpo geral");
    p.EmailRecebeRecibo = 1;
    p.EmailRecibo = QStringLiteral("recibos@empresa.pt");
    if (!pfx.isEmpty()) {
        p.EmailCertificaPDF = 1;
        p.EmailFicheiroCertificado = pfx;
        p.EmailFicheiroCertificadoNome = QStringLiteral("Empresa_2024_01_01.pfx");
        p.EmailCertificadoPassword = EDiv::Encrypt(senhaPfx);
        p.EmailCertificadoRazao = QStringLiteral("Listagem aprovada");
        p.EmailCertificadoLocalidade = QStringLiteral("Lisboa");
    }
    ParamGeral::gravar(db, p);
    DadosEmpresa::actual().EmailPorta = qint16(servidor.porta());
    DadosEmpresa::actual().EmailSSL = false;
}

// A finished one-page document with `texto` on it.
inline std::unique_ptr<ReportDocument> documento(const QString &texto)
{
    auto d = std::make_unique<ReportDocument>();
    d->iniciaDocumento();
    d->textoCaixa(texto, 1440, 1440, 9000, 600);
    d->terminaDocumento();
    return d;
}

class SeletorGravador final : public SeletorContactos {
public:
    SeletorGravador() { m_antigo = SeletorContactos::instalar(this); }
    ~SeletorGravador() override { SeletorContactos::instalar(m_antigo); }
    QList<bool> pedidos;
    QStringList respostas;
    QString escolherContactos(bool tabelaCliFor) override
    {
        pedidos << tabelaCliFor;
        return respostas.isEmpty() ? QString() : respostas.takeFirst();
    }

private:
    SeletorContactos *m_antigo = nullptr;
};

} // namespace apoio_envio
