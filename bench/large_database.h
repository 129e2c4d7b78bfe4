// The large database of the benchmarks: 100,000 security positions over 2,000 symbols in 50
// portfolios, every cached quote filled as the quote service fills it.
#pragma once

#include "data/archive.h"
#include "data/holdings.h"
#include "data/lists.h"
#include "data/portfolio.h"

#include <string>

constexpr int kLargeHoldings = 100000;
constexpr int kLargeSymbols = 2000;
constexpr int kLargePortfolios = 50;

// `holdings` positions spread over the portfolios one by one (so portfolio 1 holds a fiftieth).
inline std::string largeDatabaseBytes(int holdings = kLargeHoldings)
{
    BVStockInfoItemList quotes;
    BVPortfolioItemList portfolios;
    for (int i = 1; i <= kLargeSymbols; ++i) {
        auto q = std::make_unique<BVStockInfoItem>();
        q->id = i;
        StockInfo info;
        info.symbol = q->name = "SYM" + std::to_string(i);
        // The 42 delivered values, short numbers and texts as the service gives them.
        int n = 0;
        for (auto field : StockInfo::fields()) {
            if (++n > 42)
                break;
            info.*field = std::to_string((i * 37 + n * 11) % 1000) + "." + std::to_string(n % 100);
        }
        info.symbol = q->name;
        info.name = "Company number " + std::to_string(i);
        info.exchange = "NYSE";
        info.lastTradeDate = "3/4/2011";
        info.lastTradeTime = "4:00pm";
        info.change = "+1.25";
        info.changePercent = "+1.02%";
        info.dayRange = "120.10 - 124.90";
        info.bidSize.clear();
        info.askSize.clear();
        q->info = info;
        q->refCount = holdings / kLargeSymbols + (i <= holdings % kLargeSymbols ? 1 : 0);
        quotes.add(std::move(q));
    }
    for (int i = 1; i <= kLargePortfolios; ++i) {
        auto p = std::make_unique<BVPortfolioItem>();
        p->id = i;
        p->name = "Portfolio " + std::to_string(i);
        portfolios.add(std::move(p));
    }
    Archive out;
    out.header("BVDB", 1);
    out.writeInt32(0);
    out.writeComplementedText("Mon, Mar 7, 2011, 4:00PM EST");
    out.writeComplementedText("U.S. Markets closed");
    out.writeInt32(kLargeSymbols);
    out.writeInt32(kLargePortfolios);
    out.writeInt32(holdings);
    quotes.serialize(out);
    portfolios.serialize(out);
    // Written record by record, so building the file does not depend on the list's speed.
    out.header("HIList", 1);
    out.writeInt32(holdings);
    for (int i = 1; i <= holdings; ++i) {
        BVStockHoldingItem h;
        h.id = i;
        h.portfolioId = 1 + i % kLargePortfolios;
        h.quoteId = 1 + i % kLargeSymbols;
        h.qty = 100;
        h.buyPricePerShare = 10000 + i % 5000;
        h.buyCommision = 995;
        h.perShareSellTarget = 20000;
        h.purchaseDate = 1299283200;
        h.comment = "lot " + std::to_string(i);
        out.writeText(h.className());
        h.serialize(out);
    }
    return out.bytes();
}
