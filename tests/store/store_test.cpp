/*
 * Checks Store against real SQLite files in a temporary folder: creating, opening, migrating,
 * writing, backing up and failing. A test usually prepares a file through Store or a raw
 * sql::Connection, opens it for Read, Write or Create, and then compares the StoreStatus, the rows
 * read back or the file's bytes. Raw connections go around Store to build older schemas, stamp
 * versions and hold locks. FakeDirectory plays the database that knows which holdings and
 * portfolios exist, and a test changes it in mid-run to act as another program. Each test makes
 * its own TempHome, so none depends on what another left behind.
 */
#include "store/store.h"

#include "base/file_handle.h"
#include "base/paths.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "testutil/immutable.h"
#include "testutil/temp_home.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>

namespace {

// The database's holdings as the store sees them: holding id -> portfolio id.
class FakeDirectory : public HoldingDirectory {
public:
    // Tests change both containers after the store has been given the directory; a holding missing
    // here counts as deleted.
    std::map<int32_t, int32_t> holdings;
    std::set<int32_t> portfolios;

    // Answers 0 for an unknown holding, so 0 must not be used as the id of a real portfolio in
    // these tests.
    int32_t portfolioOf(int32_t holdingId) const override
    {
        auto it = holdings.find(holdingId);
        return it == holdings.end() ? 0 : it->second;
    }
    bool hasPortfolio(int32_t portfolioId) const override { return portfolios.count(portfolioId) > 0; }
};

// Reads one integer over a read-only connection of its own, so the answer comes from the file and
// not from what an open Store remembers. If opening or the query fails, the test is marked failed
// and goes on with -1, which equals no version or id expected here.
int64_t pragma(const std::string& path, const char* query)
{
    sql::Connection connection;
    EXPECT_EQ(connection.open(path, SQLITE_OPEN_READONLY), SQLITE_OK) << connection.errorText();
    int64_t value = -1;
    EXPECT_EQ(connection.queryInt(query, value), SQLITE_OK) << query << ": " << connection.errorText();
    return value;
}

// Row counts by table name, as the store reports them. They include rows that the reading methods
// ignore, which lets a test tell an ignored row from a deleted one.
std::map<std::string, int64_t> counts(Store& store)
{
    std::vector<std::pair<std::string, int64_t>> list;
    EXPECT_TRUE(store.rowCounts(list).ok());
    return { list.begin(), list.end() };
}

} // namespace

// A new store must carry its version and application id in the file itself, since later openings
// recognize it by them.
TEST(StoreTest, CreatedStoreHasTheSchemaVersionItsIdAndEveryTable)
{
    TempHome home;
    const std::string path = home.file(Store::kFileName);
    Store store;
    const StoreStatus status = store.open(path, StoreAccess::Create);
    ASSERT_TRUE(status.ok()) << status.reason;
    EXPECT_EQ(store.schemaVersion(), Store::kSchemaVersion);
    EXPECT_EQ(pragma(path, "PRAGMA user_version"), Store::kSchemaVersion);
    EXPECT_EQ(pragma(path, "PRAGMA application_id"), Store::kApplicationId);
    const auto rows = counts(store);
    EXPECT_EQ(rows.size(), Store::tables().size());
    for (const StoreTableInfo& table : Store::tables())
        EXPECT_EQ(rows.count(table.name), 1u) << table.name;

    // Every connection that writes checks foreign keys and syncs every commit; the journal is
    // a rollback journal, so the store is one file between writes.
    sql::Connection raw;
    // A WAL journal mode is recorded in the database file, so a second connection would see it
    // too.
    ASSERT_EQ(raw.open(path, SQLITE_OPEN_READWRITE), SQLITE_OK);
    int64_t mode = 0;
    // queryInt reads integers only, so the comparison is done in SQL: 1 means the mode is
    // "delete", 0 that it is another one.
    EXPECT_EQ(raw.queryInt("SELECT journal_mode = 'delete' FROM pragma_journal_mode", mode), SQLITE_OK);
    EXPECT_EQ(mode, 1);
    EXPECT_FALSE(fileExists(path + "-wal"));
    EXPECT_FALSE(fileExists(path + "-journal"));

    // Opening again migrates nothing and keeps what is there.
    ASSERT_TRUE(store.setInstrumentCurrency("ACME", "USD").ok());
    // Only closing and opening again shows that Create keeps an existing store; the currency
    // written before must still be there.
    store.close();
    ASSERT_TRUE(store.open(path, StoreAccess::Create).ok());
    EXPECT_EQ(store.instrumentCurrency("ACME"), std::optional<std::string>("USD"));
}

