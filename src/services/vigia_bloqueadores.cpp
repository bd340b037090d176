#include "services/vigia_bloqueadores.h"

#include "services/bloqueios.h"
#include "services/sessao_paralela.h"
#include "util/consulta.h"
#include "util/ligacao_pq.h"
#include "util/runtime_error.h"

#include <QSqlQuery>
#include <QStringList>
#include <QThreadPool>

#include <libpq-fe.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

struct VigiaBloqueadores::Estado {
    std::mutex mutex;
    std::condition_variable sinal;
    QString origem;
    int pid = 0;
    std::chrono::milliseconds limite{0};
    // The end of the whole work's bound: any lock wait still going then is cut.
    std::chrono::steady_clock::time_point prazo;
    bool parado = false;
    bool cortando = false; // a cancel is being sent
    QList<int> titulares;
    bool esperava = false;
    bool cortou = false;
};

namespace {

using Relogio = std::chrono::steady_clock;
using Estado = VigiaBloqueadores::Estado;

// The sessions holding a granted lock that `p` (an SQL expression of a pid) waits for:
// pg_blocking_pids also gives those merely queued ahead with a request of their own.
QString seguras(const QString &p)
{
    return QStringLiteral(
               "SELECT DISTINCT h.pid FROM pg_locks w JOIN pg_locks h ON h.granted AND h.pid <> w.pid "
               "AND h.locktype = w.locktype AND h.database IS NOT DISTINCT FROM w.database "
               "AND h.relation IS NOT DISTINCT FROM w.relation AND h.page IS NOT DISTINCT FROM w.page "
               "AND h.tuple IS NOT DISTINCT FROM w.tuple AND h.virtualxid IS NOT DISTINCT FROM w.virtualxid "
               "AND h.transactionid IS NOT DISTINCT FROM w.transactionid AND h.classid IS NOT DISTINCT FROM w.classid "
               "AND h.objid IS NOT DISTINCT FROM w.objid AND h.objsubid IS NOT DISTINCT FROM w.objsubid "
               "WHERE w.pid = %1 AND NOT w.granted AND h.pid = ANY (pg_blocking_pids(%1))")
        .arg(p);
}

// The sessions at the head of what keeps `pid` waiting now: pg_blocking_pids followed to those
// that wait for nobody, so that a colleague only queued behind the holder (or ahead of `pid`) is
// never taken for him; those holding what it waits for directly when they wait for each other in
// a ring (the server ends that ring itself).
QList<int> quemRetem(const QSqlDatabase &db, int pid)
{
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(QStringLiteral("WITH RECURSIVE cadeia (pid, passo) AS ("
                                        "SELECT b, 1 FROM unnest(pg_blocking_pids(CAST(? AS integer))) AS b "
                                        "UNION SELECT b, c.passo + 1 FROM cadeia c "
                                        "CROSS JOIN LATERAL unnest(pg_blocking_pids(c.pid)) AS b WHERE c.passo < 8) "
                                        "SELECT c.pid, cardinality(pg_blocking_pids(c.pid)) = 0, false FROM cadeia c "
                                        "WHERE c.pid <> ? GROUP BY c.pid "
                                        "UNION ALL SELECT d.pid, false, true FROM (%1) d ORDER BY 1")
                             .arg(seguras(QStringLiteral("CAST(? AS integer)"))),
                         {pid, pid, pid, pid}));
    QList<int> cabeca, directos;
    while (Consulta::proxima(q)) {
        const int p = q.value(0).toInt();
        if (q.value(1).toBool())
            cabeca << p;
        if (q.value(2).toBool())
            directos << p;
    }
    return cabeca.isEmpty() ? directos : cabeca;
}

// The cloned program connection's options with a connect bound of the watcher's own: a network
// cut keeps it no longer, and the work it watches never waits for it.
QString opcoesDoVigia(const QString &opcoes)
{
    QStringList r;
    for (const QString &o : opcoes.split(u';', Qt::SkipEmptyParts))
        if (!o.trimmed().startsWith(QStringLiteral("connect_timeout")))
            r << o;
    r << QStringLiteral("connect_timeout=%1").arg(VigiaBloqueadores::SegundosLigacao);
    return r.join(u';');
}

// The next look: a step on, or the deadline itself when it comes first.
Relogio::time_point proximaVista(Relogio::time_point prazo, std::chrono::milliseconds passo)
{
    const Relogio::time_point agora = Relogio::now();
    return agora < prazo && prazo < agora + passo ? prazo : agora + passo;
}

