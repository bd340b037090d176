#pragma once
// The server side of a program user, run on the shared connection inside the save's or the
// delete's transaction (role statements are transactional): the login role is created, given a
// new password, enabled again, or kept from logging in once its user is deleted.

#include "services/presenca_servidor.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace UtilizadoresDados {

// The role's name for a login: blanks around it dropped, lower case (as the login window connects).
QString nomeRole(const QString &login);

// Gives the login `password`: creates its role when the server has none, enables a disabled
// program login again, sets the password of an enabled one (of the connection's own login by
// itself). Raises RuntimeError when the server refuses.
void definePassword(const QSqlDatabase &db, const QString &login, const QString &password);

// The login can no longer connect: only a program login that exists, belongs to the company's
// group, is no superuser, is not the connection's own and is this company's alone (another
// company's login only leaves this one's users); any other is left as it is. True when it was
// disabled: terminaSessoes must follow the caller's COMMIT.
bool desactiva(const QSqlDatabase &db, const QString &login);

// After the COMMIT that disabled the login: its sessions ended again, one that finished
// connecting meanwhile among them. Raises RuntimeError when the server refuses.
void terminaSessoes(const QSqlDatabase &db, const QString &login);

// Every access right of the login.
void eliminaAcessos(const QSqlDatabase &db, const QString &login);

// How a user's login stands on the server. Activo: a program login that connects, neither the
// connection's own nor a superuser, this company's alone. Desactivado: its role no longer
// connects, or is out of the group and marked disabled, its NOLOGIN still waiting. Fora: no
// role, or one the users screen never disables.
enum class Acesso { Activo, Desactivado, Fora };
Acesso acesso(const QSqlDatabase &db, const QString &login);

// When (the database's time) and why the lock table's watch disabled the login; nothing for a
// login it did not disable.
struct Desactivacao {
    QDateTime quando;
    QString motivo;
};
std::optional<Desactivacao> desactivacao(const QSqlDatabase &db, const QString &login);
// What the users screen tells of it.
QString textoDesactivacao(const Desactivacao &d);

// A user kept for his history can no longer enter: his login is disabled (his sessions end) and
// the log says so, in one transaction. Returns the sessions that held the login's row meanwhile
// (his own, changing his password in a transaction left open), ended with the rest. Raises
// RuntimeError when the server refuses, and an EsperaExcedida naming the holder when another
// login's session keeps it from being disabled past the bound (it is out of the company then).
QList<PresencaServidor::Titular> desactivaAcesso(const QSqlDatabase &db, const QString &opcao, const QString &login);
// The message for those holders.
QString textoDetentores(const QString &login, const QList<PresencaServidor::Titular> &detentores);

// Why a new login may not take the name `role` (the message shown), "" when it may. The server
// checks the same and, besides, the names it has.
QString recusaNomeNovo(const QString &role);

} // namespace UtilizadoresDados
