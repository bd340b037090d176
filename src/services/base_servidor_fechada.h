#pragma once
// The server's own database (`postgres`, "Master") is its administrators' alone: a program login
// is refused there after its password was accepted, and reads what it needs of the server
// (whether a database exists, the server's logins) from its company's database instead.

#include <QSqlError>

// Whether a failed opening of the server's own database was that refusal.
bool BaseDoServidorFechada(const QSqlError &erro);
