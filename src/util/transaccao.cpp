#include "util/transaccao.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/ligacao_pq.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao_aberta.h"

#include <QSqlError>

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

Transaccao::Transaccao(const QSqlDatabase &db, Modo modo) : m_db(db)
{
    if (modo == Modo::JuntaSeAberta && transaccaoAberta(m_db))
        return;
    if (!m_db.transaction())
        throw RuntimeError(ErroBaseDados(m_db.lastError()));
    m_propria = m_aberta = true;
    if (m_db.connectionName() == LigacaoGeral && !TransaccaoAberta)
        TransaccaoAberta = m_marcouPartilhada = true;
}

Transaccao::Transaccao(const QSqlDatabase &db, ChavesBloqueio bloqueio, Modo modo) : Transaccao(db, modo)
{
    Consulta::executa(m_db, FragmentoSql(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"),
                                         {bloqueio.first, bloqueio.second}));
}

Transaccao::~Transaccao()
{
    if (m_aberta)
        m_db.rollback();
    termina();
}

void Transaccao::confirmar()
{
    if (!m_aberta)
        return;
    m_aberta = false;
    if (!m_db.commit()) {
        const ErrorInfo erro = ErroBaseDados(m_db.lastError());
        m_db.rollback();
        termina();
        throw RuntimeError(erro);
    }
    termina();
}

void Transaccao::termina()
{
    m_aberta = false;
    if (m_marcouPartilhada) {
        TransaccaoAberta = false;
        m_marcouPartilhada = false;
    }
}
