#include "services/bloqueios.h"

#include "services/vigia_bloqueadores.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/frases_servidor.h"
#include "util/ligacao_pq.h"
#include "util/transaccao.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>

#include <libpq-fe.h>

#include <algorithm>

namespace Bloqueios {

namespace {

std::chrono::milliseconds limiteActual = LimiteNormal;

// How often work the server ended in a deadlock with sessions gone since is run in all.
constexpr int TentativasImpasse = 3;

using Relogio = std::chrono::steady_clock;

// The end of the bound of the vigiada work under way on a connection, kept on its driver (the
// connection's own object) while that work lasts: PrazoDaObra alone sets and removes it.
constexpr char PropriedadePrazo[] = "zelvani_prazo_bloqueios";

std::optional<Relogio::time_point> prazoDe(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->property(PropriedadePrazo) : QVariant();
    if (!v.isValid())
        return std::nullopt;
    return Relogio::time_point(Relogio::duration(v.toLongLong()));
}

QString esperaActual(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!executaIsolado(q, db, FragmentoSql("SELECT current_setting('lock_timeout')")) || !Consulta::proxima(q))
        return QString();
    return q.value(0).toString();
}

// The whole work's bound, from the outermost vigiada's start to its end: work inside other work
// keeps the outer deadline. Nothing of it outlives the work: the deadline goes with the outermost
// call, and the waits' setting it left in a transaction it joined goes back to what it was, so a
// later statement on the connection waits under its own rules.
class PrazoDaObra {
public:
    PrazoDaObra(const QSqlDatabase &db, std::chrono::milliseconds limite) : m_db(db), m_driver(db.driver())
    {
        if (const std::optional<Relogio::time_point> exterior = prazoDe(db)) {
            m_prazo = *exterior;
            return;
        }
        m_prazo = Relogio::now() + limite;
        if (!m_driver)
            return;
        if (transaccaoAberta(db))
            m_esperaDaTransaccao = esperaActual(db);
        m_driver->setProperty(PropriedadePrazo, QVariant::fromValue<qint64>(m_prazo.time_since_epoch().count()));
        m_exterior = true;
    }
    ~PrazoDaObra()
    {
        if (!m_exterior || !m_driver)
            return;
        m_driver->setProperty(PropriedadePrazo, QVariant());
        if (!m_esperaDaTransaccao.isEmpty() && transaccaoAberta(m_db)) {
            QSqlQuery q(m_db);
            executaIsolado(q, m_db,
                           FragmentoSql("SELECT set_config('lock_timeout', ?, true)", {m_esperaDaTransaccao}));
        }
    }
    PrazoDaObra(const PrazoDaObra &) = delete;
    PrazoDaObra &operator=(const PrazoDaObra &) = delete;

    Relogio::time_point prazo() const { return m_prazo; }

private:
    QSqlDatabase m_db;
    // The driver goes with its connection's removal, which the work may outlive.
    QPointer<QObject> m_driver;
    Relogio::time_point m_prazo;
    bool m_exterior = false;
    QString m_esperaDaTransaccao;
};

// The wait must end before the session's statement time limit does, or the cut reads as a slow
// statement and nobody is named: at most two thirds of it. A transaction's waits inside vigiada:
// what is left of its bound; the session's own setting outlives any work, so it never takes that.
void defineEspera(const QSqlDatabase &db, bool local)
{
    qint64 ms = limiteActual.count();
    if (const auto prazo = prazoDe(db); prazo && local)
        ms = std::clamp<qint64>(
            std::chrono::duration_cast<std::chrono::milliseconds>(*prazo - Relogio::now()).count(), 1, ms);
    Consulta::executa(
        db, FragmentoSql(QStringLiteral("SELECT set_config('lock_timeout', CAST(CASE WHEN s > 0 "
                                        "THEN least(?, greatest(s * 2 / 3, 1)) ELSE ? END AS bigint)::text || 'ms', ?) "
                                        "FROM (SELECT CAST(extract(epoch FROM CAST(current_setting('statement_timeout') "
                                        "AS interval)) * 1000 AS bigint) AS s) AS sessao"),
                         {ms, ms, local}));
}

int pidDe(const QSqlDatabase &db)
{
    pg_conn *c = ligacaoPq(db);
    return c ? PQbackendPID(c) : 0;
}

// A statement the server cut by its time limit while doing its work, not waiting for a lock.
RuntimeError semResposta(const RuntimeError &e)
{
    ErrorInfo info = e.info();
    info.source = QStringLiteral("Zelvani");
    info.description = QStringLiteral("O servidor de base de dados não respondeu a tempo e a operação foi anulada: "
                                      "nada foi gravado. Tente novamente.");
    return RuntimeError(info);
}

// The heads of the chains the sessions `pids` are in: one waiting for a lock is replaced by whoever
// keeps it waiting (pg_blocking_pids), to the sessions that wait for nobody, so a colleague queued
// behind the holder is never named for him. As given when they wait for each other in a ring or
// when it cannot be read.
QList<int> cabecas(const QSqlDatabase &db, const QList<int> &pids)
{
    if (pids.isEmpty())
        return pids;
    QStringList lista;
    for (const int pid : pids)
        lista << QString::number(pid);
    QSqlQuery q(db);
    if (!executaIsolado(q, db,
                        FragmentoSql("WITH RECURSIVE cadeia (pid, passo) AS ("
                                     "SELECT p, 0 FROM unnest(CAST(? AS integer[])) AS p "
                                     "UNION SELECT b, c.passo + 1 FROM cadeia c "
                                     "CROSS JOIN LATERAL unnest(pg_blocking_pids(c.pid)) AS b WHERE c.passo < 8) "
                                     "SELECT pid FROM cadeia WHERE pid <> pg_backend_pid() "
                                     "AND cardinality(pg_blocking_pids(pid)) = 0 GROUP BY pid ORDER BY min(passo), pid",
                                     {QStringLiteral("{") + lista.join(u',') + QStringLiteral("}")})))
        return pids;
    QList<int> cabeca;
    while (Consulta::proxima(q))
        cabeca << q.value(0).toInt();
    return cabeca.isEmpty() ? pids : cabeca;
}

// The failure naming the sessions the watcher saw holding what the work waited for when it saw
// any still there; else those `bloqueios` selects, after the rollback.
EsperaExcedida pelosVistos(const QSqlDatabase &db, const QList<int> &vistos, const FragmentoSql &bloqueios,
                           const QString &inicio)
{
    if (const QList<PresencaServidor::Titular> t = PresencaServidor::identifica(db, vistos); !t.isEmpty())
        return inicio.isEmpty() ? EsperaExcedida(t) : EsperaExcedida(inicio, t);
    return pelos(db, bloqueios, inicio);
}

} // namespace

