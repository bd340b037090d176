#include "app/numeracao_preparada.h"

#include "util/consulta.h"
#include "util/ligacao_pq.h"
#include "util/runtime_error.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

namespace {

// The server process it was readied in: a connection opened again is a new one.
const char *const Preparada = "zelvani_numeracao_preparada";

} // namespace

namespace NumeracaoPreparada {

bool preparada(const QSqlDatabase &db)
{
    const QSqlDriver *d = db.driver();
    pg_conn *c = ligacaoPq(db);
    return d && c && d->property(Preparada).toInt() == PQbackendPID(c);
}

void prepara(const QSqlDatabase &db)
{
    QSqlDriver *d = db.driver();
    pg_conn *c = ligacaoPq(db);
    if (!d || !c || PQtransactionStatus(c) != PQTRANS_IDLE || preparada(db))
        return;
    try {
        Consulta::executa(db, FragmentoSql("SELECT zelvani_prepara_numeracao()"));
    } catch (const RuntimeError &) {
        return;
    }
    d->setProperty(Preparada, PQbackendPID(c));
}

} // namespace NumeracaoPreparada
