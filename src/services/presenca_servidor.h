#pragma once
// The presence the server keeps itself (app/sql/presenca.sql, made by the administrator's schema
// pass): whether a database has it yet, and who a session is, for telling a user who holds what
// his work waits for.

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

namespace PresencaServidor {

// True when the schema pass made the presence functions in the database of `db`; false on a
// database it has not reached yet, which keeps the login's own advisory lock of the earlier
// programs. Nothing (and `erro` set) when the catalogue cannot be read.
std::optional<bool> existe(const QSqlDatabase &db, QSqlError *erro = nullptr);

// The person behind a session: its login and, for a program session whose presence the server
// keeps, its workstation: the address the server saw it connect from ("" over the server's own
// socket; nothing when not recorded) and the name its program gave ("" when none), which
// anybody may type and is never taken for the address. A session over the network that no
// presence of its login accounts for (a database client) is `fora` the program, with the address
// the server sees.
struct Titular {
    QString login;
    QString posto;
    std::optional<QString> endereco = std::nullopt;
    bool fora = false;
    bool operator==(const Titular &) const = default;
};

// The sessions of `pids` as the server can tell them, in that order, one entry per person;
// sessions gone meanwhile are left out. Never raises: what cannot be read is left out.
QList<Titular> identifica(const QSqlDatabase &db, const QList<int> &pids);

// Who they are, for a message: "X", "X e Y", "X, Y e Z", sorted, each with its workstation.
QString descreve(const QList<Titular> &titulares);

} // namespace PresencaServidor
