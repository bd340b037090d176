// From the program's start, by the command users start (pacote/zelvani.in), to its login window
// shown (`zelvani --verifica-entrada`, which ends there), beside a bare Qt dialog with one line edit (dialogo_simples.cpp) started the same way:
// the median of 15 starts of each, taken in turns. Under Xvfb when it is installed (a desktop
// without a compositor), else on the offscreen platform. Limit: 1.5x the bare dialog.

#include "limites.h"
#include "util/locale_numerico.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Vezes = 15;
constexpr double RazaoMaxima = 1.5;

QProcessEnvironment g_ambiente;
QString g_plataforma;

// Milliseconds from the start to the end of one run; negative when it failed.
double corre(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.setProcessEnvironment(g_ambiente);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(programa, argumentos);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e6;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_Arranque(benchmark::State &state)
{
    const QString programa = QStringLiteral(ZELVANI_PROGRAMA);
    const QString dialogo = QStringLiteral(ZELVANI_DIALOGO_SIMPLES);
    for (auto _ : state) {
        Limites::programa().inicioMedida();
        // Each once first, unmeasured: the libraries in the page cache for both.
        corre(programa, {QStringLiteral("--verifica-entrada")});
        corre(dialogo, {});
        std::vector<double> doPrograma, doDialogo;
        for (int i = 0; i < Vezes; ++i) {
            doPrograma.push_back(corre(programa, {QStringLiteral("--verifica-entrada")}));
            doDialogo.push_back(corre(dialogo, {}));
        }
        if (std::any_of(doPrograma.cbegin(), doPrograma.cend(), [](double v) { return v < 0; })
            || std::any_of(doDialogo.cbegin(), doDialogo.cend(), [](double v) { return v < 0; })) {
            state.SkipWithError("a start failed");
            break;
        }
        const double p = mediana(doPrograma), d = mediana(doDialogo);
        state.SetIterationTime(p / 1000);
        state.counters["dialogo_ms"] = d;
        const std::string medida = "start to the login window (" + g_plataforma.toStdString() + ")";
        Limites::programa().comparaComAncora(medida.c_str(), p, "a bare Qt dialog shown", d, RazaoMaxima, "ms");
    }
}
BENCHMARK(BM_Arranque)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FixaLocaleNumerico();
    benchmark::Initialize(&argc, argv);
    g_ambiente = QProcessEnvironment::systemEnvironment();
    QProcess xvfb;
    const QString servidorX = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (!servidorX.isEmpty()) {
        const QString ecra = QStringLiteral(":%1").arg(200 + QCoreApplication::applicationPid() % 50);
        xvfb.start(servidorX, {ecra, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1366x768x24")});
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + ecra.mid(1);
        for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i)
            QThread::msleep(50);
        g_ambiente.insert(QStringLiteral("DISPLAY"), ecra);
        g_ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        g_plataforma = QStringLiteral("Xvfb");
    } else {
        g_ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        g_plataforma = QStringLiteral("offscreen");
    }
    const int resultado = correBenchmarks(true);
    benchmark::Shutdown();
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
    return resultado;
}
