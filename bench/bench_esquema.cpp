// Cost of the schema pass with ten years of data (12,000 budget rows, 500,000 trip cost-centre
// rows). Limit: 50 ms for the unforced pass on an up-to-date database; a figure over its limit
// makes the exit code 2 once every benchmark has run. Trip saves with their budget effects are
// measured over the trip store in bench_viagens.cpp.
//
// It needs a PostgreSQL 15. By default it starts its own throw-away cluster with
// scripts/pgcluster.sh (initdb into /tmp, private socket, free loopback port) and stops it at
// the end: `scripts/bench.sh` or `build-bench/bench/bench_esquema` needs nothing more. To use a
// cluster already running, point ZELVANI_TEST_CLUSTER at its state file (pgcluster.sh's KEY=VALUE
// lines); the benchmark then makes and drops its own database there.

#include "app/adatabase.h"
#include "util/locale_numerico.h"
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

namespace {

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
    FixaLocaleNumerico();
    benchmark::Initialize(&argc, argv);
    int resultado = 1;
    {
        BaseDadosBench bd(QStringLiteral("zb_esquema"));
        resultado = correBenchmarks(bd.pronta() && povoa(bd.ligacao()));
    }
    benchmark::Shutdown();
    return resultado;
}