std::chrono::milliseconds limite() { return limiteActual; }

void defineLimite(std::chrono::milliseconds limite) { limiteActual = limite; }

void limitaEspera(const QSqlDatabase &db) { defineEspera(db, true); }

QString limitaEsperaDaSessao(const QSqlDatabase &db)
{
    const QString anterior = Consulta::primeiroValor(db, FragmentoSql("SELECT current_setting('lock_timeout')")).toString();
    defineEspera(db, false);
    return anterior;
}

void tomaDoPrograma(const QSqlDatabase &db, qint32 chave)
{
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT zelvani_bloqueia(?)"), {chave}));
}

void tomaDoProgramaEmQualquerBase(const QSqlDatabase &db, qint32 chave)
{
    if (Consulta::primeiroValor(db, FragmentoSql("SELECT to_regprocedure('zelvani_bloqueia(integer)') IS NOT NULL"))
            .toBool())
        tomaDoPrograma(db, chave);
    else
        Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"),
                                           {Esquema::ChaveBloqueio, chave}));
}

void tomaComLimite(const QSqlDatabase &db, const std::function<void()> &toma, const FragmentoSql &bloqueios,
                   const QString &inicio)
{
    Transaccao t(db, Transaccao::Modo::JuntaSeAberta);
    const QVariant antes = Consulta::primeiroValor(db, FragmentoSql("SELECT current_setting('lock_timeout')"));
    bool excedida = false;
    {
        // Rolled back to on failure: the holders are then asked on this very connection.
        Salvaguarda passo(db);
        try {
            limitaEspera(db);
            toma();
            Consulta::executa(db, FragmentoSql("SELECT set_config('lock_timeout', ?, true)", {antes}));
            passo.concluir();
        } catch (const RuntimeError &e) {
            if (!EsperaExcedida::causa(e))
                throw;
            excedida = true;
        }
    }
    if (excedida)
        throw pelos(db, bloqueios, inicio);
    t.confirmar();
}

EsperaExcedida pelos(const QSqlDatabase &db, const FragmentoSql &bloqueios, const QString &inicio)
{
    return pelos(db, {}, bloqueios, inicio);
}

EsperaExcedida pelos(const QSqlDatabase &db, const QList<int> &vistos, const FragmentoSql &bloqueios,
                     const QString &inicio)
{
    QList<int> pids = vistos;
    QSqlQuery q(db);
    if (!bloqueios.emBranco()
        && executaIsolado(q, db,
                          FragmentoSql("SELECT DISTINCT l.pid FROM pg_locks l WHERE l.granted "
                                       "AND l.pid <> pg_backend_pid() AND (")
                              + bloqueios + FragmentoSql(") ORDER BY l.pid")))
        while (Consulta::proxima(q))
            if (const int pid = q.value(0).toInt(); !pids.contains(pid))
                pids << pid;
    const QList<PresencaServidor::Titular> titulares = PresencaServidor::identifica(db, cabecas(db, pids));
    return inicio.isEmpty() ? EsperaExcedida(titulares) : EsperaExcedida(inicio, titulares);
}

