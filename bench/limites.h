#pragma once
// The limits a benchmark program checks, and the process's memory figures some of them
// measure. Each figure over its limit is reported on stderr as it is met and makes the
// program's exit code 2 at the end, after every benchmark has run.
//
// Where the same work can be done the plain way (COPY, pg_dump, pg_restore, pages drawn
// straight to a PDF), the benchmark measures that anchor in the same run and the goal is a
// ratio to it: `comparaComAncora` prints one "ANCORA|" line per figure on stdout (figure,
// anchor, ratio, goal and the machine's load before and after), which scripts/bench.sh gathers
// into one table. Figures without an anchor go out as "FIGURA|" lines through `figura`. The load
// "before" is the one when `inicioMedida` was last called (for every figure of that measurement),
// else when the previous figure was printed (or the program started); a figure taken with more load than the machine has cores
// is marked "!".

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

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
    // The load, before and after, as "before/after", with "!" when either is above the cores.
    struct Carga {
        std::string texto;
        bool acimaDosNucleos = false;
    };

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
        const Carga c = cargaDaMedida();
        std::printf("ANCORA|%s|%.3f %s|%s|%.3f %s|%.2f|%.2f|%s|%s\n", medida, programa, unidade, ancora, valorAncora,
                    unidade, razao, razaoMaxima, c.texto.c_str(), c.acimaDosNucleos ? "!" : "");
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
        const Carga c = cargaDaMedida();
        std::printf("FIGURA|%s|%.3f %s|%.3f %s|%s|%s\n", medida, valor, unidade, limite, unidade, c.texto.c_str(),
                    c.acimaDosNucleos ? "!" : "");
        std::fflush(stdout);
        return verifica(medida, valor, limite, unidade);
    }

    // A measurement starts: its figures give the load now as their "before".
    void inicioMedida()
    {
        m_cargaAntes = cargaMaquina();
        m_antesMarcada = true;
    }

    // The exit code of a run whose benchmarks all ran.
    int resultado() const { return m_excedido ? 2 : 0; }

private:
    Limites() : m_cargaAntes(cargaMaquina()) {}

    // The load before (see inicioMedida) and now; unless marked, now becomes the next figure's
    // "before".
    Carga cargaDaMedida()
    {
        const double agora = cargaMaquina();
        const double nucleos = std::max(1u, std::thread::hardware_concurrency());
        char texto[48];
        std::snprintf(texto, sizeof texto, "%.2f/%.2f", m_cargaAntes, agora);
        const Carga c{texto, m_cargaAntes > nucleos || agora > nucleos};
        if (!m_antesMarcada)
            m_cargaAntes = agora;
        return c;
    }

    bool m_excedido = false;
    double m_cargaAntes = -1;
    bool m_antesMarcada = false;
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
