#pragma once
// The limits a benchmark program checks, and the process's memory figures some of them
// measure. Each figure over its limit is reported on stderr as it is met and makes the
// program's exit code 2 at the end, after every benchmark has run.

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

class Limites {
public:
    static Limites &programa()
    {
        static Limites l;
        return l;
    }

    // True when `valor` is within `limite`.
    bool verifica(const char *medida, double valor, double limite, const char *unidade)
    {
        if (valor <= limite)
            return true;
        std::fprintf(stderr, "LIMIT EXCEEDED: %s = %.1f %s (limit %.1f %s)\n", medida, valor, unidade, limite,
                     unidade);
        m_excedido = true;
        return false;
    }

    // The exit code of a run whose benchmarks all ran.
    int resultado() const { return m_excedido ? 2 : 0; }

private:
    bool m_excedido = false;
};

// Runs every benchmark when the data were prepared; the program's exit code.
inline int correBenchmarks(bool preparados)
{
    if (!preparados) {
        std::fprintf(stderr, "could not prepare the database\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    return Limites::programa().resultado();
}

// A figure of this process's /proc/self/status in kB (`campo` as "VmRSS:"), 0 when unreadable.
inline long kbDoProcesso(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // Files of /proc report no size: read them whole.
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(campo))
            return l.mid(qsizetype(std::strlen(campo))).simplified().split(' ').value(0).toLong();
    return 0;
}

// The process's resident memory in kB.
inline long rssKb()
{
    return kbDoProcesso("VmRSS:");
}
