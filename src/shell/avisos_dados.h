#pragma once
// The notices' reads: trips and cards whose alert has come, and the budgets of the month and of
// the year, turned into notice rows. Widget-free, and safe off the interface thread when the
// connection belongs to the calling thread.

#include "services/ligacao.h"
#include "shell/avisos.h"
#include "util/sessao.h"

#include <QList>
#include <QSqlError>
#include <QString>

namespace Avisos {

// The four reads on `conn` for the day `hoje` (a `DataAMD`): trips by process number, cards by
// card number, the month's budgets by centre, then the year's sums by centre and alert. A read
// that fails adds nothing for its group; the next one still runs, and `falha` (when given)
// receives the first failure. The lock waits of all four share one bound,
// Bloqueios::limite(); a read cut by it fails with 55P03 and the sentence naming the table
// held and who holds it.
QList<LinhaAviso> verifica(const Ligacao &conn, const QString &hoje, QSqlError *falha = nullptr);

// One whole check on a private connection of the calling thread: opened with `login`'s values
// (command time-out 600 s, connection time-out 60 s), read, closed again. Shows nothing.
struct Verificacao {
    bool ligou = false;
    QSqlError erro; // why the connection could not be opened
    QList<LinhaAviso> linhas;
    QSqlError erroLeitura; // the first read that failed: the list is short of its rows
};
Verificacao verificaPrivada(const EstadoLogin &login, const QString &hoje);

} // namespace Avisos
