#pragma once
// The activity-log writer: the one way the program appends an entry to LogGeral.

#include "services/ligacao.h"

#include <QList>
#include <QString>

// Appends an entry through the database function lancloggeral on the caller's connection, so
// that it commits or rolls back with the caller's transaction: the server's date and time (the
// workstation's when the server's cannot be read), `UtilizadorActual`, `NomeMaquina`, the first
// 100 characters of the option, 30 of the action, 200 of the description and the whole detail.
// Inside an open transaction it runs in a savepoint, so a failure leaves the transaction
// usable. Every failure is silent: the entry is left out and the caller goes on.
void Grava_LogGeral(const Ligacao &conn, const QString &opcao, const QString &accao, const QString &descricao,
                    const QString &detalhe = QString());

// One entry of a batch: its action and description (the detail is empty).
struct EntradaLogGeral {
    QString accao;
    QString descricao;
};

// Appends the entries in their order as Grava_LogGeral would one by one, with the same date and
// time, in a single statement: a save writing many rows does not pay a round trip per entry.
// Silent too: on failure none of them is written and the caller goes on.
void Grava_LogGeral(const Ligacao &conn, const QString &opcao, const QList<EntradaLogGeral> &entradas);

// The first `n` characters of a text, never splitting a character made of two UTF-16 units.
QString primeirosCaracteres(const QString &texto, qsizetype n);
