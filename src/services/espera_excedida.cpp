#include "services/espera_excedida.h"

#include "services/vigia_bloqueadores.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/transaccao.h"
#include "util/prompter.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QStringList>

namespace {

std::chrono::milliseconds limiteActual = EsperaExcedida::LimiteNormal;

// The wait must end before the session's statement time limit does, or the cut reads as a slow
// statement and nobody is named: at most two thirds of it.
void defineEspera(const QSqlDatabase &db, bool local)
{
    const qint64 ms = limiteActual.count();
    Consulta::executa(
        db, FragmentoSql(QStringLiteral("SELECT set_config('lock_timeout', CAST(CASE WHEN s > 0 "
                                        "THEN least(?, greatest(s * 2 / 3, 1)) ELSE ? END AS bigint)::text || 'ms', ?) "
                                        "FROM (SELECT CAST(extract(epoch FROM CAST(current_setting('statement_timeout') "
                                        "AS interval)) * 1000 AS bigint) AS s) AS sessao"),
                         {ms, ms, local}));
}

QString pessoa(const PresencaServidor::Titular &t)
{
    return t.posto.isEmpty() ? t.login : t.login + QStringLiteral(" (") + t.posto + u')';
}

} // namespace

const QString EsperaExcedida::Titulo = QStringLiteral("ATENÇÃO!");

EsperaExcedida::EsperaExcedida(const QList<PresencaServidor::Titular> &titulares)
    : RuntimeError(ErroNumero::BloqueioIndisponivel, texto(titulares)), m_titulares(titulares)
{
}

EsperaExcedida::EsperaExcedida(const QString &inicio, const QList<PresencaServidor::Titular> &titulares)
    : RuntimeError(ErroNumero::BloqueioIndisponivel, texto(inicio, titulares)), m_inicio(inicio),
      m_titulares(titulares)
{
}

QString EsperaExcedida::texto(const QList<PresencaServidor::Titular> &titulares)
{
    return texto(QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado"),
                 titulares);
}

QString EsperaExcedida::texto(const QString &comeco, const QList<PresencaServidor::Titular> &titulares)
{
    const QString inicio = comeco + u' ';
    const QString fim = QStringLiteral(". Tente novamente.");
    if (titulares.isEmpty())
        return inicio + QStringLiteral("noutra sessão da base de dados") + fim;
    QStringList nomes;
    for (const PresencaServidor::Titular &t : titulares)
        nomes << pessoa(t);
    nomes.sort();
    if (nomes.size() == 1)
        return inicio + QStringLiteral("pelo utilizador ") + nomes.first() + fim;
    const QString ultimo = nomes.takeLast();
    return inicio + QStringLiteral("pelos utilizadores ") + nomes.join(QStringLiteral(", ")) + QStringLiteral(" e ")
           + ultimo + fim;
}

void EsperaExcedida::avisa() const
{
    Prompter::actual().alertInfo(Titulo, info().description, 2, QStringLiteral("&Ok"));
}

std::chrono::milliseconds EsperaExcedida::limite() { return limiteActual; }

void EsperaExcedida::defineLimite(std::chrono::milliseconds limite) { limiteActual = limite; }

void EsperaExcedida::limitaEspera(const QSqlDatabase &db) { defineEspera(db, true); }

QString EsperaExcedida::limitaEsperaDaSessao(const QSqlDatabase &db)
{
    const QString anterior = Consulta::primeiroValor(db, FragmentoSql("SELECT current_setting('lock_timeout')")).toString();
    defineEspera(db, false);
    return anterior;
}

// Only a lock not granted: a statement cut by its time limit or cancelled is another failure.
bool EsperaExcedida::causa(const RuntimeError &e) { return e.number() == ErroNumero::BloqueioIndisponivel; }

