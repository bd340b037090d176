#pragma once
// Work that must end within one bound however many statements it runs (a screen's opening, a
// report's first read) watches the lock waits of its thread: the query kit tells the installed
// watcher before each statement and at each failure, so that it bounds what is left of the wait
// and speaks itself, once, for a wait cut short. services/leitura_limitada.h installs it.

#include <QtGlobal>

class QSqlDriver;
class QSqlError;
class QString;

class VigiaEsperas {
public:
    virtual ~VigiaEsperas() = default;

    // Before a statement (a BEGIN, a COMMIT) reaches the connection of `driver`, on whatever
    // thread; a read whose rows still come there is already marked as cut, so the watcher may
    // send a statement of its own first.
    virtual void antesDoComando(QSqlDriver *driver) = 0;
    // The statement `sql` on the connection of `driver` failed with `erro`, on whatever thread.
    virtual void falhou(const QSqlDriver *driver, const QSqlError &erro, const QString &sql) = 0;
    // True when a failure numbered `numero`, about to be shown on this thread, is told by the
    // watcher itself (it takes it over then): the box stays silent.
    virtual bool falaPor(qint32 numero) = 0;

    // The installed one, or nullptr.
    static VigiaEsperas *actual();
    // Installs `v` (not owned; nullptr: none) and returns the one it replaces.
    static VigiaEsperas *instalar(VigiaEsperas *v);
};

// The calls of the query kit and of the error boxes: nothing while none is installed.
void avisaAntesDoComando(QSqlDriver *driver);
void avisaFalhaDoComando(const QSqlDriver *driver, const QSqlError &erro, const QString &sql);
bool esperaFaladaPeloVigia(qint32 numero);
