#include "util/transaccao.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/frases_servidor.h"
#include "util/ligacao_pq.h"
#include "util/ligacao_perdida.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao_aberta.h"

#include <QRegularExpression>
#include <QSqlError>

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <libpq-events.h>
#include <libpq-fe.h>

#include <memory>
#include <utility>

namespace {

// A row's values as text, as the server sends them.
QStringList emTexto(const std::optional<QSqlRecord> &linha)
{
    QStringList r;
    if (linha)
        for (int i = 0; i < linha->count(); ++i)
            r << linha->value(i).toString();
    return r;
}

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

// The connection's own marks (its driver's properties) while an EsperaDiscoAdiada lives.
const char *const DiscoAdiado = "zelvani_disco_adiado";
const char *const DiscoPendente = "zelvani_disco_pendente";

// A transaction of its own that writes to the log and commits waiting for the disk: the log
// reaches the disk in order, so the wait covers every commit before it. The work is committed
// already: a connection lost here is told as one lost at the commit (it may have been made, it
// may be lost with the server), a wait cancelled (by hand, by the statement time limit) as work
// to check; any other failure leaves it to the server's own flush, moments later.
void esperaPeloDisco(const QSqlDatabase &db)
{
    Consulta::antesDeOutroComando(db.driver());
    QSqlQuery q(db);
    // Its own commit waits for the disk whatever the session's setting says.
    if (q.exec(QStringLiteral("SELECT set_config('synchronous_commit', 'on', true), "
                              "pg_logical_emit_message(true, 'zelvani', '')")))
        return;
    if (assinalaSePerdida(db.driver(), q.lastError(), VigiaLigacaoPerdida::Momento::Confirmacao))
        throw RuntimeError(ErroBaseDados(q.lastError()));
    if (q.lastError().nativeErrorCode() == u"57014")
        throw RuntimeError(ErroNumero::TempoExpirado,
                           QStringLiteral("A operação foi feita, mas a espera pela confirmação de que ficou no disco "
                                          "do servidor foi interrompida: verifique se ficou gravada."));
}

// The last refusal the server sent on a connection, other than a 25P02 (which only says that the
// transaction had failed before): libpq's own data of that connection, made at its registration
// and gone with it.
struct FalhaGuardada {
    std::optional<ErrorInfo> erro;
};

int guardaFalhas(PGEventId evento, void *dados, void *)
{
    try {
        switch (evento) {
        case PGEVT_REGISTER:
            return PQsetInstanceData(static_cast<PGEventRegister *>(dados)->conn, guardaFalhas,
                                     std::make_unique<FalhaGuardada>().release());
        case PGEVT_CONNRESET:
            if (auto *f = static_cast<FalhaGuardada *>(
                    PQinstanceData(static_cast<PGEventConnReset *>(dados)->conn, guardaFalhas)))
                *f = FalhaGuardada();
            return 1;
        case PGEVT_CONNDESTROY:
            std::unique_ptr<FalhaGuardada>(static_cast<FalhaGuardada *>(
                PQinstanceData(static_cast<PGEventConnDestroy *>(dados)->conn, guardaFalhas)));
            return 1;
        case PGEVT_RESULTCREATE: {
            const auto *r = static_cast<PGEventResultCreate *>(dados);
            if (PQresultStatus(r->result) != PGRES_FATAL_ERROR)
                return 1;
            const char *estado = PQresultErrorField(r->result, PG_DIAG_SQLSTATE);
            if (!estado || qstrcmp(estado, "25P02") == 0)
                return 1;
            if (auto *f = static_cast<FalhaGuardada *>(PQinstanceData(r->conn, guardaFalhas)))
                f->erro = ErroResultadoPq(r->result, r->conn);
            return 1;
        }
        default:
            return 1;
        }
    } catch (const std::exception &) {
        // Nothing remembered: the failure is told as the server's next answer says.
        return evento == PGEVT_REGISTER ? 0 : 1;
    }
}

} // namespace

void lembraFalhas(const QSqlDriver *driver)
{
    PGconn *c = ligacaoPq(driver);
    if (!c)
        return;
    // Refused once registered: the connection's registration stands.
    PQregisterEventProc(c, guardaFalhas, "zelvani_falhas", nullptr);
    if (PQtransactionStatus(c) == PQTRANS_IDLE)
        if (auto *f = static_cast<FalhaGuardada *>(PQinstanceData(c, guardaFalhas)))
            *f = FalhaGuardada();
}

ErrorInfo erroNaTransaccao(const QSqlDriver *driver, const QSqlError &erro, bool confirmacao)
{
    const QString estado = erro.nativeErrorCode();
    const PGconn *c = ligacaoPq(driver);
    if (c && PQstatus(c) == CONNECTION_OK && (estado == u"25P02" || (confirmacao && estado.isEmpty())))
        if (const auto *f = static_cast<const FalhaGuardada *>(PQinstanceData(c, guardaFalhas)); f && f->erro)
            return *f->erro;
    return ErroBaseDados(erro);
}

bool transaccaoAberta(const QSqlDatabase &db)
{
    PGconn *c = ligacaoPq(db);
    if (!c)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(c);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

namespace {

// A ROLLBACK a cancel cut leaves the session in its failed transaction, where the connection's
// next transaction would fail: tried again while the server still counts one open.
void desfazTransaccao(QSqlDatabase &db)
{
    for (int tentativa = 0; tentativa < 3; ++tentativa)
        if (db.rollback() || !transaccaoAberta(db))
            return;
}

} // namespace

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
    lembraFalhas(m_db.driver());
    if (!m_db.transaction()) {
        assinalaSePerdida(m_db.driver(), m_db.lastError());
        throw RuntimeError(ErroBaseDados(m_db.lastError()));
    }
    m_propria = m_aberta = true;
    if (m_db.connectionName() == LigacaoGeral && !TransaccaoAberta)
        TransaccaoAberta = m_marcouPartilhada = true;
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
        desfazTransaccao(m_db);
    termina();
}

