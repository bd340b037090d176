#include "util/ligacao_perdida.h"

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

bool ligacaoPerdida(const QSqlDriver *driver, const QSqlError &erro)
{
    const QString estado = erro.nativeErrorCode();
    if (estado.startsWith(u"08") || estado == u"57P01" || estado == u"57P02" || estado == u"57P03")
        return true;
    // A statement the server answered with its own state (a constraint, a time-out, a
    // cancellation) leaves the connection working.
    if (!estado.isEmpty())
        return false;
    if (!driver)
        return false;
    const QVariant h = driver->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return false;
    PGconn *c = *static_cast<PGconn *const *>(h.constData());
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
    // The driver may already count a broken connection as closed: libpq says what it is.
    if (!geral.isValid() || !ligacaoPerdida(geral.driver(), QSqlError()))
        return false;
    vigia.perdida(geral.driver(), VigiaLigacaoPerdida::Momento::Comando);
    return vigia.pendente();
}
