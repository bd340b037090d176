#include "util/ligacao_pq.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

PGconn *ligacaoPq(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // The driver names the type either way, depending on how libpq declares it.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.constData());
}
