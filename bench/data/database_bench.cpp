// Loading, saving and one change on the large database (large_database.h). The file lives in a
// temporary folder.
#include "base/safe_save.h"
#include "data/bvdatabase.h"
#include "large_database.h"
#include "testutil/fake_window.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct LargeDatabaseFile {
    LargeDatabaseFile()
        : path(dir.path().toStdString() + "/Bourselle.db")
    {
        saveFileSafely(path, largeDatabaseBytes());
    }
    QTemporaryDir dir;
    std::string path;
};

LargeDatabaseFile& sharedFile()
{
    static LargeDatabaseFile file;
    return file;
}

void BM_LoadDatabase(benchmark::State& state)
{
    LargeDatabaseFile& file = sharedFile();
    for (auto _ : state) {
        BVDatabase db(file.path);
        FakeWindow window;
        if (!db.connect(&window))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(db.storedHoldings().count());
    }
    state.counters["fileMB"] = double(QFileInfo(QString::fromStdString(file.path)).size()) / 1e6;
}
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);

// A change that saves the whole file (the market code), so this is the cost of one save.
void BM_SaveDatabase(benchmark::State& state)
{
    LargeDatabaseFile& file = sharedFile();
    BVDatabase db(file.path);
    FakeWindow window;
    BVDatabaseConn* c = db.connect(&window);
    int32_t market = 0;
    for (auto _ : state) {
        market = market == 0 ? 1 : 0;
        if (db.setMarket(c, market) != 0)
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveDatabase)->Unit(benchmark::kMillisecond);

void BM_AddStockHolding(benchmark::State& state)
{
    LargeDatabaseFile& file = sharedFile();
    BVDatabase db(file.path);
    FakeWindow window;
    BVDatabaseConn* c = db.connect(&window);
    BVStockHoldingItem position;
    position.name = "sym1000"; // an existing symbol in another case
    position.qty = 10;
    position.buyPricePerShare = 5000;
    for (auto _ : state) {
        int32_t id = 0;
        if (db.addStockHolding(c, kLargePortfolios, position, id) != 0)
            state.SkipWithError("add failed");
    }
}
BENCHMARK(BM_AddStockHolding)->Unit(benchmark::kMillisecond);

} // namespace
