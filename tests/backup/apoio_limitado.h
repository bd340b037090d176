#pragma once
// Runs a piece of work in a child process with a memory limit and a time limit that only
// catches a hang, and gives back what it said with the time and memory it took, so a hostile
// file's cost is measured without ever putting the test itself at risk.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <functional>
#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A sanitizer keeps freed memory aside and maps its own: an address-space limit would stop it,
// not the work.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define APOIO_LIMITADO_SANITIZADOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define APOIO_LIMITADO_SANITIZADOR 1
#endif
#endif

namespace apoio_limitado {

struct Medida {
    QString saida;       // what the work returned, "<sem memória>" or "<parado>"
    double segundos = 0; // wall time, fork to reap
    long memoriaKb = 0;  // the child's resident peak beyond what it held when the work began
};

// A field of /proc/self/status in kB ("VmRSS", "VmSize").
inline long statusKb(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefixo = QByteArray(campo) + ':';
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(prefixo))
            return l.mid(prefixo.size()).trimmed().split(' ').first().toLong();
    return 0;
}

// `trabalho` in a child whose address space may grow by `memoria` bytes at most and that is
// stopped after `segundos`.
inline Medida corre(const std::function<QString()> &trabalho, qint64 memoria = qint64(64) << 20, int segundos = 120)
{
    Medida m;
    int tubo[2];
    if (pipe(tubo) != 0)
        return m;
    QElapsedTimer relogio;
    relogio.start();
    const pid_t pid = fork();
    if (pid == 0) {
        close(tubo[0]);
#ifndef APOIO_LIMITADO_SANITIZADOR
        const rlim_t limite = static_cast<rlim_t>(statusKb("VmSize")) * 1024 + static_cast<rlim_t>(memoria);
        const rlimit l{limite, limite};
        setrlimit(RLIMIT_AS, &l);
#else
        (void)memoria;
#endif
        alarm(static_cast<unsigned>(segundos));
        const long antes = statusKb("VmRSS");
        QByteArray r;
        try {
            r = trabalho().toUtf8();
        } catch (const std::bad_alloc &) {
            r = "<sem memória>";
        }
        r.prepend(QByteArray::number(qMax(0L, statusKb("VmHWM") - antes)) + '\n');
        for (qsizetype feito = 0; feito < r.size();) {
            const ssize_t n = write(tubo[1], r.constData() + feito, static_cast<size_t>(r.size() - feito));
            if (n <= 0)
                break;
            feito += n;
        }
        _exit(0);
    }
    close(tubo[1]);
    QByteArray saida;
    char bloco[4096];
    for (ssize_t n; (n = read(tubo[0], bloco, sizeof bloco)) > 0;)
        saida.append(bloco, n);
    close(tubo[0]);
    int estado = 0;
    waitpid(pid, &estado, 0);
    m.segundos = static_cast<double>(relogio.nsecsElapsed()) / 1e9;
    const qsizetype fim = saida.indexOf('\n');
    m.memoriaKb = saida.left(fim).toLong();
    m.saida = WIFEXITED(estado) && fim >= 0 ? QString::fromUtf8(saida.mid(fim + 1)) : QStringLiteral("<parado>");
    return m;
}

} // namespace apoio_limitado
