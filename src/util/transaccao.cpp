#include "util/transaccao.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/ligacao_pq.h"
#include "util/ligacao_perdida.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao_aberta.h"

#include <QRegularExpression>
#include <QSqlError>

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>

#include <memory>

namespace {

const QString NomePonto = QStringLiteral("zelvani_passo");


// Savepoint statements never throw: a destructor sends them, and a failing one leaves the
// step to the caller's transaction.
bool comando(const QSqlDatabase &db, const QString &sql)
{
    try {
        Consulta::executa(db, sql);
        return true;
    } catch (const std::exception &) {
        return false;
    }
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
        m_activa = comando(m_db, QStringLiteral("SAVEPOINT ") + NomePonto);
}

Salvaguarda::~Salvaguarda()
{
    if (!m_activa)
        return;
    comando(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + NomePonto);
    comando(m_db, QStringLiteral("RELEASE SAVEPOINT ") + NomePonto);
}

void Salvaguarda::concluir()
{
    if (!m_activa)
        return;
    // A failed RELEASE leaves the savepoint: the destructor then rolls back to it.
    if (comando(m_db, QStringLiteral("RELEASE SAVEPOINT ") + NomePonto))
        m_activa = false;
}

Transaccao::Transaccao(const QSqlDatabase &db, Modo modo) : m_db(db)
{
    if (modo == Modo::JuntaSeAberta && transaccaoAberta(m_db))
        return;
    Consulta::antesDeOutroComando(m_db.driver());
    if (!m_db.transaction()) {
        assinalaSePerdida(m_db.driver(), m_db.lastError());
        throw RuntimeError(ErroBaseDados(m_db.lastError()));
    }
    m_propria = m_aberta = true;
    if (m_db.connectionName() == LigacaoGeral && !TransaccaoAberta)
        TransaccaoAberta = m_marcouPartilhada = true;
}

Transaccao::Transaccao(const QSqlDatabase &db, ChavesBloqueio bloqueio, Modo modo) : Transaccao(db, modo)
{
    Consulta::executa(m_db, FragmentoSql(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"),
                                         {bloqueio.first, bloqueio.second}));
}

Transaccao::Transaccao(const QSqlDatabase &db, BloqueioPrograma bloqueio, Modo modo) : Transaccao(db, modo)
{
    tomaBloqueioPrograma(m_db, bloqueio.chave);
}

void tomaBloqueioPrograma(const QSqlDatabase &db, qint32 chave)
{
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT zelvani_bloqueia(?)"), {chave}));
}

void tomaBloqueioProgramaEmQualquerBase(const QSqlDatabase &db, qint32 chave)
{
    if (Consulta::primeiroValor(db, FragmentoSql("SELECT to_regprocedure('zelvani_bloqueia(integer)') IS NOT NULL"))
            .toBool())
        tomaBloqueioPrograma(db, chave);
    else
        Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"),
                                           {Esquema::ChaveBloqueio, chave}));
}

Transaccao::Transaccao(const QSqlDatabase &db, const Instantanea &leitura) : Transaccao(db)
{
    Consulta::executa(m_db, FragmentoSql("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    if (leitura.importado.isEmpty())
        return;
    // The name goes into the text (the statement takes no parameters): only the server's own form.
    static const QRegularExpression forma(QStringLiteral("^[0-9A-Fa-f]+(-[0-9A-Fa-f]+)*$"));
    if (!forma.match(leitura.importado).hasMatch())
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Instante de leitura inválido."));
    Consulta::executa(m_db, FragmentoSql(QStringLiteral("SET TRANSACTION SNAPSHOT '%1'").arg(leitura.importado)));
}

QString Transaccao::exportaInstantaneo() const
{
    return Consulta::primeiroValor(m_db, FragmentoSql("SELECT pg_export_snapshot()")).toString();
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
    Consulta::antesDeOutroComando(m_db.driver());
    m_aberta = false;
    if (!m_db.commit()) {
        assinalaSePerdida(m_db.driver(), m_db.lastError(), VigiaLigacaoPerdida::Momento::Confirmacao);
        const ErrorInfo erro = ErroBaseDados(m_db.lastError());
        m_db.rollback();
        termina();
        throw RuntimeError(erro);
    }
    termina();
}

void Transaccao::confirmar(const QString &ultimo)
{
    if (!m_aberta) {
        if (!m_propria)
            Consulta::executa(m_db, FragmentoSql(ultimo));
        return;
    }
    PGconn *c = ligacaoPq(m_db);
    if (!c) {
        Consulta::executa(m_db, FragmentoSql(ultimo));
        confirmar();
        return;
    }
    Consulta::antesDeOutroComando(m_db.driver());
    m_aberta = false;
    // One simple-query message: libpq waits for both answers, and the first failure stops the
    // rest (the commit is then never run and the transaction is rolled back below).
    const std::unique_ptr<PGresult, decltype(&PQclear)> r(
        PQexec(c, (ultimo + QStringLiteral("; COMMIT")).toUtf8().constData()), &PQclear);
    const ExecStatusType estado = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (estado != PGRES_COMMAND_OK && estado != PGRES_TUPLES_OK) {
        const QSqlError erro(QStringLiteral("Não foi possível confirmar a transacção"),
                             QString::fromUtf8(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(c)).trimmed(),
                             PQstatus(c) == CONNECTION_BAD ? QSqlError::ConnectionError : QSqlError::TransactionError,
                             QString::fromLatin1(r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr));
        assinalaSePerdida(m_db.driver(), erro, VigiaLigacaoPerdida::Momento::Confirmacao);
        m_db.rollback();
        termina();
        throw RuntimeError(ErroBaseDados(erro));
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
