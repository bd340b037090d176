/*
 * Runs a separate reader program on one file, under resource limits, and streams its standard
 * output back through a pipe. The constructor starts the child and the clock; le() is then called
 * until it returns false, and termina() collects the child and says how it ended. One deadline,
 * m_esperaMs from the start, covers both reading and waiting. The destructor kills and collects a
 * child that termina() has not.
 */
#include "movements/leitor_xls_processo.h"

#include "util/runtime_error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void naoArranca(const QString &programa)
{
    throw RuntimeError(ErroNumero::FicheiroNaoEncontrado,
                       QStringLiteral("Não foi possível iniciar o leitor de ficheiros .xls (%1).").arg(programa));
}

void limita(int recurso, rlim_t suave, rlim_t maximo)
{
    const rlimit r{suave, maximo};
    setrlimit(recurso, &r);
}

} // namespace

// The output allowance grows with the input: a minimum of 1000 and 10 per byte let a 50-byte file
// produce 1500 bytes.
ProcessoLeitorXls::ProcessoLeitorXls(const QString &programa, const QString &ficheiro, const LimitesLeitorXls &limites)
    : m_esperaMs(limites.esperaMs)
    , m_saidaMaxima(limites.saidaMinima
                    + limites.saidaPorByte * quint64(std::max<qint64>(QFileInfo(ficheiro).size(), 0)))
{
    if (!QFileInfo(programa).isExecutable())
        naoArranca(programa);
    // Everything the child needs is made before fork: after it, only calls safe in a copy of a
    // threaded process.
    QByteArray prog = QFile::encodeName(programa);
    QByteArray arg = QFile::encodeName(ficheiro);
    char *argv[] = {prog.data(), arg.data(), nullptr};
    const rlim_t memoria = rlim_t(limites.memoria);
    const rlim_t cpu = rlim_t(std::max(1, limites.cpuSegundos));

    int canal[2];
    if (pipe2(canal, O_CLOEXEC) != 0)
        naoArranca(programa);
    m_relogio.start();
    m_pid = fork();
    if (m_pid == 0) {
        const int nulo = open("/dev/null", O_RDONLY);
        // The copy made by dup2 does not inherit O_CLOEXEC, so standard output survives execv
        // while the pipe's own descriptors do not.
        if (nulo < 0 || dup2(nulo, STDIN_FILENO) < 0 || dup2(canal[1], STDOUT_FILENO) < 0)
            _exit(127);
        close_range(3, ~0u, 0);
        sigset_t nenhum; // a mask inherited from this thread would hold back the CPU limit's signal
        sigemptyset(&nenhum);
        sigprocmask(SIG_SETMASK, &nenhum, nullptr);
        limita(RLIMIT_AS, memoria, memoria);
        // The soft limit sends SIGXCPU; the hard one, a second later, kills a child that outlives
        // it.
        limita(RLIMIT_CPU, cpu, cpu + 1);
        limita(RLIMIT_CORE, 0, 0);
        limita(RLIMIT_FSIZE, 0, 0);
        execv(argv[0], argv);
        _exit(127);
    }
    // While the parent held a writing end, read() would never report the end of the output.
    close(canal[1]);
    if (m_pid < 0) {
        close(canal[0]);
        naoArranca(programa);
    }
    m_canal = canal[0];
}

ProcessoLeitorXls::~ProcessoLeitorXls()
{
    if (m_canal >= 0)
        close(m_canal);
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

// m_pid is kept, because the killed child must still be collected by termina() or the destructor.
void ProcessoLeitorXls::mata()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        m_morto = true;
    }
    if (m_canal >= 0) {
        close(m_canal);
        m_canal = -1;
    }
}

// False means the end of the output, an error, a spent deadline or too much output; termina()
// tells the last two apart from a normal end.
bool ProcessoLeitorXls::le(QByteArray &destino)
{
    while (m_canal >= 0) {
        const qint64 resta = m_esperaMs - m_relogio.elapsed();
        if (resta <= 0) {
            m_esgotado = true;
            mata();
            return false;
        }
        pollfd p{m_canal, POLLIN, 0};
        // Waits a second at most, then the loop checks the deadline again.
        const int r = poll(&p, 1, int(std::min<qint64>(resta, 1000)));
        if (r < 0 && errno != EINTR) {
            mata();
            return false;
        }
        if (r <= 0)
            continue;
        char buf[1 << 16];
        const ssize_t n = read(m_canal, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            close(m_canal);
            m_canal = -1;
            return false;
        }
        m_lidos += quint64(n);
        if (m_lidos > m_saidaMaxima) {
            m_excessiva = true;
            mata();
            return false;
        }
        destino.append(buf, n);
        return true;
    }
    return false;
}

// Call once, after le() has returned false: a child blocked on a full pipe would otherwise last
// until the deadline.
ProcessoLeitorXls::Termino ProcessoLeitorXls::termina(int &codigo)
{
    codigo = 0;
    int estado = 0;
    for (;;) {
        // Blocks only after a kill; otherwise it polls, so that the deadline is still noticed.
        const pid_t r = waitpid(m_pid, &estado, m_morto ? 0 : WNOHANG);
        if (r == m_pid)
            break;
        if (r < 0 && errno != EINTR) {
            m_pid = -1;
            return Termino::Sinal;
        }
        if (r == 0 && m_relogio.elapsed() >= m_esperaMs) {
            m_esgotado = true;
            mata();
        } else if (r == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    m_pid = -1;
    // Checked before the status, which would show only the SIGKILL sent by mata().
    if (m_esgotado)
        return Termino::TempoEsgotado;
    if (m_excessiva)
        return Termino::SaidaExcessiva;
    if (WIFSIGNALED(estado)) {
        const int s = WTERMSIG(estado);
        // A SIGKILL this side did not send comes from the hard CPU limit.
        return s == SIGXCPU || (s == SIGKILL && !m_morto) ? Termino::TempoCpu : Termino::Sinal;
    }
    codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return Termino::Normal;
}
