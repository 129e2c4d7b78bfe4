/*
 * Runs quote updates against a fake quote service and checks what is asked for, saved and
 * announced. An update fetches the cached symbols in batches, takes over the market texts, saves
 * the file and then tells the listener and the window once; a failed fetch or save ends it without
 * that notice. The tests set the fake's fields to make a chosen batch or the market status fail,
 * or to run code in the middle of a fetch. Further tests cover refused changes during an update
 * and the sharing of quotes between the cache and handed-out positions.
 */
#include "database_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using Events = std::vector<std::string>;
using Commands = std::vector<int32_t>;

} // namespace

TEST(BVDatabaseQuotesTest, BatchesOfTwoHundredInStoredOrder)
{
    ConnectedDatabase t(databaseWithSymbols(450));
    ASSERT_NE(t.conn, nullptr);
    ASSERT_EQ(t.db.setMarket(t.conn, 4), BVDatabase::Ok);
    // Setting the market belongs to the preparation; whatever it announced must not mix with the
    // single command and event expected from the update.
    t.clearRecords();
    FakeQuoteService service;
    ASSERT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Ok);
    // 450 symbols make two full batches of 200 and a rest of 50, so the batches start at S0, S200
    // and S400.
    ASSERT_EQ(service.batches.size(), 3u);
    EXPECT_EQ(service.batches[0].size(), 200u);
    EXPECT_EQ(service.batches[1].size(), 200u);
    EXPECT_EQ(service.batches[2].size(), 50u);
    EXPECT_EQ(service.batches[0].front(), "S0");
    EXPECT_EQ(service.batches[1].front(), "S200");
    EXPECT_EQ(service.batches[2].back(), "S449");
    EXPECT_EQ(service.marketAsked, 4);
    // One command and one event for the whole update, not one for each batch.
    EXPECT_EQ(t.window.commands, (Commands { kCmdQuotesUpdated }));
    EXPECT_EQ(t.listener.events, (Events { "QuotesUpdated:0:0" }));
    EXPECT_FALSE(t.db.isUpdating());

    // Saved: a fresh load sees the new quotes and market texts.
    BVDatabase again(t.db.path());
    FakeWindow window;
    BVDatabaseConn* c = again.connect(&window);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(again.quoteCache().quoteAt(449)->info->lastTrade, "12.34");
    std::string time;
    again.getMarketTime(c, time);
    EXPECT_EQ(time, "4:00pm");
}

TEST(BVDatabaseQuotesTest, EmptyCacheStillAsksOnce)
{
    ConnectedDatabase t;
    FakeQuoteService service;
    ASSERT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Ok);
    // Without symbols there is still one request, with an empty list, and the update counts as a
    // success that is announced.
    ASSERT_EQ(service.batches.size(), 1u);
    EXPECT_TRUE(service.batches[0].empty());
    EXPECT_EQ(t.listener.events, (Events { "QuotesUpdated:0:0" }));
}

TEST(BVDatabaseQuotesTest, FailedBatchSavesNothingAndTellsNobody)
{
    ConnectedDatabase t(databaseWithSymbols(250));
    ASSERT_NE(t.conn, nullptr);
    t.clearRecords();
    std::string before = t.fileBytes();
    FakeQuoteService service;
    // Batches are counted from 1: S0 to S199 arrive, and the request for the remaining 50 fails.
    // The fake records the failed request too, hence two batches below.
    service.failOnBatch = 2;
    EXPECT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Failed);
    EXPECT_EQ(t.db.lastErrorText(), "Error fetching resource");
    EXPECT_EQ(service.batches.size(), 2u);
    // New values may stay in memory after the failure, but the file must be the same byte for
    // byte.
    EXPECT_EQ(t.fileBytes(), before);
    EXPECT_TRUE(t.listener.events.empty());
    EXPECT_TRUE(t.window.commands.empty());
    EXPECT_FALSE(t.db.isUpdating());
    // The first batch keeps its new values in memory.
    EXPECT_EQ(t.db.quoteCache().quoteAt(0)->info->lastTrade, "12.34");
    EXPECT_EQ(t.db.quoteCache().quoteAt(249)->info->lastTrade, "");
}

TEST(BVDatabaseQuotesTest, MarketStatusFailureKeepsTheOldTexts)
{
    ConnectedDatabase t;
    FakeQuoteService service;
    ASSERT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Ok);
    // The first update has stored "4:00pm" and "closed". Losing the market status afterwards does
    // not fail the second update; it just leaves both texts alone.
    service.marketOk = false;
    ASSERT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Ok);
    std::string time, status;
    t.db.getMarketTime(t.conn, time);
    t.db.getMarketStatus(t.conn, status);
    EXPECT_EQ(time, "4:00pm");
    EXPECT_EQ(status, "closed");
}

