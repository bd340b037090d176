#include "app/numeracao_preparada.h"

#include "util/consulta.h"
#include "util/ligacao_pq.h"
#include "util/runtime_error.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <poll.h>

namespace {

// The server process it was readied in: a connection opened again is a new one.
const char *const Preparada = "zelvani_numeracao_preparada";

const char *const Instrucao = "SELECT zelvani_prepara_numeracao()";

using Relogio = std::chrono::steady_clock;

// Takes every answer to the statement sent on `c` until `prazo`: whether it succeeded, or nothing
// when they have not all come by then. A connection that fails meanwhile counts as a failure: its
// next statement tells it.
std::optional<bool> recebe(PGconn *c, Relogio::time_point prazo)
{
    bool feita = true;
    for (;;) {
        while (!PQisBusy(c)) {
            PGresult *r = PQgetResult(c);
            if (!r)
                return feita;
            feita = feita && PQresultStatus(r) == PGRES_TUPLES_OK;
            PQclear(r);
        }
        const auto resta = std::chrono::ceil<std::chrono::milliseconds>(prazo - Relogio::now());
        if (resta.count() <= 0)
            return std::nullopt;
        pollfd p{PQsocket(c), POLLIN, 0};
        if (p.fd < 0)
            return false;
        const int n = ::poll(&p, 1, int(resta.count()));
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0 && PQconsumeInput(c) == 0)
            return false;
    }
}

// A cancel sent from a thread of its own: the connect to a server that does not answer holds that
// thread, never the login's.
class Cancelamento {
public:
    // Sends the server's cancel of what runs on `c`; nothing when no thread or request could be had.
    static std::shared_ptr<Cancelamento> envia(PGconn *c)
    {
        pg_cancel *cru = PQgetCancel(c);
        if (!cru)
            return nullptr;
        const std::shared_ptr<pg_cancel> pedido(cru, &PQfreeCancel);
        auto estado = std::make_shared<Cancelamento>();
        try {
            // Holds nothing of the caller's: it may outlive the connection and the login.
            std::thread([pedido, estado] {
                char erro[256];
                PQcancel(pedido.get(), erro, int(sizeof erro));
                {
                    const std::lock_guard<std::mutex> l(estado->m_mutex);
                    estado->m_enviado = true;
                }
                estado->m_feito.notify_all();
            }).detach();
        } catch (const std::system_error &) {
            return nullptr;
        }
        return estado;
    }

    // Whether the server took the cancel by `prazo` (it has signalled the statement by then).
    bool enviadoAte(Relogio::time_point prazo)
    {
        std::unique_lock<std::mutex> l(m_mutex);
        return m_feito.wait_until(l, prazo, [this] { return m_enviado; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_feito;
    bool m_enviado = false;
};

} // namespace

namespace NumeracaoPreparada {

bool preparada(const QSqlDatabase &db)
{
    const QSqlDriver *d = db.driver();
    pg_conn *c = ligacaoPq(db);
    return d && c && d->property(Preparada).toInt() == PQbackendPID(c);
}

void prepara(const QSqlDatabase &db)
{
    QSqlDriver *d = db.driver();
    pg_conn *c = ligacaoPq(db);
    if (!d || !c || PQtransactionStatus(c) != PQTRANS_IDLE || preparada(db))
        return;
    try {
        Consulta::executa(db, FragmentoSql(Instrucao));
    } catch (const RuntimeError &) {
        return;
    }
    d->setProperty(Preparada, PQbackendPID(c));
}

Preparacao preparaNaEntrada(const QSqlDatabase &db, std::chrono::milliseconds limite)
{
    QSqlDriver *d = db.driver();
    pg_conn *c = ligacaoPq(db);
    if (!d || !c || PQtransactionStatus(c) != PQTRANS_IDLE)
        return Preparacao::Deixada;
    if (preparada(db))
        return Preparacao::Feita;
    Consulta::antesDeOutroComando(d);
    // Sent whole (the connection blocks on sending), then waited for with a deadline.
    if (PQsendQuery(c, Instrucao) != 1)
        return Preparacao::Deixada;
    std::optional<bool> feita = recebe(c, Relogio::now() + limite);
    if (!feita) {
        const Relogio::time_point fim = Relogio::now() + LimiteCancelamento;
        const std::shared_ptr<Cancelamento> cancelamento = Cancelamento::envia(c);
        feita = recebe(c, fim);
        // A cancel not yet taken by the server could still end the next statement.
        if (!feita || (cancelamento && !cancelamento->enviadoAte(fim)))
            return Preparacao::SemResposta;
    }
    if (!*feita)
        return Preparacao::Deixada;
    d->setProperty(Preparada, PQbackendPID(c));
    return Preparacao::Feita;
}

} // namespace NumeracaoPreparada
