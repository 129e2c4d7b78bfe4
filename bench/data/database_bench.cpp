// Loading, saving and one change on a large database: 100,000 holdings over 2,000 symbols in
// 50 portfolios. The file lives in a temporary folder.
#include "base/files.h"
#include "data/bvdatabase.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kHoldings = 100000;
constexpr int kSymbols = 2000;
constexpr int kPortfolios = 50;

class NullWindow : public IBVConnectionTarget {
public:
    void postCommand(int32_t) override { }
};

std::string largeDatabaseBytes()
{
    BVStockInfoItemList quotes;
    BVPortfolioItemList portfolios;
    BVHoldingItemList holdings;
    for (int i = 1; i <= kSymbols; ++i) {
        auto q = std::make_unique<BVStockInfoItem>();
        q->id = i;
        q->name = q->info.symbol = "SYM" + std::to_string(i);
        q->info.name = "Company number " + std::to_string(i);
        q->info.exchange = "NYSE";
        q->info.lastTrade = "123.45";
        q->info.change = "+1.25";
        q->info.changePercent = "+1.02%";
        q->refCount = kHoldings / kSymbols;
        quotes.add(std::move(q));
    }
    for (int i = 1; i <= kPortfolios; ++i) {
        auto p = std::make_unique<BVPortfolioItem>();
        p->id = i;
        p->name = "Portfolio " + std::to_string(i);
        portfolios.add(std::move(p));
    }
    // Appended without the list's duplicate check, which would make building quadratic.
    Archive out;
    out.header("BVDB", 1);
    out.writeInt32(0);
    out.writeComplementedText("");
    out.writeComplementedText("");
    out.writeInt32(kSymbols);
    out.writeInt32(kPortfolios);
    out.writeInt32(kHoldings);
    quotes.serialize(out);
    portfolios.serialize(out);
    out.header("HIList", 1);
    out.writeInt32(kHoldings);
    for (int i = 1; i <= kHoldings; ++i) {
        BVStockHoldingItem h;
        h.id = i;
        h.portfolioId = 1 + i % kPortfolios;
        h.quoteId = 1 + i % kSymbols;
        h.qty = 100;
        h.buyPricePerShare = 10000 + i % 5000;
        h.purchaseDate = 1299283200;
        h.comment = "lot " + std::to_string(i);
        out.writeText(h.className());
        h.serialize(out);
    }
    return out.bytes();
}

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
        NullWindow window;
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
    NullWindow window;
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
    NullWindow window;
    BVDatabaseConn* c = db.connect(&window);
    BVStockHoldingItem position;
    position.name = "sym1000"; // an existing symbol in another case
    position.qty = 10;
    position.buyPricePerShare = 5000;
    for (auto _ : state) {
        int32_t id = 0;
        if (db.addStockHolding(c, kPortfolios, position, id) != 0)
            state.SkipWithError("add failed");
    }
}
BENCHMARK(BM_AddStockHolding)->Unit(benchmark::kMillisecond);

} // namespace
