#include "util/consulta.h"

#include "util/erros_numeros.h"
#include "util/ligacao_pq.h"
#include "util/ligacao_perdida.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"
#include "util/vigia_esperas.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <libpq-fe.h>

namespace {

// On a connection's driver: the query whose forward-only rows stream on it now, and the one
// whose rows another statement threw away. The driver itself cannot be asked: after a read's
// last row it leaves the end-of-result mark unread, as if rows were still coming.
constexpr const char *LeituraAberta = "zelvani_leitura_aberta";
constexpr const char *LeituraCortada = "zelvani_leitura_cortada";

quintptr idDe(const QSqlQuery &q) { return quintptr(q.result()); }

// The driver belongs to the connection; only the query hands it out as const.
QSqlDriver *driverDe(const QSqlQuery &q) { return const_cast<QSqlDriver *>(q.driver()); }

void marca(QSqlDriver *d, const char *nome, quintptr id)
{
    if (d)
        d->setProperty(nome, QVariant::fromValue(id));
}

quintptr marcada(const QSqlDriver *d, const char *nome)
{
    return d ? d->property(nome).value<quintptr>() : 0;
}

// Prepares, binds and runs `sql` on `q` with exact numbers. A statement without values runs as
// it stands: the server prepares reads and writes only, never DDL, SET or SAVEPOINT.
bool tenta(QSqlQuery &q, const FragmentoSql &sql)
{
    lembraFalhas(q.driver());
    if (marcada(q.driver(), LeituraAberta) != idDe(q))
        Consulta::antesDeOutroComando(driverDe(q));
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (sql.valores.isEmpty())
        return q.exec(sql.texto);
    if (!q.prepare(sql.texto))
        return false;
    sql.ligar(q);
    return q.exec();
}

// A failure because the connection is gone is told to the watcher as well.
bool corre(QSqlQuery &q, const FragmentoSql &sql)
{
    if (tenta(q, sql)) {
        if (q.isForwardOnly() && q.isSelect())
            marca(driverDe(q), LeituraAberta, idDe(q));
        return true;
    }
    avisaFalhaDoComando(q.driver(), q.lastError(), sql.texto);
    assinalaSePerdida(q.driver(), q.lastError());
    return false;
}

} // namespace

namespace Consulta {

QSqlQuery executa(const QSqlDatabase &db, const FragmentoSql &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    executa(q, sql);
    return q;
}

void executa(QSqlQuery &q, const FragmentoSql &sql)
{
    if (!corre(q, sql))
        throw RuntimeError(erroNaTransaccao(q.driver(), q.lastError()));
}

QSqlQuery executaInteira(const QSqlDatabase &db, const FragmentoSql &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(false);
    executa(q, sql);
    return q;
}

bool proxima(QSqlQuery &q)
{
    if (q.next())
        return true;
    // The driver ends a streamed read the same way at its last row and at a failure; only
    // the error tells them apart.
    const QSqlError erro = q.lastError();
    QSqlDriver *d = driverDe(q);
    if (marcada(d, LeituraAberta) == idDe(q))
        marca(d, LeituraAberta, 0);
    if (!erro.isValid())
        return false;
    if (marcada(d, LeituraCortada) == idDe(q)) {
        marca(d, LeituraCortada, 0);
        throw RuntimeError(ErroNumero::FalhaLigacao, QString::fromUtf16(LeituraInterrompida));
    }
    avisaFalhaDoComando(d, erro, q.lastQuery());
    assinalaSePerdida(d, erro);
    throw RuntimeError(erroNaTransaccao(d, erro));
}

bool proxima(QSqlQuery &&q)
{
    return proxima(q);
}

void termina(QSqlQuery &q)
{
    const QSqlDriver *driver = q.driver();
    if (!driver)
        return;
    if (marcada(driver, LeituraAberta) == idDe(q))
        marca(driverDe(q), LeituraAberta, 0);
    const bool soParaDiante = q.isForwardOnly();
    // A query's result, when it goes, takes the rows still coming with it.
    q = QSqlQuery(driver->createResult());
    q.setForwardOnly(soParaDiante);
}

bool leituraEmCurso(const QSqlDriver *driver)
{
    // A read dropped with its query leaves the mark but frees the connection.
    const PGconn *c = ligacaoPq(driver);
    return c && marcada(driver, LeituraAberta) != 0 && PQtransactionStatus(c) == PQTRANS_ACTIVE;
}

void antesDeOutroComando(QSqlDriver *driver)
{
    if (leituraEmCurso(driver)) {
        marca(driver, LeituraCortada, marcada(driver, LeituraAberta));
        marca(driver, LeituraAberta, 0);
    }
    // Once a read cut here is marked as cut: the watcher may then end it itself.
    avisaAntesDoComando(driver);
}

std::optional<QSqlRecord> primeiraLinha(const QSqlDatabase &db, const FragmentoSql &sql)
{
    QSqlQuery q = executa(db, sql);
    if (!proxima(q))
        return std::nullopt;
    return q.record();
}

QVariant primeiroValor(const QSqlDatabase &db, const FragmentoSql &sql)
{
    QSqlQuery q = executa(db, sql);
    return proxima(q) ? q.value(0) : QVariant();
}

} // namespace Consulta

bool executaIsolado(QSqlQuery &q, const QSqlDatabase &db, const FragmentoSql &sql)
{
    Salvaguarda passo(db);
    if (!corre(q, sql))
        return false;
    passo.concluir();
    return true;
}
