#pragma once
// ADataBase: the company database itself. Creation on the server, the additive schema pass
// with its version stamp, the log function and budget triggers it (re)creates, server logins
// and the login name of a connection.

#include "services/ligacao.h"
#include "services/presenca_servidor.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace ADataBase {

// --- Version stamp ---
// Twelve digits: each number left-padded with "0" to four (4.0.2 -> "000400000002").
QString CarimboVersao(int maior, int menor, int revisao);
// The stamp of this program (the build's project version).
QString VersaoPrograma();
// The identity of this program's structure: a digest of the files that define what the schema
// pass makes (made at build time, src/app/zelvani_app.cmake), stored beside the stamp.
QString ResumoEstrutura();
// A company's stamp and digest as stored: empty texts where none is stored (never stamped, or
// stamped by a program that stored no digest) or where they could not be read.
struct CarimboBase {
    QString versao;
    QString resumo;
};
CarimboBase LeCarimbo(const Ligacao &conn);
// Whether a company so stamped has this program's structure: its version and its digest both
// this program's. A version above the program's is a newer program's company, to be refused;
// anything else not up to date takes the pass.
bool EstruturaEmDia(const CarimboBase &carimbo);

// --- Database creation (adatabase_criacao.cpp) ---
// Creates the database `nome` (lower-cased) on the server of the login values, owned by the
// owner role, with the ICU pt-PT locale and the workstation's time zone, then runs the forced
// schema pass on it. False when the server could not be reached or refused the creation; `erro`
// then receives the server's text. A database that exists already (made meanwhile by another
// workstation, which it waits for) gives False with `jaExiste` set. Shows no message.
bool CriaBaseDados(const QString &nome, QString *erro = nullptr, bool *jaExiste = nullptr);
// What a login that may not create the database is told (in `erro`, before anything is made).
QString TextoCriacaoSoAdministrador();
// Whether the server of `conn` (any open connection, usually to `postgres`) has the
// database `nome`; nullopt when that cannot be read.
std::optional<bool> databaseExists(const Ligacao &conn, const QString &nome);

// --- Schema pass (adatabase_estrutura.cpp) ---
enum class EstadoEstrutura {
    Actualizada,      // unforced and the structure up to date (EstruturaEmDia): nothing sent but the reads
    Feita,            // the pass ran and stamped the database
    BaseMaisRecente,  // stamped by a newer program: left untouched
    Falhou,           // some step failed (see erro): what succeeded is kept, no stamp written
    SemPermissao,     // due, but this login may not change the structure (erro says who may): nothing done
};
struct ResultadoEstrutura {
    EstadoEstrutura estado = EstadoEstrutura::Falhou;
    QString erro;   // the first failure's text, for Falhou
    qint32 numero = 0; // its classic error number when the server refused it (a full disk...), else 0
    QString aviso{}; // for Feita: what the pass found and only the server's administrator can mend, "" when nothing
};
// Runs the schema pass on `conn` (open, on the company database, no transaction open) when
// forced or when the structure is not up to date (an older stamp, or this stamp with another
// digest); one transaction under an advisory lock, which writes the stamp and the digest last.
// In the company database the pass works as the owner role (a database of the earlier layout is
// handed to it first), which only the server's superusers and the logins that may act as it
// take; any other login gets SemPermissao before anything is changed.
ResultadoEstrutura ActualizaEstrutura(const Ligacao &conn, bool forcar);
// The pass on a company a whole restore has just put in place, whose structure the forced pass
// made before its rows: restored under this program's stamp, only what follows the rows runs
// (the fixed rows, the logins its users name, what an earlier version left among the rows), and
// nothing waits for statistics gathered beside it; under an older stamp or another digest, the
// forced pass.
ResultadoEstrutura ActualizaReposta(const Ligacao &conn);
// Whether the login of `conn` may change the structure of its database (see ActualizaEstrutura);
// False when that cannot be read.
bool PodeAlterarEstrutura(const Ligacao &conn);
// What a login that may not change the structure is told.
QString TextoEstruturaSoAdministrador();

