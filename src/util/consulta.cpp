#include "util/consulta.h"

#include "util/erros_numeros.h"
#include "util/ligacao_perdida.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QSqlError>

namespace {

// Prepares, binds and runs `sql` on `q` with exact numbers. A statement without values runs as
// it stands: the server prepares reads and writes only, never DDL, SET or SAVEPOINT.
bool tenta(QSqlQuery &q, const FragmentoSql &sql)
{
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
    if (tenta(q, sql))
        return true;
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
        throw RuntimeError(ErroBaseDados(q.lastError()));
}

std::optional<QSqlRecord> primeiraLinha(const QSqlDatabase &db, const FragmentoSql &sql)
{
    QSqlQuery q = executa(db, sql);
    if (!q.next())
        return std::nullopt;
    return q.record();
}

QVariant primeiroValor(const QSqlDatabase &db, const FragmentoSql &sql)
{
    QSqlQuery q = executa(db, sql);
    return q.next() ? q.value(0) : QVariant();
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
