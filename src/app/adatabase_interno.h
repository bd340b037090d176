#pragma once
// Small pieces shared by the ADataBase sources.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "util/fragmento_sql.h"

namespace ADataBase::interno {

// What a user reads of an error: the teller's sentence (ErroBaseDados).
QString textoErro(const QSqlError &e);

// Runs the statement that the server builds with format() from bound values (names quoted with
// %I, literals with %L), so that no name or value is ever spliced in by hand. `formato` is the
// argument list of format(), the format text included, values cast to text so that the server
// can type them: "'GRANT x TO %I', CAST(? AS text)".
bool executaFormatado(const QSqlDatabase &db, const QString &formato, const QVariantList &valores, QSqlError &erro);

// A statement without values (DDL cannot be prepared); raises RuntimeError on failure.
void executaDdl(const QSqlDatabase &db, const QString &sql);
// A statement that another session may have made needless meanwhile (the same role or grant,
// made at the same moment; a role changed or dropped by another session): its duplicate and
// concurrency errors are not failures, the next pass does what is left. Raises on any other.
void executaSalvoDuplicado(const QSqlDatabase &db, const QString &sql);
// The text that format() makes from `formato` and the names, each quoted with %I by the server.
QString formata(const QSqlDatabase &db, const QString &formato, const QStringList &nomes);
// The first value of a read, as a truth; raises on failure.
bool verdade(const QSqlDatabase &db, const FragmentoSql &sql);

// The statements of an embedded SQL file, each beginning at a line "-- #".
QStringList instrucoesSql(const char *sql);
// `sql` with the rights placeholders filled, quoted by the server: @esquema@ (the schema of the
// tables), @chave_aplicacao@, @chave_utilizadores@ and @chave_gravar@ (the rights keys of the
// program, of the users screen and of its save button), @chave_parametros@ and
// @chave_parametros_gravar@ (the general parameters screen and its save), @chave_historico@ and
// @chave_historico_reduz@ (the users' history screen and its purge), @chave_segurancas@ and
// @chave_segurancas_agenda@ (the copies screen and its button that changes the schedule),
// @chave_importa@ and @chave_importa_processar@ (the trip import and its run), and
// @limite_ligacoes@.
// Raises RuntimeError.
// `esquema` empty: the session's current schema.
QString comChavesDireitos(const QSqlDatabase &db, const QString &sql, const QString &esquema = {});
// For the steps a session takes with more than the program's group (its own login: roles, the
// conversion), inside the caller's transaction: only the server's own functions are found by
// name, so nothing a login stored in the database can stand in for them. Returns the path
// before, for repoeCaminho.
QString caminhoDoCatalogo(const QSqlDatabase &db);
void repoeCaminho(const QSqlDatabase &db, const QString &anterior);

// Whether the session's login may make and change roles (a superuser or a CREATEROLE role).
bool podeGerirRoles(const QSqlDatabase &db);

// Who the session is, for the structure of the database it is connected to.
struct PapelSessao {
    bool superUtilizador = false; // the login is a superuser of the server
    bool geraRoles = false;       // superuser, or CREATEROLE and CREATEDB: may convert a database
    bool membroDono = false;      // may act as the owner role (it exists and the login is in it)
    bool baseDaEmpresa = false;   // the database belongs to the owner role or to the program's group
    bool formatoAntigo = false;   // ... and still to the group, or the owner role does not exist
};
PapelSessao lePapel(const QSqlDatabase &db);
// Whether the session may change the structure: any database but the company's, or as the
// owner role, or a login that may convert the company database to it.
bool podeAlterarEstrutura(const PapelSessao &p);

// The owner role and the program's group on the server (made when missing), the creating login
// able to act as both. On the server's own database, before the company database is created.
// Raises RuntimeError.
void preparaPapeis(const QSqlDatabase &db);
// Inside the pass's transaction, as the session's own login: a database of the earlier layout
// (everything owned by the program's group) is handed to the owner role. Raises RuntimeError.
void converteParaDono(const QSqlDatabase &db);
// As the owner, inside the pass: the program's group gets exactly the work (CONNECT, schema
// usage, each table's verbs of Esquema::verbos(), the functions the program calls) and no
// structure, no temporary tables, no sequences; CREATE goes from every schema. Run by a server
// superuser, it also takes the server's advisory-lock functions from every login here and
// closes the server's own databases (fechaBasesDoServidor).
// Raises RuntimeError.
void concedeDireitos(const QSqlDatabase &db);
// As a server superuser with no role set, inside the pass: CONNECT and TEMPORARY on `postgres`
// and `template1` taken from PUBLIC, CONNECT on `postgres` kept for the logins that may create
// the company database and are not superusers. Raises RuntimeError.
void fechaBasesDoServidor(const QSqlDatabase &db);
// The name of the role of the company database the session is in (Esquema::PrefixoPapelEmpresa).
QString papelEmpresa(const QSqlDatabase &db);
// SQL over pg_roles r: its memberships are the program group's and company roles' alone, none
// with ADMIN OPTION, the group's among them.
QString condicaoSoGrupoEEmpresas();
// The role that owns the login functions (NOLOGIN, CREATEROLE, ADMIN OPTION on the owner group),
// made or set right when the owner group exists and the login may; otherwise nothing. A role
// or grant made by another session at the same moment is no failure. Raises RuntimeError.
void preparaGestor(const QSqlDatabase &db);
// The schema pass's step in the company database (owned by the group), for a login that may
// manage roles, inside the pass's transaction: the managing role, its schema and functions
// (sql/logins.sql), and CREATEROLE taken from program logins of earlier versions. Runs as the
// session's own login and leaves the role setting as it found it; a failure takes the whole
// step back and raises RuntimeError. Elsewhere, or for another login, nothing.
// `antesDaSeparacao`: the database was last passed by a version that let "SA" and "SUPERVISOR"
// logins act as the owner role.
void preparaLoginsNaBase(const QSqlDatabase &db, bool antesDaSeparacao);

} // namespace ADataBase::interno
