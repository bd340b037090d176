/*
 * Reaches beneath Qt's SQL driver to the libpq connection, derives password verifiers through it,
 * and probes whether a server's machine answers on the network. The database overload of ligacaoPq
 * defers to the driver one, and verificadorScram turns a null from it into a RuntimeError.
 * parAtende reads the peer address of a connected socket and has enderecoAtende try a separate,
 * throwaway TCP connection there, so nothing is sent on the original.
 */
#include "util/ligacao_pq.h"

#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>

PGconn *ligacaoPq(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return nullptr;
    return ligacaoPq(db.driver());
}

PGconn *ligacaoPq(const QSqlDriver *driver)
{
    if (!driver || !driver->isOpen())
        return nullptr;
    const QVariant h = driver->handle();
    // The driver names the type either way, depending on how libpq declares it.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The variant stores the pointer itself, so constData is the address of a PGconn*.
    return *static_cast<PGconn *const *>(h.constData());
}

QString verificadorScram(const QSqlDatabase &db, const QString &role, const QString &password)
{
    PGconn *pg = ligacaoPq(db);
    const std::unique_ptr<char, decltype(&PQfreemem)> verificador(
        pg ? PQencryptPasswordConn(pg, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256")
           : nullptr,
        &PQfreemem);
    // libpq fails here only without memory or without a connection.
    if (!verificador)
        throw RuntimeError(ErroNumero::FalhaLigacao, QStringLiteral("Não foi possível calcular a palavra-passe do login."),
                           QStringLiteral("PostgreSQL"));
    return QString::fromUtf8(verificador.get());
}

bool enderecoAtende(const sockaddr *endereco, unsigned tamanho, int milissegundos)
{
    const int s = ::socket(endereco->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return true; // nothing learned of the machine: not counted against it
    int erro = ::connect(s, endereco, socklen_t(tamanho)) == 0 ? 0 : errno;
    if (erro == EINPROGRESS) {
        // The deadline is fixed once, so a poll interrupted by a signal resumes with the
        // remainder: after 300 of 1000 ms, 700.
        const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(milissegundos);
        pollfd p{s, POLLOUT, 0};
        int n;
        do {
            const auto resto =
                std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now()).count();
            n = ::poll(&p, 1, int(resto > 0 ? resto : 0));
        } while (n < 0 && errno == EINTR);
        // Writable only means the attempt ended; SO_ERROR tells how.
        socklen_t t = sizeof erro;
        if (n != 1 || ::getsockopt(s, SOL_SOCKET, SO_ERROR, &erro, &t) != 0)
            erro = ETIMEDOUT;
    }
    ::close(s);
    // A refusal is an answer too: the host was reached, though the port took no connection.
    return erro == 0 || erro == ECONNREFUSED;
}

bool parAtende(int socket, int milissegundos)
{
    // A Unix-domain socket, or one without a peer, gives no network address to try and counts as
    // answering.
    sockaddr_storage par{};
    socklen_t t = sizeof par;
    if (socket < 0 || ::getpeername(socket, reinterpret_cast<sockaddr *>(&par), &t) != 0
        || (par.ss_family != AF_INET && par.ss_family != AF_INET6))
        return true;
    return enderecoAtende(reinterpret_cast<const sockaddr *>(&par), t, milissegundos);
}