// Only Create may make the file. After the failed opening the Store object stays usable but
// closed, so a write returns NotOpen and does not bring the file into being.
TEST(StoreTest, ReadingAndWritingOpenNeverCreateTheStore)
{
    TempHome home;
    const std::string path = home.file(Store::kFileName);
    for (StoreAccess access : { StoreAccess::Read, StoreAccess::Write }) {
        Store store;
        const StoreStatus status = store.open(path, access);
        EXPECT_EQ(status.failure, StoreFailure::Missing);
        EXPECT_FALSE(store.isOpen());
        EXPECT_FALSE(fileExists(path));
        EXPECT_EQ(store.setInstrumentCurrency("ACME", "USD").failure, StoreFailure::NotOpen);
    }
}

TEST(StoreTest, ReadOnlyOpeningReadsAndRefusesEveryWrite)
{
    TempHome home;
    const std::string path = home.file(Store::kFileName);
    {
        // The writer lives in its own block, so it is gone before the file's bytes are taken for
        // the comparison at the end.
        Store writer;
        ASSERT_TRUE(writer.open(path, StoreAccess::Create).ok());
        ASSERT_TRUE(writer.putDailyCloses("ACME", { { 100, 5'000'000 } }).ok());
    }
    const std::string before = readFileBytes(path);
    Store reader;
    ASSERT_TRUE(reader.open(path, StoreAccess::Read).ok());
    EXPECT_FALSE(reader.isWritable());
    std::vector<DailyClose> closes;
    ASSERT_TRUE(reader.dailyCloses("ACME", 0, 1000, closes).ok());
    EXPECT_EQ(closes, (std::vector<DailyClose> { { 100, 5'000'000 } }));
    // The refusal comes back as a status with SQLite's own message. Comparing the bytes afterwards
    // also catches a write that changed the file and still reported a failure.
    const StoreStatus refused = reader.putDailyCloses("ACME", { { 101, 1 } });
    EXPECT_EQ(refused.failure, StoreFailure::ReadOnly);
    EXPECT_EQ(refused.reason, "attempt to write a readonly database");
    EXPECT_EQ(readFileBytes(path), before);
}

