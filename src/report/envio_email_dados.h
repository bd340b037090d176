#pragma once
// What the mailing of a listing reads of the logged-in user: the own sender address and the
// twelve signature lines.

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>

namespace EnvioEmailDados {

struct Utilizador {
    QString emailConta;                            // Null reads as ""
    std::array<std::optional<QString>, 12> linhas; // Email_Linha1..12, Null as nothing
};

// The user's row (login compared without regard to case), or nothing when there is none.
// A failed read throws RuntimeError.
std::optional<Utilizador> lerUtilizador(const QSqlDatabase &db, const QString &login);

} // namespace EnvioEmailDados
