#pragma once
// The users table of the other products (Utilizador) and the server password of its logins,
// as the password change reads and writes them.

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace AlteracaoPasswordDados {

struct Utilizador {
    QString codigo;
    QString login;
};

// The first row whose Login is `login`. Raises RuntimeError.
std::optional<Utilizador> le(const QSqlDatabase &db, const QString &login);

// The connection's role gets the password: only its SCRAM verifier, computed here, reaches the
// server, in a statement the server itself quotes. Raises RuntimeError.
void alteraPasswordServidor(const QSqlDatabase &db, const QString &role, const QString &password);

// AlteraPwd = 0 and the stored (scrambled) password of row `codigo`; the rows changed. Raises.
int gravaPassword(const QSqlDatabase &db, const QString &codigo, const QString &passwordGuardada);

} // namespace AlteracaoPasswordDados
