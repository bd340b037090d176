#pragma once
// A connection the server no longer answers on (restarted, the session ended, the network
// gone). Found where statements fail (the query kit, a transaction's begin) and passed to one
// installed watcher, which mends it once the failed operation has unwound: never in the middle
// of one, where later steps would run on a fresh connection outside the transaction they began in.

#include <QSqlError>

class QSqlDriver;

// True when `erro`, the failure of a statement on the connection of `driver`, means the
// connection is gone: libpq holds it as broken, or the server ended the session or refuses it
// (SQLSTATE class 08, 57P01, 57P02, 57P03).
bool ligacaoPerdida(const QSqlDriver *driver, const QSqlError &erro);

class VigiaLigacaoPerdida {
public:
    virtual ~VigiaLigacaoPerdida() = default;

    // When the connection went: at an ordinary statement (the operation was not done), or at a
    // COMMIT, whose outcome the server may have reached without being able to say so.
    enum class Momento { Comando, Confirmacao };

    // A statement on the connection of `driver` failed because the connection is gone. Called
    // while the failing operation still runs, on whatever thread ran it: only notes it.
    virtual void perdida(const QSqlDriver *driver, Momento momento) = 0;
    // True from a loss until it is mended: the error reports of the operation it broke stay
    // silent, its own message says what became of it.
    virtual bool pendente() const = 0;
    // The connection just handed over went because its server's machine no longer answers on the
    // network (found by perdaEntregueAoVigia's question): the watcher may say so before it asks.
    virtual void semRede() {}

    // The installed one; a silent one until another is installed.
    static VigiaLigacaoPerdida &actual();
    // Installs `v` (not owned) and returns the one it replaces; nullptr restores the silent one.
    static VigiaLigacaoPerdida *instalar(VigiaLigacaoPerdida *v);
};

// Checks `erro` on the connection of `driver` and tells the installed watcher when the
// connection is gone. Returns what ligacaoPerdida returns.
bool assinalaSePerdida(const QSqlDriver *driver, const QSqlError &erro,
                       VigiaLigacaoPerdida::Momento momento = VigiaLigacaoPerdida::Momento::Comando);

// For a failure about to be shown by its number and text alone (an error box far from the
// statement, whichever connection it met): the shared connection, asked with an empty statement
// when libpq still counts it as well, found broken is handed to the watcher first. True when the
// watcher speaks for the failure (a loss pending, or handed over now): the box stays silent.
bool perdaEntregueAoVigia();
