// Cell texts of 20 columns, one sort and one refill of a list of 1,000 or 10,000 holdings.
#include "analysis/holding_currencies_store.h"
#include "base/local_day.h"
#include "data/holdings.h"
#include "data/lists.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/comparer.h"

#include <benchmark/benchmark.h>

#include <QLocale>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kColumns[20] = { 0, 1, 3, 4, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19, 23, 26, 31, 35, 41, 59 };

// Every value follows from the index alone, so each run measures the same rows. The differing
// moduli give the columns different orders and many equal values, which a sort has to deal with.
void fillPortfolio(BVHoldingItemList& list, int count)
{
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<BVStockHoldingItem>();
        p->id = i + 1;
        p->qty = 10 + i % 500;
        p->buyPricePerShare = 1000 + (i * 37) % 20000;
        p->buyCommision = 995;
        p->perShareBuyTarget = 1500 + (i * 11) % 10000;
        p->perShareSellTarget = 15000 + (i * 13) % 10000;
        // Rows 0, 3, 6 and so on get a stop loss target, the others 0, so both kinds of cell
        // occur.
        p->perShareStopLossTarget = i % 3 == 0 ? 900 : 0;
        p->purchaseDate = 1262304000 + int64_t(i) * 3600;
        StockInfo& q = p->quote.edit();
        // 7919 is prime and shares no factor with 1,000 or 10,000, so each symbol comes up exactly
        // once, in scattered order: with 1,000 rows the first are S0, S919, S838. A count that is
        // a multiple of 7919 would make all symbols equal.
        q.symbol = p->name = std::string("S").append(std::to_string(i * 7919 % count));
        q.name = std::string("Company ").append(std::to_string(i % 977));
        q.exchange = "NYSE";
        q.lastTrade = std::to_string(10 + i % 300) + "." + std::to_string(10 + i % 90);
        q.change = std::string(i % 2 ? "-" : "+").append(std::to_string(i % 5)).append(".25");
        q.changePercent = std::string(i % 2 ? "-" : "+").append(std::to_string(i % 4)).append(".10%");
        q.marketCap = std::to_string(1 + i % 900) + ".5B";
        q.marketCapRealtime = "N/A";
        q.avgDailyVolume = std::to_string(100000 + i * 13);
        q.volume = std::to_string(90000 + i * 17);
        q.previousClose = q.lastTrade;
        list.add(std::move(p));
    }
}

// One context, built on first use and shared by the benchmarks. Its time is a constant instead of
// the clock's, so runs on different days get the same input.
const CellContext& context()
{
    static const CellContext c(QLocale(QLocale::English, QLocale::UnitedStates), int64_t(1299326400));
    return c;
}

void BM_CellTexts20Columns(benchmark::State& state)
{
    ::setenv("TZ", "America/New_York", 1);
    // The portfolio is filled once before the loop, so only the making of texts is timed.
    const int count = static_cast<int>(state.range(0));
    BVHoldingItemList list;
    fillPortfolio(list, count);
    for (auto _ : state) {
        size_t total = 0;
        for (int i = 0; i < list.count(); ++i)
            for (int column : kColumns)
                total += cellText(*list.holdingAt(i), column, context()).size();
        // The summed lengths are handed over here so that the compiler can't drop the cellText
        // calls as unused.
        benchmark::DoNotOptimize(total);
    }
    // One item is one cell text: 1,000 rows count as 20,000 items per iteration. The 20 has to
    // follow the size of kColumns.
    state.SetItemsProcessed(state.iterations() * count * 20);
}
BENCHMARK(BM_CellTexts20Columns)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One sort by a column: Symbol, Name (text), Trade, Date Bought, Gain, Mkt Cap (numeric).
void BM_SortHoldings(benchmark::State& state)
{
    ::setenv("TZ", "America/New_York", 1);
    const int column = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    BVHoldingItemList original;
    fillPortfolio(original, count);
    for (auto _ : state) {
        // Each iteration sorts a fresh copy in the original order, since a second sort of the same
        // list would get sorted input. The copying is kept out of the time, but the list's
        // destruction at the end of the body is inside it.
        state.PauseTiming();
        BVHoldingItemList list;
        for (int i = 0; i < original.count(); ++i)
            list.add(original.at(i)->clone());
        state.ResumeTiming();
        sortHoldings(list, column, true, context());
        benchmark::DoNotOptimize(list.at(0));
    }
}
// The product of six columns and two sizes gives twelve runs.
BENCHMARK(BM_SortHoldings)
    ->ArgsProduct({ { 0, 1, 3, 11, 15, 19 }, { 1000, 10000 } })
    ->ArgNames({ "column", "rows" })
    ->Unit(benchmark::kMillisecond);

// What a window does when the data changes: take copies of the holdings, sort them by Name and
// compute the texts of 20 columns for every row.
void BM_RefillList(benchmark::State& state)
{
    ::setenv("TZ", "America/New_York", 1);
    const int count = static_cast<int>(state.range(0));
    BVHoldingItemList original;
    fillPortfolio(original, count);
    for (auto _ : state) {
        // Unlike in BM_SortHoldings the cloning is timed here, because it's part of what a refill
        // costs.
        BVHoldingItemList list;
        for (int i = 0; i < original.count(); ++i)
            list.add(original.at(i)->clone());
        sortHoldings(list, 1, true, context());
        std::vector<std::string> cells;
        // Room for all texts at once, so that the vector's growth isn't measured along with them.
        cells.reserve(static_cast<size_t>(count) * 20);
        for (int i = 0; i < list.count(); ++i)
            for (int column : kColumns)
                cells.push_back(cellText(*list.holdingAt(i), column, context()));
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_RefillList)->Arg(1000)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMillisecond);

