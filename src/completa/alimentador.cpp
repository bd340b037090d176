#include "completa/alimentador.h"

#include "util/memoria_esgotada.h"
#include "util/relatorio_erro.h"
#include "util/runtime_error.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

Alimentador::Alimentador(Le le, Erro erro, bool inteira, QString nome)
    : m_le(std::move(le)), m_erroFonte(std::move(erro)), m_inteira(inteira), m_nome(std::move(nome))
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_erro = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_leitura = fds[0];
    m_escrita = fds[1];
    // A larger pipe keeps the reader busy while the next block is inflated.
    ::fcntl(m_escrita, F_SETPIPE_SZ, 1 << 20);
    m_capacidade = ::fcntl(m_escrita, F_GETPIPE_SZ);
    ::fcntl(m_escrita, F_SETFL, ::fcntl(m_escrita, F_GETFL) | O_NONBLOCK);
}

Alimentador::~Alimentador()
{
    m_desistir = true;
    termina();
    fecha(m_leitura);
}

QString Alimentador::ficheiroLeitura() const { return QStringLiteral("/dev/fd/%1").arg(m_leitura); }

void Alimentador::comeca(std::function<void()> aoFalhar)
{
    fecha(m_leitura);
    m_aoFalhar = std::move(aoFalhar);
    m_thread = std::thread([this] { alimentaProtegido(); });
}

Alimentador::Fim Alimentador::termina()
{
    m_parar = true;
    if (m_thread.joinable())
        m_thread.join();
    fecha(m_escrita);
    return m_fim;
}

void Alimentador::fecha(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The pipe is full. Topped up a page at a time, each page the child takes would wake this
// thread (and cost the child the waking): it is left to half empty itself first.
void Alimentador::esperaEspaco()
{
    int naFila = 0;
    while (!m_parar && m_capacidade > 0 && ::ioctl(m_escrita, FIONREAD, &naFila) == 0 && naFila > m_capacidade / 2) {
        const timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
    }
    pollfd p{m_escrita, POLLOUT, 0};
    ::poll(&p, 1, 100);
}

// False when the child no longer reads.
bool Alimentador::escreve(const char *d, qint64 n)
{
    while (n > 0) {
        if (m_parar)
            return false;
        const ssize_t w = ::write(m_escrita, d, static_cast<size_t>(n));
        if (w > 0) {
            d += w;
            n -= w;
        } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            esperaEspaco();
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            // EPIPE: the child closed its input. The signal is blocked on this thread; take it.
            const timespec zero{0, 0};
            sigset_t s;
            sigemptyset(&s);
            sigaddset(&s, SIGPIPE);
            ::sigtimedwait(&s, nullptr, &zero);
            return false;
        }
    }
    return true;
}

// Nothing leaves the thread: an exception becomes the feeding's end, for the waiter to tell.
void Alimentador::alimentaProtegido()
{
    try {
        alimenta();
        return;
    } catch (const std::bad_alloc &) {
        m_erro = MemoriaEsgotada::ficheiro(m_nome);
        m_numero = 7;
    } catch (const std::exception &e) {
        const ErrorInfo info = ErroDeExcepcao(e);
        m_erro = info.description;
        m_numero = info.number;
    } catch (...) {
        m_erro = QStringLiteral("A leitura de %1 falhou.").arg(m_nome);
    }
    m_fim = Fim::Falhou;
    try {
        if (m_aoFalhar)
            m_aoFalhar();
    } catch (...) {
        // The child is stopped anyway: its input ends when the waiter closes the pipe.
    }
}

void Alimentador::alimenta()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &s, nullptr);
    constexpr qint64 Bloco = 1 << 20;
    QByteArray guardado(Bloco, Qt::Uninitialized), lido(Bloco, Qt::Uninitialized);
    qint64 nGuardado = 0;
    bool cortada = false;
    for (;;) {
        if (m_desistir || (m_desistida && m_desistida())) {
            m_fim = Fim::Cortada;
            return;
        }
        const qint64 n = m_le(lido.data(), Bloco);
        if (n < 0) {
            m_erro = m_erroFonte ? m_erroFonte() : QString();
            m_fim = Fim::Danificada;
            if (!cortada && m_aoFalhar)
                m_aoFalhar();
            return;
        }
        if (!cortada && nGuardado > 0 && !escreve(guardado.constData(), nGuardado)) {
            cortada = true;
            if (!m_inteira) {
                m_fim = Fim::Cortada;
                return;
            }
        }
        if (n == 0)
            break;
        std::swap(guardado, lido);
        nGuardado = n;
    }
    if (!cortada)
        fecha(m_escrita); // the end of the input
    m_fim = Fim::Completa; // read to its end, its checksum verified
}
