#include "app/adatabase_interno.h"

#include <QSqlQuery>
#include <QVariant>

QString ADataBase::interno::textoErro(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

bool ADataBase::interno::executaFormatado(const QSqlDatabase &db, const QString &formato,
                                          const QVariantList &valores, QSqlError &erro)
{
    QString instrucao;
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT format(%1)").arg(formato));
        for (const QVariant &v : valores)
            q.addBindValue(v);
        if (!q.exec() || !q.next()) {
            erro = q.lastError();
            return false;
        }
        instrucao = q.value(0).toString();
    }
    QSqlQuery x(db);
    if (!x.exec(instrucao)) {
        erro = x.lastError();
        return false;
    }
    return true;
}
