// Cost of one stored-date or stored-time conversion: a screen loading 100,000 rows calls
// them for every cell.
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/regionais.h"

#include <benchmark/benchmark.h>

namespace {

// Times single EDiv calls on dates and times given as stored text, displayed text, bare digits or
// QDateTime values. Each benchmark first installs its regional settings through regionais, then
// builds its EDiv and its input outside the loop, so that only the conversion is timed. The
// settings are shared by the whole program and stay until replaced, so a benchmark that skipped
// this step would run under those of the one before. The month-first set is the Portuguese one
// with three fields changed.
DefRegionais mesDiaAno()
{
    DefRegionais r = DefRegionais::portugal();
    r.FormatoDataCurta = QStringLiteral("MM/dd/yyyy");
    r.SeparadorData = QStringLiteral("/");
    r.FormatoHora = QStringLiteral("h:mm:ss tt");
    return r;
}

// Runs with the day-first values (argument 0) or the month-first 12-hour ones (1).
void regionais(const benchmark::State &state)
{
    DefRegionais::definir(state.range(0) == 0 ? DefRegionais::portugal() : mesDiaAno());
}

void BM_GData(benchmark::State &state)
{
    regionais(state);
    EDiv ediv;
    const QString amd = QStringLiteral("2024-03-15");
    for (auto _ : state)
        benchmark::DoNotOptimize(ediv.GData(amd));
}
BENCHMARK(BM_GData)->Arg(0)->Arg(1);

void BM_PData_display(benchmark::State &state)
{
    regionais(state);
    EDiv ediv;
    // The text has to follow the settings in force: 15 March is written 15-03-2024 for argument 0
    // and 03/15/2024 for argument 1.
    const QVariant texto(state.range(0) == 0 ? QStringLiteral("15-03-2024") : QStringLiteral("03/15/2024"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ediv.PData(texto, false, false));
}
BENCHMARK(BM_PData_display)->Arg(0)->Arg(1);

void BM_PData_stored(benchmark::State &state)
{
    regionais(state);
    EDiv ediv;
    // The stored form is year first whatever the settings, so both arguments use the same text and
    // their figures compare directly.
    const QVariant texto(QStringLiteral("2024-03-15"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ediv.PData(texto, false, false));
}
BENCHMARK(BM_PData_stored)->Arg(0)->Arg(1);

void BM_PData_value(benchmark::State &state)
{
    regionais(state);
    EDiv ediv;
    // A QDateTime inside the variant, unlike the text cases, leaves no string to parse.
    const QVariant valor(QDateTime(QDate(2024, 3, 15), QTime(10, 30), Qt::UTC));
    for (auto _ : state)
        benchmark::DoNotOptimize(ediv.PData(valor, false, false));
}
BENCHMARK(BM_PData_value)->Arg(0);

// Typed digits take the long way (order, split, today's parts, calendar check).
void BM_PData_digits(benchmark::State &state)
{
    regionais(state);
    EDiv ediv;
    // Day, month and year without separators, 15 03 2024, in the day-first order of argument 0,
    // the only one registered.
    const QVariant texto(QStringLiteral("15032024"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ediv.PData(texto, false, false));
}
BENCHMARK(BM_PData_digits)->Arg(0);

void BM_GHora(benchmark::State &state)
{
    regionais(state);
    EDiv ediv;
    const QVariant hms(QStringLiteral("14:30:15"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ediv.GHora(hms, true));
}
BENCHMARK(BM_GHora)->Arg(0)->Arg(1);

void BM_GHora_dateTime(benchmark::State &state)
{
    regionais(state);
    EDiv ediv;
    // Date and time in a single text, where BM_GHora gives the time alone.
    const QVariant texto(QStringLiteral("2024-03-15 14:30:15"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ediv.GHora(texto, false));
}
BENCHMARK(BM_GHora_dateTime)->Arg(0);

void BM_PHora(benchmark::State &state)
{
    regionais(state);
    EDiv ediv;
    // Both texts are the same time of day, 14:30:15, written for the 24-hour and the 12-hour
    // settings.
    const QVariant texto(state.range(0) == 0 ? QStringLiteral("14:30:15") : QStringLiteral("2:30:15 PM"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ediv.PHora(texto, true, false));
}
BENCHMARK(BM_PHora)->Arg(0)->Arg(1);

void BM_PHora_value(benchmark::State &state)
{
    regionais(state);
    EDiv ediv;
    const QVariant valor(QDateTime(QDate(2024, 3, 15), QTime(14, 30, 15), Qt::UTC));
    for (auto _ : state)
        benchmark::DoNotOptimize(ediv.PHora(valor, false, false));
}
BENCHMARK(BM_PHora_value)->Arg(0);

} // namespace

// Supplies main with the library's own argument handling; the figures are reported and not checked
// against a limit.
BENCHMARK_MAIN();
