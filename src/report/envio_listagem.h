#pragma once
// What mailing a listing takes from the general parameters (server, login, the password in
// clear, sender, default subject and body, signing and receipt), and the signing step both
// mailing roads share. Widget-free.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

namespace EnvioListagem {

struct Parametros {
    bool temLinha = false;   // the general parameters have a row
    QString servidor;
    QString login;
    QString password;        // unscrambled
    QString remetente;       // EMail_SMTPFrom
    QString assunto;
    QString corpo;
    bool certifica = false;  // EMail_CertificaPDF = 1
    QString nomeCertificado;
    QByteArray certificado;
    QString passwordCertificado; // unscrambled
    QString razao;
    QString local;
    bool recebeRecibo = false;   // EMail_RecebeRecibo = 1
    QString recibo;
};

// The row of the general parameters (Null as "" or 0); a failed read counts as no row.
Parametros ler(const QSqlDatabase &db);

// Whether the parameters ask for the mailed PDF to be signed: on, and a certificate named.
bool pedeAssinatura(const Parametros &p);

// Signs `pdf` in place with the stored certificate; false with the reason in `erro`.
bool assina(const Parametros &p, const QString &pdf, QString &erro);

} // namespace EnvioListagem
