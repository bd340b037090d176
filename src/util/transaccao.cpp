#include "util/transaccao.h"
#include "util/ligacao_pq.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>

namespace {

const QString NomePonto = QStringLiteral("zelvani_passo");


bool executa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}

} // namespace

bool transaccaoAberta(const QSqlDatabase &db)
{
    PGconn *c = ligacaoPq(db);
    if (!c)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(c);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

Salvaguarda::Salvaguarda(const QSqlDatabase &db) : m_db(db)
{
    if (transaccaoAberta(m_db))
        m_activa = executa(m_db, QStringLiteral("SAVEPOINT ") + NomePonto);
}

Salvaguarda::~Salvaguarda()
{
    if (!m_activa)
        return;
    executa(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + NomePonto);
    executa(m_db, QStringLiteral("RELEASE SAVEPOINT ") + NomePonto);
}

void Salvaguarda::concluir()
{
    if (!m_activa)
        return;
    // A failed RELEASE leaves the savepoint: the destructor then rolls back to it.
    if (executa(m_db, QStringLiteral("RELEASE SAVEPOINT ") + NomePonto))
        m_activa = false;
}

bool executaIsolado(QSqlQuery &q, const QSqlDatabase &db, const FragmentoSql &sql)
{
    Salvaguarda passo(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (sql.valores.isEmpty()) {
        if (!q.exec(sql.texto))
            return false;
    } else {
        if (!q.prepare(sql.texto))
            return false;
        sql.ligar(q);
        if (!q.exec())
            return false;
    }
    passo.concluir();
    return true;
}