// Writes and reads back each kind of data once, along with its rules for replacing, order and
// missing values.
TEST(StoreTest, EachConceptKeepsWhatWasWritten)
{
    TempHome home;
    Store store;
    ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());

    ASSERT_TRUE(store.setInstrumentCurrency("SAP.DE", "EUR").ok());
    // A second currency for the same symbol replaces the first; a symbol without one reads as
    // nullopt and not as an empty string.
    ASSERT_TRUE(store.setInstrumentCurrency("SAP.DE", "USD").ok());
    EXPECT_EQ(store.instrumentCurrency("SAP.DE"), std::optional<std::string>("USD"));
    EXPECT_EQ(store.instrumentCurrency("NONE"), std::nullopt);

    // The rate of a day without one is the nearest earlier one; none before the first.
    ASSERT_TRUE(store.putExchangeRate("EUR", "USD", 10, 1.25).ok());
    ASSERT_TRUE(store.putExchangeRate("EUR", "USD", 20, 1.5).ok());
    // Day 15 lies between the rates of days 10 and 20 and gets 1.25 from day 10, while day 9 has
    // nothing before it. The opposite direction is not worked out from the stored one, so USD to
    // EUR stays empty.
    EXPECT_EQ(store.exchangeRate("EUR", "USD", 15), std::optional<double>(1.25));
    EXPECT_EQ(store.exchangeRate("EUR", "USD", 20), std::optional<double>(1.5));
    EXPECT_EQ(store.exchangeRate("EUR", "USD", 9), std::nullopt);
    EXPECT_EQ(store.exchangeRate("USD", "EUR", 15), std::nullopt);

    // A close written again replaces the old one; the range includes both ends.
    ASSERT_TRUE(store.putDailyCloses("ACME", { { 3, 30 }, { 1, 10 }, { 2, 20 } }).ok());
    ASSERT_TRUE(store.putDailyCloses("ACME", { { 2, 21 } }).ok());
    std::vector<DailyClose> closes;
    ASSERT_TRUE(store.dailyCloses("ACME", 2, 3, closes).ok());
    EXPECT_EQ(closes, (std::vector<DailyClose> { { 2, 21 }, { 3, 30 } }));

    const MarketEvent dividend { 5, MarketEventKind::Dividend, 250'000, 1, 1 };
    const MarketEvent split { 5, MarketEventKind::Split, 0, 1, 4 };
    // Both events fall on day 5 and the split is written first, yet the dividend must be read
    // first: the order within a day does not depend on the order of writing.
    ASSERT_TRUE(store.putMarketEvent("ACME", split).ok());
    ASSERT_TRUE(store.putMarketEvent("ACME", dividend).ok());
    std::vector<MarketEvent> events;
    ASSERT_TRUE(store.marketEvents("ACME", events).ok());
    EXPECT_EQ(events, (std::vector<MarketEvent> { dividend, split }));

    ASSERT_TRUE(store.setPurchaseRate(7, 1, { "EUR", 1.0825 }).ok());
    EXPECT_EQ(store.purchaseRate(7), std::optional<PurchaseRate>(PurchaseRate { "EUR", 1.0825 }));
    ASSERT_TRUE(store.setCashCurrency(8, 1, "CHF").ok());
    EXPECT_EQ(store.cashCurrency(8), std::optional<std::string>("CHF"));
    // The id starts at 0 and addDividendReceived fills it in, so the comparison below covers the
    // id given by the store as well.
    DividendReceived received { 0, 40, 1234, "EUR" };
    ASSERT_TRUE(store.addDividendReceived(7, 1, received).ok());
    EXPECT_GT(received.id, 0);
    std::vector<DividendReceived> dividends;
    ASSERT_TRUE(store.dividendsReceived(7, dividends).ok());
    EXPECT_EQ(dividends, (std::vector<DividendReceived> { received }));
    ImportLogEntry entry { 0, 1, 1'700'000'000, "broker.csv", 12, 1, "one line without a symbol" };
    // An entry with portfolio 0 belongs to no portfolio and is still kept and listed.
    ImportLogEntry general { 0, 0, 1'700'000'001, "rates", 3, 0, "" };
    ASSERT_TRUE(store.addImportLogEntry(entry).ok());
    ASSERT_TRUE(store.addImportLogEntry(general).ok());
    std::vector<ImportLogEntry> log;
    ASSERT_TRUE(store.importLog(log).ok());
    EXPECT_EQ(log, (std::vector<ImportLogEntry> { entry, general }));
}

// Here the store has no directory, so it learns of changes to holdings only through copyHolding,
// moveHolding, removeHolding and removePortfolio.
TEST(StoreTest, RowsFollowDeletedMovedAndCopiedHoldings)
{
    TempHome home;
    Store store;
    ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    // Holdings 1 and 2 in portfolio 10, holding 3 in portfolio 20.
    DividendReceived dividend { 0, 40, 500, "USD" };
    ASSERT_TRUE(store.setPurchaseRate(1, 10, { "EUR", 1.1 }).ok());
    ASSERT_TRUE(store.addDividendReceived(1, 10, dividend).ok());
    ASSERT_TRUE(store.setCashCurrency(2, 10, "CHF").ok());
    ASSERT_TRUE(store.setPurchaseRate(3, 20, { "GBP", 1.3 }).ok());
    ImportLogEntry entry { 0, 20, 1, "file.csv", 1, 0, "" };
    ASSERT_TRUE(store.addImportLogEntry(entry).ok());

    // A copy of holding 1 (new id 4, portfolio 20) carries its rate and its dividends.
    ASSERT_TRUE(store.copyHolding(1, 4, 20).ok());
    EXPECT_EQ(store.purchaseRate(4), std::optional<PurchaseRate>(PurchaseRate { "EUR", 1.1 }));
    std::vector<DividendReceived> dividends;
    ASSERT_TRUE(store.dividendsReceived(4, dividends).ok());
    ASSERT_EQ(dividends.size(), 1u);
    EXPECT_EQ(dividends[0].amountCents, 500);
    EXPECT_NE(dividends[0].id, dividend.id);
    // Copying a holding the store keeps nothing for adds nothing.
    ASSERT_TRUE(store.copyHolding(99, 100, 20).ok());
    // The four are holdings 1, 2, 3 and the copy 4; holding 100 must not get a row, because 99 had
    // nothing to copy.
    EXPECT_EQ(counts(store)["holding"], 4);

    // Holding 2 moves to portfolio 20 and keeps its currency when portfolio 10 goes.
    ASSERT_TRUE(store.moveHolding(2, 20).ok());
    ASSERT_TRUE(store.removePortfolio(10).ok());
    EXPECT_EQ(store.purchaseRate(1), std::nullopt);
    EXPECT_EQ(store.cashCurrency(2), std::optional<std::string>("CHF"));
    ASSERT_TRUE(store.dividendsReceived(1, dividends).ok());
    EXPECT_TRUE(dividends.empty());

    // A deleted holding takes its rows along; the copy's stay.
    ASSERT_TRUE(store.removeHolding(3).ok());
    EXPECT_EQ(store.purchaseRate(3), std::nullopt);
    EXPECT_EQ(store.purchaseRate(4), std::optional<PurchaseRate>(PurchaseRate { "EUR", 1.1 }));
    auto rows = counts(store);
    // Of the three purchase rates only that of copy 4 is left: holding 1 went with portfolio 10
    // and holding 3 by itself. The import log entry belongs to portfolio 20, which still exists at
    // this point.
    EXPECT_EQ(rows["purchase_rate"], 1);
    EXPECT_EQ(rows["dividend_received"], 1);
    EXPECT_EQ(rows["import_log"], 1);

    // Deleting the portfolio takes its import log along too.
    ASSERT_TRUE(store.removePortfolio(20).ok());
    rows = counts(store);
    for (const char* table :
        { "holding", "purchase_rate", "cash_currency", "dividend_received", "import_log" })
        EXPECT_EQ(rows[table], 0) << table;
}

// Covers changes the store is not told about. It asks the directory when it reads, so a deleted
// holding disappears from the answers at once, while its rows stay in the file until a write.
TEST(StoreTest, RowsOfHoldingsTheDatabaseNoLongerHasAreIgnoredAndCleanedAtTheNextWrite)
{
    TempHome home;
    Store store;
    ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    FakeDirectory directory;
    directory.holdings = { { 1, 10 }, { 2, 10 }, { 3, 20 } };
    directory.portfolios = { 10, 20 };
    // The store is given a pointer, so the later changes to the fake count without setting it
    // again.
    store.setHoldingDirectory(&directory);
    ASSERT_TRUE(store.setPurchaseRate(1, 10, { "EUR", 1.1 }).ok());
    ASSERT_TRUE(store.setCashCurrency(2, 10, "CHF").ok());
    ASSERT_TRUE(store.setPurchaseRate(3, 20, { "GBP", 1.3 }).ok());
    ImportLogEntry entry { 0, 20, 1, "file.csv", 1, 0, "" };
    ASSERT_TRUE(store.addImportLogEntry(entry).ok());

    // Another program deleted holding 1 and portfolio 20 with holding 3, and moved holding 2.
    directory.holdings = { { 2, 30 } };
    directory.portfolios = { 10, 30 };
    EXPECT_EQ(store.purchaseRate(1), std::nullopt);
    EXPECT_EQ(store.purchaseRate(3), std::nullopt);
    std::vector<ImportLogEntry> log;
    ASSERT_TRUE(store.importLog(log).ok());
    EXPECT_TRUE(log.empty());
    // Both rates, of holdings 1 and 3, are still in the file: reading hides them but deletes
    // nothing.
    EXPECT_EQ(counts(store)["purchase_rate"], 2) << "read without cleaning";

    // Any write cleans them, even one of the cache.
    ASSERT_TRUE(store.setInstrumentCurrency("ACME", "USD").ok());
    const auto rows = counts(store);
    EXPECT_EQ(rows.at("purchase_rate"), 0);
    EXPECT_EQ(rows.at("import_log"), 0);
    // Only holding 2 remains, and it keeps its currency because cleaning corrects its portfolio
    // from 10 to 30 instead of dropping it.
    EXPECT_EQ(rows.at("holding"), 1);
    EXPECT_EQ(store.cashCurrency(2), std::optional<std::string>("CHF"));
    // The moved holding now belongs to its new portfolio, so deleting that takes it along.
    ASSERT_TRUE(store.removePortfolio(30).ok());
    directory.holdings.clear();
    EXPECT_EQ(counts(store).at("cash_currency"), 0);
}

// Read and Write only report a file that is not a usable store; Create moves it aside and starts
// afresh. Each case runs through all three modes on the same file.
TEST(StoreTest, DamagedOrForeignFileIsRenamedAsideAtStartAndReportedElsewhere)
{
    struct Case {
        const char* name;
        StoreFailure failure;
        // Puts the file of the case at the given path, and must have closed it by the time it
        // returns, since its bytes are read next.
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        { "not an SQLite file", StoreFailure::Damaged,
            [](const std::string& path) { writeFileBytes(path, std::string(8192, 'x')); } },
        { "a store whose first page is overwritten", StoreFailure::Damaged,
            [](const std::string& path) {
                {
                    // The inner block ends the store before the file is read and overwritten
                    // underneath it.
                    Store store;
                    ASSERT_TRUE(store.open(path, StoreAccess::Create).ok());
                    ASSERT_TRUE(store.setCashCurrency(1, 1, "EUR").ok());
                }
                std::string bytes = readFileBytes(path);
                ASSERT_GT(bytes.size(), 4096u);
                // Bytes 100 to 4095 are overwritten (100 + 3996 = 4096). The first 100 bytes are
                // SQLite's file header, so the file still looks like a database at its start and
                // the damage shows only behind it.
                bytes.replace(100, 3996, std::string(3996, 'x'));
                writeFileBytes(path, bytes);
            } },
        { "another program's database", StoreFailure::Foreign,
            [](const std::string& path) {
                sql::Connection other;
                ASSERT_EQ(other.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
                // A sound SQLite file with a table but without the store's application id must
                // count as Foreign, not as Damaged.
                ASSERT_EQ(other.exec("CREATE TABLE mail(id INTEGER PRIMARY KEY); INSERT INTO mail VALUES(1)"),
                    SQLITE_OK);
            } },
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the number in the set-aside name at 1.
        TempHome home;
        const std::string path = home.file(Store::kFileName);
        c.make(path);
        const std::string bytes = readFileBytes(path);

        // Readers and command-line writers say why and leave the file alone.
        for (StoreAccess access : { StoreAccess::Read, StoreAccess::Write }) {
            Store store;
            const StoreStatus status = store.open(path, access);
            EXPECT_EQ(status.failure, c.failure) << c.name << ": " << status.reason;
            EXPECT_FALSE(status.reason.empty()) << c.name;
            EXPECT_FALSE(store.isOpen()) << c.name;
            EXPECT_EQ(readFileBytes(path), bytes) << c.name;
        }

        // The program's start renames it aside, keeps its bytes, and makes a new store.
        Store store;
        const StoreStatus status = store.open(path, StoreAccess::Create);
        // The failure is reported even though the opening ends with a working store. A caller that
        // looks only at the failure would take the store for closed; isOpen() tells the two apart.
        EXPECT_EQ(status.failure, c.failure) << c.name;
        EXPECT_EQ(status.setAsidePath, home.file("Bourselle-damaged-1.sqlite")) << c.name;
        EXPECT_EQ(readFileBytes(status.setAsidePath), bytes) << c.name;
        EXPECT_TRUE(store.isOpen()) << c.name;
        EXPECT_EQ(store.schemaVersion(), Store::kSchemaVersion) << c.name;
        EXPECT_TRUE(store.setInstrumentCurrency("ACME", "USD").ok()) << c.name;
    }
}

// A file of a later schema is not damage, so even Create must leave it in place under its own
// name, unlike the files of the test before.
TEST(StoreTest, StoreOfANewerVersionIsNeitherChangedNorRenamed)
{
    TempHome home;
    const std::string path = home.file(Store::kFileName);
    {
        Store store;
        ASSERT_TRUE(store.open(path, StoreAccess::Create).ok());
    }
    {
        sql::Connection raw;
        ASSERT_EQ(raw.open(path, SQLITE_OPEN_READWRITE), SQLITE_OK);
        // The number has to stay above Store::kSchemaVersion. Once the schema reaches it, raise it
        // here and in the expected reason below.
        ASSERT_EQ(raw.exec("PRAGMA user_version = 7"), SQLITE_OK);
    }
    const std::string bytes = readFileBytes(path);
    for (StoreAccess access : { StoreAccess::Read, StoreAccess::Write, StoreAccess::Create }) {
        Store store;
        const StoreStatus status = store.open(path, access);
        EXPECT_EQ(status.failure, StoreFailure::Newer);
        EXPECT_NE(status.reason.find("schema version 7"), std::string::npos) << status.reason;
        EXPECT_TRUE(status.setAsidePath.empty());
        EXPECT_EQ(readFileBytes(path), bytes);
    }
}

TEST(StoreTest, LockedStoreIsReportedAndLeftAsItWas)
{
    TempHome home;
    const std::string path = home.file(Store::kFileName);
    Store store;
    // A short wait keeps the test quick, as both the write and the second opening below have to
    // sit out their time before they fail.
    store.setBusyTimeout(20);
    ASSERT_TRUE(store.open(path, StoreAccess::Create).ok());
    ASSERT_TRUE(store.setInstrumentCurrency("ACME", "USD").ok());

    // Another program holds the file's write lock: a write waits its time and fails.
    sql::Connection other;
    ASSERT_EQ(other.open(path, SQLITE_OPEN_READWRITE), SQLITE_OK);
    // An exclusive transaction on a rollback journal shuts out readers as well as writers, which
    // is why even the opening for Read fails below. A plain BEGIN would take no lock yet.
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    const StoreStatus write = store.setInstrumentCurrency("ACME", "EUR");
    EXPECT_EQ(write.failure, StoreFailure::Locked);
    EXPECT_NE(write.reason.find("locked"), std::string::npos) << write.reason;
    // Opening fails too while it holds the lock.
    Store second;
    second.setBusyTimeout(20);
    EXPECT_EQ(second.open(path, StoreAccess::Read).failure, StoreFailure::Locked);
    ASSERT_EQ(other.exec("ROLLBACK"), SQLITE_OK);
    // The old value shows that the write refused as locked was not carried out later, when the
    // lock was released.
    EXPECT_EQ(store.instrumentCurrency("ACME"), std::optional<std::string>("USD"));
}

// Simulates the full disk with a limit on the number of pages, so no real disk has to be filled.
TEST(StoreTest, FullDiskFailsTheWholeWriteWithItsReason)
{
    TempHome home;
    Store store;
    ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    ASSERT_TRUE(store.putDailyCloses("ACME", { { 1, 10 } }).ok());
    store.setPageLimitForTesting(20);
    std::vector<DailyClose> many;
    // Days 2 to 19999 make 19,998 closes, too many for 20 pages, so the write runs out of room
    // after it has begun.
    for (int day = 2; day < 20000; ++day)
        many.push_back({ day, day * 10 });
    const StoreStatus status = store.putDailyCloses("ACME", many);
    EXPECT_EQ(status.failure, StoreFailure::Full);
    EXPECT_NE(status.reason.find("full"), std::string::npos) << status.reason;
    std::vector<DailyClose> closes;
    ASSERT_TRUE(store.dailyCloses("ACME", 0, 30000, closes).ok());
    // Only the close from before the failed call is left. A batch is written whole or not at all,
    // so none of the rows that still fitted may remain.
    EXPECT_EQ(closes, (std::vector<DailyClose> { { 1, 10 } }));
}

TEST(StoreTest, ReadOnlyFolderCannotHoldANewStoreAndSaysWhy)
{
    TempHome home;
    const std::string folder = home.file("sub");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Root writes into any folder, except an immutable one.
    const bool root = ::geteuid() == 0;
    if (root ? !setImmutable(folder, true) : ::chmod(folder.c_str(), 0500) != 0)
        GTEST_SKIP() << "needs a file system with attributes when run as root";
    // Undoes the protection on every way out of the test, including a failed assertion. It is
    // declared after home and so is destroyed before it, when the folder has to be writable again.
    struct Restore {
        std::string folder;
        ~Restore()
        {
            // The attribute has to go first, because the mode of an immutable folder cannot be
            // changed.
            setImmutable(folder, false);
            ::chmod(folder.c_str(), 0700);
        }
    } restore { folder };
    Store store;
    const StoreStatus status = store.open(joinPath(folder, Store::kFileName), StoreAccess::Create);
    EXPECT_EQ(status.failure, StoreFailure::ReadOnly) << status.reason;
    // The two ways of protecting the folder fail with different system errors, and the reason must
    // carry the matching text.
    EXPECT_NE(status.reason.find(root ? "Operation not permitted" : "Permission denied"), std::string::npos)
        << status.reason;
    EXPECT_FALSE(store.isOpen());
}

TEST(StoreTest, BackupCopiesTheStoreAndNeverOverwrites)
{
    TempHome home;
    const std::string path = home.file(Store::kFileName);
    Store store;
    ASSERT_TRUE(store.open(path, StoreAccess::Create).ok());
    ASSERT_TRUE(store.putDailyCloses("ACME", { { 1, 10 }, { 2, 20 } }).ok());
    const std::string target = home.file("copy.sqlite");
    // The backup is taken while the store is open and must be a complete store that opens by
    // itself.
    ASSERT_TRUE(store.backupTo(target).ok());
    Store copy;
    ASSERT_TRUE(copy.open(target, StoreAccess::Read).ok());
    std::vector<DailyClose> closes;
    ASSERT_TRUE(copy.dailyCloses("ACME", 0, 10, closes).ok());
    EXPECT_EQ(closes.size(), 2u);
    EXPECT_EQ(copy.integrityCheck(), "ok");

    writeFileBytes(home.file("taken.sqlite"), "mine");
    // An existing target is refused with the system's "File exists" and keeps its content, so a
    // backup can never replace another file.
    const StoreStatus refused = Store::backupFile(path, home.file("taken.sqlite"));
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.reason.find("File exists"), std::string::npos) << refused.reason;
    EXPECT_EQ(readFileBytes(home.file("taken.sqlite")), "mine");
}

TEST(StoreTest, AVersionOneStoreGainsTheHistoryTablesAndKeepsItsDividends)
{
    TempHome home;
    const std::string path = home.file(Store::kFileName);
    {
        // The store as the first version left it, with a dividend recorded then.
        int count = 0;
        // The list starts with the migration that makes version 1. At least a second one is
        // needed, or opening the file below would have nothing to bring up to date.
        const StoreMigration* migrations = storeMigrations(count);
        ASSERT_GE(count, 2);
        sql::Connection raw;
        ASSERT_EQ(raw.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
        ASSERT_EQ(raw.exec(migrations[0].sql), SQLITE_OK) << raw.errorText();
        // The application id and version are set by hand because the raw connection runs only the
        // table statements; without the id the file would not be recognized as a store. The
        // portfolio goes in before its holding and the holding before its dividend, as each row
        // refers to the one before.
        const std::string stamp = "PRAGMA application_id=" + std::to_string(Store::kApplicationId)
            + "; PRAGMA user_version=1; INSERT INTO portfolio VALUES(1); INSERT INTO holding VALUES(7, 1);"
              "INSERT INTO dividend_received(holding_id, day, amount_cents, currency) VALUES(7, 20000, 150, "
              "'USD');";
        ASSERT_EQ(raw.exec(stamp.c_str()), SQLITE_OK) << raw.errorText();
    }
    Store store;
    // Opening for Write migrates an existing store too; Create is not needed for that.
    ASSERT_TRUE(store.open(path, StoreAccess::Write).ok());
    EXPECT_EQ(store.schemaVersion(), Store::kSchemaVersion);
    std::vector<DividendRecord> records;
    ASSERT_TRUE(store.dividendRecords(7, records).ok());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].exDay, 20000) << "an older dividend's day stands for its ex-date";
    EXPECT_EQ(records[0].amountCents, 150);
    EXPECT_EQ(records[0].taxCents, 0);
    // One dividend per position and ex-date; another position may have its own.
    DividendRecord again { 0, 20000, 20000, 150, 0, 0, "USD" };
    EXPECT_FALSE(store.recordDividend(7, 1, again, false).ok());
    EXPECT_TRUE(store.recordDividend(8, 1, again, false).ok());
    EXPECT_TRUE(store.recordDividend(7, 1, again, true).ok()) << "an edit replaces it";
}

TEST(StoreTest, ASplitLearnedLaterPutsTheClosesHeldOnItsBasis)
{
    TempHome home;
    Store store;
    ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    // 400000 millionths are 0.40 a share; the split below must raise this to 4.00 along with the
    // closes.
    MarketEvent dividend { 100, MarketEventKind::Dividend, 400000, 1, 1 };
    ASSERT_TRUE(
        store
            .putHistory("ACME", { { 100, 50000000 }, { 101, 51000000 } }, { dividend }, DayRange { 100, 101 })
            .ok());
    // A 1:10 reverse split on day 102: what was held is ten times as much per share now.
    MarketEvent split { 102, MarketEventKind::Split, 0, 10, 1 };
    ASSERT_TRUE(store.putHistory("ACME", { { 102, 520000000 } }, { split }, DayRange { 102, 102 }).ok());
    std::vector<DailyClose> closes;
    ASSERT_TRUE(store.dailyCloses("ACME", 0, 200, closes).ok());
    const std::vector<DailyClose> expected = { { 100, 500000000 }, { 101, 510000000 }, { 102, 520000000 } };
    EXPECT_EQ(closes, expected);
    std::vector<MarketEvent> events;
    ASSERT_TRUE(store.marketEvents("ACME", events).ok());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].amountMicros, 4000000);
    // Learned again, the same split changes nothing.
    ASSERT_TRUE(store.putHistory("ACME", {}, { split }, std::nullopt).ok());
    ASSERT_TRUE(store.dailyCloses("ACME", 0, 200, closes).ok());
    EXPECT_EQ(closes, expected);
    std::vector<DayRange> held;
    ASSERT_TRUE(store.historyCoverage("ACME", held).ok());
    // The ranges 100 to 101 and 102 to 102 share no day, but nothing lies between them, so they
    // become 100 to 102.
    EXPECT_EQ(held, (std::vector<DayRange> { { 100, 102 } })) << "touching ranges are joined";
}

