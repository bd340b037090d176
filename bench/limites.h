#pragma once
// The limits a benchmark program checks, and the process's memory figures some of them
// measure. Each figure over its limit is reported on stderr as it is met and makes the
// program's exit code 2 at the end, after every benchmark has run.
//
// Where the same work can be done the plain way (COPY, pg_dump, pg_restore, pages drawn
// straight to a PDF), the benchmark measures that anchor in the same run and the goal is a
// ratio to it: `comparaComAncora` prints one "ANCORA|" line per figure on stdout (figure,
// anchor, ratio, goal and the machine's load), which scripts/bench.sh gathers into one table.
// Figures without an anchor go out as "FIGURA|" lines through `figura`.

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

// The machine's load average over the last minute (/proc/loadavg), -1 when unreadable: the
// machine may be shared, so every figure is printed beside it.
inline double cargaMaquina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    bool ok = false;
    const double c = f.readAll().split(' ').value(0).toDouble(&ok);
    return ok ? c : -1;
}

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

    // The program's figure beside its anchor measured in the same run; true when the ratio is
    // within `razaoMaxima`. Both figures in `unidade` (the smaller, the better).
    bool comparaComAncora(const char *medida, double programa, const char *ancora, double valorAncora,
                          double razaoMaxima, const char *unidade)
    {
        const double razao = valorAncora > 0 ? programa / valorAncora : 0;
        std::printf("ANCORA|%s|%.3f %s|%s|%.3f %s|%.2f|%.2f|%.2f\n", medida, programa, unidade, ancora, valorAncora,
                    unidade, razao, razaoMaxima, cargaMaquina());
        std::fflush(stdout);
        if (valorAncora <= 0) {
            std::fprintf(stderr, "NO ANCHOR MEASURED: %s (%s)\n", medida, ancora);
            m_excedido = true;
            return false;
        }
        return verifica((std::string(medida) + " / " + ancora).c_str(), razao, razaoMaxima, "x");
    }

    // A figure that has no anchor, with its limit; true when within it.
    bool figura(const char *medida, double valor, double limite, const char *unidade)
    {
        std::printf("FIGURA|%s|%.3f %s|%.3f %s|%.2f\n", medida, valor, unidade, limite, unidade, cargaMaquina());
        std::fflush(stdout);
        return verifica(medida, valor, limite, unidade);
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
