// Feeds arbitrary documents to the quote, history, lookup, index-list, market-page and version
// parsers. The first byte picks how many quote records the document is read into.
#include "market/historical_price.h"
#include "market/market_time_provider.h"
#include "market/stock_info_provider.h"
#include "market/symbol_finder.h"
#include "market/upgrade_checker.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static StockInfoProvider quotes;
    static HistoricalPriceProvider history;
    static SymbolFinder finder;
    static MarketTimeProvider market;
    static KWUpgradeChecker checker;

    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<StockInfo> infos(1 + data[0] % 8);
    std::vector<StockInfo*> list;
    for (StockInfo& s : infos) {
        s.symbol = "X";
        list.push_back(&s);
    }
    quotes.parseResponse(text, list);

    std::vector<std::unique_ptr<HistoricalPrice>> rows;
    history.parseTable(text, rows);

    SymbolFinder::Results results;
    finder.parsePage(text, data[0] % 4, results);
    finder.parsePage(text, SymbolFinder::Index, results);

    market.setContent(text);
    market.parse();

    checker.setContent(text);
    checker.parse();
    return 0;
}