// A failed Update used to take the new market time although no quote arrived, so "Updated:"
// named a time the quotes were never brought up to.
TEST(BVDatabaseQuotesTest, FailedUpdateKeepsTheMarketTimeOfTheLastSuccessfulOne)
{
    ConnectedDatabase t(databaseWithSymbols(1));
    ASSERT_NE(t.conn, nullptr);
    FakeQuoteService service;
    ASSERT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Ok);
    service.marketTime = "4:05pm";
    // The fake's count runs on across updates, so it must not be replaced by a new one between
    // them.
    service.failOnBatch = 2; // the first batch of the second update
    EXPECT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Failed);
    std::string time;
    t.db.getMarketTime(t.conn, time);
    EXPECT_EQ(time, "4:00pm");
    service.failOnBatch = 0;
    ASSERT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Ok);
    t.db.getMarketTime(t.conn, time);
    EXPECT_EQ(time, "4:05pm");
}

TEST(BVDatabaseQuotesTest, FailedSaveAfterDownloadGivesOne)
{
    ConnectedDatabase t(databaseWithSymbols(1));
    ASSERT_NE(t.conn, nullptr);
    t.clearRecords();
    FakeQuoteService service;
    // The download succeeds and the fault strikes only when the file is saved, which is why the
    // failure must be reported as one of saving.
    setSafeSaveFailureForTesting("fsync", ENOSPC);
    EXPECT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Failed);
    setSafeSaveFailureForTesting("");
    EXPECT_TRUE(t.listener.events.empty());
    // The caller can tell a failed save from a failed download, and why it failed.
    EXPECT_TRUE(t.db.lastFailureWasSave());
    EXPECT_NE(t.db.lastErrorText().find("No space left on device"), std::string::npos)
        << t.db.lastErrorText();
}

TEST(BVDatabaseQuotesTest, FailedDownloadIsNotASaveFailure)
{
    ConnectedDatabase t(databaseWithSymbols(1));
    ASSERT_NE(t.conn, nullptr);
    FakeQuoteService service;
    service.failOnBatch = 1;
    EXPECT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Failed);
    // The result code is the same as for a failed save; this flag and the error text are what tell
    // the two apart.
    EXPECT_FALSE(t.db.lastFailureWasSave());
    EXPECT_EQ(t.db.lastErrorText(), "Error fetching resource");
}

TEST(BVDatabaseQuotesTest, StoredSymbolsThatBreakTheRuleAreSkipped)
{
    // Such symbols came from older versions, which took any text: one of them in a batch
    // made every update fail.
    const std::string tooLong(25, 'X');
    // The rows sit on both sides of the rule: 24 characters are accepted and 25 are not, and a
    // blank, a control character and a byte that is no UTF-8 each rule a symbol out. Three of the
    // seven symbols remain.
    ConnectedDatabase t(databaseFileWithSymbols(
        { "IBM", tooLong, "A B", std::string("C\x01D"), "\xff", std::string(24, 'Y'), "MSFT" }));
    ASSERT_NE(t.conn, nullptr);
    FakeQuoteService service;
    ASSERT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Ok);
    ASSERT_EQ(service.batches.size(), 1u);
    EXPECT_EQ(service.batches[0], (std::vector<std::string> { "IBM", std::string(24, 'Y'), "MSFT" }));
    // Skipped symbols are not removed from the cache; they stay there with an empty last trade,
    // while the three that were asked for have the new one.
    const BVStockInfoItemList& cache = t.db.quoteCache();
    for (int i = 0; i < cache.count(); ++i) {
        const StockInfo& info = *cache.quoteAt(i)->info;
        const bool asked
            = info.symbol == "IBM" || info.symbol == "MSFT" || info.symbol == std::string(24, 'Y');
        EXPECT_EQ(info.lastTrade, asked ? "12.34" : "") << info.symbol;
    }
    EXPECT_EQ(t.listener.events, (Events { "QuotesUpdated:0:0" }));
}

