// Databases for tests and benchmarks: a recording listener (and the window double), and database
// files built directly, without a save per record.
#pragma once

#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "data/lists.h"
#include "data/portfolio.h"
#include "testutil/fake_window.h"

#include <string>
#include <vector>

// Events as "Type:portfolio:holding" (such as "HoldingAdded:1:3") so a failure shows the whole
// sequence by name.
class RecordingListener : public IBVDatabaseListener {
public:
    void onDatabaseEvent(const BVDatabaseEvent& e) override
    {
        events.push_back(
            eventTypeName(e.type) + ":" + std::to_string(e.portfolioId) + ":" + std::to_string(e.holdingId));
    }
    std::vector<std::string> events;
};

// The file of a database with one portfolio (id 1, "P") holding one position of 100 shares for
// each symbol, in order, and the given market texts.
inline std::string databaseFileWithSymbols(const std::vector<std::string>& symbols,
    const std::string& marketTime = std::string(), const std::string& marketStatus = std::string())
{
    BVStockInfoItemList quotes;
    BVPortfolioItemList portfolios;
    BVHoldingItemList holdings;
    auto folio = std::make_unique<BVPortfolioItem>();
    folio->id = 1;
    folio->name = "P";
    portfolios.add(std::move(folio));
    for (size_t i = 0; i < symbols.size(); ++i) {
        const int32_t id = static_cast<int32_t>(i + 1);
        auto quote = std::make_unique<BVStockInfoItem>();
        quote->id = id;
        quote->name = quote->info.edit().symbol = symbols[i];
        quote->refCount = 1;
        quotes.add(std::move(quote));
        auto position = std::make_unique<BVStockHoldingItem>();
        position->id = id;
        position->portfolioId = 1;
        position->quoteId = id;
        position->name = symbols[i]; // as the database writes it: the cache record's symbol
        position->qty = 100;
        holdings.add(std::move(position));
    }
    Archive a;
    a.header("BVDB", 1);
    a.writeInt32(0);
    a.writeComplementedText(marketTime);
    a.writeComplementedText(marketStatus);
    const int32_t count = static_cast<int32_t>(symbols.size());
    a.writeInt32(count);
    a.writeInt32(1);
    a.writeInt32(count);
    quotes.serialize(a);
    portfolios.serialize(a);
    holdings.serialize(a);
    return a.bytes();
}
