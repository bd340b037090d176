#pragma once
// Why a connection could not be opened, in Portuguese: the usual causes one or two lines ("\r"
// between them), and for any other the server's own text on one line.

#include <QSqlError>
#include <QString>

QString DescricaoFalhaLigacao(const QSqlError &erro);

// The text of the message shown when a connection fails: "Verifique o Login / Password
// Introduzidos" and two line breaks head the description only when the password was refused.
QString MensagemFalhaLigacao(const QSqlError &erro);
// The refusals that keep the password from a server that is not the office's: one that asked
// for it in clear or as MD5 (refused under channel binding) or one whose certificate is not the
// office's. "" for any other text (libpq's or a server tool's).
QString FalhaSegurancaLigacao(const QString &texto);
