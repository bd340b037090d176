#include "services/sessao_paralela.h"

#include "services/vigia_ligacao.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/ligacao_pq.h"
#include "util/runtime_error.h"

#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <sys/socket.h>

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// What the program sets on its sessions after opening them; the lock wait too, so that a worker
// started while a bounded opening runs waits no longer than what is left of its bound.
constexpr const char *Definicoes[] = {"role", "statement_timeout", "application_name", "lock_timeout"};

} // namespace

SessaoParalela::SessaoParalela(const QSqlDatabase &programa) : m_origem(programa.connectionName())
{
    QSqlQuery q = Consulta::executa(
        programa, FragmentoSql("SELECT current_setting('role'), current_setting('statement_timeout'), "
                               "current_setting('application_name'), current_setting('lock_timeout')"));
    if (!Consulta::proxima(q))
        return;
    for (int i = 0; i < int(std::size(Definicoes)); ++i) {
        const QString valor = q.value(i).toString();
        // "none": the session works as its login, which a new session does anyway.
        if (i == 0 && valor == u"none")
            continue;
        m_definicoes.emplace_back(QString::fromLatin1(Definicoes[i]), valor);
    }
}

QSqlDatabase SessaoParalela::abre(const QString &nome) const
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(m_origem, nome);
    if (!db.open()) {
        const ErrorInfo erro = ErroBaseDados(db.lastError());
        db = QSqlDatabase();
        fecha(nome);
        throw RuntimeError(erro);
    }
    VigiaLigacao::defineNaSessao(db);
    for (const auto &[nomeDefinicao, valor] : m_definicoes)
        Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT set_config(?, ?, false)"), {nomeDefinicao, valor}));
    return db;
}

QString SessaoParalela::nomeNovo()
{
    static std::atomic<quint64> contador{0};
    return QStringLiteral("zelvani_paralela_%1").arg(++contador);
}

void SessaoParalela::fecha(const QString &nome)
{
    if (!QSqlDatabase::contains(nome))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(nome, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

CancelamentoConsulta::CancelamentoConsulta(const QSqlDatabase &db)
{
    if (pg_conn *c = ligacaoPq(db)) {
        m_socket = PQsocket(c);
        if (pg_cancel *pedido = PQgetCancel(c))
            m_pedido = std::shared_ptr<pg_cancel>(pedido, &PQfreeCancel);
    }
}

void CancelamentoConsulta::cancela()
{
    std::shared_ptr<pg_cancel> pedido;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
        m_socket = -1;
        pedido = std::exchange(m_pedido, nullptr);
    }
    if (!pedido)
        return;
    try {
        // Holds nothing of the caller's but the request: it may outlive the connection and
        // the reader, and ends when the server answers or the connect gives up.
        std::thread([pedido] {
            char erro[256];
            PQcancel(pedido.get(), erro, int(sizeof erro));
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the statement ends at its time-out, or when the server finds
        // its client gone.
    }
}

void CancelamentoConsulta::esquece()
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_socket = -1;
    m_pedido.reset();
}
