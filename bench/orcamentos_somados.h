#pragma once
// Whether the budget rows hold the sum of their trips' centre rows, after a benchmark wrote many.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Budget rows (those `condicao` picks, over `o`, when given) whose Executado is not the sum of
// their centre, year and month over the trips' centre rows; -1 when it cannot be read.
inline qint64 orcamentosErrados(const QSqlDatabase &db, const QString &condicao = QStringLiteral("true"))
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM movcentrocustosorc o WHERE (%1) AND o.executado IS DISTINCT FROM "
                               "COALESCE((SELECT sum(c.valor) FROM movviagens_ccustos c WHERE c.centrocusto = "
                               "o.centrocusto AND c.ano = o.ano AND c.mes = o.mes), 0)")
                    .arg(condicao))
        || !q.next())
        return -1;
    return q.value(0).toLongLong();
}
