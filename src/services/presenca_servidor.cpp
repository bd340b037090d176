#include "services/presenca_servidor.h"

#include "util/consulta.h"
#include "util/esquema.h"
#include "util/transaccao.h"

#include <QSqlQuery>

namespace PresencaServidor {

std::optional<bool> existe(const QSqlDatabase &db, QSqlError *erro)
{
    // Read from the catalogue: naming a function the database lacks would fail the statement.
    QSqlQuery q(db);
    if (!executaIsolado(q, db,
                        FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace n "
                                                    "ON n.oid = p.pronamespace WHERE n.nspname = ? "
                                                    "AND p.proname = 'presenca_entra')"),
                                     {QString::fromLatin1(Esquema::EsquemaLogins)}))
        || !Consulta::proxima(q)) {
        if (erro)
            *erro = q.lastError();
        return std::nullopt;
    }
    return q.value(0).toBool();
}

QList<Titular> identifica(const QSqlDatabase &db, const QList<int> &pids)
{
    QList<Titular> titulares;
    if (pids.isEmpty())
        return titulares;
    const std::optional<bool> noServidor = existe(db);
    if (!noServidor)
        return titulares;
    // Elsewhere only the server's own view of the session: its login.
    const QString sql = *noServidor
                            ? QStringLiteral("SELECT login, coalesce(posto, ''), endereco, coalesce(fora, false) "
                                             "FROM zelvani_logins.sessao_identificada(?) WHERE login IS NOT NULL")
                            : QStringLiteral("SELECT usename::text, '', NULL::text, false FROM pg_stat_activity "
                                             "WHERE pid = ?");
    for (const int pid : pids) {
        QSqlQuery q(db);
        if (!executaIsolado(q, db, FragmentoSql(sql, {pid})) || !Consulta::proxima(q))
            continue;
        Titular t{q.value(0).toString(), q.value(1).toString()};
        if (!q.isNull(2))
            t.endereco = q.value(2).toString();
        t.fora = q.value(3).toBool();
        if (!titulares.contains(t))
            titulares << t;
    }
    return titulares;
}

} // namespace PresencaServidor
