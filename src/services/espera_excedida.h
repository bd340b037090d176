#pragma once
// Work that gave up waiting for what another session keeps locked (an open transaction in a
// database client, a workstation stuck in the middle of a save), or that the server ended
// because it and another session waited for each other: it was rolled back, so nothing was
// written, and the screen keeps what the user entered for a later try. The message names who
// holds what it waited for when the server can tell. How work waits: services/bloqueios.h.

#include "services/presenca_servidor.h"
#include "util/runtime_error.h"

#include <QList>
#include <QString>

class EsperaExcedida final : public RuntimeError {
public:
    static const QString Titulo;

    explicit EsperaExcedida(const QList<PresencaServidor::Titular> &titulares);
    // Another operation than a save: `inicio` says what waited for what, up to the holder
    // ("A cópia esperou demasiado e não foi feita: a tabela X está bloqueada").
    EsperaExcedida(const QString &inicio, const QList<PresencaServidor::Titular> &titulares);
    // A deadlock the server ended: `outras` are the other sessions of it.
    static EsperaExcedida impasse(const QList<PresencaServidor::Titular> &outras);

    // The one sentence the user reads.
    static QString texto(const QList<PresencaServidor::Titular> &titulares);
    static QString texto(const QString &inicio, const QList<PresencaServidor::Titular> &titulares);
    static QString textoImpasse(const QList<PresencaServidor::Titular> &outras);
    // Tells the user, through the prompter, that nothing was saved and who holds the record.
    void avisa() const;
    // Who it names (none: "noutra sessão").
    const QList<PresencaServidor::Titular> &titulares() const { return m_titulares; }
    // The same failure naming `titulares` instead.
    EsperaExcedida com(const QList<PresencaServidor::Titular> &titulares) const;
    // True for a deadlock the server ended.
    bool deImpasse() const { return m_impasse; }

    // Whether `e` is a lock not granted within the limit.
    static bool causa(const RuntimeError &e);

private:
    EsperaExcedida(qint32 numero, const QString &texto, const QList<PresencaServidor::Titular> &outras);

    QString m_inicio;
    QList<PresencaServidor::Titular> m_titulares;
    bool m_impasse = false;
};
