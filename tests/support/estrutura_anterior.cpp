/*
 * Replays a file of SQL statements over one connection, between SET ROLE and RESET ROLE so that
 * what they create belongs to zelvani_dono, and stops at the first error.
 */
#include "support/estrutura_anterior.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#ifndef ZELVANI_ESTRUTURA_ANTERIOR
#error "the support library needs the fixture's path (ZELVANI_ESTRUTURA_ANTERIOR)"
#endif

namespace apoio {

bool estruturaAnterior(const QSqlDatabase &db, QString *erro)
{
    QFile f(QStringLiteral(ZELVANI_ESTRUTURA_ANTERIOR));
    if (!f.open(QIODevice::ReadOnly)) {
        *erro = f.errorString();
        return false;
    }
    const QString texto = QString::fromUtf8(f.readAll());
    // Each statement from its mark on; what comes before the first is the file's own comment.
    static const QRegularExpression marca(QStringLiteral("(?=^-- #)"), QRegularExpression::MultilineOption);
    QStringList sqls{QStringLiteral("SET ROLE zelvani_dono")};
    // The look-ahead consumes nothing, so each piece keeps its mark: an introduction followed by
    // two marked statements splits into three pieces, and mid(1) drops the introduction.
    sqls << texto.split(marca).mid(1);
    sqls << QStringLiteral("RESET ROLE");
    for (const QString &sql : std::as_const(sqls)) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            *erro = q.lastError().text() + QStringLiteral(": ") + sql.left(200);
            return false;
        }
    }
    return true;
}

} // namespace apoio
