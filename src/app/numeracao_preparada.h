#pragma once
// The new trips' numbering readied on a connection's server process: what a new trip's save runs
// in the savers' queue and turn (zelvani_prepara_numeracao) compiled and planned beforehand, in a
// transaction of its own, so that no session's first trip does it while the office waits.

#include <QSqlDatabase>

namespace NumeracaoPreparada {

// Readies the server process of `db`, once (again only when the connection was opened anew) and
// outside any transaction. The login does it on the shared connection; a save does it where that
// has not been done. Only a matter of speed: a failure is left to the save.
void prepara(const QSqlDatabase &db);
// Whether the server process of `db` has been readied.
bool preparada(const QSqlDatabase &db);

} // namespace NumeracaoPreparada
