// Cost of the budget recompute of one trip save, and of the schema pass, with ten years of data
// (12,000 budget rows, 500,000 trip cost-centre rows). Limits: 20 ms per trip save (mean of the
// first and of the last thousand), 50 ms for the unforced pass on an up-to-date database; a
// figure over its limit makes the exit code 2 once every benchmark has run.
//
// It needs a PostgreSQL 15. By default it starts its own throw-away cluster with
// scripts/pgcluster.sh (initdb into /tmp, private socket, free loopback port) and stops it at
// the end: `scripts/bench.sh` or `build-bench/bench/bench_esquema` needs nothing more. To use a
// cluster already running, point ZELVANI_TEST_CLUSTER at its state file (pgcluster.sh's KEY=VALUE
// lines); the benchmark then makes and drops its own database there.

#include "app/adatabase.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "apoio_bd.h"
#include "limites.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr double LimiteGravacaoMs = 20;
constexpr double LimitePassagemMs = 50;

// Ten years of 100 cost centres: budgets for every month, about 42 trip rows per budget.
bool povoa(const QSqlDatabase &db)
{
    if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
        return false;
    return executa(db, QStringLiteral(
               "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
               "SELECT lpad((g / 3)::text, 10, '0'), 'C' || lpad((g % 100)::text, 3, '0'), "
               "(2015 + (g / 1200) % 10)::text, lpad((1 + (g / 100) % 12)::text, 2, '0'), 100, (g % 1000) / 10.0, 'N' "
               "FROM generate_series(0, 499999) g"))
           && executa(db, QStringLiteral(
                  "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) "
                  "SELECT 'C' || lpad(c::text, 3, '0'), y::text, lpad(m::text, 2, '0'), 10000, 0 "
                  "FROM generate_series(0, 99) c, generate_series(2015, 2024) y, generate_series(1, 12) m"))
           && executa(db, QStringLiteral("ANALYZE"));
}

// One trip save as the trip store does it: its rows marked, the new split written, the marked
// rows purged, all in one transaction serialised on Locker. The same trip is saved again and
// again, so its dead row versions pile up until autovacuum comes: the first and the last
// thousand saves are reported apart (mean per save), and the last is held to the limit.
constexpr int Gravacoes = 3000;
constexpr int Lote = 1000;

void BM_GravacaoViagem(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    QSqlQuery marca(db), insere(db), purga(db), locker(db);
    marca.prepare(QStringLiteral("UPDATE movviagens_ccustos SET eliminar = 'S' WHERE idprocesso = ?"));
    insere.prepare(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, "
                                  "eliminar) VALUES (?, ?, '2020', '05', 50, ?, 'N')"));
    purga.prepare(QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = ? AND eliminar = 'S'"));
    locker.prepare(QStringLiteral("UPDATE locker SET descricao = ?"));
    const QString processo = QStringLiteral("B000000001");
    std::vector<double> tempos;
    tempos.reserve(Gravacoes);
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        executa(db, QStringLiteral("BEGIN"));
        locker.addBindValue(processo);
        locker.exec();
        marca.addBindValue(processo);
        marca.exec();
        for (const char *cc : {"C007", "C042"}) {
            insere.addBindValue(processo);
            insere.addBindValue(QString::fromLatin1(cc));
            insere.addBindValue(QString::number(100 + (i++ % 50)));
            if (!insere.exec())
                state.SkipWithError(qPrintable(insere.lastError().text()));
        }
        purga.addBindValue(processo);
        purga.exec();
        executa(db, QStringLiteral("COMMIT"));
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        tempos.push_back(s);
    }
    if (tempos.size() < std::size_t(2 * Lote))
        return;
    const auto media = [](auto de, auto ate) { return std::accumulate(de, ate, 0.0) / double(ate - de) * 1000; };
    const double primeiros = media(tempos.begin(), tempos.begin() + Lote);
    const double ultimos = media(tempos.end() - Lote, tempos.end());
    state.counters["primeiros_1000_ms"] = primeiros;
    state.counters["ultimos_1000_ms"] = ultimos;
    Limites::programa().verifica("trip save, first thousand", primeiros, LimiteGravacaoMs, "ms");
    Limites::programa().verifica("trip save, last thousand", ultimos, LimiteGravacaoMs, "ms");
}
BENCHMARK(BM_GravacaoViagem)->Unit(benchmark::kMillisecond)->Iterations(Gravacoes)->UseManualTime();

// The login's check on an up-to-date database.
void BM_PassagemNaoForcada(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (ADataBase::ActualizaEstrutura(db, false).estado != ADataBase::EstadoEstrutura::Actualizada)
            state.SkipWithError("pass not up to date");
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        total += s * 1000;
        ++n;
    }
    if (n > 0)
        Limites::programa().verifica("unforced schema pass", total / n, LimitePassagemMs, "ms");
}
BENCHMARK(BM_PassagemNaoForcada)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();

// For information: the forced pass (menu entry), which recomputes every budget row once.
void BM_PassagemForcada(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    for (auto _ : state)
        if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
            state.SkipWithError("forced pass failed");
}
BENCHMARK(BM_PassagemForcada)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    int resultado = 1;
    {
        BaseDadosBench bd(QStringLiteral("zb_esquema"));
        resultado = correBenchmarks(bd.pronta() && povoa(bd.ligacao()));
    }
    benchmark::Shutdown();
    return resultado;
}
