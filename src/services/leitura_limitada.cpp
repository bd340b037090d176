#include "services/leitura_limitada.h"

#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/ligacao_pq.h"
#include "util/sessao.h"
#include "util/transaccao.h"
#include "util/vigia_esperas.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Reads bounded on their own (LeituraLimitada::executa) under way on this thread: they tell their
// own failure.
thread_local int leiturasProprias = 0;

// What an opening set on one connection, and what to put back.
struct LigacaoVigiada {
    QPointer<QSqlDriver> driver;
    pg_conn *pq = nullptr;
    QByteArray antes;          // its own lock_timeout
    qint64 definidoEm = -1;    // ms into the bound when last set
    bool emTransaccao = false; // set inside a transaction, which may take it back
    bool esgotado = false;     // set to the moment a spent bound leaves
};

// The opening under way. Its state belongs to the window's thread; other threads only compare
// their own with it.
class VigiaAbertura final : public VigiaEsperas {
public:
    std::atomic<Qt::HANDLE> fio{nullptr}; // the window's thread while an opening runs
    Qt::HANDLE janela = nullptr;          // the thread that opened the last one
    QElapsedTimer relogio;
    qint64 limiteMs = 0;
    // The connections set, kept past the opening until their own wait is put back.
    std::vector<LigacaoVigiada> ligacoes;
    QStringList cortadas; // the statements whose wait was cut short
    bool cortada = false;

    bool nesteFio() const { return QThread::currentThreadId() == fio.load(); }

    void comeca()
    {
        relogio.start();
        limiteMs = Bloqueios::limite().count();
        for (LigacaoVigiada &l : ligacoes) {
            l.definidoEm = -1;
            l.esgotado = false;
        }
        cortadas.clear();
        cortada = false;
        janela = QThread::currentThreadId();
        fio.store(janela);
    }

    void antesDoComando(QSqlDriver *driver) override
    {
        const Qt::HANDLE aqui = QThread::currentThreadId();
        if (aqui != janela)
            return;
        pg_conn *c = ligacaoPq(driver);
        if (!c || PQstatus(c) != CONNECTION_OK)
            return;
        auto l = std::find_if(ligacoes.begin(), ligacoes.end(),
                              [&](const LigacaoVigiada &v) { return v.pq == c && v.driver == driver; });
        const bool activa = aqui == fio.load();
        if (!activa && l == ligacoes.end())
            return;
        // What a read left coming there goes now, as the statement coming would drop it.
        if (!desocupa(c))
            return;
        const PGTransactionStatusType estado = PQtransactionStatus(c);
        if (!activa) {
            // After the opening: a connection that was busy then gets its own wait back now.
            if (estado == PQTRANS_IDLE && repoe(*l))
                ligacoes.erase(l);
            return;
        }
        if (l == ligacoes.end()) {
            PGresult *r = PQexec(c, "SHOW lock_timeout");
            const bool lido = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
            const QByteArray antes = lido ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray();
            PQclear(r);
            if (!lido)
                return;
            ligacoes.push_back(LigacaoVigiada{driver, c, antes});
            l = ligacoes.end() - 1;
        }
        const qint64 passado = relogio.elapsed();
        // A wait set at t ends by the bound plus the time since t: set again once that passes a
        // tenth of the bound, at once when a transaction took it back or the bound is spent.
        const bool definir = l->definidoEm < 0 || (l->emTransaccao && estado == PQTRANS_IDLE)
                             || (cortada && !l->esgotado) || passado - l->definidoEm > limiteMs / 10;
        if (!definir)
            return;
        const qint64 resto = cortada ? 1 : qMax<qint64>(1, limiteMs - passado);
        PGresult *r = PQexec(c, QByteArray("SET lock_timeout = " + QByteArray::number(resto)).constData());
        const bool feito = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!feito)
            return;
        l->definidoEm = passado;
        l->emTransaccao = estado == PQTRANS_INTRANS;
        l->esgotado = cortada;
    }

    void falhou(const QSqlDriver *, const QSqlError &erro, const QString &sql) override
    {
        if (!nesteFio() || leiturasProprias > 0 || erro.nativeErrorCode() != u"55P03")
            return;
        cortada = true;
        cortadas << sql;
    }

    // A wait cut short elsewhere and brought here (a worker's read, thrown again by the window's
    // wait for its rows) is the opening's to tell as well.
    bool falaPor(qint32 numero) override
    {
        if (!nesteFio() || leiturasProprias > 0 || numero != ErroNumero::BloqueioIndisponivel)
            return false;
        cortada = true;
        return true;
    }

    // Drops the rest of a read the statement coming would drop anyway (marked as cut by then);
    // false when the connection cannot take a statement now (a copy under way, an aborted
    // transaction).
    static bool desocupa(pg_conn *c)
    {
        while (PQtransactionStatus(c) == PQTRANS_ACTIVE) {
            PGresult *r = PQgetResult(c);
            if (!r)
                break;
            const ExecStatusType estado = PQresultStatus(r);
            PQclear(r);
            if (estado == PGRES_COPY_IN || estado == PGRES_COPY_OUT || estado == PGRES_COPY_BOTH)
                return false;
        }
        const PGTransactionStatusType estado = PQtransactionStatus(c);
        return estado == PQTRANS_IDLE || estado == PQTRANS_INTRANS;
    }

    // The connection's own wait back; false while it cannot be sent (a read's rows still coming).
    static bool repoe(const LigacaoVigiada &l)
    {
        if (!l.driver || !l.driver->isOpen() || ligacaoPq(l.driver.data()) != l.pq)
            return true; // gone with its setting
        const PGTransactionStatusType estado = PQtransactionStatus(l.pq);
        if (estado != PQTRANS_IDLE && estado != PQTRANS_INTRANS)
            return false;
        const char *valores[] = {l.antes.constData()};
        PQclear(PQexecParams(l.pq, "SELECT set_config('lock_timeout', $1, false)", 1, nullptr, valores, nullptr,
                             nullptr, 0));
        // Inside a transaction it could still be taken back: put back again once it ends.
        return estado == PQTRANS_IDLE;
    }

    void termina()
    {
        fio.store(nullptr);
        std::erase_if(ligacoes, [](const LigacaoVigiada &l) { return repoe(l); });
    }
};