TEST(BVDatabaseQuotesTest, ChangesAreRefusedWhileAnUpdateRuns)
{
    ConnectedDatabase t;
    int32_t folio = t.addPortfolio("P");
    int32_t held = t.addPosition(folio, "IBM");
    int32_t sold = t.addPosition(folio, "MSFT");
    int32_t rest = 0;
    // unsellHolding needs a sold position to be tried on, so this one is sold before the update
    // starts.
    ASSERT_EQ(t.db.sellHolding(t.conn, sold, 100, 100, 0, 0, rest), BVDatabase::Ok);
    t.clearRecords();

    // The callback only collects results, and they are judged once the update is over. Both
    // variables are captured by reference and so have to outlive the call to updateQuotes.
    std::vector<std::pair<const char*, int>> during;
    int readResult = -1;
    FakeQuoteService service;
    service.duringFetch = [&] {
        // What a window event handled during a download could try.
        BVPortfolioItem p;
        p.name = "New";
        BVStockHoldingItem position;
        position.name = "ORCL";
        BVPortfolioItem existing;
        t.db.getPortfolio(t.conn, folio, existing);
        int32_t id = 0;
        // An update started from within an update is refused as well, so this second service only
        // serves as an argument.
        FakeQuoteService nested;
        during = {
            { "addPortfolio", t.db.addPortfolio(t.conn, p) },
            { "modifyPortfolio", t.db.modifyPortfolio(t.conn, existing) },
            { "deletePortfolio", t.db.deletePortfolio(t.conn, folio) },
            { "addStockHolding", t.db.addStockHolding(t.conn, folio, position, id) },
            { "addCashHolding", t.db.addCashHolding(t.conn, folio, 1, "", id) },
            { "addMarginHolding", t.db.addMarginHolding(t.conn, folio, 1, "", id) },
            { "modifyStockHolding", t.db.modifyStockHolding(t.conn, held, "ORCL", position) },
            { "modifyCashHolding", t.db.modifyCashHolding(t.conn, held, folio, 1, "") },
            { "modifyMarginHolding", t.db.modifyMarginHolding(t.conn, held, folio, 1, "") },
            { "deleteHolding", t.db.deleteHolding(t.conn, held) },
            { "copyHolding", t.db.copyHolding(t.conn, held, folio) },
            { "moveHolding", t.db.moveHolding(t.conn, held, folio) },
            { "sellHolding", t.db.sellHolding(t.conn, held, 1, 1, 0, 0, id) },
            { "unsellHolding", t.db.unsellHolding(t.conn, sold) },
            { "setMarket", t.db.setMarket(t.conn, 1) },
            { "updateQuotes", t.db.updateQuotes(t.conn, nested) },
        };
        t.db.purgeUnusedQuotes();
        BVHoldingItemList list;
        // Reading stays possible during an update: this call is expected to give 0, where the
        // changes above give 1.
        readResult = t.db.getHoldings(t.conn, folio, true, true, list);
    };
    std::string before = t.fileBytes();
    ASSERT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Ok);
    // Shows that the callback ran and filled the list; with an empty list the loop below would
    // pass without checking anything.
    ASSERT_EQ(during.size(), 16u);
    for (const auto& [name, result] : during)
        EXPECT_EQ(result, 1) << name;
    EXPECT_EQ(readResult, 0);
    // Still the two positions from the start, and two cached quotes: none of the attempts to add,
    // copy or delete got through, nor did the symbol ORCL.
    EXPECT_EQ(t.db.storedHoldings().count(), 2);
    EXPECT_EQ(t.db.quoteCache().count(), 2);
    EXPECT_EQ(t.listener.events, (Events { "QuotesUpdated:0:0" }));

    // After the update the same changes go through again.
    int32_t id = 0;
    EXPECT_EQ(t.db.addCashHolding(t.conn, folio, 1, "", id), BVDatabase::Ok);
}

// Positions handed out carry the cache record's quote itself, not a copy of it; a quote update
// leaves what an earlier copy shows as it was, and a later copy shows the new quote.
TEST(BVDatabaseQuotesTest, HandedOutPositionsShareTheCachedQuote)
{
    ConnectedDatabase t;
    const int32_t portfolio = t.addPortfolio("Shared");
    const int32_t first = t.addPosition(portfolio, "IBM");
    // The symbol differs only in case, and both positions are expected to use the same cache
    // record, whose symbol reads "IBM".
    const int32_t second = t.addPosition(portfolio, "ibm", 5);
    const int32_t other = t.addPosition(portfolio, "MSFT");
    auto position = [&](int32_t id) {
        std::unique_ptr<BVHoldingItem> out;
        EXPECT_EQ(t.db.getHolding(t.conn, id, out), BVDatabase::Ok);
        // Ownership passes from the base pointer to the caller. The cast is unchecked, so the
        // lambda may be given ids of stock positions only.
        return std::unique_ptr<BVStockHoldingItem>(static_cast<BVStockHoldingItem*>(out.release()));
    };
    auto before = position(first);
    auto sameSymbol = position(second);
    auto otherSymbol = position(other);
    ASSERT_EQ(before->quote->symbol, "IBM");
    EXPECT_TRUE(before->quote.sharesWith(sameSymbol->quote));
    EXPECT_TRUE(before->quote.sharesWith(t.db.findQuoteRecord(before->quoteId)->info));
    EXPECT_FALSE(before->quote.sharesWith(otherSymbol->quote));

    FakeQuoteService service;
    ASSERT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Ok);
    // The update gives the cache record a new quote instead of writing into the shared one;
    // otherwise this earlier copy would show 12.34 too.
    EXPECT_EQ(before->quote->lastTrade, "");
    EXPECT_EQ(before->quote->symbol, "IBM");
    auto after = position(first);
    EXPECT_EQ(after->quote->lastTrade, "12.34");
    EXPECT_FALSE(after->quote.sharesWith(before->quote));

    // A list of copies is filled the same way.
    BVHoldingItemList list;
    ASSERT_EQ(t.db.getHoldings(t.conn, portfolio, true, false, list), BVDatabase::Ok);
    ASSERT_EQ(list.count(), 3);
    auto* listed = static_cast<BVStockHoldingItem*>(list.holdingAt(1));
    EXPECT_EQ(listed->quote->lastTrade, "12.34");
    // Sharing with `after` means that the second entry is one of the two IBM positions and that
    // the list, too, refers to the current cached quote.
    EXPECT_TRUE(listed->quote.sharesWith(after->quote));
}
