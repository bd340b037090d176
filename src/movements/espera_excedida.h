#pragma once
// A save that gave up waiting for a record another session keeps locked (an open transaction in
// a database client, a workstation stuck in the middle of a save): it was rolled back, so
// nothing was written, and the screen keeps what the user entered for a later save. The message
// names who holds the record when the server can tell.

#include "services/presenca_servidor.h"
#include "util/runtime_error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <chrono>

class EsperaExcedida final : public RuntimeError {
public:
    static const QString Titulo;

    explicit EsperaExcedida(const QList<PresencaServidor::Titular> &titulares);

    // The one sentence the user reads.
    static QString texto(const QList<PresencaServidor::Titular> &titulares);
    // Tells the user, through the prompter, that nothing was saved and who holds the record.
    void avisa() const;

    // How long a save waits for a lock before it gives up.
    static std::chrono::milliseconds limite();
    static void defineLimite(std::chrono::milliseconds limite);
    // Bounds every lock wait of the transaction open on `db` by limite().
    static void limitaEspera(const QSqlDatabase &db);
    // Whether `e` is a statement that ran out of time waiting.
    static bool causa(const RuntimeError &e);
};
