#pragma once
// A child process's address space limited to what it uses now plus a margin, so that the work
// that follows runs out of memory as a large file would on a small machine.

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>

namespace apoio {

// The address space in use now, in bytes (0 when unknown).
inline rlim_t espacoEmUso()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith("VmSize:"))
            return rlim_t(linha.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}

// False when the limit could not be set.
inline bool limitaEspaco(int folgaMb)
{
    const rlim_t limite = espacoEmUso() + rlim_t(folgaMb) * 1024 * 1024;
    const rlimit l{limite, limite};
    return setrlimit(RLIMIT_AS, &l) == 0;
}

} // namespace apoio