VigiaAbertura vigia;
// Openings under way on the window's thread, the first the one that speaks.
int aberturas = 0;

// The tables of the schema another session holds whole now, in their catalogue spelling; those
// named in `cortadas` when any is.
QStringList tabelasRetidas(const QSqlDatabase &db, const QStringList &cortadas)
{
    QStringList todas;
    try {
        QSqlQuery q = Consulta::executaInteira(
            db, FragmentoSql("SELECT DISTINCT c.relname::text FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                             "WHERE l.granted AND l.pid <> pg_backend_pid() AND ")
                    + Bloqueios::algumaTabelaBloqueada() + FragmentoSql(" ORDER BY 1"));
        while (Consulta::proxima(q))
            todas << q.value(0).toString();
    } catch (const RuntimeError &) {
        return {};
    }
    const QString lidas = cortadas.join(u'\n').toLower();
    QStringList nomeadas;
    for (const QString &t : std::as_const(todas))
        if (lidas.contains(QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(t) + QStringLiteral("\\b"))))
            nomeadas << t;
    if (nomeadas.isEmpty())
        nomeadas = todas;
    for (QString &t : nomeadas)
        if (const TabelaEsquema *e = Esquema::tabela(t))
            t = e->nome;
    return nomeadas;
}

} // namespace

LeituraLimitada::LeituraLimitada(const QSqlDatabase &db) : m_db(db) { m_relogio.start(); }

