#pragma once
// ADataBase: the company database itself. Creation on the server, the additive schema pass
// with its version stamp, the log function and budget triggers it (re)creates, server logins
// and the login name of a connection.

#include "services/ligacao.h"

#include <QString>
#include <optional>

namespace ADataBase {

// --- Version stamp ---
// Twelve digits: each number left-padded with "0" to four (4.0.2 -> "000400000002").
QString CarimboVersao(int maior, int menor, int revisao);
// The stamp of this program (the build's project version).
QString VersaoPrograma();

// --- Database creation (adatabase_criacao.cpp) ---
// Creates the database `nome` (lower-cased) on the server of the login values, owned by the
// owner group, with the ICU pt-PT locale and the workstation's time zone, then runs the forced
// schema pass on it. False when the server could not be reached or refused the creation (an
// existing database too); `erro` then receives the server's text. Shows no message.
bool CriaBaseDados(const QString &nome, QString *erro = nullptr);
// Whether the server of `conn` (any open connection, usually to `postgres`) has the
// database `nome`; nullopt when that cannot be read.
std::optional<bool> databaseExists(const Ligacao &conn, const QString &nome);

// --- Schema pass (adatabase_estrutura.cpp) ---
enum class EstadoEstrutura {
    Actualizada,      // unforced and the stamp equals the program's: nothing sent but the reads
    Feita,            // the pass ran and stamped the database
    BaseMaisRecente,  // stamped by a newer program: left untouched
    Falhou,           // some step failed (see erro): what succeeded is kept, no stamp written
};
struct ResultadoEstrutura {
    EstadoEstrutura estado = EstadoEstrutura::Falhou;
    QString erro;   // the first failure's text, for Falhou
};
// Runs the schema pass on `conn` (open, on the company database, no transaction open) when
// forced or when the stamp is older than the program's; one transaction under an advisory lock.
ResultadoEstrutura ActualizaEstrutura(const Ligacao &conn, bool forcar);
// Whether the current schema of `conn` has a table of that name (any case); False on failure.
bool ExisteTabela(const Ligacao &conn, const QString &nome);

// --- Server logins (adatabase_logins.cpp) ---
// Creates a LOGIN role (name lower-cased) with the password as a SCRAM verifier, CREATEROLE and
// membership of the owner group, in one transaction on a private connection to `postgres` with
// the login values. The outputs are written only when a step after the connection failed.
bool CriaLoginServidor(const QString &login, const QString &password, qint32 &errNo, QString &errText);
// The login under which `conn` is connected (session_user); "" when it cannot be read.
QString LoginActual(const Ligacao &conn);

} // namespace ADataBase
