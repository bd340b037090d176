// The trip screen and the trip store on ten years of an office: 100,000 trips, 300,000 legs,
// 500,000 cost-centre rows and 12,000 budget rows, on a durable cluster (fsync on) as an
// office's server is. Limits: the screen opens with every ticket state ticked within 1 s;
// showing a selected trip within 30 ms; saving a trip of 10 legs and 5 centres (log and budget
// effects included), new or stored, the 95th percentile within 50 ms, also over 10,000
// consecutive saves of the same trips; one commit per save, its activity-log lines included
// (counted as commit records in the server's write-ahead log). A figure over its limit makes
// the exit code 2 once every benchmark has run. The screen and the saves are a program login's,
// with the trip screen's right, over TCP, as at a workstation.
//
// Needs a PostgreSQL 15 (see bench_esquema.cpp for how the cluster is found or started).

#include "app/adatabase.h"
#include "lists/grid_view.h"
#include "movements/frm_mov_viagens.h"
#include "movements/viagens_gravacao.h"
#include "util/locale_numerico.h"
#include "util/sessao.h"

#include "apoio_bd.h"
#include "escritorio_dez_anos.h"
#include "limites.h"
#include "viagem_exemplo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr double LimiteAberturaMs = 1000;
constexpr double LimiteMostraMs = 30;
constexpr double LimiteGravacaoP95Ms = 50;
const QString Opcao = QStringLiteral("Movimentos de Viagens");
QString loginBench() { return QStringLiteral("bench%1").arg(QCoreApplication::applicationPid()); }
const QString SenhaBench = QStringLiteral("Bench-Viagens1");
// The cluster's data folder, for its write-ahead log.
QString g_pastaDados;

QString posicaoWal(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT pg_current_wal_insert_lsn()")) && q.next() ? q.value(0).toString() : QString();
}

