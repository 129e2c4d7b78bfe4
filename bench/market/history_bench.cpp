// The first load of ten years of daily closes for 50 symbols from the simulated market started
// in this process, into a new companion store: 50 range requests, parse, one transaction each.
#include "analysis/history_load.h"
#include "market/history_range.h"
#include "store/store.h"
#include "testutil/temp_home.h"
#include "tools/market/market_server.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int64_t kMonday1030 = 1797262200;

void BM_FirstLoadTenYearsFiftySymbols(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh service and store each time: nothing of the walk or the closes is held yet.
        TempHome home;
        sim::ServerConfig config;
        config.clock = [] { return kMonday1030; };
        sim::MarketServer server(config);
        const int port = server.start(0);
        ServiceSettings settings;
        settings.quoteHost = "finance.localhost:" + std::to_string(port);
        std::vector<HeldSymbol> symbols;
        const int32_t today = localDayOf(kMonday1030);
        for (const sim::Instrument& i : server.router().market().instruments())
            if (i.kind == sim::Kind::Stock && symbols.size() < 50)
                symbols.push_back({ i.symbol, today - 3653 });
        Store store;
        if (!store.open(home.file(Store::kFileName), StoreAccess::Create).ok())
            state.SkipWithError("no store");
        HistoryRangeProvider provider;
        provider.setSettings(settings);
        int progressCalls = 0;
        state.ResumeTiming();
        const HistoryLoadOutcome outcome
            = loadHistory(store, provider, symbols, today, [&](const HistoryProgress&) {
                  ++progressCalls;
                  return true;
              });
        state.PauseTiming();
        if (!outcome.ok() || outcome.requests != 50 || progressCalls != 51)
            state.SkipWithError("load failed");
        state.counters["closes"] = outcome.closes;
        server.stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLoadTenYearsFiftySymbols)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
