#pragma once
// The new trips' numbering readied on a connection's server process: what a new trip's save runs
// in the savers' queue and turn (zelvani_prepara_numeracao) compiled and planned beforehand, in a
// transaction of its own, so that no session's first trip does it while the office waits.

#include <QSqlDatabase>
#include <QString>

#include <chrono>

namespace NumeracaoPreparada {

// Readies the server process of `db`, once (again only when the connection was opened anew) and
// outside any transaction. The login does it on the shared connection; a save does it where that
// has not been done. Only a matter of speed: a failure is left to the save.
void prepara(const QSqlDatabase &db);
// Whether the server process of `db` has been readied.
bool preparada(const QSqlDatabase &db);

// How long the login waits for the readying, and then for the server to take its cancel: the
// login never waits on the server past the two, whatever the server does.
inline constexpr std::chrono::milliseconds LimiteEntrada{2000};
inline constexpr std::chrono::milliseconds LimiteCancelamento{1000};

enum class Preparacao {
    Feita,
    // Not done within the bound (cancelled then) or failed: left to the first save, the
    // connection as it was before.
    Deixada,
    // The server answered neither the readying nor its cancel within the bounds: the connection
    // still waits for it (and a cancel still on its way could end a later statement), so it is
    // of no more use.
    SemResposta,
};

// The login's readying: prepara within `limite` on this side, then, when not done, cancelled
// within LimiteCancelamento more.
Preparacao preparaNaEntrada(const QSqlDatabase &db, std::chrono::milliseconds limite = LimiteEntrada);

// What the login tells when the server did not answer it.
inline const QString TextoSemResposta =
    QStringLiteral("O servidor de base de dados não respondeu a tempo e a entrada não foi feita. Tente novamente "
                   "dentro de instantes.");

} // namespace NumeracaoPreparada
