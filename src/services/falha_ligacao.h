#pragma once
// Why a connection could not be opened, in Portuguese: the usual causes one or two lines ("\r"
// between them), and any other in the teller's words (util/frases_servidor.h), never the server's.

#include <QSqlError>
#include <QString>

QString DescricaoFalhaLigacao(const QSqlError &erro);

// What kind of refusal a failed opening was, for whoever must decide what to do next: wait for
// the server, offer to try again, or tell the user the login cannot come in.
enum class CausaFalhaLigacao {
    PasswordRecusada, // wrong password, or the login no longer exists
    LoginRecusado,    // disabled, or refused by the server's rules for this workstation
    Seguranca,        // a server not the office's (certificate, an unsafe way to log in)
    ServidorCheio,    // no free connection for now
    SemServidor,      // unreachable, starting or shutting down
    BaseInexistente,
    BaseEmTroca,      // renamed as the connection came in: a whole restore's swap finishing
    BaseFechada,      // the database takes no connections (a whole restore interrupted)
    DoLogin,          // the login's own values, refused before any server was asked
    Outra,
};
CausaFalhaLigacao CausaDaFalhaLigacao(const QSqlError &erro);

// The text of the message shown when a connection fails: "Verifique o Login / Password
// Introduzidos" and two line breaks head the description when the password was refused or the
// login's own values failed; the server's causes (full, down, not the office's) keep their words.
QString MensagemFalhaLigacao(const QSqlError &erro);

// A failure of the login's own values, found on this workstation before any server was asked (a
// stored password that does not decipher, an unknown way of logging in), carrying `causa` as it
// stands.
QSqlError ErroDoLogin(const QString &causa);
// The refusals that keep the password from a server that is not the office's: one that asked
// for it in clear or as MD5 (refused under channel binding), one whose certificate is not the
// office's, or a workstation without the office's certificate (what to install, and where).
// "" for any other text (libpq's or a server tool's).
QString FalhaSegurancaLigacao(const QString &texto);

// A password login to `hostLibpq` refused because the office's certificate is not at `caminho`,
// in libpq's own words for it: the program's check made before any connection and a server
// tool's refusal are then told alike.
QSqlError ErroSemCertificado(const QString &hostLibpq, const QString &caminho);
