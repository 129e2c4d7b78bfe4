/*
 * Checks that the store's rows follow what happens to holdings and portfolios in the database.
 * Each test writes rows to the store, then deletes, copies, moves or sells through the database
 * alone and reads the store again; StoreLink has to carry the change across. Linked sets up the
 * three objects and collects the failures the link reports. The last test builds its own link,
 * because it needs the moment before setDatabaseLoaded() and a deletion the link did not see.
 */
#include "analysis/store_link.h"

#include "data/database_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A connected database and an open store, linked.
struct Linked {
    // The link works on both the database and the store, so it is declared after them and goes
    // first; the destructor spells that order out. It is a pointer because it is made after the
    // store has been opened.
    ConnectedDatabase data;
    Store store;
    std::unique_ptr<StoreLink> link;
    // The link acts inside database calls, which still return Ok when the store fails, so its
    // failures are collected here for the tests to check.
    std::vector<std::string> failures;

    Linked()
    {
        EXPECT_TRUE(store.open(data.home.file(Store::kFileName), StoreAccess::Create).ok());
        link = std::make_unique<StoreLink>(data.db, store);
        link->setDatabaseLoaded();
        link->onFailure = [this](const StoreStatus& status) { failures.push_back(status.reason); };
    }
    ~Linked() { link.reset(); }

    // Returns -1 for a table that is not listed, so a mistyped name cannot pass for an empty
    // table.
    int64_t rows(const std::string& table)
    {
        std::vector<std::pair<std::string, int64_t>> list;
        EXPECT_TRUE(store.rowCounts(list).ok());
        for (const auto& [name, count] : list)
            if (name == table)
                return count;
        return -1;
    }
};

std::optional<PurchaseRate> eur(double rate)
{
    return PurchaseRate { "EUR", rate };
}

} // namespace

TEST(StoreLinkTest, DeletingAHoldingOrAPortfolioInTheDatabaseRemovesItsRows)
{
    Linked l;
    const int32_t growth = l.data.addPortfolio("Growth");
    const int32_t income = l.data.addPortfolio("Income");
    const int32_t acme = l.data.addPosition(growth, "ACME");
    const int32_t cnts = l.data.addPosition(income, "CNTS");
    ASSERT_TRUE(l.store.setPurchaseRate(acme, growth, { "EUR", 1.1 }).ok());
    ASSERT_TRUE(l.store.setPurchaseRate(cnts, income, { "EUR", 1.2 }).ok());
    ImportLogEntry entry { 0, income, 1, "file.csv", 1, 0, "" };
    ASSERT_TRUE(l.store.addImportLogEntry(entry).ok());

    ASSERT_EQ(l.data.db.deleteHolding(l.data.conn, acme), BVDatabase::Ok);
    EXPECT_EQ(l.rows("purchase_rate"), 1);
    EXPECT_EQ(l.store.purchaseRate(acme), std::nullopt);

    // Deleting the portfolio has to take the rows of its position with it as well as those of the
    // portfolio itself, such as the import log entry.
    ASSERT_EQ(l.data.db.deletePortfolio(l.data.conn, income), BVDatabase::Ok);
    EXPECT_EQ(l.rows("purchase_rate"), 0);
    EXPECT_EQ(l.rows("import_log"), 0);
    EXPECT_EQ(l.rows("holding"), 0);
    EXPECT_TRUE(l.failures.empty());
}

TEST(StoreLinkTest, CopiedAndMovedPositionsCarryTheirRows)
{
    Linked l;
    const int32_t growth = l.data.addPortfolio("Growth");
    const int32_t income = l.data.addPortfolio("Income");
    const int32_t acme = l.data.addPosition(growth, "ACME");
    ASSERT_TRUE(l.store.setPurchaseRate(acme, growth, { "EUR", 1.1 }).ok());
    DividendReceived dividend { 0, 100, 250, "EUR" };
    ASSERT_TRUE(l.store.addDividendReceived(acme, growth, dividend).ok());
    // The newest holding sits in Income, so a move into Income must not look like a copy.
    const int32_t other = l.data.addPosition(income, "CNTS");

    // Copies into another portfolio and into its own.
    for (int32_t destination : { income, growth }) {
        ASSERT_EQ(l.data.db.copyHolding(l.data.conn, acme, destination), BVDatabase::Ok);
        // copyHolding() does not hand back the new id, so it has to be read before another holding
        // is added.
        const int32_t copy = l.data.db.lastHoldingId();
        EXPECT_EQ(l.store.purchaseRate(copy), eur(1.1)) << destination;
        std::vector<DividendReceived> received;
        ASSERT_TRUE(l.store.dividendsReceived(copy, received).ok());
        EXPECT_EQ(received.size(), 1u) << destination;
    }
    // The original and its two copies.
    EXPECT_EQ(l.rows("purchase_rate"), 3);

    ASSERT_EQ(l.data.db.moveHolding(l.data.conn, acme, income), BVDatabase::Ok);
    EXPECT_EQ(l.rows("purchase_rate"), 3) << "a move is no copy";
    EXPECT_EQ(l.store.purchaseRate(other), std::nullopt);
    // The moved position's rows now go with Income, not with Growth.
    ASSERT_EQ(l.data.db.deletePortfolio(l.data.conn, growth), BVDatabase::Ok);
    EXPECT_EQ(l.store.purchaseRate(acme), eur(1.1));
    // Deleting Growth took the copy made there. The moved original and the copy in Income remain,
    // and go when Income is deleted.
    EXPECT_EQ(l.rows("purchase_rate"), 2);
    ASSERT_EQ(l.data.db.deletePortfolio(l.data.conn, income), BVDatabase::Ok);
    EXPECT_EQ(l.rows("purchase_rate"), 0);
    EXPECT_EQ(l.rows("dividend_received"), 0);
    EXPECT_TRUE(l.failures.empty());
}

