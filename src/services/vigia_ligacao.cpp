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
#include <string>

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

bool maquinaResponde(const QString &host, int porta, int milissegundos)
{
    const auto fim = Relogio::now() + std::chrono::milliseconds(milissegundos);
    addrinfo dicas{};
    dicas.ai_socktype = SOCK_STREAM;
    addrinfo *lista = nullptr;
    const std::string servico = std::to_string(porta > 0 ? porta : 5432);
    if (::getaddrinfo(host.toStdString().c_str(), servico.c_str(), &dicas, &lista) != 0)
        return false;
    bool responde = false;
    for (const addrinfo *a = lista; a && !responde && milissegundosAte(fim) > 0; a = a->ai_next)
        responde = enderecoAtende(a->ai_addr, a->ai_addrlen, milissegundosAte(fim));
    ::freeaddrinfo(lista);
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
