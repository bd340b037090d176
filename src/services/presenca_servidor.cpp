/*
 * Turns session pids into the people behind them and into one phrase naming them. identifica asks
 * existe which source the database offers, the schema's own function or plain pg_stat_activity,
 * then runs one query per pid and gathers the distinct holders. descreve words each through
 * pessoa, sorts and joins them. Nothing is kept between calls, and a failed read gives an empty
 * optional or a shorter list.
 */
#include "services/presenca_servidor.h"

#include "util/consulta.h"
#include "util/esquema.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QStringList>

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
    // Asked once for the whole list, so that its entries come from one source; with the catalogue
    // unreadable no source is chosen and the list stays empty.
    const std::optional<bool> noServidor = existe(db);
    if (!noServidor)
        return titulares;
    // Elsewhere only the server's own view of the session: its login.
    const QString sql = *noServidor
                            ? QStringLiteral("SELECT login, coalesce(posto, ''), endereco, coalesce(fora, false) "
                                             "FROM zelvani_logins.sessao_identificada(?) WHERE login IS NOT NULL")
                            : QStringLiteral("SELECT usename::text, '', NULL::text, false FROM pg_stat_activity "
                                             "WHERE pid = ?");
    // Both statements give the same four columns in the same order, so one reader serves them. A
    // pid that fails or has no row is skipped and the rest are still asked.
    for (const int pid : pids) {
        QSqlQuery q(db);
        if (!executaIsolado(q, db, FragmentoSql(sql, {pid})) || !Consulta::proxima(q))
            continue;
        Titular t{q.value(0).toString(), q.value(1).toString()};
        // NULL must stay an empty optional: toString would make it "", which pessoa words as the
        // server itself.
        if (!q.isNull(2))
            t.endereco = q.value(2).toString();
        t.fora = q.value(3).toBool();
        // Equality takes in all four fields: one login at two addresses gives two entries.
        if (!titulares.contains(t))
            titulares << t;
    }
    return titulares;
}

namespace {

// The workstation as the server saw it first; the name its program gave only beside it.
QString pessoa(const Titular &t)
{
    if (t.fora)
        return t.login + QStringLiteral(" (no endereço ") + t.endereco.value_or(QString())
               + QStringLiteral(", fora do programa)");
    QStringList onde;
    if (t.endereco)
        onde << (t.endereco->isEmpty() ? QStringLiteral("no próprio servidor")
                                       : QStringLiteral("no posto ") + *t.endereco);
    if (!t.posto.isEmpty())
        onde << QStringLiteral("que se identifica como ") + t.posto;
    return onde.isEmpty() ? t.login : t.login + QStringLiteral(" (") + onde.join(QStringLiteral(", ")) + u')';
}

} // namespace

QString descreve(const QList<Titular> &titulares)
{
    QStringList r;
    for (const Titular &t : titulares)
        r << pessoa(t);
    if (r.isEmpty())
        return {};
    // Sorted as finished text, so the order of the pids does not show: C, A, B become "A, B e C".
    // A single name leaves the list empty after takeLast and is returned bare.
    r.sort();
    const QString ultimo = r.takeLast();
    return r.isEmpty() ? ultimo : r.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultimo;
}

} // namespace PresencaServidor
