// Workstations saving new trips at the same time, on ten years of an office and a durable
// cluster: 1, 10 and 40 savers, each on its own connection, each saving trips of 10 legs and 5
// centres back to back for a while. Goals: with 40 savers at least as many saves per second as
// with one (the anchor), and the 95th percentile of a save within 25 times the one-saver one.
// After each run the numbers handed out are checked (every save got its own, with no gap), and
// so are the budgets of the month the trips count to (each the sum of its trips).
//
// Needs a PostgreSQL 15 (see bench_esquema.cpp for how the cluster is found or started).

#include "app/numeracao_preparada.h"
#include "movements/viagens_gravacao.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include "apoio_bd.h"
#include "escritorio_dez_anos.h"
#include "limites.h"
#include "orcamentos_somados.h"
#include "viagem_exemplo.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString Opcao = QStringLiteral("Movimentos de Viagens");
constexpr double SegundosPorCorrida = 10;
constexpr double RazaoP95Maxima = 25;

constexpr int MaisGravadores = 40;
// The company database; each saver a program login of its own over TCP, as a workstation.
const BaseDadosBench *g_bd = nullptr;
QString loginGravador(int g) { return QStringLiteral("bench%1_%2").arg(QCoreApplication::applicationPid()).arg(g); }
const QString SenhaGravadores = QStringLiteral("Gravador-1");

struct Corrida {
    int gravacoes = 0;
    int falhas = 0;
    double porSegundo = 0;
    double p50 = 0, p95 = 0, pior = 0;
    QString cargaAntes, cargaDepois;
    bool numeracaoCerta = false;
    bool orcamentosCertos = false;
};

// The highest trip number stored.
qint64 maiorNumero(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT COALESCE(max(idprocesso::text::bigint), 0) FROM movviagens")) && q.next()
               ? q.value(0).toLongLong()
               : -1;
}

// Every number above `antes` belongs to one trip and they run on without a gap: `gravacoes` of them.
bool numeracaoSemFalhas(const QSqlDatabase &db, qint64 antes, int gravacoes)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*), count(DISTINCT idprocesso::text), "
                               "COALESCE(min(idprocesso::text::bigint), 0), COALESCE(max(idprocesso::text::bigint), 0) "
                               "FROM movviagens WHERE idprocesso::text::bigint > %1")
                    .arg(antes))
        || !q.next())
        return false;
    const qint64 n = q.value(0).toLongLong(), distintos = q.value(1).toLongLong();
    const qint64 menor = q.value(2).toLongLong(), maior = q.value(3).toLongLong();
    const bool certa = n == gravacoes && distintos == n && (n == 0 || (menor == antes + 1 && maior == antes + n));
    if (!certa)
        std::fprintf(stderr, "numbering after the run: %lld trips, %lld numbers, from %lld to %lld, %d saves\n",
                     n, distintos, menor, maior, gravacoes);
    return certa;
}

// Every budget row of the month the savers wrote carries the sum of its trips' centre rows.
bool orcamentosCertos(const QSqlDatabase &db)
{
    const qint64 errados = orcamentosErrados(db, QStringLiteral("o.ano = '2024' AND o.mes = '06'"));
    if (errados != 0)
        std::fprintf(stderr, "budgets after the run: %lld rows not the sum of their trips\n", errados);
    return errados == 0;
}

Corrida corre(int gravadores)
{
    const QSqlDatabase principal = QSqlDatabase::database(LigacaoGeral);
    // Each run from the same start: what the runs before wrote vacuumed and counted, and their
    // dirty pages written out, so that the server's own vacuum and analysis of the runs before
    // (its launcher visits the database once a minute) do not run beside this one's savers.
    QSqlQuery(principal).exec(QStringLiteral("VACUUM (ANALYZE) movviagens, movviagens_linhas, movviagens_ccustos, "
                                             "movcentrocustosorc, movdocumentos, loggeral, locker"));
    QSqlQuery(principal).exec(QStringLiteral("CHECKPOINT"));
    const qint64 antes = maiorNumero(principal);
    Corrida r;
    r.cargaAntes = QString::number(cargaMaquina(), 'f', 2);
    std::mutex m;
    std::vector<double> tempos;
    std::atomic<int> prontos{0};
    std::atomic<bool> parte{false};
    std::atomic<int> parados{0};
    QElapsedTimer relogio;
    std::vector<std::thread> fios;
    for (int g = 0; g < gravadores; ++g)
        fios.emplace_back([&, g] {
            const QString nome = QStringLiteral("gravador_%1").arg(g);
            std::vector<double> meus;
            int falhas = 0;
            {
                QSqlDatabase db = g_bd->pelaRede(nome, loginGravador(g), SenhaGravadores);
                if (!db.open())
                    std::fprintf(stderr, "saver %d: %s\n", g, qPrintable(db.lastError().text()));
                // As the program's login leaves its connection: readied for new trips.
                NumeracaoPreparada::prepara(db);
                ++prontos;
                while (!parte)
                    std::this_thread::yield();
                int i = 0;
                while (db.isOpen() && relogio.nsecsElapsed() / 1e9 < SegundosPorCorrida) {
                    const int semente = g * 100003 + i++;
                    const ViagemDados d = viagemExemplo(semente, {}, semente);
                    QElapsedTimer t;
                    t.start();
                    try {
                        Viagens::GravaViagemCompleta(db, Opcao, loginGravador(g), Viagens::NovoRegisto, d);
                        meus.push_back(t.nsecsElapsed() / 1e6);
                    } catch (const RuntimeError &e) {
                        ++falhas;
                        std::fprintf(stderr, "saver %d: %s\n", g, qPrintable(e.info().description));
                    }
                }
                // Sessions end once every saver has stopped: forty ending within a few
                // milliseconds slow the saves still under way, and the run is over by then.
                ++parados;
                while (parados < gravadores)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                db.close();
            }
            QSqlDatabase::removeDatabase(nome);
            const std::lock_guard<std::mutex> l(m);
            tempos.insert(tempos.end(), meus.begin(), meus.end());
            r.falhas += falhas;
        });
    while (prontos < gravadores)
        std::this_thread::yield();
    relogio.start();
    parte = true;
    for (std::thread &f : fios)
        f.join();
    const double segundos = relogio.nsecsElapsed() / 1e9;
    r.cargaDepois = QString::number(cargaMaquina(), 'f', 2);
    r.gravacoes = int(tempos.size());
    r.porSegundo = double(r.gravacoes) / segundos;
    r.p50 = percentil(tempos, 0.5);
    r.p95 = percentil(tempos, 0.95);
    r.pior = tempos.empty() ? 0 : *std::max_element(tempos.begin(), tempos.end());
    r.numeracaoCerta = numeracaoSemFalhas(principal, antes, r.gravacoes);
    r.orcamentosCertos = orcamentosCertos(principal);
    return r;
}