TEST(StoreTest, CashFlowsAreKeptPerPortfolioInDayOrderAndGoWithTheirPortfolio)
{
    TempHome home;
    Store store;
    ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    FakeDirectory directory;
    directory.portfolios = { 1, 2 };
    store.setHoldingDirectory(&directory);
    // The later flow is added first, so reading in day order cannot be mistaken for reading in
    // order of entry.
    CashFlow late { 0, 20100, -2500, "rent" };
    CashFlow early { 0, 20000, 100000, "first deposit" };
    CashFlow other { 0, 20050, 500, "" };
    ASSERT_TRUE(store.addCashFlow(1, late).ok());
    ASSERT_TRUE(store.addCashFlow(1, early).ok());
    ASSERT_TRUE(store.addCashFlow(2, other).ok());
    EXPECT_NE(late.id, early.id);
    std::vector<CashFlow> flows;
    ASSERT_TRUE(store.cashFlows(1, flows).ok());
    EXPECT_EQ(flows, (std::vector<CashFlow> { early, late }));
    int32_t portfolio = 0;
    ASSERT_TRUE(store.cashFlowPortfolio(other.id, portfolio).ok());
    EXPECT_EQ(portfolio, 2);
    // An unknown flow is not a failure: the status is ok and the portfolio is set to 0, replacing
    // the 2 left from the call before.
    ASSERT_TRUE(store.cashFlowPortfolio(99999, portfolio).ok());
    EXPECT_EQ(portfolio, 0);

    bool removed = false;
    ASSERT_TRUE(store.removeCashFlow(late.id, removed).ok());
    EXPECT_TRUE(removed);
    ASSERT_TRUE(store.removeCashFlow(late.id, removed).ok());
    EXPECT_FALSE(removed) << "a second removal finds nothing";
    ASSERT_TRUE(store.cashFlows(1, flows).ok());
    EXPECT_EQ(flows, (std::vector<CashFlow> { early }));

    // A portfolio the database deleted: its flows are not read, and the next write drops them.
    directory.portfolios = { 1 };
    ASSERT_TRUE(store.cashFlows(2, flows).ok());
    EXPECT_TRUE(flows.empty());
    // This one write empties the table for two reasons: the early flow goes with portfolio 1, and
    // the flow of portfolio 2 is cleaned up as a leftover.
    ASSERT_TRUE(store.removePortfolio(1).ok());
    EXPECT_EQ(counts(store)["cash_flow"], 0);
}

