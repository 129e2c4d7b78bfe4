// The translation of today's JSON answers into the old forms. The first byte picks the reader;
// the rest is the body. Whatever the body, the translation must not crash, and every old form it
// writes must be read back by the program's own parsers without a parse error: a quote line with
// its 42 values, a history table, a lookup page.
#include "market/historical_price.h"
#include "market/stock_info_provider.h"
#include "market/symbol_finder.h"
#include "tools/market/live/live_pages.h"
#include "tools/market/live/live_quote.h"
#include "tools/market/live/source_json.h"

#include <QDate>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void checkQuoteLine(const live::LiveQuote& quote)
{
    StockInfo info;
    info.symbol = quote.symbol.empty() ? std::string("X") : quote.symbol;
    live::LiveQuote q = quote;
    q.symbol = info.symbol;
    StockInfoProvider p;
    p.parseResponse(live::oldQuoteLine(q) + "\r\n", { &info });
    if (p.isError())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
    case 0: {
        std::vector<live::LiveQuote> quotes;
        live::parseV7Quote(body, quotes);
        for (const live::LiveQuote& q : quotes)
            checkQuoteLine(q);
        break;
    }
    case 1: {
        live::ChartData chart;
        if (live::parseV8Chart(body, chart) != live::ParseStatus::Ok)
            break;
        checkQuoteLine(live::quoteFromChart(chart, "X"));
        const std::string csv = live::historyCsvFromChart(chart, QDate(1900, 1, 1), QDate(2200, 12, 31));
        if (!csv.empty()) {
            std::vector<std::unique_ptr<HistoricalPrice>> rows;
            HistoricalPriceProvider h;
            h.parseTable(csv, rows);
        }
        break;
    }
    case 2: {
        std::vector<live::SearchHit> hits;
        live::parseV1Search(body, hits);
        SymbolFinder finder;
        SymbolFinder::Results results;
        finder.parsePage(live::lookupPageHtml(hits, "X", 0, true, 0), 0, results);
        if (finder.isError() || results.size() != std::min<size_t>(hits.size(), live::kLookupPageSize))
            std::abort();
        break;
    }
    default: {
        live::LiveQuote q;
        q.symbol = "X";
        live::ParseStatus s = data[0] % 6 == 3 ? live::parseFinnhubQuote(body, q)
            : data[0] % 6 == 4                 ? live::parseAlphaVantageQuote(body, q)
                                               : live::parseTwelveDataQuote(body, q);
        if (s == live::ParseStatus::Ok)
            checkQuoteLine(q);
        break;
    }
    }
    return 0;
}
