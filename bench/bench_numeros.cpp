// Cost of showing an amount and of reading a shown amount back: a screen that loads many
// rows calls both once per amount.
#include "util/ediv.h"
#include "util/numeros.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

const Moeda Valores[] = {
    Moeda::deBruto(12345678912), Moeda::deBruto(-15000), Moeda::deBruto(9999950), Moeda::deBruto(0),
    Moeda::deBruto(7), Moeda::deBruto(-9223372036854775807LL), Moeda::deBruto(100000000), Moeda::deBruto(123),
};

void BM_FDNum(benchmark::State &state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EDiv::FDNum(Valores[i++ % std::size(Valores)], 2));
    }
}
BENCHMARK(BM_FDNum);

void BM_TextoParaMoeda(benchmark::State &state)
{
    QStringList textos;
    for (const Moeda v : Valores)
        textos << EDiv::FDNum(v, 2);
    textos << QStringLiteral(" 12abc") << QStringLiteral("2,5E2") << QString();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextoParaMoeda(textos.at(qsizetype(i++ % std::size_t(textos.size())))));
    }
}
BENCHMARK(BM_TextoParaMoeda);

} // namespace

BENCHMARK_MAIN();