// The commit records the server wrote between two positions of its write-ahead log: one per
// transaction that changed anything (read-only ones write none); -1 when it cannot be read.
int commitsEntre(const QString &inicio, const QString &fim)
{
    QProcess p;
    p.start(QStringLiteral("/usr/lib/postgresql/15/bin/pg_waldump"),
            {QStringLiteral("-p"), g_pastaDados + QStringLiteral("/pg_wal"), QStringLiteral("-s"), inicio,
             QStringLiteral("-e"), fim, QStringLiteral("-r"), QStringLiteral("Transaction")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "pg_waldump: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    int n = 0;
    for (const QByteArray &l : p.readAllStandardOutput().split('\n'))
        if (l.contains("desc: COMMIT"))
            ++n;
    return n;
}

bool povoa(const QSqlDatabase &db)
{
    if (!povoaEscritorioDezAnos(db))
        return false;
    // Every state ticked in the screen's filter.
    return executa(db, QStringLiteral(
               "INSERT INTO utilconfig_div (utilizador, nomeform, chave, conteudo, tipoconteudo) "
               "SELECT '%1', 'frmMovViagens', 'Estado_' || e, '1', 'String' FROM "
               "(SELECT estadobilhete AS e FROM tabestadosbilhete UNION ALL SELECT '') s").arg(loginBench()));
}

QList<qint32> numerosDasPernas(const QSqlDatabase &db, const QString &processo)
{
    QList<qint32> r;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT numregisto FROM movviagens_linhas WHERE idprocesso = ? ORDER BY numregisto"));
    q.addBindValue(processo);
    q.exec();
    while (q.next())
        r << q.value(0).toInt();
    return r;
}

void BM_AbreEcra(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        frmMovViagens ecra;
        ecra.Carrega();
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        state.counters["viagens"] = ecra.ui().lvwTabela->linhas();
        Limites::programa().verifica("trip screen opens, every state ticked", ms, LimiteAberturaMs, "ms");
    }
}
BENCHMARK(BM_AbreEcra)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_MostraViagem(benchmark::State &state)
{
    frmMovViagens ecra;
    ecra.Carrega();
    GridView *lista = ecra.ui().lvwTabela;
    QRandomGenerator aleatorio(7);
    std::vector<double> tempos;
    for (auto _ : state) {
        lista->seleccionaLinha(1 + int(aleatorio.bounded(quint32(lista->linhas()))), false);
        QElapsedTimer t;
        t.start();
        ecra.MostraViagemSeleccionada();
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        tempos.push_back(ms);
    }
    const double media = std::accumulate(tempos.begin(), tempos.end(), 0.0) / double(tempos.size());
    state.counters["media_ms"] = media;
    state.counters["p95_ms"] = percentil(tempos, 0.95);
    Limites::programa().verifica("showing a selected trip (mean)", media, LimiteMostraMs, "ms");
}
BENCHMARK(BM_MostraViagem)->Unit(benchmark::kMillisecond)->Iterations(500)->UseManualTime();

void BM_GravaNovaViagem(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    std::vector<double> tempos;
    int i = 0;
    for (auto _ : state) {
        const ViagemDados d = viagemExemplo(i++);
        QElapsedTimer t;
        t.start();
        try {
            Viagens::GravaViagemCompleta(db, Opcao, loginBench(), Viagens::NovoRegisto, d);
        } catch (const RuntimeError &e) {
            state.SkipWithError(qPrintable(e.info().description));
            break;
        }
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        tempos.push_back(ms);
    }
    const double media = std::accumulate(tempos.begin(), tempos.end(), 0.0) / double(tempos.size());
    state.counters["media_ms"] = media;
    state.counters["p95_ms"] = percentil(tempos, 0.95);
    state.counters["carga"] = cargaMaquina();
    Limites::programa().figura("saving a new trip, 10 legs and 5 centres (p95)", percentil(tempos, 0.95),
                               LimiteGravacaoP95Ms, "ms");
}
BENCHMARK(BM_GravaNovaViagem)->Unit(benchmark::kMillisecond)->Iterations(300)->UseManualTime();

// The same ten trips saved again and again, as stored (legs by their numbers): dead row
// versions must not pile up under the budget sums.
constexpr int Gravacoes = 10000;

void BM_GravaViagemGuardada(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    std::vector<QString> processos;
    std::vector<QList<qint32>> numeros;
    for (int k = 0; k < 10; ++k) {
        const QString p = Viagens::GravaViagemCompleta(db, Opcao, loginBench(), Viagens::NovoRegisto, viagemExemplo(k));
        processos.push_back(p);
        numeros.push_back(numerosDasPernas(db, p));
    }
    std::vector<double> tempos;
    tempos.reserve(Gravacoes);
    int i = 0;
    for (auto _ : state) {
        const int k = i % 10;
        const ViagemDados d = viagemExemplo(k + i / 10 % 3, numeros[std::size_t(k)]);
        ++i;
        QElapsedTimer t;
        t.start();
        try {
            Viagens::GravaViagemCompleta(db, Opcao, loginBench(), processos[std::size_t(k)], d);
        } catch (const RuntimeError &e) {
            state.SkipWithError(qPrintable(e.info().description));
            break;
        }
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        tempos.push_back(ms);
    }
    if (tempos.empty())
        return;
    const double media = std::accumulate(tempos.begin(), tempos.end(), 0.0) / double(tempos.size());
    const std::vector<double> primeiros(tempos.begin(), tempos.begin() + std::min<std::size_t>(1000, tempos.size()));
    const std::vector<double> ultimos(tempos.end() - std::min<std::size_t>(1000, tempos.size()), tempos.end());
    state.counters["media_ms"] = media;
    state.counters["p95_ms"] = percentil(tempos, 0.95);
    state.counters["p95_primeiros_1000_ms"] = percentil(primeiros, 0.95);
    state.counters["p95_ultimos_1000_ms"] = percentil(ultimos, 0.95);
    state.counters["carga"] = cargaMaquina();
    Limites::programa().figura("10,000 saves of the same trips (p95)", percentil(tempos, 0.95), LimiteGravacaoP95Ms,
                               "ms");
}
BENCHMARK(BM_GravaViagemGuardada)->Unit(benchmark::kMillisecond)->Iterations(Gravacoes)->UseManualTime();

// The commits one save makes, new and stored, read from the write-ahead log.
void BM_CommitsPorGravacao(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    constexpr int Vezes = 20;
    int novas = -1, guardadas = -1;
    for (auto _ : state) {
        QString inicio = posicaoWal(db);
        QString processo;
        for (int i = 0; i < Vezes; ++i)
            processo = Viagens::GravaViagemCompleta(db, Opcao, loginBench(), Viagens::NovoRegisto, viagemExemplo(7000 + i));
        novas = commitsEntre(inicio, posicaoWal(db));
        const QList<qint32> numeros = numerosDasPernas(db, processo);
        inicio = posicaoWal(db);
        for (int i = 0; i < Vezes; ++i)
            Viagens::GravaViagemCompleta(db, Opcao, loginBench(), processo, viagemExemplo(7000 + i % 3, numeros));
        guardadas = commitsEntre(inicio, posicaoWal(db));
        state.SetIterationTime(1);
    }
    if (novas < 0 || guardadas < 0) {
        state.SkipWithError("the write-ahead log could not be read");
        Limites::programa().verifica("commits per save read from the write-ahead log", 1, 0, "");
        return;
    }
    state.counters["commits_nova"] = double(novas) / Vezes;
    state.counters["commits_guardada"] = double(guardadas) / Vezes;
    Limites::programa().figura("commits per save of a new trip", double(novas) / Vezes, 1, "commits");
    Limites::programa().figura("commits per save of a stored trip", double(guardadas) / Vezes, 1, "commits");
}
BENCHMARK(BM_CommitsPorGravacao)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    benchmark::Initialize(&argc, argv);
    {
        // In the program the main window is up before any screen opens: Qt's fonts and style
        // are loaded by then, and are no part of opening the trip screen.
        QWidget janela;
        janela.show();
        QCoreApplication::processEvents();
    }
    int resultado = 1;
    {
        BaseDadosBench bd(QStringLiteral("zb_viagens"));
        g_pastaDados = bd.pastaDados();
        QElapsedTimer t;
        t.start();
        const QString ecra = ChaveEcra(QStringLiteral("frmMovViagens"), Opcao);
        const bool pronta = bd.pronta() && povoa(bd.ligacao())
                            && bd.criaLoginComDireitos(loginBench(), SenhaBench,
                                                       {ecra, ChaveBotao(ecra, QStringLiteral("cmdGravar"))})
                            && bd.entraComo(loginBench(), SenhaBench);
        std::fprintf(stderr, "database prepared in %.1f s\n", t.nsecsElapsed() / 1e9);
        resultado = correBenchmarks(pronta);
    }
    benchmark::Shutdown();
    return resultado;
}