void EsperaExcedida::tomaComLimite(const QSqlDatabase &db, const std::function<void()> &toma,
                                   const FragmentoSql &bloqueios, const QString &inicio)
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
            if (!causa(e))
                throw;
            excedida = true;
        }
    }
    if (excedida)
        throw pelos(db, bloqueios, inicio);
    t.confirmar();
}

EsperaExcedida EsperaExcedida::pelos(const QSqlDatabase &db, const FragmentoSql &bloqueios, const QString &inicio)
{
    return pelos(db, {}, bloqueios, inicio);
}

EsperaExcedida EsperaExcedida::pelos(const QSqlDatabase &db, const QList<int> &vistos, const FragmentoSql &bloqueios,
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
    const QList<PresencaServidor::Titular> titulares = PresencaServidor::identifica(db, pids);
    return inicio.isEmpty() ? EsperaExcedida(titulares) : EsperaExcedida(inicio, titulares);
}

void EsperaExcedida::executaVigiada(const QSqlDatabase &db, const std::function<void()> &opera,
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
    VigiaBloqueadores vigia(db);
    try {
        opera();
    } catch (const EsperaExcedida &e) {
        vigia.para();
        const QList<int> pids = vigia.titulares();
        if (pids.isEmpty())
            throw;
        QList<PresencaServidor::Titular> titulares = e.titulares();
        for (const PresencaServidor::Titular &t : PresencaServidor::identifica(db, pids))
            if (!titulares.contains(t))
                titulares << t;
        if (e.m_inicio.isEmpty())
            throw EsperaExcedida(titulares);
        throw EsperaExcedida(e.m_inicio, titulares);
    } catch (const RuntimeError &e) {
        vigia.para();
        // A wait the watcher cancelled ends as a cancelled statement.
        if (!causa(e) && !vigia.cortou())
            throw;
        throw pelos(db, vigia.titulares(), bloqueios, inicio);
    }
}

FragmentoSql EsperaExcedida::paraAlterar(const FragmentoSql &consulta)
{
    return consulta + FragmentoSql(" FOR UPDATE");
}

FragmentoSql EsperaExcedida::bloqueioDoPrograma(int segunda)
{
    return FragmentoSql("l.locktype = 'advisory' AND l.objsubid = 2 AND l.classid = ? AND l.objid = ? "
                        "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())",
                        {Esquema::ChaveBloqueio, segunda});
}

// The key zelvani_bloqueia_inventario takes for that login.
FragmentoSql EsperaExcedida::bloqueioInventario(const QString &login)
{
    return FragmentoSql("l.locktype = 'advisory' AND l.objsubid = 2 AND l.classid = ? "
                        "AND l.objid = CAST(hashtext(lower(?)) AS oid) "
                        "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())",
                        {Esquema::ChaveInventario, login});
}

// A row's xmax is the transaction that locks it while that transaction holds its own id.
FragmentoSql EsperaExcedida::linhasBloqueadas(const FragmentoSql &linhas)
{
    return FragmentoSql("l.locktype = 'transactionid' AND l.transactionid::text IN (SELECT x::text FROM (")
           + linhas + FragmentoSql(") AS linhas (x) WHERE x::text <> '0')");
}

FragmentoSql EsperaExcedida::algumaTabelaBloqueada()
{
    return FragmentoSql("l.mode = 'AccessExclusiveLock' AND l.locktype = 'relation' AND l.relation IN "
                        "(SELECT c.oid FROM pg_class c WHERE c.relnamespace = to_regnamespace(current_schema()))");
}

FragmentoSql EsperaExcedida::tabelaBloqueada(const QString &nome, bool leitura)
{
    return FragmentoSql(leitura ? "l.mode = 'AccessExclusiveLock'" : "l.mode <> 'AccessShareLock'")
           + FragmentoSql(" AND l.locktype = 'relation' AND l.relation IN (SELECT c.oid FROM pg_class c "
                          "WHERE lower(c.relname) = lower(?) AND c.relnamespace = to_regnamespace(current_schema()))",
                          {nome});
}
