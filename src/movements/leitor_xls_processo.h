#pragma once
// The process that reads an .xls for LeitorFolha (zelvani_leitor_xls), started with limits on
// its memory, CPU time and file writes, its output read through a pipe against a wall-clock
// deadline. The destructor kills and reaps a process still running, so that no failure of the
// caller leaves it behind.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <sys/types.h>

struct LimitesLeitorXls {
    // Address space. The reader holds no cell, only the shared texts: a 100 MB sheet of
    // 65,536 x 26 distinct texts needs under 128 MB; and at this limit no file at all can make
    // it hold the 150 MB that a hostile file is allowed.
    quint64 memoria = quint64(144) << 20;
    int cpuSegundos = 10; // that sheet, or as many numbers and dates, takes about a second
    int esperaMs = 90000;                 // wall clock, for a process that neither works nor ends
    quint64 saidaMinima = quint64(64) << 20; // output allowed whatever the file's size...
    quint64 saidaPorByte = 8;                // ...and this much per byte of the file beyond it
};

class ProcessoLeitorXls {
public:
    enum class Termino { Normal, Sinal, TempoCpu, TempoEsgotado, SaidaExcessiva };

    // Raises RuntimeError when the program cannot be started.
    ProcessoLeitorXls(const QString &programa, const QString &ficheiro, const LimitesLeitorXls &limites);
    ~ProcessoLeitorXls();
    ProcessoLeitorXls(const ProcessoLeitorXls &) = delete;
    ProcessoLeitorXls &operator=(const ProcessoLeitorXls &) = delete;

    // Appends what the process wrote since the last call, waiting until there is some. False
    // once its output has ended or a limit stopped it (termina() then says how).
    bool le(QByteArray &destino);
    // Waits for the end of the process (within the deadline). Normal with the exit code, or
    // how it was stopped.
    Termino termina(int &codigo);

private:
    void mata();

    pid_t m_pid = -1;
    int m_canal = -1;
    QElapsedTimer m_relogio;
    int m_esperaMs;
    quint64 m_saidaMaxima;
    quint64 m_lidos = 0;
    bool m_esgotado = false;
    bool m_excessiva = false;
    bool m_morto = false;
};
