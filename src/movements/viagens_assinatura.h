#pragma once
// The signature that closes the e-mails about a trip: the user's own signature lines.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Viagens {

// The user's non-blank signature lines (Email_Linha1 to 12, in order, as stored); an empty list
// when the user has no row or the read fails.
QStringList LinhasAssinaturaEmail(const QSqlDatabase &db, const QString &utilizador);

// Each line followed by `separador`, for `UtilizadorActual` on the shared connection.
QString AssinaturaEmail(const QString &separador);
QString AssinaturaEmail(const QSqlDatabase &db, const QString &utilizador, const QString &separador);

} // namespace Viagens
