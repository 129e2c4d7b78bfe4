// The companion store: a large download of daily closes, reading one symbol's ten years, and
// opening the store as a command does. BENCH_FOLDER=DIR keeps the stores in DIR.
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kSymbols = 400;
constexpr int kDays = 2520; // ten years of trading days
constexpr int64_t kRows = 1'000'000;

std::string benchFolder()
{
    static const std::string folder = [] {
        if (const char* given = std::getenv("BENCH_FOLDER"))
            return std::string(given) + "/";
        std::string pattern = (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data())) + "/";
    }();
    return folder;
}

std::string symbolName(int i)
{
    return "S" + std::to_string(i);
}

// `rows` closes over as many symbols of kDays days as they fill.
std::vector<SymbolCloses> closes(int64_t rows)
{
    std::vector<SymbolCloses> batch;
    for (int s = 0; rows > 0; ++s) {
        SymbolCloses series { symbolName(s), {} };
        for (int day = 0; day < kDays && rows > 0; ++day, --rows)
            series.closes.push_back({ 15000 + day, 10'000'000 + (s * 7919 + day * 104729) % 5'000'000 });
        batch.push_back(std::move(series));
    }
    return batch;
}

// A store of ten years of closes for kSymbols symbols, made once.
const std::string& filledStore()
{
    static const std::string path = [] {
        const std::string file = benchFolder() + "filled.sqlite";
        std::filesystem::remove(file);
        Store store;
        store.open(file, StoreAccess::Create);
        store.putDailyCloses(closes(int64_t { kSymbols } * kDays));
        return file;
    }();
    return path;
}

void BM_InsertMillionDailyCloses(benchmark::State& state)
{
    const std::vector<SymbolCloses> batch = closes(kRows);
    const std::string file = benchFolder() + "insert.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(file);
        Store store;
        store.open(file, StoreAccess::Create);
        state.ResumeTiming();
        const StoreStatus status = store.putDailyCloses(batch);
        if (!status.ok())
            state.SkipWithError(status.reason.c_str());
    }
    state.counters["rows"] = static_cast<double>(kRows);
}
BENCHMARK(BM_InsertMillionDailyCloses)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadTenYearsOfOneSymbol(benchmark::State& state)
{
    Store store;
    store.open(filledStore(), StoreAccess::Read);
    std::vector<DailyClose> out;
    int i = 0;
    for (auto _ : state) {
        store.dailyCloses(symbolName(i++ % kSymbols), 0, 100000, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["closes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ReadTenYearsOfOneSymbol)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a command adds to its start: open, check the header and schema, close.
void BM_OpenStore(benchmark::State& state)
{
    const auto access = static_cast<StoreAccess>(state.range(0));
    const std::string& file = filledStore();
    for (auto _ : state) {
        Store store;
        const StoreStatus status = store.open(file, access);
        if (!status.ok())
            state.SkipWithError(status.reason.c_str());
    }
}
BENCHMARK(BM_OpenStore)
    ->Arg(static_cast<int>(StoreAccess::Read))
    ->Arg(static_cast<int>(StoreAccess::Write))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