// A partial sale also adds a holding, for the 60 shares left of 100, so the link must tell it from
// a copy. Treating it as one would duplicate the dividend received.
TEST(StoreLinkTest, TheRestOfASaleIsNotTakenForACopy)
{
    Linked l;
    const int32_t growth = l.data.addPortfolio("Growth");
    const int32_t acme = l.data.addPosition(growth, "ACME", 100);
    ASSERT_TRUE(l.store.setPurchaseRate(acme, growth, { "EUR", 1.1 }).ok());
    DividendReceived dividend { 0, 100, 250, "EUR" };
    ASSERT_TRUE(l.store.addDividendReceived(acme, growth, dividend).ok());
    int32_t rest = 0;
    ASSERT_EQ(l.data.db.sellHolding(l.data.conn, acme, 40, 2000, 0, 1299283300, rest), BVDatabase::Ok);
    ASSERT_NE(rest, 0);
    EXPECT_EQ(l.store.purchaseRate(acme), eur(1.1));
    // No copy: the dividend received on the original is not doubled.
    EXPECT_EQ(l.rows("dividend_received"), 1);
}

// The held rest of a partial sale once lost its purchase rate, so its gain in the base used the
// rate of the purchase day instead of the one the user set. It is the same purchase, at the same
// rate, typed in the same base.
TEST(StoreLinkTest, TheRestOfASaleKeepsItsPurchaseRate)
{
    Linked l;
    const int32_t growth = l.data.addPortfolio("Growth");
    const int32_t acme = l.data.addPosition(growth, "ACME", 100);
    const PurchaseRate rate { "USD", 0.5, "EUR" };
    ASSERT_TRUE(l.store.setPurchaseRate(acme, growth, rate).ok());
    int32_t rest = 0;
    ASSERT_EQ(l.data.db.sellHolding(l.data.conn, acme, 40, 6000, 0, 1299283300, rest), BVDatabase::Ok);
    ASSERT_NE(rest, 0);
    EXPECT_EQ(l.store.purchaseRate(acme), std::optional(rate));
    // Compares the whole rate, so the base it was typed in must carry over too.
    EXPECT_EQ(l.store.purchaseRate(rest), std::optional(rate));
    EXPECT_TRUE(l.failures.empty());
}

TEST(StoreLinkTest, RowsOfHoldingsAnotherProgramDeletedAreIgnoredThenCleanedByTheNextWrite)
{
    TempHome home;
    const std::string dbPath = home.file("Bourselle.db");
    const std::string storePath = home.file(Store::kFileName);
    int32_t kept = 0, gone = 0, portfolio = 0;
    {
        Linked l;
        portfolio = l.data.addPortfolio("Growth");
        kept = l.data.addPosition(portfolio, "ACME");
        gone = l.data.addPosition(portfolio, "CNTS");
        ASSERT_TRUE(l.store.setPurchaseRate(kept, portfolio, { "EUR", 1.1 }).ok());
        ASSERT_TRUE(l.store.setPurchaseRate(gone, portfolio, { "EUR", 1.2 }).ok());
        // Another program, unaware of the store, deletes a position from the file.
        BVDatabase other(l.data.db.path());
        FakeWindow window;
        BVDatabaseConn* conn = other.connect(&window);
        ASSERT_NE(conn, nullptr);
        // The link listens to l.data.db, not to this second object, so the store keeps its row for
        // the deleted holding.
        ASSERT_EQ(other.deleteHolding(conn, gone), BVDatabase::Ok);
        // Both files are copied out because the folder of Linked goes with it at the end of this
        // block.
        writeFileBytes(dbPath, readFileBytes(l.data.db.path()));
        writeFileBytes(storePath, readFileBytes(l.store.path()));
    }
    BVDatabase db(dbPath);
    FakeWindow window;
    ASSERT_NE(db.connect(&window), nullptr);
    Store store;
    ASSERT_TRUE(store.open(storePath, StoreAccess::Write).ok());
    StoreLink link(db, store);

    // Before the database has told its holdings, nothing is judged.
    EXPECT_EQ(store.purchaseRate(gone), eur(1.2));
    // From here the link knows which holdings exist. The rate of the deleted one is hidden from
    // reads, but its row is still there: the count below stays at 2.
    link.setDatabaseLoaded();
    EXPECT_EQ(store.purchaseRate(gone), std::nullopt);
    EXPECT_EQ(store.purchaseRate(kept), eur(1.1));
    auto rates = [&store] {
        std::vector<std::pair<std::string, int64_t>> rows;
        EXPECT_TRUE(store.rowCounts(rows).ok());
        return std::map<std::string, int64_t>(rows.begin(), rows.end())["purchase_rate"];
    };
    EXPECT_EQ(rates(), 2);

    // An unrelated write is enough to set off the cleaning; the row of the holding that still
    // exists survives it.
    ASSERT_TRUE(store.setInstrumentCurrency("ACME", "USD").ok());
    EXPECT_EQ(rates(), 1);
    EXPECT_EQ(store.purchaseRate(kept), eur(1.1));
}
