/*
 * Asks pg_locks whether another session holds one of the tables against reading, then has
 * Bloqueios::pelos build the failure naming the holders. That answer chooses the condition:
 * whole-table holders alone, or holders that stop a writer together with holders of the rows.
 */
#include "services/espera_escrita.h"

#include "services/bloqueios.h"

#include "util/consulta.h"
#include "util/transaccao.h"

#include <QSqlQuery>

namespace {

// Two tables give "(a) OR (b)"; an empty list gives a blank fragment, which would leave the SELECT
// below with empty brackets.
FragmentoSql qualquer(const QStringList &tabelas, bool leitura)
{
    FragmentoSql r;
    for (const QString &t : tabelas) {
        if (!r.emBranco())
            r += FragmentoSql(" OR ");
        r += FragmentoSql("(") + Bloqueios::tabelaBloqueada(t, leitura) + FragmentoSql(")");
    }
    return r;
}

} // namespace

namespace EsperaEscrita {

EsperaExcedida pelos(const QSqlDatabase &db, const QStringList &tabelas, const FragmentoSql &linhas,
                     const QString &inicio)
{
    const FragmentoSql inteiras = qualquer(tabelas, true);
    QSqlQuery q(db);
    // A query that fails or returns no row counts as not held.
    const bool retidas = executaIsolado(q, db,
                                        FragmentoSql("SELECT EXISTS (SELECT 1 FROM pg_locks l WHERE l.granted "
                                                     "AND l.pid <> pg_backend_pid() AND (")
                                            + inteiras + FragmentoSql("))"))
                         && Consulta::proxima(q) && q.value(0).toBool();
    if (retidas)
        return Bloqueios::pelos(db, inteiras, inicio);
    return Bloqueios::pelos(db,
                                 qualquer(tabelas, false) + FragmentoSql(" OR (")
                                     + Bloqueios::linhasBloqueadas(linhas) + FragmentoSql(")"),
                                 inicio);
}

} // namespace EsperaEscrita
