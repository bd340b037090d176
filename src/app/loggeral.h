#pragma once
// The activity-log writer: the one way the program appends an entry to LogGeral.

#include "services/ligacao.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The longest detail an entry keeps, in characters; the server cuts there too. A change text
// is a couple of thousand characters but for notes, which no screen bounds: this keeps notes of
// half a million characters, before and after, whole.
inline constexpr qsizetype MaximoDetalheLogGeral = 1048576;

// Appends an entry through the database function lancloggeral on the caller's connection, so
// that it commits or rolls back with the caller's transaction: the server's date and time (the
// workstation's when the server's cannot be read), `UtilizadorActual`, `NomeMaquina`, the first
// 100 characters of the option, 30 of the action, 200 of the description and
// MaximoDetalheLogGeral of the detail. Inside an open transaction it runs in a savepoint, so a
// failure leaves the transaction usable. A failure never stops the caller: the entry is left
// out. The first one on a connection is told to the user (once the caller's transaction is
// over), so that a log that can no longer be written is not missed for good; later ones on it
// are silent, and so is a lost connection (the reconnection speaks for it).
void Grava_LogGeral(const Ligacao &conn, const QString &opcao, const QString &accao, const QString &descricao,
                    const QString &detalhe = QString());

// One entry of a batch: its action and description (the detail is empty).
struct EntradaLogGeral {
    QString accao;
    QString descricao;
};

// Appends the entries in their order as Grava_LogGeral would one by one, with the same date and
// time, in a single statement: a save writing many rows does not pay a round trip per entry.
// On failure none of them is written and the caller goes on, told as for one entry.
void Grava_LogGeral(const Ligacao &conn, const QString &opcao, const QList<EntradaLogGeral> &entradas);

// Tells the user, once per connection as Grava_LogGeral does, that entries another writer
// (a server function writing them with its own work) could not write were lost.
void AvisaFalhaLogGeral(const QSqlDatabase &db);

// The first `n` characters of a text, never splitting a character made of two UTF-16 units.
QString primeirosCaracteres(const QString &texto, qsizetype n);
