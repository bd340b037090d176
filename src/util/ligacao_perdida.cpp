#include "util/ligacao_perdida.h"

#include "util/ligacao_pq.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QVariant>

#include <libpq-fe.h>

namespace {

class VigiaCalada final : public VigiaLigacaoPerdida {
public:
    void perdida(const QSqlDriver *, Momento) override {}
    bool pendente() const override { return false; }
};

VigiaCalada calada;
VigiaLigacaoPerdida *instalada = &calada;

} // namespace

namespace {

bool estadoDeLigacaoPerdida(const QString &estado)
{
    return estado.startsWith(u"08") || estado == u"57P01" || estado == u"57P02" || estado == u"57P03";
}

PGconn *ligacaoLibpq(const QSqlDriver *driver)
{
    if (!driver)
        return nullptr;
    const QVariant h = driver->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.constData());
}

enum class Resposta { Responde, Perdida, SemRede };

// Asks the server for nothing (an empty statement, one round trip): whether the answer shows the
// connection gone. A connection that idled through a server restart still looks well to libpq
// until something is sent on it. One running a statement is not disturbed. A server's machine
// that no longer answers on the network is asked nothing: a statement sent into the cut would
// wait out the kernel's user timeout first, while the user reads nothing.
Resposta responde(PGconn *c)
{
    if (PQstatus(c) == CONNECTION_BAD)
        return Resposta::Perdida;
    if (PQtransactionStatus(c) == PQTRANS_ACTIVE)
        return Resposta::Responde;
    if (!parAtende(PQsocket(c)))
        return Resposta::SemRede;
    PGresult *r = PQexec(c, "");
    const ExecStatusType estado = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    const QString codigo = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    PQclear(r);
    if (PQstatus(c) == CONNECTION_BAD)
        return Resposta::Perdida;
    if (estado == PGRES_EMPTY_QUERY || estado == PGRES_COMMAND_OK)
        return Resposta::Responde;
    // The server's own refusal (an aborted transaction) leaves the connection working.
    return !codigo.isEmpty() && !estadoDeLigacaoPerdida(codigo) ? Resposta::Responde : Resposta::Perdida;
}

} // namespace

bool ligacaoPerdida(const QSqlDriver *driver, const QSqlError &erro)
{
    const QString estado = erro.nativeErrorCode();
    if (estadoDeLigacaoPerdida(estado))
        return true;
    // A statement the server answered with its own state (a constraint, a time-out, a
    // cancellation) leaves the connection working.
    if (!estado.isEmpty())
        return false;
    PGconn *c = ligacaoLibpq(driver);
    return c && PQstatus(c) == CONNECTION_BAD;
}

VigiaLigacaoPerdida &VigiaLigacaoPerdida::actual() { return *instalada; }

VigiaLigacaoPerdida *VigiaLigacaoPerdida::instalar(VigiaLigacaoPerdida *v)
{
    VigiaLigacaoPerdida *anterior = instalada;
    instalada = v ? v : &calada;
    return anterior == &calada ? nullptr : anterior;
}

bool assinalaSePerdida(const QSqlDriver *driver, const QSqlError &erro, VigiaLigacaoPerdida::Momento momento)
{
    if (!ligacaoPerdida(driver, erro))
        return false;
    VigiaLigacaoPerdida::actual().perdida(driver, momento);
    return true;
}

bool perdaEntregueAoVigia()
{
    VigiaLigacaoPerdida &vigia = VigiaLigacaoPerdida::actual();
    if (vigia.pendente())
        return true;
    // The shared connection belongs to the interface thread.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()
        || !QSqlDatabase::contains(LigacaoGeral))
        return false;
    const QSqlDatabase geral = QSqlDatabase::database(LigacaoGeral, false);
    // The driver may already count a broken connection as closed: libpq says what it is. The
    // failure shown may have met another connection (a screen's own, a worker's) while this one
    // idled through the same loss: the server is asked.
    PGconn *c = geral.isValid() ? ligacaoLibpq(geral.driver()) : nullptr;
    const Resposta resposta = c ? responde(c) : Resposta::Responde;
    if (resposta == Resposta::Responde)
        return false;
    vigia.perdida(geral.driver(), VigiaLigacaoPerdida::Momento::Comando);
    if (resposta == Resposta::SemRede)
        vigia.semRede();
    return vigia.pendente();
}