void LeituraLimitada::executa(const std::function<void()> &le, const QString &inicio, const QStringList &tabelas)
{
    // 0 would mean no bound at all: a spent bound still lets a free table be read.
    const qint64 resto = qMax<qint64>(1, Bloqueios::limite().count() - m_relogio.elapsed());
    bool excedida = false;
    try {
        Transaccao t(m_db);
        Consulta::executa(m_db, FragmentoSql("SELECT set_config('lock_timeout', ?, true)",
                                             {QString::number(resto) + QStringLiteral("ms")}));
        // Its failure is this read's to tell, not an opening's round it.
        ++leiturasProprias;
        try {
            le();
        } catch (...) {
            --leiturasProprias;
            throw;
        }
        --leiturasProprias;
        t.confirmar();
    } catch (const RuntimeError &e) {
        if (!EsperaExcedida::causa(e))
            throw;
        excedida = true;
    }
    if (!excedida)
        return;
    FragmentoSql bloqueios;
    for (const QString &tabela : tabelas) {
        if (!bloqueios.emBranco())
            bloqueios += FragmentoSql(" OR ");
        bloqueios += FragmentoSql("(") + Bloqueios::tabelaBloqueada(tabela, true) + FragmentoSql(")");
    }
    if (bloqueios.emBranco())
        bloqueios = Bloqueios::algumaTabelaBloqueada();
    throw Bloqueios::pelos(m_db, bloqueios, inicio);
}

AberturaLimitada::AberturaLimitada(QString inicio) : m_inicio(std::move(inicio))
{
    if (aberturas++ > 0)
        return;
    m_dono = true;
    vigia.comeca();
    // Stays installed: a connection busy when the opening ended gets its own wait back later.
    VigiaEsperas::instalar(&vigia);
    // The shared connection is bounded before anything else runs on it: a first statement in a
    // transaction taken back would leave it unbounded. A read still coming there (a preview being
    // drawn) is left alone: the opening's first statement there cuts it and is bounded then.
    if (QSqlDatabase::contains(LigacaoGeral)) {
        const QSqlDatabase geral = QSqlDatabase::database(LigacaoGeral, false);
        if (geral.isOpen() && !Consulta::leituraEmCurso(geral.driver()))
            vigia.antesDoComando(geral.driver());
    }
}

AberturaLimitada::~AberturaLimitada()
{
    --aberturas;
    if (m_dono)
        vigia.termina();
}

bool AberturaLimitada::assume(const RuntimeError &e)
{
    // One named already (a read bounded on its own) is told as it is.
    if (!EsperaExcedida::causa(e) || dynamic_cast<const EsperaExcedida *>(&e))
        return false;
    vigia.cortada = true;
    return true;
}

void AberturaLimitada::conclui()
{
    if (!m_dono || !vigia.cortada)
        return;
    const QSqlDatabase geral =
        QSqlDatabase::contains(LigacaoGeral) ? QSqlDatabase::database(LigacaoGeral, false) : QSqlDatabase();
    const QStringList tabelas = geral.isOpen() ? tabelasRetidas(geral, vigia.cortadas) : QStringList();
    FragmentoSql bloqueios;
    for (const QString &tabela : tabelas) {
        if (!bloqueios.emBranco())
            bloqueios += FragmentoSql(" OR ");
        bloqueios += FragmentoSql("(") + Bloqueios::tabelaBloqueada(tabela, true) + FragmentoSql(")");
    }
    QString inicio = m_inicio;
    // No table held whole now: a row another session keeps locked, or a table let go meanwhile.
    if (tabelas.isEmpty())
        inicio += QStringLiteral(": os dados que lê estão bloqueados");
    else if (tabelas.size() == 1)
        inicio += QStringLiteral(": a tabela ") + tabelas.first() + QStringLiteral(" está bloqueada");
    else
        inicio += QStringLiteral(": as tabelas ") + QStringList(tabelas.mid(0, tabelas.size() - 1)).join(QStringLiteral(", "))
                  + QStringLiteral(" e ") + tabelas.last() + QStringLiteral(" estão bloqueadas");
    vigia.cortada = false;
    if (bloqueios.emBranco())
        throw EsperaExcedida(inicio, {});
    throw Bloqueios::pelos(geral, bloqueios, inicio);
}

void AberturaLimitada::executaOuLanca(const QString &inicio, const std::function<void()> &abre)
{
    try {
        AberturaLimitada abertura(inicio);
        try {
            abre();
        } catch (const RuntimeError &e) {
            if (!abertura.assume(e))
                throw;
        }
        abertura.conclui();
    } catch (const EsperaExcedida &e) {
        e.avisa();
        throw;
    }
}

bool AberturaLimitada::executa(const QString &inicio, const std::function<void()> &abre)
{
    try {
        executaOuLanca(inicio, abre);
    } catch (const EsperaExcedida &) {
        return false;
    }
    return true;
}
