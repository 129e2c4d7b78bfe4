// Ten years of daily values of a portfolio of 100 positions, from the closes in the store: each
// symbol's closes and events read once, every day walked.
#include "analysis/performance.h"
#include "performance_portfolio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_PerformanceTenYears100Positions(benchmark::State& state)
{
    ::setenv("TZ", "America/New_York", 1);
    PerformancePortfolio data;
    for (auto _ : state) {
        PerformanceResult result;
        if (!computePerformance(data.database(), data.connection(), data.store(), data.portfolioId(),
                std::nullopt, data.lastDay(), result)
                 .ok())
            std::abort();
        benchmark::DoNotOptimize(result.figures.timeWeighted);
        state.counters["days"] = static_cast<double>(result.series.size());
    }
}
BENCHMARK(BM_PerformanceTenYears100Positions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
