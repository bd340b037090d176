#pragma once
// What the members that read other products' tables share: the connection argument settled,
// reads that keep the caller's transaction usable and raise on failure, codes bound as the
// other products' server compared them, fields by name, and caller-given names checked.

#include "services/ligacao.h"
#include "util/fragmento_sql.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

namespace LeiturasOutros {

// An empty or closed connection argument becomes the shared connection (written back).
void acertaLigacao(Ligacao &conn);

// Runs a read as one isolated step (a savepoint when a transaction is open, rolled back on
// failure) and returns it before its first row; a failure raises RuntimeError(ErroBaseDados).
QSqlQuery le(const QSqlDatabase &db, const FragmentoSql &sql);

// A code as an `=` compares it: without its trailing blanks (the old server ignored them).
QString codigo(const QString &valor);

// The plain text of a field found by name (any case); Null and an absent field give "".
QString texto(const QSqlRecord &linha, const QString &campo);

// A table or column name that a caller passes: letters, digits and "_", not starting with a
// digit, at most 63 bytes; anything else raises RuntimeError 5 before any statement runs.
void verificaIdentificador(const QString &nome);

} // namespace LeiturasOutros