void Transaccao::confirmar()
{
    if (!m_aberta)
        return;
    Consulta::antesDeOutroComando(m_db.driver());
    m_aberta = false;
    if (!m_db.commit()) {
        const bool perdida =
            assinalaSePerdida(m_db.driver(), m_db.lastError(), VigiaLigacaoPerdida::Momento::Confirmacao);
        const ErrorInfo erro =
            perdida ? ErroBaseDados(m_db.lastError()) : erroNaTransaccao(m_db.driver(), m_db.lastError(), true);
        desfazTransaccao(m_db);
        termina();
        throw RuntimeError(erro);
    }
    termina();
    esperaDisco();
}

QStringList Transaccao::confirmar(const QString &ultimo)
{
    if (!m_aberta) {
        if (!m_propria)
            return emTexto(Consulta::primeiraLinha(m_db, FragmentoSql(ultimo)));
        return {};
    }
    PGconn *c = ligacaoPq(m_db);
    if (!c) {
        const QStringList linha = emTexto(Consulta::primeiraLinha(m_db, FragmentoSql(ultimo)));
        confirmar();
        return linha;
    }
    Consulta::antesDeOutroComando(m_db.driver());
    m_aberta = false;
    // One simple-query message: the server runs both without waiting for the client, and the
    // first failure stops the rest (the commit is then never run and the transaction is rolled
    // back below). Every answer is read: the first row of `ultimo` is the caller's.
    using Resultado = std::unique_ptr<PGresult, decltype(&PQclear)>;
    QStringList linha;
    Resultado falha(nullptr, &PQclear);
    bool primeiro = true;
    if (PQsendQuery(c, (ultimo + QStringLiteral("; COMMIT")).toUtf8().constData()) == 1) {
        while (PGresult *cru = PQgetResult(c)) {
            Resultado r(cru, &PQclear);
            const ExecStatusType estado = PQresultStatus(r.get());
            if (estado != PGRES_COMMAND_OK && estado != PGRES_TUPLES_OK) {
                if (!falha)
                    falha = std::move(r);
            } else if (primeiro && estado == PGRES_TUPLES_OK && PQntuples(r.get()) > 0) {
                for (int i = 0; i < PQnfields(r.get()); ++i)
                    linha << QString::fromUtf8(PQgetvalue(r.get(), 0, i));
            }
            primeiro = false;
        }
    } else {
        falha.reset(PQmakeEmptyPGresult(c, PGRES_FATAL_ERROR));
    }
    if (falha) {
        const QSqlError erro(QStringLiteral("Não foi possível confirmar a transacção"),
                             QString::fromUtf8(PQresultErrorMessage(falha.get())).trimmed().isEmpty()
                                 ? QString::fromUtf8(PQerrorMessage(c)).trimmed()
                                 : QString::fromUtf8(PQresultErrorMessage(falha.get())).trimmed(),
                             PQstatus(c) == CONNECTION_BAD ? QSqlError::ConnectionError : QSqlError::TransactionError,
                             QString::fromLatin1(PQresultErrorField(falha.get(), PG_DIAG_SQLSTATE)));
        const bool perdida = assinalaSePerdida(m_db.driver(), erro, VigiaLigacaoPerdida::Momento::Confirmacao);
        const ErrorInfo info = perdida ? ErroBaseDados(erro) : erroNaTransaccao(m_db.driver(), erro);
        desfazTransaccao(m_db);
        termina();
        throw RuntimeError(info);
    }
    termina();
    esperaDisco();
    return linha;
}

void Transaccao::descargaForaDaVez()
{
    if (!m_aberta || !m_propria)
        return;
    Consulta::executa(m_db, FragmentoSql("SET LOCAL synchronous_commit TO off"));
    m_esperaDisco = true;
}

void Transaccao::esperaDisco()
{
    if (!std::exchange(m_esperaDisco, false))
        return;
    if (QSqlDriver *d = m_db.driver(); d && d->property(DiscoAdiado).toBool()) {
        d->setProperty(DiscoPendente, true);
        return;
    }
    esperaPeloDisco(m_db);
}

EsperaDiscoAdiada::EsperaDiscoAdiada(const QSqlDatabase &db) : m_db(db)
{
    QSqlDriver *d = m_db.driver();
    if (!d)
        return;
    m_exterior = d->property(DiscoAdiado).toBool();
    d->setProperty(DiscoAdiado, true);
}

EsperaDiscoAdiada::~EsperaDiscoAdiada()
{
    if (QSqlDriver *d = m_db.driver(); d && !m_exterior) {
        d->setProperty(DiscoAdiado, QVariant());
        d->setProperty(DiscoPendente, QVariant());
    }
}

void EsperaDiscoAdiada::espera()
{
    QSqlDriver *d = m_db.driver();
    if (!d || m_exterior || !d->property(DiscoPendente).toBool())
        return;
    d->setProperty(DiscoPendente, QVariant());
    esperaPeloDisco(m_db);
}

void Transaccao::termina()
{
    m_aberta = false;
    if (m_marcouPartilhada) {
        TransaccaoAberta = false;
        m_marcouPartilhada = false;
    }
}
