#include "services/vigia_bloqueadores.h"

#include "services/espera_excedida.h"
#include "services/sessao_paralela.h"
#include "util/consulta.h"
#include "util/ligacao_pq.h"
#include "util/runtime_error.h"

#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

struct VigiaBloqueadores::Estado {
    std::mutex mutex;
    std::condition_variable_any sinal;
    QString origem;
    int pid = 0;
    std::chrono::milliseconds limite{0};
    QList<int> titulares;
    bool cortou = false;
};

namespace {

using Relogio = std::chrono::steady_clock;

// The sessions at the head of what keeps `pid` waiting now; those it waits for directly when
// they wait for each other in a ring (the server ends that ring itself).
QList<int> quemRetem(const QSqlDatabase &db, int pid)
{
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql("WITH RECURSIVE cadeia (pid, passo) AS ("
                         " SELECT unnest(pg_blocking_pids(?)), 1"
                         " UNION SELECT unnest(pg_blocking_pids(c.pid)), c.passo + 1 FROM cadeia c WHERE c.passo < 8) "
                         "SELECT pid, min(passo), bool_and(cardinality(pg_blocking_pids(pid)) = 0) FROM cadeia "
                         "WHERE pid <> ? GROUP BY pid ORDER BY pid",
                         {pid, pid}));
    QList<int> cabeca, directos;
    while (Consulta::proxima(q)) {
        const int p = q.value(0).toInt();
        if (q.value(2).toBool())
            cabeca << p;
        if (q.value(1).toInt() == 1)
            directos << p;
    }
    return cabeca.isEmpty() ? directos : cabeca;
}

void vigia(const std::stop_token &fim, const std::shared_ptr<VigiaBloqueadores::Estado> &e)
{
    // False once the work ended.
    const auto dorme = [&](Relogio::time_point ate) {
        std::unique_lock<std::mutex> l(e->mutex);
        e->sinal.wait_until(l, fim, ate, [] { return false; });
        return !fim.stop_requested();
    };
    const Relogio::time_point inicio = Relogio::now();
    if (!dorme(inicio + e->limite / 2))
        return;
    const QString nome = SessaoParalela::nomeNovo();
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(e->origem, nome);
        if (db.open()) {
            try {
                // A question about locks, asked many times: never held up for long itself.
                Consulta::executa(db, FragmentoSql("SELECT set_config('statement_timeout', '2s', false)"));
                const auto passo = std::max(std::chrono::milliseconds(10), e->limite / 20);
                const qint64 corte = (e->limite + e->limite / 5).count();
                do {
                    const QList<int> agora = quemRetem(db, e->pid);
                    if (agora.isEmpty())
                        continue;
                    {
                        std::lock_guard<std::mutex> l(e->mutex);
                        e->titulares = agora;
                    }
                    // Only a statement still waiting for a lock, and running past the cut.
                    if (Consulta::primeiroValor(db, FragmentoSql("SELECT pg_cancel_backend(pid) FROM pg_stat_activity "
                                                                 "WHERE pid = ? AND wait_event_type = 'Lock' AND "
                                                                 "clock_timestamp() - query_start >= ? * interval '1 ms'",
                                                                 {e->pid, corte}))
                            .toBool()) {
                        std::lock_guard<std::mutex> l(e->mutex);
                        e->cortou = true;
                    }
                } while (dorme(Relogio::now() + passo));
            } catch (const RuntimeError &) {
                // Nothing more is learnt: the work's own failure tells what it can.
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
}

} // namespace

VigiaBloqueadores::VigiaBloqueadores(const QSqlDatabase &db) : VigiaBloqueadores(db, EsperaExcedida::limite()) {}

VigiaBloqueadores::VigiaBloqueadores(const QSqlDatabase &db, std::chrono::milliseconds limite)
    : m_estado(std::make_shared<Estado>())
{
    pg_conn *c = ligacaoPq(db);
    if (!c || PQstatus(c) != CONNECTION_OK || db.connectionName().isEmpty())
        return;
    m_estado->origem = db.connectionName();
    m_estado->pid = PQbackendPID(c);
    m_estado->limite = limite;
    m_fio = std::jthread([e = m_estado](std::stop_token fim) { vigia(fim, e); });
}

VigiaBloqueadores::~VigiaBloqueadores() { para(); }

void VigiaBloqueadores::para()
{
    if (m_fio.joinable()) {
        m_fio.request_stop();
        m_fio.join();
    }
}

QList<int> VigiaBloqueadores::titulares() const
{
    std::lock_guard<std::mutex> l(m_estado->mutex);
    return m_estado->titulares;
}

bool VigiaBloqueadores::cortou() const
{
    std::lock_guard<std::mutex> l(m_estado->mutex);
    return m_estado->cortou;
}
