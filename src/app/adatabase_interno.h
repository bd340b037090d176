#pragma once
// Small pieces shared by the ADataBase sources.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>

namespace ADataBase::interno {

// The server's text of an error (the driver's when the server gave none).
QString textoErro(const QSqlError &e);

// Runs the statement that the server builds with format() from bound values (names quoted with
// %I, literals with %L), so that no name or value is ever spliced in by hand. `formato` is the
// argument list of format(), the format text included, values cast to text so that the server
// can type them: "'GRANT x TO %I', CAST(? AS text)".
bool executaFormatado(const QSqlDatabase &db, const QString &formato, const QVariantList &valores, QSqlError &erro);

// Whether the session's login may make and change roles (a superuser or a CREATEROLE role).
bool podeGerirRoles(const QSqlDatabase &db);
// The role that owns the login functions (NOLOGIN, CREATEROLE, ADMIN OPTION on the owner group),
// made or set right when the owner group exists and the login may; otherwise nothing. A role
// or grant made by another session at the same moment is no failure. Raises RuntimeError.
void preparaGestor(const QSqlDatabase &db);
// The schema pass's step in the company database (owned by the group), for a login that may
// manage roles, inside the pass's transaction: the managing role, its schema and functions
// (sql/logins.sql), and CREATEROLE taken from program logins of earlier versions. Runs as the
// session's own login and leaves the role setting as it found it; a failure takes the whole
// step back and raises RuntimeError. Elsewhere, or for another login, nothing.
void preparaLoginsNaBase(const QSqlDatabase &db);

} // namespace ADataBase::interno