// The refill again with the three converted columns added, once without currencies and once with
// the holdings in six currencies, read from a store as the window reads them at every refill
// (what did not change since the last refill is kept: the instruments' currencies and the
// rates; the portfolio's purchase rates and cash currencies are read again).
const char* const kCurrencies[6] = { "EUR", "USD", "GBP", "CHF", "JPY", "CAD" };

// Shared body of the three benchmarks below. The store is filled in every case and before the
// loop, so its cost isn't timed. loadOnly is tested first and ends the iteration after the
// reading; otherwise converted decides whether the cells get currencies.
void refillWithBaseColumns(benchmark::State& state, bool converted, bool loadOnly = false)
{
    ::setenv("TZ", "America/New_York", 1);
    const int count = static_cast<int>(state.range(0));
    BVHoldingItemList original;
    fillPortfolio(original, count);
    QTemporaryDir folder;
    Store store;
    // A store that can't be opened or filled marks this benchmark as failed and returns before the
    // loop, so the other benchmarks still run.
    if (!store.open(folder.filePath("bench.sqlite").toStdString(), StoreAccess::Create).ok()) {
        state.SkipWithError("no store");
        return;
    }
    const int32_t today = localDayOf(context().now);
    std::vector<std::pair<std::string, std::string>> symbols;
    for (int i = 0; i < original.count(); ++i) {
        // The cast holds because fillPortfolio adds nothing but BVStockHoldingItem.
        const auto& p = static_cast<const BVStockHoldingItem&>(*original.holdingAt(i));
        // The currencies go round by row: row 0 is in EUR, row 1 in USD, row 5 in CAD and row 6 in
        // EUR again.
        symbols.emplace_back(p.quote->symbol, kCurrencies[i % 6]);
    }
    std::vector<StoredRate> rates;
    for (int c = 1; c < 6; ++c)
        for (int32_t day = localDayOf(1262304000) - 5; day <= today; day += 1)
            rates.push_back({ kCurrencies[c], "USD", day, 0.5 + 0.1 * c + 0.0001 * (day % 50) });
    rates.push_back({ "EUR", "USD", today, 1.08 });
    if (!store.setInstrumentCurrencies(symbols).ok() || !store.putExchangeRates(rates).ok()) {
        state.SkipWithError("store not filled");
        return;
    }
    // Lives outside the loop, so the first iteration fills it and the later ones measure a refill
    // that finds it filled.
    StoreCurrencyCache cache(store);
    for (auto _ : state) {
        HoldingCurrencies currencies;
        // A copy, because the pointer set below refers to a local of this iteration and must not
        // stay behind in the shared static context.
        CellContext cells = context();
        if (loadOnly) {
            // Goes to the store directly and past the cache, so each iteration pays for the full
            // reading.
            loadHoldingCurrencies(store, 1, context().locale, today, currencies);
            benchmark::DoNotOptimize(currencies);
            continue;
        }
        if (converted) {
            cache.load(1, context().locale, today, currencies);
            cells.currencies = &currencies;
        }
        BVHoldingItemList list;
        for (int i = 0; i < original.count(); ++i)
            list.add(original.at(i)->clone());
        sortHoldings(list, 1, true, cells);
        std::vector<std::string> texts;
        // 23 is the 20 of kColumns plus the three converted columns, 230,000 texts for 10,000
        // rows.
        texts.reserve(static_cast<size_t>(count) * 23);
        for (int i = 0; i < list.count(); ++i) {
            for (int column : kColumns)
                texts.push_back(cellText(*list.holdingAt(i), column, cells));
            // These columns are asked for with and without currencies, so both runs make the same
            // number of texts and differ by the loading and converting.
            for (int column : { ColValueInBase, ColGainInBase, ColCurrencyGain })
                texts.push_back(cellText(*list.holdingAt(i), column, cells));
        }
        benchmark::DoNotOptimize(texts.data());
    }
}

void BM_RefillListOneCurrency(benchmark::State& state)
{
    refillWithBaseColumns(state, false);
}
BENCHMARK(BM_RefillListOneCurrency)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMillisecond);

void BM_RefillListSixCurrencies(benchmark::State& state)
{
    refillWithBaseColumns(state, true);
}
BENCHMARK(BM_RefillListSixCurrencies)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMillisecond);

// Reading a portfolio's currencies from the store afresh (the first refill after the store
// changed).
void BM_LoadCurrencies(benchmark::State& state)
{
    // The second argument has no effect here, since loadOnly leaves the iteration before converted
    // is looked at.
    refillWithBaseColumns(state, true, true);
}
BENCHMARK(BM_LoadCurrencies)->Arg(10000)->ArgName("symbols")->Unit(benchmark::kMillisecond);

} // namespace
