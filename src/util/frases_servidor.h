#pragma once
// The teller: what a user reads of a refusal by the database server, in Portuguese, from its
// SQLSTATE. The server's own words never reach a user; they stay in ErrorInfo::detalheServidor
// for the code that reads them (the deadlock's other sessions, a duplicate key's index). The
// sentences the program's own server functions raise (app/sql/*.sql) are the program's and are
// told as they were raised.

#include "util/runtime_error.h"

#include <QList>
#include <QString>

struct pg_conn;
struct pg_result;

// The program's sentence for a SQLSTATE: its own, else its class's, else the general one
// (which names the code). "" (no answer from the server) is a connection failed or lost.
QString FraseEstadoSql(const QString &estadoSql);

// Whether a refusal is one of the program's own server functions: a state of the program's own
// class "ZV", or a RAISE of a PL/pgSQL function (the server names the statement "RAISE" in its
// context whatever the language of its messages; a program login can create no function, and
// the program's functions never pass a server's text on).
bool RecusaDoPrograma(const QString &estadoSql, const QString &textoServidor);

// The first line of a server's message without its severity ("ERROR:  ", "FATAL:  "), as far as
// the first field after it (DETAIL, HINT, CONTEXT...): the sentence a program's RAISE wrote.
QString MensagemPrimaria(const QString &textoServidor);

// What a user reads: the program's own sentence as raised, or the table's sentence with the
// names the server quoted (an object, a constraint, a value typed) where they tell which. A
// statement cancelled (57014) is never told as a lock here, whatever it waited for: a time limit
// and a cancel look alike to the client; a wait the program bounded names its holder through
// the lock kit (services/espera_excedida.h).
QString FraseServidor(const QString &estadoSql, const QString &textoServidor);

// A server's refusal as the error report shows it: the classic number, source "PostgreSQL",
// the teller's sentence, the SQLSTATE and the server's full text.
ErrorInfo ErroServidor(const QString &estadoSql, const QString &textoServidor);

// The same from libpq: a failed result (its SQLSTATE and full message), or the connection's
// last failure when there is no result (nothing from the server: told as a connection failure).
ErrorInfo ErroResultadoPq(const pg_result *resultado, const pg_conn *ligacao);
ErrorInfo ErroLigacaoPq(const pg_conn *ligacao);

// The other sessions of a deadlock (40P01), by the backend pids in the server's detail, in the
// order it names them: every pid it names but `proprio` (the refused session's own backend);
// with `proprio` 0, every pid but the first named (the server starts the cycle at the session
// it refuses). Empty for any other refusal.
QList<int> PidsDoImpasse(const ErrorInfo &erro, int proprio = 0);
