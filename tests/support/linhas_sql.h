#pragma once
// The rows a statement returns, as text, for comparing what a database holds.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace apoio {

// Every row of `sql`, each as its columns joined by "|"; Null shows as "<null>". With
// QSql::HighPrecision amounts come as their exact stored text.
inline QStringList linhas(const QSqlDatabase &db, const QString &sql,
                          QSql::NumericalPrecisionPolicy numeros = QSql::LowPrecisionDouble)
{
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(numeros);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    QStringList r;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i)
            cols << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        r << cols.join(u'|');
    }
    return r;
}

} // namespace apoio