void detalhe::executaVigiada(const QSqlDatabase &db, const std::function<void()> &opera,
                             const FragmentoSql &bloqueios, const QString &inicio, bool sessao)
{
    std::optional<QString> anterior;
    if (sessao && !transaccaoAberta(db))
        anterior = limitaEsperaDaSessao(db);
    // The session's own wait back, whatever happened (a connection lost keeps nothing anyway).
    const auto repoe = qScopeGuard([&] {
        if (!anterior || anterior->isEmpty() || transaccaoAberta(db))
            return;
        try {
            Consulta::executa(db, FragmentoSql("SELECT set_config('lock_timeout', ?, false)", {*anterior}));
        } catch (const RuntimeError &) {
        }
    });
    EsperaDiscoAdiada disco(db);
    // One bound for the whole work, however many waits it has and however often it runs again:
    // each wait bounded (limitaEspera) by what is left of it; work inside other work ends with it.
    const std::chrono::milliseconds limite = limiteActual;
    const PrazoDaObra obra(db, limite);
    const Relogio::time_point prazo = obra.prazo();
    for (int tentativa = 1;; ++tentativa) {
        VigiaBloqueadores vigia(db, prazo, limite);
        try {
            opera();
        } catch (const EsperaExcedida &e) {
            vigia.para();
            if (e.deImpasse())
                throw;
            // What the work waited for, seen while it waited: only its holders, never those the
            // failure's own conditions found holding something else.
            const QList<PresencaServidor::Titular> vistos = PresencaServidor::identifica(db, vigia.titulares());
            if (vistos.isEmpty())
                throw;
            throw e.com(vistos);
        } catch (const RuntimeError &e) {
            vigia.para();
            const QString estado = e.info().estadoSql;
            if (estado == u"40P01") {
                // The other sessions gone by now (one that forced the deadlock and ended itself):
                // nobody to name and nothing in the way, so the work, rolled back whole, goes again.
                const QList<PresencaServidor::Titular> outras =
                    PresencaServidor::identifica(db, PidsDoImpasse(e.info(), pidDe(db)));
                if (outras.isEmpty() && tentativa < TentativasImpasse && !transaccaoAberta(db))
                    continue;
                throw EsperaExcedida::impasse(outras);
            }
            // Cut by its time limit or by the watcher: a lock wait only when it was waiting for a lock.
            if (estado == u"57014" && !vigia.cortou() && !vigia.esperava())
                throw semResposta(e);
            if (!EsperaExcedida::causa(e) && estado != u"57014")
                throw;
            throw pelosVistos(db, vigia.titulares(), bloqueios, inicio);
        }
        // No cancel of the watcher's can reach the wait for the disk any more.
        vigia.para();
        disco.espera();
        return;
    }
}

FragmentoSql paraAlterar(const FragmentoSql &consulta) { return consulta + FragmentoSql(" FOR UPDATE"); }

FragmentoSql bloqueioDoPrograma(int segunda)
{
    return FragmentoSql("l.locktype = 'advisory' AND l.objsubid = 2 AND l.classid = ? AND l.objid = ? "
                        "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())",
                        {Esquema::ChaveBloqueio, segunda});
}

// The key zelvani_bloqueia_inventario takes for that login.
FragmentoSql bloqueioInventario(const QString &login)
{
    return FragmentoSql("l.locktype = 'advisory' AND l.objsubid = 2 AND l.classid = ? "
                        "AND l.objid = CAST(hashtext(lower(?)) AS oid) "
                        "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())",
                        {Esquema::ChaveInventario, login});
}

// A row's xmax is the transaction that locks it while that transaction holds its own id.
FragmentoSql linhasBloqueadas(const FragmentoSql &linhas)
{
    return FragmentoSql("l.locktype = 'transactionid' AND l.transactionid::text IN (SELECT x::text FROM (")
           + linhas + FragmentoSql(") AS linhas (x) WHERE x::text <> '0')");
}

// A role's row is changed only by a transaction that holds this lock on the server's roles.
FragmentoSql papeisAlterados()
{
    return FragmentoSql("l.locktype = 'relation' AND l.database = 0 AND l.relation = CAST('pg_authid' AS regclass) "
                        "AND l.mode = 'RowExclusiveLock'");
}

FragmentoSql algumaTabelaBloqueada()
{
    return FragmentoSql("l.mode = 'AccessExclusiveLock' AND l.locktype = 'relation' AND l.relation IN "
                        "(SELECT c.oid FROM pg_class c WHERE c.relnamespace = to_regnamespace(current_schema()))");
}

FragmentoSql tabelaBloqueada(const QString &nome, bool leitura)
{
    return FragmentoSql(leitura ? "l.mode = 'AccessExclusiveLock'" : "l.mode <> 'AccessShareLock'")
           + FragmentoSql(" AND l.locktype = 'relation' AND l.relation IN (SELECT c.oid FROM pg_class c "
                          "WHERE lower(c.relname) = lower(?) AND c.relnamespace = to_regnamespace(current_schema()))",
                          {nome});
}

} // namespace Bloqueios
