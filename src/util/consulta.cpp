#include "util/consulta.h"

#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QSqlError>

namespace Consulta {

QSqlQuery executa(const QSqlDatabase &db, const FragmentoSql &sql)
{
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.setForwardOnly(true);
    if (!q.prepare(sql.texto))
        throw RuntimeError(ErroBaseDados(q.lastError()));
    sql.ligar(q);
    if (!q.exec())
        throw RuntimeError(ErroBaseDados(q.lastError()));
    return q;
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