// The watcher's task, on a thread of the pool. Results are written only until the watch stops.
void vigia(const std::shared_ptr<Estado> &e)
{
    // False once the watch stopped.
    const auto dorme = [&](Relogio::time_point ate) {
        std::unique_lock<std::mutex> l(e->mutex);
        return !e->sinal.wait_until(l, ate, [&] { return e->parado; });
    };
    // First looked at half way through the bound.
    if (!dorme(e->prazo - e->limite / 2))
        return;
    const QString nome = SessaoParalela::nomeNovo();
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(e->origem, nome);
        db.setConnectOptions(opcoesDoVigia(db.connectOptions()));
        if (db.open()) {
            try {
                // A question about locks, asked many times: never held up for long itself.
                Consulta::executa(db, FragmentoSql("SELECT set_config('statement_timeout', '2s', false)"));
                const auto passo = std::max(std::chrono::milliseconds(10), e->limite / 20);
                do {
                    const QList<int> agora = quemRetem(db, e->pid);
                    // Waiting for a lock now.
                    const auto espera = Consulta::primeiraLinha(
                        db, FragmentoSql("SELECT 1 FROM pg_locks WHERE pid = ? AND NOT granted LIMIT 1", {e->pid}));
                    // A moment past the deadline: a wait begun with what was left of the bound is
                    // ended by the server itself, with the work's own sentence.
                    const bool passou = Relogio::now() >= e->prazo + e->limite / 10;
                    bool corta = false;
                    {
                        std::lock_guard<std::mutex> l(e->mutex);
                        if (e->parado)
                            break;
                        if (!agora.isEmpty())
                            e->titulares = agora;
                        e->esperava = espera.has_value();
                        // Only a statement still waiting for that lock: the cancel is sent while
                        // para() waits for it.
                        corta = e->cortando = espera && passou;
                    }
                    if (!corta)
                        continue;
                    bool cortou = false;
                    try {
                        cortou = Consulta::primeiroValor(
                                     db, FragmentoSql("SELECT pg_cancel_backend(pid) FROM pg_locks WHERE pid = ? AND NOT "
                                                      "granted LIMIT 1",
                                                      {e->pid}))
                                     .toBool();
                    } catch (const RuntimeError &) {
                    }
                    std::lock_guard<std::mutex> l(e->mutex);
                    e->cortando = false;
                    e->cortou = e->cortou || cortou;
                    e->sinal.notify_all();
                } while (dorme(proximaVista(e->prazo + e->limite / 10, passo)));
            } catch (const RuntimeError &) {
                // Nothing more is learnt: the work's own failure tells what it can.
            }
            std::lock_guard<std::mutex> l(e->mutex);
            e->cortando = false;
            e->sinal.notify_all();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

} // namespace

VigiaBloqueadores::VigiaBloqueadores(const QSqlDatabase &db)
    : VigiaBloqueadores(db, Relogio::now() + Bloqueios::limite(), Bloqueios::limite())
{
}

VigiaBloqueadores::VigiaBloqueadores(const QSqlDatabase &db, std::chrono::steady_clock::time_point prazo,
                                     std::chrono::milliseconds limite)
    : m_estado(std::make_shared<Estado>())
{
    pg_conn *c = ligacaoPq(db);
    if (!c || PQstatus(c) != CONNECTION_OK || db.connectionName().isEmpty()) {
        m_estado->parado = true;
        return;
    }
    m_estado->origem = db.connectionName();
    m_estado->pid = PQbackendPID(c);
    m_estado->limite = limite;
    m_estado->prazo = prazo;
    // The pool's thread is waited for at the application's end (QCoreApplication's destructor),
    // never by the work.
    QThreadPool::globalInstance()->start([e = m_estado] { vigia(e); });
}

VigiaBloqueadores::~VigiaBloqueadores() { para(); }

void VigiaBloqueadores::para()
{
    std::unique_lock<std::mutex> l(m_estado->mutex);
    m_estado->parado = true;
    m_estado->sinal.notify_all();
    m_estado->sinal.wait_for(l, std::chrono::milliseconds(MilissegundosParaCorte),
                             [this] { return !m_estado->cortando; });
}

QList<int> VigiaBloqueadores::titulares() const
{
    std::lock_guard<std::mutex> l(m_estado->mutex);
    return m_estado->titulares;
}

bool VigiaBloqueadores::esperava() const
{
    std::lock_guard<std::mutex> l(m_estado->mutex);
    return m_estado->esperava;
}

bool VigiaBloqueadores::cortou() const
{
    std::lock_guard<std::mutex> l(m_estado->mutex);
    return m_estado->cortou;
}
