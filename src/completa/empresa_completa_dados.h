#pragma once
// The statements of the full restore, run on the server's `postgres` database: the live
// database's description, the new database made like it, and the swap by rename.

#include "util/runtime_error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace EmpresaCompletaDados {

struct Descricao {
    QString dono, codificacao, icu, collate, ctype;
    QStringList definicoes; // "name=value" of the database's own settings
};

Descricao descreve(const QSqlDatabase &db, const QString &nome);
// Drops a leftover of that name, then makes it empty from template0 like `modelo`.
void criaComo(const QSqlDatabase &db, const QString &nome, const Descricao &modelo);
void apaga(const QSqlDatabase &db, const QString &nome);
// Outside a transaction this stays until changed back, whatever becomes of the client: the swap
// does not use it.
void permiteLigacoes(const QSqlDatabase &db, const QString &nome, bool permite);

// Perdida: the connection went before the commit (nothing changed); Incerta: it went at the
// commit, which the server may have made.
enum class Troca { Feita, EmUso, Perdida, Incerta };
// `viva` becomes `anterior` (closed to connections) and `nova` becomes `viva`, in one
// transaction that changes nothing unless it commits; EmUso when another session keeps `viva`
// open for `esperaMs` (each try waits up to 5 s on the server). Meanwhile a new session to `viva`
// waits at the door for the first rename's lock, then meets no database of that name (renamed:
// "does not exist" or "was just dropped or renamed"), whether the swap committed or not.
// `pausa` waits between tries (the swap's thread, stopped by its caller, ends it early: its
// connection shut, the next try finds it lost).
Troca troca(const QSqlDatabase &db, const QString &viva, const QString &nova, const QString &anterior, int esperaMs,
            const std::function<void(std::chrono::milliseconds)> &pausa);
// The other sessions connected to `nome`, for naming who keeps it in use: their process ids and
// logins, in the order they came.
struct Sessao {
    int pid = 0;
    QString login;
};
QList<Sessao> sessoes(const QSqlDatabase &db, const QString &nome);
// A safety copy that could not be dropped, and what the server said.
struct CopiaDeixada {
    QString nome;
    ErrorInfo erro;
};
// Drops the safety copies of `viva` other than `manter`, ending the sessions still in them; one
// that fails is left and named, and the others go all the same.
QList<CopiaDeixada> apagaAnteriores(const QSqlDatabase &db, const QString &viva, const QString &manter);
// On a session that runs long statements for a task that may be given up: the server checks
// every second that its client is still there, so that a program that ends (closed, or killed)
// in the middle leaves no statement running for nobody.
void vigiaCliente(const QSqlDatabase &db);

// The whole copy's own statements, on the company database.

// The session whose transaction holds the instant pg_dump copies: it idles for as long as the
// dump takes, beyond the database's limit on idle transactions (pg_dump lifts it for itself).
void semLimiteInactiva(const QSqlDatabase &db);
// A table of the catalogue with a record number above Esquema::MaiorNumeroRegisto: its name and
// its highest number.
struct NumeroAcima {
    QString tabela, numero;
};
// Read in the transaction open on `db`. Only the tables without their validated CHECK on the
// bound are read (a validated one already vouches for every row): no scan in a sound database.
// `lendo` receives the table being read, for a failure (a table another session keeps locked).
QList<NumeroAcima> numerosAcimaDoLimite(const QSqlDatabase &db, QString &lendo);

} // namespace EmpresaCompletaDados