// The program's views over the tables (the addresses' view), in the caller's transaction: taken
// away before a column they read changes type, which a view would forbid, and those made again
// after. Raise RuntimeError.
QStringList RetiraVistas(const QSqlDatabase &db);
void RefazVistas(const QSqlDatabase &db, const QStringList &nomes);

// One structure step of a restore inside the caller's transaction on `db`: for as long as the
// object lives the session acts as the owner role (in the company database). Raises
// RuntimeError with TextoEstruturaSoAdministrador, before anything is changed, for a login
// that may not change the structure. Elsewhere the session acts as itself.
class PapelDono {
public:
    explicit PapelDono(const QSqlDatabase &db);
    ~PapelDono();
    PapelDono(const PapelDono &) = delete;
    PapelDono &operator=(const PapelDono &) = delete;

private:
    QSqlDatabase m_db;
    QString m_anterior; // empty: nothing to put back
};
// Whether the current schema of `conn` has a table of that name (any case); False on failure.
bool ExisteTabela(const Ligacao &conn, const QString &nome);

// --- Server logins (adatabase_logins.cpp, adatabase_gestor.cpp, sql/logins.sql) ---
// Program logins hold LOGIN and membership of the program's group, nothing else. They are
// created, re-passworded and disabled only through the functions zelvani_logins.cria_login(login,
// verifier), define_password(login, verifier) and desactiva_login(login), which run as the
// NOLOGIN role zelvani_gestor (CREATEROLE), act only on plain members of the group, and act on a
// login other than the caller's own only for a program administrator (zelvani_administrador);
// the password travels as a SCRAM verifier computed here. A user changes his own password himself.
//
// Creates the login (name lower-cased) on a private connection to the company database with the
// login values; a disabled program login of that name is enabled again with this password. The
// outputs are written only when a step after the connection failed (an existing login: 42710).
bool CriaLoginServidor(const QString &login, const QString &password, qint32 &errNo, QString &errText);
// Creates the login (name as given) on `conn`, inside whatever transaction `conn` holds; a
// disabled program login of that name is enabled again with this password. Raises RuntimeError
// when refused (a name longer than a role name can be: before any statement).
void CriaLogin(const Ligacao &conn, const QString &login, const QString &password);
// Sets the password of the login `conn` is connected as: every login may change its own.
void DefinePasswordPropria(const Ligacao &conn, const QString &password);
// Sets the password of another program login on `conn`. Raises RuntimeError when refused.
void DefinePasswordLogin(const Ligacao &conn, const QString &login, const QString &password);
// The program login can no longer log in (its role stays) and its sessions end: out of the
// group and of its companies first, then its sessions ended, then NOLOGIN, which waits for
// whoever holds the login's row (the login itself, changing its own password in a transaction
// left open). Inside a transaction `conn` holds, the sessions end only once it commits: the
// caller then calls TerminaSessoesDesactivado after it; without one this call does it too.
// Returns the sessions that held the login's row, named before they were ended (none when it
// was free). Raises RuntimeError when refused.
QList<PresencaServidor::Titular> DesactivaLogin(const Ligacao &conn, const QString &login);
// Once the disabling has committed: every session of a login the program disabled ended (one
// still starting is waited for briefly), then its NOLOGIN where it still waits, within
// Bloqueios::limite(); nothing for any other login. Raises RuntimeError when refused, and an
// EsperaExcedida naming the holder of the login's row past the bound.
void TerminaSessoesDesactivado(const Ligacao &conn, const QString &login);
// The login under which `conn` is connected (session_user); "" when it cannot be read.
QString LoginActual(const Ligacao &conn);
// Whether the login of `conn` is a superuser of the server (it counts as "SA"); False when it
// cannot be read.
bool SuperUtilizador(const Ligacao &conn);
// Whether the role `login` (as given or lower-cased) is a superuser of the server; False when it cannot be read.
bool RoleSuperUtilizador(const Ligacao &conn, const QString &login);

} // namespace ADataBase
