#include "app/adatabase_interno.h"

#include "util/transaccao.h"

#include <QSqlQuery>
#include <QVariant>

QString ADataBase::interno::textoErro(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

bool ADataBase::interno::executaFormatado(const QSqlDatabase &db, const QString &formato,
                                          const QVariantList &valores, QSqlError &erro)
{
    QSqlQuery q(db);
    if (!executaIsolado(q, db, FragmentoSql(QStringLiteral("SELECT format(%1)").arg(formato), valores)) || !q.next()) {
        erro = q.lastError();
        return false;
    }
    const QString instrucao = q.value(0).toString();
    QSqlQuery x(db);
    if (!executaIsolado(x, db, instrucao)) {
        erro = x.lastError();
        return false;
    }
    return true;
}
