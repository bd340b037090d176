// The one-statement run and the one-field reads.
#include "util/ediv.h"

#include "util/consulta.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

bool EDiv::RunSQL(const QSqlDatabase &conn, const FragmentoSql &strSQL)
{
    if (!conn.isOpen())
        return false;
    QSqlQuery q(conn);
    return executaIsolado(q, conn, strSQL);
}

QVariant EDiv::GetFieldValue(const QSqlDatabase &connTemp, const FragmentoSql &strSQL, const QString &strField)
{
    // Pending handlers run before the connection is tested, since one of them may close it.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    // A valid variant holding null, unlike the invalid one returned when there is no row.
    const QVariant nulo = QVariant::fromValue(nullptr);
    if (!connTemp.isOpen())
        return nulo;
    QSqlQuery q(connTemp);
    if (!executaIsolado(q, connTemp, strSQL))
        return nulo;
    if (!Consulta::proxima(q))
        return QVariant();
    const int i = q.record().indexOf(strField);
    if (i < 0 || q.isNull(i))
        return nulo;
    return q.value(i);
}

QVariant EDiv::IsNulo(const QVariant &Value1, const QVariant &Value2)
{
    // Only a valid null is replaced: GetFieldValue's null field gives Value2, while its no-row
    // result passes through unchanged.
    return Value1.isValid() && Value1.isNull() ? Value2 : Value1;
}
