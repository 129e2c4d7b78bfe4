// The stored form of the database never changes by accident: a fixed sequence of operations
// writes exactly the bytes of a file kept with the tests, and every database file the tests
// build reads and writes back to the same bytes.
#include "database_fixture.h"

#include <gtest/gtest.h>

namespace {

std::string testDataPath(const std::string& name)
{
    return std::string(BOURSELLE_TEST_DATA_DIR) + "/" + name;
}

// Fills all 42 delivered fields with distinct texts, some long and some not ASCII, so every
// text form and every field's place in the file is pinned.
class FullQuoteService : public IQuoteService {
public:
    bool fetchMarketStatus(int32_t, std::string& time, std::string& status) override
    {
        time = "Mon, Mar 7, 2011, 4:00PM EST";
        status = "U.S. Markets closed";
        return true;
    }
    bool fetchQuotes(const std::vector<StockInfo*>& batch) override
    {
        for (StockInfo* info : batch) {
            int n = 0;
            for (auto field : StockInfo::fields()) {
                ++n;
                if (field == &StockInfo::symbol || n > 42)
                    continue;
                info->*field = info->symbol + "." + std::to_string(n);
            }
            info->name = "Soci\xc3\xa9t\xc3\xa9 " + info->symbol;
            info->dayRange = std::string(300, 'r');
            info->lastTrade = "12.34";
            info->bidSize.clear();
            info->askSize.clear();
        }
        return true;
    }
    std::string errorText() const override { return std::string(); }
};

// Every kind of record with every member set, a sale that splits a position, a deleted
// holding (so the counters run ahead of the ids), a copy, a move and a quote update.
std::string bytesAfterEveryOperation()
{
    ConnectedDatabase t;
    EXPECT_EQ(t.db.setMarket(t.conn, 5), BVDatabase::Ok);
    const int32_t growth = t.addPortfolio("Growth");
    t.clock.advance(86400);
    const int32_t income = t.addPortfolio("Income");
    BVPortfolioItem changed;
    t.db.getPortfolio(t.conn, income, changed);
    changed.comment = "dividends \xe2\x82\xac";
    EXPECT_EQ(t.db.modifyPortfolio(t.conn, changed), BVDatabase::Ok);

    BVStockHoldingItem full;
    full.name = "ibm";
    full.qty = 300;
    full.buyPricePerShare = 15025;
    full.buyCommision = 995;
    full.perShareBuyTarget = 14000;
    full.perShareSellTarget = 18000;
    full.perShareStopLossTarget = 12000;
    full.marginable = true;
    full.mgnEquity = 50;
    full.mgnThreshold = 500;
    full.purchaseDate = 1299283200;
    full.comment = std::string(260, 'c');
    int32_t ibm = 0;
    EXPECT_EQ(t.db.addStockHolding(t.conn, growth, full, ibm), BVDatabase::Ok);
    t.addPosition(income, "^DJI", 1);
    const int32_t msft = t.addPosition(growth, "msft", 50);
    const int32_t gone = t.addPosition(growth, "GONE", 5);
    int32_t cashId = 0, debtId = 0, rest = 0;
    EXPECT_EQ(t.db.addCashHolding(t.conn, growth, 1234567, "Money market", cashId), BVDatabase::Ok);
    EXPECT_EQ(t.db.addMarginHolding(t.conn, income, 5000, "", debtId), BVDatabase::Ok);
    EXPECT_EQ(t.db.sellHolding(t.conn, ibm, 40, 16000, 995, 1299300000, rest), BVDatabase::Ok);
    EXPECT_EQ(t.db.deleteHolding(t.conn, gone), BVDatabase::Ok);
    EXPECT_EQ(t.db.copyHolding(t.conn, msft, income), BVDatabase::Ok);
    EXPECT_EQ(t.db.moveHolding(t.conn, cashId, income), BVDatabase::Ok);
    FullQuoteService service;
    EXPECT_EQ(t.db.updateQuotes(t.conn, service), BVDatabase::Ok);
    return t.fileBytes();
}

// Loads `bytes` as the database file and writes it back twice: straight from memory, and
// through an operation's save.
void expectSameBytesAfterRoundTrip(const std::string& bytes, const std::string& what)
{
    ConnectedDatabase t(bytes);
    ASSERT_NE(t.conn, nullptr) << what;
    std::string rewritten;
    ASSERT_TRUE(t.db.store(rewritten)) << what;
    EXPECT_EQ(rewritten.size(), bytes.size()) << what;
    EXPECT_TRUE(rewritten == bytes) << what << ": the stored bytes differ";
    ASSERT_EQ(t.db.setMarket(t.conn, t.db.market()), BVDatabase::Ok) << what;
    EXPECT_TRUE(t.fileBytes() == bytes) << what << ": the saved file differs";
}

} // namespace

TEST(StoredBytesTest, OperationsWriteTheKnownFile)
{
    const std::string expected = readFileBytes(testDataPath("every_record_kind.db"));
    ASSERT_FALSE(expected.empty());
    const std::string written = bytesAfterEveryOperation();
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the file written differs from every_record_kind.db";
}

TEST(StoredBytesTest, EveryTestDatabaseRoundTripsToTheSameFile)
{
    std::string empty;
    {
        ConnectedDatabase created;
        empty = created.fileBytes();
    }
    std::vector<std::string> many;
    for (int i = 0; i < 450; ++i)
        many.push_back("S" + std::to_string(i * 7));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "the known file", readFileBytes(testDataPath("every_record_kind.db")) },
        { "a new empty database", empty },
        { "every operation", bytesAfterEveryOperation() },
        { "a few symbols with market texts",
            databaseFileWithSymbols({ "IBM", "^DJI", "[X", "" }, "4:00pm", std::string(300, 's')) },
        { "450 symbols", databaseFileWithSymbols(many) },
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        expectSameBytesAfterRoundTrip(c.bytes, c.name);
    }
}
