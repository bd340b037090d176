#pragma once
// The one way statements reach the server and their rows come back: prepared, values bound,
// numbers exact (QSql::HighPrecision), forward-only. A failure raises
// RuntimeError(ErroBaseDados(...)), also when it comes in the middle of the rows; a statement
// refused because its transaction had failed before raises that earlier failure instead
// (erroNaTransaccao, util/transaccao.h).

#include "util/fragmento_sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

class QSqlDriver;

namespace Consulta {

// Runs `sql` and returns the query positioned before its first row. The rows are streamed: a
// statement run on the same connection before the last of them was read cuts them off, and
// proxima then says so.
QSqlQuery executa(const QSqlDatabase &db, const FragmentoSql &sql);

// Runs `sql` on a query the caller made (its connection, its forward-only choice). A query that
// is not forward-only takes its rows whole, so that they can be counted or read while other
// statements run on the same connection.
void executa(QSqlQuery &q, const FragmentoSql &sql);

// Runs `sql` and returns its rows whole (not streamed), for a read whose loop runs other
// statements on the same connection or lets the event loop run between its rows.
QSqlQuery executaInteira(const QSqlDatabase &db, const FragmentoSql &sql);

// The one way to move along a query's rows: the next row, or false at the end of the rows.
// When the rows stop because the read failed (an error at a row, the statement's time-out, a
// cancel, the connection gone) it raises RuntimeError(ErroBaseDados(...)), and a lost
// connection goes to the reconnection: a read never ends short as if it were whole.
bool proxima(QSqlQuery &q);
bool proxima(QSqlQuery &&q);

// Ends a read before its last row: the rows not read are dropped and the connection takes
// statements again. `q` is left empty, ready for another statement (same forward-only choice).
void termina(QSqlQuery &q);

// True while a forward-only read's rows still stream on the connection of `driver`: another
// statement on it now would throw the rest of those rows away.
bool leituraEmCurso(const QSqlDriver *driver);

// Called before a statement reaches the connection of `driver` (the kit calls it itself; a
// transaction's BEGIN and COMMIT call it too). A read whose rows still stream there loses the
// rest of them: its next proxima raises LeituraInterrompida instead of ending short.
void antesDeOutroComando(QSqlDriver *driver);

inline constexpr const char16_t *LeituraInterrompida =
    u"A leitura foi interrompida por outro comando na mesma ligação à base de dados: os dados lidos estão "
    u"incompletos.";

// The first row of `sql`, or nothing when it returns none.
std::optional<QSqlRecord> primeiraLinha(const QSqlDatabase &db, const FragmentoSql &sql);

// The first column of the first row, or an invalid QVariant when there is no row.
QVariant primeiroValor(const QSqlDatabase &db, const FragmentoSql &sql);

} // namespace Consulta
