#include "services/vigia_ligacao.h"

#include "util/ligacao_pq.h"
#include "util/transaccao.h"

#include <QStringList>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace VigiaLigacao {

QList<QPair<QString, QString>> parametrosLibpq()
{
    return {{QStringLiteral("keepalives"), QStringLiteral("1")},
            {QStringLiteral("keepalives_idle"), QString::number(PostoSegundosInactiva)},
            {QStringLiteral("keepalives_interval"), QString::number(PostoSegundosEntreSondas)},
            // Under a user timeout the kernel probes until it runs out rather than counting.
            {QStringLiteral("keepalives_count"),
             QString::number((PostoSegundosSemResposta - PostoSegundosInactiva) / PostoSegundosEntreSondas + 1)},
            // Keep-alives wait while sent data is unacknowledged: a statement sent into a dead
            // network would wait for as long as it stays dead.
            {QStringLiteral("tcp_user_timeout"), QString::number(PostoSegundosSemResposta * 1000)}};
}

QString opcoesLibpq(int segundosLigacao)
{
    QStringList opcoes;
    if (segundosLigacao > 0)
        opcoes << QStringLiteral("connect_timeout=%1").arg(segundosLigacao);
    for (const auto &[chave, valor] : parametrosLibpq())
        opcoes << chave + u'=' + valor;
    return opcoes.join(u';');
}

bool defineNaSessao(const QSqlDatabase &db)
{
    // One round trip; an older server without one of them still takes the others.
    const FragmentoSql sql(
        QStringLiteral("SELECT set_config(s.nome, s.valor, false) FROM (VALUES "
                       "('tcp_keepalives_idle', ?::text), ('tcp_keepalives_interval', ?::text), "
                       "('tcp_keepalives_count', ?::text), ('tcp_user_timeout', ?::text), "
                       "('client_connection_check_interval', ?::text)) "
                       "AS s(nome, valor) WHERE s.nome IN (SELECT name FROM pg_settings)"),
        {QString::number(SegundosInactiva), QString::number(SegundosEntreSondas), QString::number(SondasSemResposta),
         QStringLiteral("%1s").arg(SegundosSemConfirmacao), QStringLiteral("%1s").arg(SegundosVerificacaoCliente)});
    QSqlQuery q(db);
    return executaIsolado(q, db, sql);
}

namespace {

using Relogio = std::chrono::steady_clock;

int milissegundosAte(Relogio::time_point fim)
{
    const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now()).count();
    return resto > 0 ? int(resto) : 0;
}

bool tcp(int socket)
{
    sockaddr_storage a{};
    socklen_t t = sizeof a;
    return ::getsockname(socket, reinterpret_cast<sockaddr *>(&a), &t) == 0
           && (a.ss_family == AF_INET || a.ss_family == AF_INET6);
}

bool defineTempoUtilizador(int socket, unsigned milissegundos)
{
    return ::setsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &milissegundos, sizeof milissegundos) == 0;
}

} // namespace

namespace {

// A name's addresses, as the resolver gives them.
struct Enderecos {
    std::mutex mutex;
    std::condition_variable sinal;
    bool prontos = false;
    addrinfo *lista = nullptr;
    ~Enderecos()
    {
        if (lista)
            ::freeaddrinfo(lista);
    }
};

// The addresses of `host` by `fim`, or none: an address is read as it is written, a name is looked
// up on a thread of its own, which the caller waits for only until `fim` (a resolver that does not
// answer is left to end by itself, and its answer then goes unread).
std::shared_ptr<Enderecos> resolve(const std::string &host, const std::string &servico, Relogio::time_point fim)
{
    auto r = std::make_shared<Enderecos>();
    addrinfo dicas{};
    dicas.ai_socktype = SOCK_STREAM;
    dicas.ai_flags = AI_NUMERICHOST;
    if (::getaddrinfo(host.c_str(), servico.c_str(), &dicas, &r->lista) == 0)
        return r;
    r->lista = nullptr;
    std::thread([r, host, servico] {
        addrinfo dicasNome{};
        dicasNome.ai_socktype = SOCK_STREAM;
        addrinfo *lista = nullptr;
        if (::getaddrinfo(host.c_str(), servico.c_str(), &dicasNome, &lista) != 0)
            lista = nullptr;
        const std::lock_guard<std::mutex> trinco(r->mutex);
        r->lista = lista;
        r->prontos = true;
        r->sinal.notify_all();
    }).detach();
    std::unique_lock<std::mutex> trinco(r->mutex);
    if (!r->sinal.wait_until(trinco, fim, [&r] { return r->prontos; }) || !r->lista)
        return nullptr;
    return r;
}

} // namespace

bool maquinaResponde(const QString &host, int porta, int milissegundos)
{
    const auto fim = Relogio::now() + std::chrono::milliseconds(milissegundos);
    const std::string servico = std::to_string(porta > 0 ? porta : 5432);
    // The name's resolution counts within the bound.
    const std::shared_ptr<Enderecos> enderecos = resolve(host.toStdString(), servico, fim);
    if (!enderecos)
        return false;
    bool responde = false;
    for (const addrinfo *a = enderecos->lista; a && !responde && milissegundosAte(fim) > 0; a = a->ai_next)
        responde = enderecoAtende(a->ai_addr, a->ai_addrlen, milissegundosAte(fim));
    return responde;
}

FluxoParaServidor::FluxoParaServidor(int socket) : m_socket(socket)
{
    m_rede = socket >= 0 && tcp(socket) && defineTempoUtilizador(socket, 0);
}

FluxoParaServidor::~FluxoParaServidor()
{
    if (m_rede && !m_cortada)
        defineTempoUtilizador(m_socket, unsigned(PostoSegundosSemResposta) * 1000);
}

short FluxoParaServidor::espera(short eventos)
{
    if (m_cortada)
        return 0;
    auto fim = Relogio::now() + std::chrono::seconds(SegundosFluxoParado);
    for (;;) {
        pollfd p{m_socket, eventos, 0};
        const int n = ::poll(&p, 1, m_rede ? milissegundosAte(fim) : -1);
        if (n > 0)
            return p.revents;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return POLLERR;
        }
        // Nothing moved: a busy server's machine still takes a connection, a cut one does not.
        if (!parAtende(m_socket, MilissegundosSondaMaquina)) {
            m_cortada = true;
            ::shutdown(m_socket, SHUT_RDWR);
            return 0;
        }
        fim = Relogio::now() + std::chrono::seconds(SegundosFluxoParado);
    }
}

} // namespace VigiaLigacao
