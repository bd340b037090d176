#pragma once
// The one read of the restore authorisation: the user of the database a proved login is.

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace AutorizacaoDados {

// `TabUtilizadores.Utilizador` as stored for `login` (compared as the column compares, without
// regard to case), or nothing.
std::optional<QString> utilizador(const QSqlDatabase &db, const QString &login);

} // namespace AutorizacaoDados