std::map<int, Corrida> g_corridas;

void imprimeTabela()
{
    std::printf("\nSavers at once (new trips of 10 legs and 5 centres, back to back for %.0f s):\n", SegundosPorCorrida);
    std::printf("%7s %8s %9s %9s %9s %9s %7s %10s %8s  %s\n", "savers", "saves", "saves/s", "p50 ms", "p95 ms",
                "worst ms", "failed", "numbering", "budgets", "load before/after");
    for (const auto &[n, r] : g_corridas)
        std::printf("%7d %8d %9.1f %9.1f %9.1f %9.1f %7d %10s %8s  %s/%s\n", n, r.gravacoes, r.porSegundo, r.p50,
                    r.p95, r.pior, r.falhas, r.numeracaoCerta ? "ok" : "WRONG", r.orcamentosCertos ? "ok" : "WRONG",
                    qPrintable(r.cargaAntes), qPrintable(r.cargaDepois));
    std::fflush(stdout);
}

void BM_GravadoresSimultaneos(benchmark::State &state)
{
    const int gravadores = int(state.range(0));
    for (auto _ : state) {
        Limites::programa().inicioMedida();
        const Corrida r = corre(gravadores);
        state.SetIterationTime(SegundosPorCorrida);
        state.counters["gravacoes_s"] = r.porSegundo;
        state.counters["p95_ms"] = r.p95;
        state.counters["falhas"] = r.falhas;
        g_corridas[gravadores] = r;
        Limites::programa().verifica("saves that failed", r.falhas, 0, "saves");
        Limites::programa().verifica("numbering after the run: gaps or duplicates", r.numeracaoCerta ? 0 : 1, 0, "");
        Limites::programa().verifica("budgets after the run: not the sum of their trips", r.orcamentosCertos ? 0 : 1, 0,
                                     "");
        if (gravadores == 1)
            continue;
        const Corrida &um = g_corridas[1];
        const std::string n = std::to_string(gravadores);
        Limites::programa().comparaComAncora(("time per save, " + n + " savers at once").c_str(),
                                             1000 / std::max(r.porSegundo, 1e-9), "time per save, 1 saver",
                                             1000 / std::max(um.porSegundo, 1e-9), 1, "ms");
        Limites::programa().comparaComAncora(("save p95, " + n + " savers at once").c_str(), r.p95,
                                             "save p95, 1 saver", um.p95, RazaoP95Maxima, "ms");
        if (gravadores == MaisGravadores)
            imprimeTabela();
    }
}
BENCHMARK(BM_GravadoresSimultaneos)->Arg(1)->Arg(10)->Arg(MaisGravadores)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return correSobreBaseDados(argc, argv, QStringLiteral("zb_simultaneas"), [](BaseDadosBench &bd) {
        g_bd = &bd;
        for (int g = 0; g < MaisGravadores; ++g)
            if (!bd.criaLogin(loginGravador(g), SenhaGravadores))
                return false;
        // Vacuumed, counted and written out before the runs: neither the server's vacuum and
        // analysis of ten years just loaded nor their checkpoint runs beside the savers.
        return povoaEscritorioDezAnos(bd.ligacao()) && executa(bd.ligacao(), QStringLiteral("VACUUM (ANALYZE)"))
               && executa(bd.ligacao(), QStringLiteral("CHECKPOINT"));
    });
}