// Starts from two older versions in turn, to show that the remaining migrations run from wherever
// a file stands and not only from the first version.
TEST(StoreTest, AStoreAtVersionThreeOrFourIsBroughtUpToDate)
{
    for (int version : { 3, 4 }) {
        TempHome home;
        const std::string path = home.file(Store::kFileName);
        {
            int count = 0;
            const StoreMigration* migrations = storeMigrations(count);
            sql::Connection raw;
            ASSERT_EQ(raw.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
            // The loop stops at the first migration above the wanted version and so relies on the
            // list being in ascending order. For version 3 it leaves the tables as they were
            // before migration 4.
            for (int i = 0; i < count && migrations[i].version <= version; ++i)
                ASSERT_EQ(raw.exec(migrations[i].sql), SQLITE_OK) << raw.errorText();
            const std::string stamp = "PRAGMA application_id=" + std::to_string(Store::kApplicationId)
                + "; PRAGMA user_version=" + std::to_string(version);
            ASSERT_EQ(raw.exec(stamp.c_str()), SQLITE_OK) << raw.errorText();
        }
        Store store;
        ASSERT_TRUE(store.open(path, StoreAccess::Write).ok()) << version;
        EXPECT_EQ(store.schemaVersion(), Store::kSchemaVersion) << version;
        // Writing a cash flow and a portfolio currency shows that the tables for both are there
        // and usable, which the version number alone would not prove.
        CashFlow flow { 0, 20000, 100, "" };
        EXPECT_TRUE(store.addCashFlow(3, flow).ok()) << version;
        EXPECT_TRUE(store.setPortfolioCurrency(3, "EUR").ok()) << version;
        EXPECT_EQ(store.portfolioCurrency(3), "EUR") << version;
    }
}

// A purchase rate kept before rates named their base gets the base its portfolio chose; one of a
// portfolio that follows the locale keeps "" (read in the base the portfolio has).
TEST(StoreTest, PurchaseRatesOfAVersionFiveStoreGetTheirPortfoliosBase)
{
    TempHome home;
    const std::string path = home.file(Store::kFileName);
    {
        int count = 0;
        const StoreMigration* migrations = storeMigrations(count);
        sql::Connection raw;
        ASSERT_EQ(raw.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
        // Stops at version 5, where a purchase rate has only a currency and a rate; the base is
        // added by a later migration.
        for (int i = 0; i < count && migrations[i].version <= 5; ++i)
            ASSERT_EQ(raw.exec(migrations[i].sql), SQLITE_OK) << raw.errorText();
        // Portfolio 1 has chosen EUR and portfolio 2 has no row in portfolio_currency. Holdings 7
        // and 8 are one in each, so the migration meets both cases.
        const std::string rows = "PRAGMA application_id=" + std::to_string(Store::kApplicationId)
            + "; PRAGMA user_version=5; INSERT INTO portfolio VALUES(1); INSERT INTO portfolio VALUES(2);"
              "INSERT INTO holding VALUES(7, 1); INSERT INTO holding VALUES(8, 2);"
              "INSERT INTO portfolio_currency VALUES(1, 'EUR');"
              "INSERT INTO purchase_rate VALUES(7, 'USD', 0.9); INSERT INTO purchase_rate VALUES(8, 'USD', "
              "1.3);";
        ASSERT_EQ(raw.exec(rows.c_str()), SQLITE_OK) << raw.errorText();
    }
    Store store;
    ASSERT_TRUE(store.open(path, StoreAccess::Write).ok());
    EXPECT_EQ(store.schemaVersion(), Store::kSchemaVersion);
    EXPECT_EQ(store.purchaseRate(7), std::optional(PurchaseRate { "USD", 0.9, "EUR" }));
    EXPECT_EQ(store.purchaseRate(8), std::optional(PurchaseRate { "USD", 1.3, "" }));
    // A rate written now names its base itself: GBP is kept as given, although portfolio 2 still
    // has no currency of its own.
    ASSERT_TRUE(store.setPurchaseRate(8, 2, { "USD", 1.25, "GBP" }).ok());
    EXPECT_EQ(store.purchaseRate(8), std::optional(PurchaseRate { "USD", 1.25, "GBP" }));
}
