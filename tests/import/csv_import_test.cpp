// CSV files through a profile into a portfolio: the preview, rows stored already, sales matched to lots,
// the commit with its log entry, the undo, and the presets on the layouts they are made for.
#include "analysis/store_link.h"
#include "base/local_day.h"
#include "data/database_fixture.h"
#include "import/csv_commit.h"
#include "import/import_undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string testData(const std::string& name)
{
    return std::string(BOURSELLE_TEST_DATA_DIR) + "/" + name;
}

std::string sample(const std::string& name)
{
    return std::string(BOURSELLE_IMPORT_SAMPLES_DIR) + "/" + name;
}

// A connected database with its store, as the program has them.
struct Fixture {
    Fixture()
    {
        // The store file goes into the home directory of the connected database, and is opened
        // before the link is built on both.
        EXPECT_TRUE(store.open(d.home.file(Store::kFileName), StoreAccess::Create).ok());
        link = std::make_unique<StoreLink>(d.db, store);
        link->setDatabaseLoaded();
    }
    // Gathers the context afresh and keeps it in the fixture, where commit() picks it up. A commit
    // therefore has to follow the preview it belongs to: previewing another file or portfolio in
    // between would replace its context. Portfolio 0 stands for one that the commit has yet to
    // create.
    CsvPreview preview(const std::string& bytes, const CsvProfile& profile, int32_t portfolioId)
    {
        // The digest of the bytes is what lets a later preview recognise the same file; a single
        // added line makes it another file.
        context = gatherContext(d.db, d.conn, &store, portfolioId, fileDigest(bytes));
        return buildPreview(bytes, profile, context);
    }
    CsvCommitResult commit(const CsvPreview& p, int32_t portfolioId, const std::string& newName = "Imported")
    {
        // Uses the context left by the last preview(). With portfolio 0 a new one called newName
        // is created; the empty last value chooses no base currency. "file.csv" is the name that
        // the message of a refused undo repeats.
        return commitImport(
            d.db, d.conn, store, p, context, { portfolioId, newName, {} }, "file.csv", "test", 1700000000);
    }
    // Returns the stock lots, sold ones included, and passes over cash. The lots are copied out
    // because the list they come from ends with this call.
    std::vector<BVStockHoldingItem> positions(int32_t portfolioId)
    {
        BVHoldingItemList list;
        EXPECT_EQ(d.db.getHoldings(d.conn, portfolioId, true, true, list), BVDatabase::Ok);
        std::vector<BVStockHoldingItem> out;
        for (int i = 0; i < list.count(); ++i)
            if (auto* p = dynamic_cast<BVStockHoldingItem*>(list.holdingAt(i)))
                out.push_back(*p);
        return out;
    }
    // Counts cash as well as stock: a deposit and a purchase make 2 here, where positions()
    // returns one lot.
    int holdingCount(int32_t portfolioId)
    {
        BVHoldingItemList list;
        d.db.getHoldings(d.conn, portfolioId, true, true, list);
        return list.count();
    }

    // The order matters at the end of a test: members are destroyed last to first, so the link
    // goes before the store and the database it was built on.
    ConnectedDatabase d;
    Store store;
    std::unique_ptr<StoreLink> link;
    ImportContext context;
};

// Maps the seven header words that the inline files of these tests use. Delimiter, date order and
// decimal symbol keep their defaults; a test that needs another value sets it on the copy it gets.
CsvProfile simpleProfile()
{
    CsvProfile p;
    p.columns = { { "Date", CsvField::Date }, { "Type", CsvField::Type }, { "Symbol", CsvField::Symbol },
        { "Quantity", CsvField::Quantity }, { "Price", CsvField::Price },
        { "Commission", CsvField::Commission }, { "Amount", CsvField::Amount } };
    p.typeWords = CsvProfile::defaultTypeWords();
    return p;
}

// Joins the notes with "; " for comparisons and failure messages; a row without notes gives an
// empty text.
std::string notesOf(const PreviewRow& row)
{
    std::string all;
    for (const CellNote& n : row.notes)
        all += (all.empty() ? "" : "; ") + n.text;
    return all;
}

} // namespace

TEST(CsvImportTest, SalesSellTheOldestLotsFirstAndASaleWithNothingHeldIsFlagged)
{
    Fixture f;
    const int32_t p = f.d.addPortfolio("P");
    CsvPreview preview = f.preview(readFileBytes(testData("two-lots.csv")), simpleProfile(), p);
    ASSERT_EQ(preview.problem, "");
    EXPECT_EQ(preview.dateOrder, DateOrder::YearMonthDay);
    ASSERT_EQ(preview.rows.size(), 6u);
    EXPECT_EQ(preview.rows[2].outcome, "sell 15 ACME at 40.00, commission 2.00");
    EXPECT_TRUE(preview.rows[2].ticked);
    EXPECT_FALSE(preview.rows[3].valid) << "nothing of CNTS is held";
    EXPECT_EQ(notesOf(preview.rows[3]), "nothing held to sell: 1 of the 1 shares of CNTS are not held");
    EXPECT_FALSE(preview.rows[3].ticked);
    // Two equal fees on one day are both real.
    EXPECT_TRUE(preview.rows[4].ticked);
    EXPECT_TRUE(preview.rows[5].ticked);

    const CsvCommitResult result = f.commit(preview, p);
    ASSERT_TRUE(result.ok()) << result.failure.joined();
    // Six rows, of which the unticked CNTS sale is skipped. The two fees count as added although
    // they become no holding and are kept in the import log only.
    EXPECT_EQ(result.added, 5);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(result.logFailure, "");
    const std::vector<BVStockHoldingItem> lots = f.positions(p);
    ASSERT_EQ(lots.size(), 3u);
    // The first lot is sold whole, the second in part; its rest stays held.
    EXPECT_EQ(lots[0].qty, 10u);
    EXPECT_EQ(lots[0].buyPricePerShare, 2000u);
    EXPECT_EQ(lots[0].salePricePerShare, 4000u);
    // The sale's commission of 2.00 goes to the first lot in full and the second gets none, so the
    // two records add up to what the row says.
    EXPECT_EQ(lots[0].saleCommision, 200u);
    // The sale of 15 takes 10 from the first lot and 5 from the second. The second lot is split
    // for that: its sold part is lots[1], the 5 shares still held are lots[2].
    EXPECT_EQ(lots[1].qty, 5u);
    EXPECT_EQ(lots[1].salePricePerShare, 4000u);
    EXPECT_EQ(lots[1].saleCommision, 0u);
    EXPECT_EQ(lots[2].qty, 5u);
    EXPECT_FALSE(lots[2].isSold());
    // Splitting a lot also splits its buying commission, and the two parts must still come to the
    // 1.00 that was paid once.
    EXPECT_EQ(lots[1].buyCommision + lots[2].buyCommision, 100u);
}

TEST(CsvImportTest, TheSameFileAgainIsRecognisedAndEveryRowIsADuplicate)
{
    Fixture f;
    const int32_t p = f.d.addPortfolio("P");
    const std::string bytes = readFileBytes(testData("two-lots.csv"));
    ASSERT_TRUE(f.commit(f.preview(bytes, simpleProfile(), p), p).ok());

    const CsvPreview again = f.preview(bytes, simpleProfile(), p);
    // The same bytes have the same digest, so the log entry of the first commit is found and names
    // the portfolio it went into.
    EXPECT_NE(again.seenBefore.find("into \"P\""), std::string::npos) << again.seenBefore;
    for (const PreviewRow& row : again.rows) {
        if (!row.valid)
            continue; // the CNTS sale, which was not imported
        EXPECT_TRUE(row.duplicate) << row.line;
        EXPECT_FALSE(row.ticked) << row.line;
    }
    // As many as the first commit added, the two fees included.
    EXPECT_EQ(again.count([](const PreviewRow& r) { return r.duplicate; }), 5);

    // A third fee of the same day is new: two stored fees match two rows only.
    std::string more = bytes + "2024-03-12,fee,,,,,7.50\n";
    // The added line changes the digest, so the file as a whole counts as new and only the
    // comparison row by row can find what is stored. Each stored fee answers for one row, which
    // leaves the third fee ticked.
    const CsvPreview grown = f.preview(more, simpleProfile(), p);
    EXPECT_TRUE(grown.seenBefore.empty()) << "another file";
    ASSERT_EQ(grown.rows.size(), 7u);
    EXPECT_TRUE(grown.rows[4].duplicate);
    EXPECT_TRUE(grown.rows[5].duplicate);
    EXPECT_FALSE(grown.rows[6].duplicate);
    EXPECT_TRUE(grown.rows[6].ticked);
}

// This lot has no entry in the import log, so the match has to come from the holdings themselves.
TEST(CsvImportTest, APositionTypedInByHandCountsAsStored)
{
    Fixture f;
    const int32_t p = f.d.addPortfolio("P");
    BVStockHoldingItem s;
    s.name = "ACME";
    s.qty = 10;
    s.buyPricePerShare = 2000;
    s.buyCommision = 100;
    // A lot stores its purchase as a time, the file only names a day. Local midnight of that day
    // is the form in which the two are expected to meet. Price and commission are in cents: 2000
    // is 20.00.
    s.purchaseDate = localMidnightOf(*parseDateCell("2024-01-10", DateOrder::YearMonthDay));
    int32_t id = 0;
    ASSERT_EQ(f.d.db.addStockHolding(f.d.conn, p, s, id), BVDatabase::Ok);
    const CsvPreview preview = f.preview(readFileBytes(testData("two-lots.csv")), simpleProfile(), p);
    EXPECT_TRUE(preview.rows[0].duplicate);
    EXPECT_FALSE(preview.rows[1].duplicate);
}

TEST(CsvImportTest, APreambleImportsOnceTheSkipCountIsSet)
{
    Fixture f;
    const std::string bytes = readFileBytes(testData("preamble.csv"));
    CsvProfile profile;
    profile.columns = { { "Date", CsvField::Date }, { "Type", CsvField::Type },
        { "Symbol", CsvField::Symbol }, { "Shares", CsvField::Quantity }, { "Price", CsvField::Price },
        { "Fee", CsvField::Commission }, { "Total", CsvField::Amount } };
    profile.typeWords = CsvProfile::defaultTypeWords();
    profile.decimalSymbol = ',';
    // With no lines skipped, the preamble is read where the header should be. None of the mapped
    // names is found there, and the missing date column is what gets reported.
    const CsvPreview unskipped = f.preview(bytes, profile, 0);
    EXPECT_EQ(unskipped.problem, "No column is mapped to the date.");
    profile.skipLines = 3;
    const CsvPreview preview = f.preview(bytes, profile, 0);
    ASSERT_EQ(preview.problem, "");
    EXPECT_EQ(preview.delimiter, ';');
    EXPECT_EQ(preview.dateOrder, DateOrder::DayMonthYear);
    ASSERT_EQ(preview.rows.size(), 2u);
    EXPECT_EQ(preview.rows[0].line, 5);
    EXPECT_EQ(preview.rows[0].outcome, "cash deposit 1000.00");
    EXPECT_EQ(preview.rows[1].outcome, "buy 10 ACME at 25.50, commission 1.00");
    const CsvCommitResult result = f.commit(preview, 0, "Statement");
    ASSERT_TRUE(result.ok()) << result.failure.joined();
    EXPECT_EQ(result.portfolioName, "Statement");
    // The deposit became a cash holding and the purchase a lot.
    EXPECT_EQ(f.holdingCount(result.portfolioId), 2);
}

TEST(CsvImportTest, CellsThatDoNotReadAreMarkedWithTheirReason)
{
    Fixture f;
    const std::string bytes = "Date,Type,Symbol,Quantity,Price,Commission,Amount\n"
                              "2024-13-01,buy,ACME,1,1.00,,\n"
                              "2024-01-02,swap,ACME,1,1.00,,\n"
                              "2024-01-02,buy,AC ME,1,1.00,,\n"
                              "2024-01-02,buy,ACME,1.000,1.00,,\n"
                              "2024-01-02,buy,ACME,1.5,1.00,,\n"
                              "2024-01-02,buy,ACME,2,1.000,,\n"
                              "2024-01-02,buy,ACME,2,abc,,\n"
                              "2024-01-02,deposit,,,,,\n";
    const CsvPreview preview = f.preview(bytes, simpleProfile(), 0);
    ASSERT_EQ(preview.problem, "");
    struct Case {
        // Counted from 0 in the order of the header: 0 is the date, 3 the quantity, 4 the price, 6
        // the amount. The note has to sit on the cell that caused it.
        int column;
        const char* note;
        bool valid;
    };
    // One case for each data row, in file order. The text "1.000" is treated in two ways: as a
    // quantity it could mean a thousand shares, so the row is refused; as a price it is read as
    // 1.00 with a warning, and the row stays valid.
    const Case cases[] = {
        { 0, "\"2024-13-01\" is not a date in the order year-month-day", false },
        { 1, "the type \"swap\" is not in the table of type words", false },
        { 2, "\"AC ME\" is not a valid symbol", false },
        { 3,
            "\"1.000\" has three digits after the decimal symbol: if it groups thousands, choose the other "
            "decimal symbol",
            false },
        { 3, "\"1.5\" is not a whole number of shares", false },
        { 4, "\"1.000\" was read as 1.000: check the decimal symbol", true },
        { 4, "\"abc\" is not a number", false },
        { 6, "no amount", false },
    };
    // The loop below uses the case number as row number, so a differing count has to stop the test
    // here.
    ASSERT_EQ(preview.rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const PreviewRow& row = preview.rows[i];
        const CellNote* note = row.noteFor(cases[i].column);
        ASSERT_NE(note, nullptr) << "row " << i << ": " << notesOf(row);
        EXPECT_EQ(note->text, cases[i].note) << "row " << i;
        EXPECT_EQ(row.valid, cases[i].valid) << "row " << i;
        // A row is ticked exactly when it is valid, so a note that only warns does not untick it.
        EXPECT_EQ(row.ticked, cases[i].valid) << "row " << i;
    }
    EXPECT_EQ(preview.rows[5].price, 100u) << "read as one, and said so";
}

// 4,294,967,295 shares at 42,949,672.95: each cell fits its record, their product is more than
// any total can add up. Such a row was taken and its gain wrapped; it is refused, with a reason.
TEST(CsvImportTest, APositionTooLargeToAddUpIsRefused)
{
    Fixture f;
    const std::string bytes = "Date,Type,Symbol,Quantity,Price,Commission,Amount\n"
                              "2024-01-02,buy,ACME,4294967295,42949672.95,,\n"
                              "2024-01-02,buy,ACME,1000000,42949672.95,,\n";
    const CsvPreview preview = f.preview(bytes, simpleProfile(), 0);
    ASSERT_EQ(preview.problem, "");
    ASSERT_EQ(preview.rows.size(), 2u);
    // The limit concerns quantity times price, but the note is put on the quantity cell, column 3.
    const CellNote* note = preview.rows[0].noteFor(3);
    ASSERT_NE(note, nullptr) << notesOf(preview.rows[0]);
    EXPECT_EQ(note->text,
        "4294967295 shares at 42949672.95 come to more than one position can hold (90,071,992,547,409.92).");
    EXPECT_FALSE(preview.rows[0].valid);
    // The same price with fewer shares fits: 1,000,000 times 42,949,672.95 is
    // 42,949,672,950,000.00, below the limit named in the note above.
    EXPECT_TRUE(preview.rows[1].valid) << notesOf(preview.rows[1]);
}

TEST(CsvImportTest, AnUnsettledDateOrderIsAskedFor)
{
    Fixture f;
    // No part of either date is above 12, so both could be day first or month first, and the rows
    // cannot settle the order.
    const std::string bytes = "Date,Type,Symbol,Quantity,Price,Commission,Amount\n"
                              "01/02/2024,deposit,,,,,5\n"
                              "03/04/2024,deposit,,,,,5\n";
    CsvPreview preview = f.preview(bytes, simpleProfile(), 0);
    EXPECT_TRUE(preview.dateOrderOpen);
    EXPECT_EQ(preview.problem, messageText(kMsgImportDateOrderOpen));
    // A preview that still has a problem is refused by the commit as well, so an open date order
    // cannot slip through as a guess.
    EXPECT_FALSE(f.commit(preview, 0).ok());
    CsvProfile chosen = simpleProfile();
    // Month first turns 01/02/2024 into 2 January; day first would have made it 1 February.
    chosen.dateOrder = DateOrder::MonthDayYear;
    preview = f.preview(bytes, chosen, 0);
    EXPECT_EQ(preview.problem, "");
    EXPECT_EQ(preview.rows[0].day, *parseDateCell("2024-01-02", DateOrder::YearMonthDay));
}

TEST(CsvImportTest, TheLastImportIsUndoneAndLeavesTheLog)
{
    Fixture f;
    const int32_t p = f.d.addPortfolio("P");
    BVStockHoldingItem s;
    s.name = "ACME";
    s.qty = 10;
    s.buyPricePerShare = 1000;
    s.purchaseDate = localMidnightOf(*parseDateCell("2023-12-01", DateOrder::YearMonthDay));
    int32_t kept = 0;
    ASSERT_EQ(f.d.db.addStockHolding(f.d.conn, p, s, kept), BVDatabase::Ok);
    const std::string before = f.d.fileBytes();
    // The typed-in lot is the oldest: the sale takes all of it and part of the file's first.
    ASSERT_TRUE(f.commit(f.preview(readFileBytes(testData("two-lots.csv")), simpleProfile(), p), p).ok());
    // The sale of 15 closes the typed-in lot of 10 and takes 5 from the file's first lot, which is
    // split. That makes one sold lot, two halves and the untouched second lot; the fees add no
    // holding.
    EXPECT_EQ(f.holdingCount(p), 4);
    std::vector<ImportLogEntry> log;
    ASSERT_TRUE(f.store.importLog(log).ok());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].added, 5);

    EXPECT_EQ(undoLastImport(f.d.db, f.d.conn, f.store).joined(), "");
    // The typed-in lot was there before the import, which only sold it. Undoing must remove the
    // sale but keep the lot, with its id and its 10 shares, while the lots that came from the file
    // disappear.
    const std::vector<BVStockHoldingItem> left = f.positions(p);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, kept);
    EXPECT_EQ(left[0].qty, 10u);
    EXPECT_FALSE(left[0].isSold());
    ASSERT_TRUE(f.store.importLog(log).ok());
    EXPECT_TRUE(log.empty());
    // The entry left the log with the first undo, so a second one finds nothing to work on.
    EXPECT_EQ(undoLastImport(f.d.db, f.d.conn, f.store).text, messageText(kMsgImportNothingToUndo));
    (void)before;
}

TEST(CsvImportTest, AnImportWhoseHoldingsChangedSinceIsNotUndone)
{
    Fixture f;
    const int32_t p = f.d.addPortfolio("P");
    ASSERT_TRUE(f.commit(f.preview(readFileBytes(testData("two-lots.csv")), simpleProfile(), p), p).ok());
    const std::vector<BVStockHoldingItem> lots = f.positions(p);
    // Removes a lot that the import created, so the portfolio no longer matches what the log entry
    // describes.
    ASSERT_EQ(f.d.db.deleteHolding(f.d.conn, lots.back().id), BVDatabase::Ok);
    const std::string before = f.d.fileBytes();
    const FailureMessage failure = undoLastImport(f.d.db, f.d.conn, f.store);
    EXPECT_EQ(failure.text, formatMessage(kMsgImportUndoChanged, "file.csv", lots.back().id));
    // The refusal covers the whole import: not even the holdings that are still unchanged are
    // taken back, and the database file keeps its bytes.
    EXPECT_EQ(f.d.fileBytes(), before);
}

TEST(CsvImportTest, ProfilesSurviveTheirTextAndTheStore)
{
    Fixture f;
    for (const CsvProfile& preset : csvPresets()) {
        std::string reason;
        const std::optional<CsvProfile> back = profileFromText(profileText(preset), reason);
        ASSERT_TRUE(back) << preset.name << ": " << reason;
        // Compares the texts, not the profiles: reading a text and writing it again has to give
        // the same text.
        EXPECT_EQ(profileText(*back), profileText(preset)) << preset.name;
    }
    ASSERT_TRUE(f.store.saveImportProfile("mine", profileText(*findPreset("broker-flex"))).ok());
    // Saving under a name already in use replaces the profile. Afterwards there is one "mine", and
    // it holds the second text.
    ASSERT_TRUE(f.store.saveImportProfile("mine", profileText(*findPreset("tracker-export-de"))).ok());
    EXPECT_EQ(f.store.importProfile("mine"), profileText(*findPreset("tracker-export-de")));
    std::vector<std::string> names;
    ASSERT_TRUE(f.store.importProfileNames(names).ok());
    EXPECT_EQ(names, std::vector<std::string> { "mine" });
    std::string reason;
    // "weather" is no field a column can map to, so the text is refused as a whole and the reason
    // repeats the line that could not be read.
    EXPECT_FALSE(profileFromText("column\tDate\tweather\n", reason));
    EXPECT_EQ(reason, "column\tDate\tweather");
}

// ---- the presets on the layouts they are made for

namespace {

// What one sample must yield. The file name, without its ending, is also the name of the preset
// that reads it and of the portfolio it is imported into.
struct PresetCase {
    const char* file;
    std::vector<std::string> outcomes; // of every row, in file order
    int added;
    int positions; // afterwards, held and sold
    int64_t dividendCents;
};

} // namespace

TEST(CsvImportTest, EveryPresetReadsItsSample)
{
    // The samples have a directory of their own, which may be absent; its README.md is taken as
    // the sign that it is there. Without it the test is skipped, not failed.
    if (!fileExists(sample("README.md")))
        GTEST_SKIP() << "no import samples at " << sample("");
    // A partial sale adds a position, since it splits its lot. In "tracker-activities" two
    // purchases and the sale of 4 out of 10 GRAA give 5 ACME held, 4 GRAA sold and 6 GRAA held:
    // three. In "broker-history-us" the ignored row is shown but not added, so five outcomes go
    // with 4.
    const PresetCase cases[] = {
        { "tracker-activities",
            { "fee 49.00 (kept in the import log only)", "buy 5 ACME at 298.58, commission 19.00",
                "dividend 3.10 on ACME", "buy 10 GRAA at 120.50, commission 4.95",
                "fee 7.50 (kept in the import log only)", "fee 7.50 (kept in the import log only)",
                "sell 4 GRAA at 131.25, commission 4.95" },
            7, 3, 310 },
        { "broker-flex",
            { "buy 17 ACME at 204.34, commission 1.00", "buy 40 OMR at 20.33, commission 1.00",
                "sell 7 ACME at 221.10, commission 1.00" },
            3, 3, 0 },
        { "broker-history-us",
            { "buy 10 ACME at 150.50", "buy 3 CNTS at 196.77", "dividend 2.40 on ACME",
                "sell 4 ACME at 161.02, commission 0.03", "ignored" },
            4, 3, 240 },
        { "tracker-export-de",
            { "cash deposit 5000.00", "buy 10 FBRK.DE at 123.00, commission 4.56", "buy 1000 TLSP.DE at 2.00",
                "dividend 12.30 on FBRK.DE", "sell 5 FBRK.DE at 130.00, commission 4.50" },
            5, 3, 1230 },
    };
    for (const PresetCase& c : cases) {
        Fixture f;
        const CsvProfile* preset = findPreset(c.file);
        ASSERT_NE(preset, nullptr) << c.file;
        const std::string bytes = readFileBytes(sample(std::string(c.file) + ".csv"));
        const CsvPreview preview = f.preview(bytes, *preset, 0);
        ASSERT_EQ(preview.problem, "") << c.file;
        std::vector<std::string> outcomes;
        for (const PreviewRow& row : preview.rows) {
            outcomes.push_back(row.outcome);
            // An ignored row need not be valid; any other row that is not means the preset misread
            // its sample.
            EXPECT_TRUE(row.valid || row.kind == RowKind::Ignore)
                << c.file << " line " << row.line << ": " << notesOf(row);
        }
        EXPECT_EQ(outcomes, c.outcomes) << c.file;
        const CsvCommitResult result = f.commit(preview, 0, c.file);
        ASSERT_TRUE(result.ok()) << c.file << ": " << result.failure.joined();
        EXPECT_EQ(result.added, c.added) << c.file;
        EXPECT_EQ(int(f.positions(result.portfolioId).size()), c.positions) << c.file;
        int64_t dividends = 0;
        // Dividends are recorded against a lot and not as holdings, so they are summed over the
        // positions, sold ones included. The dividend of 2.40 on ACME counts as 240 cents.
        for (const BVStockHoldingItem& p : f.positions(result.portfolioId)) {
            std::vector<DividendReceived> paid;
            ASSERT_TRUE(f.store.dividendsReceived(p.id, paid).ok());
            for (const DividendReceived& d : paid)
                dividends += d.amountCents;
        }
        EXPECT_EQ(dividends, c.dividendCents) << c.file;
        // Read again, every row it imported is a duplicate.
        const CsvPreview again = f.preview(bytes, *preset, result.portfolioId);
        EXPECT_FALSE(again.seenBefore.empty()) << c.file;
        // Fees and dividends have to be recognised too, although neither is a position: in
        // "tracker-activities" they are four of the seven.
        EXPECT_EQ(again.count([](const PreviewRow& r) { return r.duplicate; }), c.added) << c.file;
    }
}

// ---- a quote left open, any delimiter, the commission shown, the base of a new portfolio

TEST(CsvImportTest, AnUnclosedQuoteNoLongerSwallowsTheRestOfTheFileIntoOneComment)
{
    // A hundred thousand rows after a quote left open on line 3: once one comment that imported
    // as "1 row, 0 skipped"; now the file is refused with the line to mend.
    const std::string head = "Date,Type,Symbol,Quantity,Price,Commission,Amount,Note\n"
                             "2024-01-10,deposit,,,,,100.00,first\n"
                             "2024-01-11,deposit,,,,,100.00,\"a note whose quote stays open\n";
    std::string many = head, few = head;
    for (int i = 0; i < 100000; ++i)
        many += "2024-01-12,deposit,,,,,1.00,\n";
    for (int i = 0; i < 3; ++i)
        few += "2024-01-12,deposit,,,,,1.00,\n";
    // This quote is closed in the end, but only after 200 lines. It is refused for its length
    // alone, which shows that the limit does not depend on the closing quote being absent.
    std::string tall = "Date,Type,Symbol,Quantity,Price,Commission,Amount,Note\n"
                       "2024-01-10,deposit,,,,,100.00,\"";
    for (int i = 0; i < 200; ++i)
        tall += "more\n";
    tall += "\"\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string problem;
        size_t rows; // shown, before the quote
    };
    const Case cases[] = {
        { "a hundred thousand rows after it", many, formatMessage(kMsgImportQuoteTooLong, 3, 50), 1 },
        { "open to the end", few, formatMessage(kMsgImportQuoteUnclosed, 3), 1 },
        { "open over too many lines", tall, formatMessage(kMsgImportQuoteTooLong, 2, 50), 0 },
    };
    for (const Case& c : cases) {
        Fixture f;
        CsvProfile profile = simpleProfile();
        profile.columns.emplace_back("Note", CsvField::Description);
        const CsvPreview preview = f.preview(c.bytes, profile, 0);
        EXPECT_EQ(preview.problem, c.problem) << c.name;
        EXPECT_EQ(preview.rows.size(), c.rows) << c.name;
        // Portfolio 0 would make the commit create "Open", so the empty portfolio list below
        // proves that the refusal comes before anything is created.
        const CsvCommitResult result = f.commit(preview, 0, "Open");
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.failure.reason, c.problem) << c.name;
        BVPortfolioItemList portfolios;
        f.d.db.getPortfolios(f.d.conn, portfolios);
        EXPECT_EQ(portfolios.count(), 0) << c.name << ": nothing is stored";
    }
}

TEST(CsvImportTest, APipeDelimitedStatementMapsFromItsHeaderWords)
{
    Fixture f;
    const std::string bytes = readFileBytes(testData("uk-statement.csv"));
    // Without columns this first pass cannot import anything. It serves to find the delimiter and
    // the header words, from which proposeColumns() makes the mapping for the second pass.
    CsvProfile probe;
    probe.typeWords = CsvProfile::defaultTypeWords();
    const CsvPreview unmapped = f.preview(bytes, probe, 0);
    EXPECT_EQ(unmapped.delimiter, '|');
    ASSERT_EQ(unmapped.header.size(), 11u);
    CsvProfile profile = probe;
    profile.columns = proposeColumns(unmapped.header);
    // The statement has its own words for a deposit and a sale, which are added to the default
    // table before the second pass.
    profile.typeWords.emplace_back("Cash in", RowKind::Deposit);
    profile.typeWords.emplace_back("Sale", RowKind::Sell);
    const CsvPreview preview = f.preview(bytes, profile, 0);
    ASSERT_EQ(preview.problem, "");
    EXPECT_EQ(preview.dateOrder, DateOrder::DayMonthYear);
    std::vector<std::string> outcomes;
    for (const PreviewRow& row : preview.rows)
        outcomes.push_back(row.outcome);
    // The commission of a trade is its commission and stamp duty.
    EXPECT_EQ(outcomes,
        (std::vector<std::string> { "cash deposit 5000.00", "buy 1000 VOD.L at 0.71, commission 13.50",
            "buy 2000 LLOY.L at 0.42, commission 14.15", "sell 400 VOD.L at 0.74, commission 9.95" }));
    EXPECT_EQ(proposedBaseCurrency(preview), std::optional<std::string>("GBP"));
}

TEST(CsvImportTest, ANewPortfolioTakesTheChosenBaseAndItsCashFollows)
{
    struct Case {
        const char* name;
        std::string base; // as chosen; empty: none
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        { "the file's currency", "GBP", "GBP" },
        { "another one", "EUR", "EUR" },
        { "none chosen", "", std::nullopt },
    };
    // The rows name GBP in all three cases. The portfolio stored with "EUR", and the one stored
    // without a currency, therefore show that the choice decides and not the file.
    const std::string bytes = "Date,Type,Symbol,Quantity,Price,Commission,Amount,Currency\n"
                              "2024-01-10,deposit,,,,,1000.00,GBP\n"
                              "2024-01-11,buy,VOD.L,100,0.70,1.00,,GBP\n";
    for (const Case& c : cases) {
        Fixture f;
        CsvProfile profile = simpleProfile();
        profile.columns.emplace_back("Currency", CsvField::Currency);
        const CsvPreview preview = f.preview(bytes, profile, 0);
        ASSERT_EQ(preview.problem, "") << c.name;
        // Calls commitImport() directly, because the commit() of the fixture leaves the base
        // currency empty.
        const CsvCommitResult result = commitImport(f.d.db, f.d.conn, f.store, preview, f.context,
            { 0, "Statement", c.base }, "file.csv", "test", 1700000000);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.failure.joined();
        EXPECT_EQ(f.store.portfolioCurrency(result.portfolioId), c.stored) << c.name;
        BVHoldingItemList list;
        ASSERT_EQ(f.d.db.getHoldings(f.d.conn, result.portfolioId, true, true, list), BVDatabase::Ok);
        int cash = 0;
        // Any holding that is not a stock lot is taken as cash here. It must carry the currency of
        // its portfolio, or none when none was chosen.
        for (int i = 0; i < list.count(); ++i)
            if (!dynamic_cast<const BVStockHoldingItem*>(list.holdingAt(i))) {
                ++cash;
                EXPECT_EQ(f.store.cashCurrency(list.holdingAt(i)->id), c.stored) << c.name;
            }
        // The deposit makes one cash holding. Without this count the check in the loop would pass
        // unnoticed if there were no cash at all.
        EXPECT_EQ(cash, 1) << c.name;
    }
}

TEST(CsvImportTest, ABaseCurrencyIsAMajorUnitAndTheFileProposesItsOwn)
{
    struct Typed {
        const char* text;
        std::optional<std::string> read;
    };
    // Blanks at the ends and small letters are accepted, so " gbp " reads as GBP. "GBp" is refused
    // all the same, since this spelling means pence like GBX: turning the text into capitals
    // before that check would let it through as pounds.
    const Typed typed[] = { { "GBP", "GBP" }, { " gbp ", "GBP" }, { "eur", "EUR" }, { "GBX", std::nullopt },
        { "GBp", std::nullopt }, { "ZAC", std::nullopt }, { "ILA", std::nullopt }, { "US", std::nullopt },
        { "USDX", std::nullopt }, { "", std::nullopt }, { "\xC2\xA3", std::nullopt } };
    for (const Typed& t : typed)
        EXPECT_EQ(readBaseCurrency(t.text), t.read) << t.text;

    struct Proposal {
        const char* name;
        std::vector<std::string> currencies; // of the rows, "" for none
        std::optional<std::string> proposed;
    };
    // Units are converted before they are counted: two rows in GBX make two for GBP, against one
    // for USD. With equal counts the currency named first wins, and texts that are no currency
    // code do not count.
    const Proposal proposals[] = {
        { "one currency", { "GBP", "GBP" }, "GBP" },
        { "pence are pounds", { "GBX", "GBX", "USD" }, "GBP" },
        { "the most named", { "USD", "EUR", "EUR" }, "EUR" },
        { "a tie goes to the first", { "USD", "EUR" }, "USD" },
        { "no currency column", { "", "" }, std::nullopt },
        { "no code", { "pounds", "" }, std::nullopt },
    };
    for (const Proposal& p : proposals) {
        // Built by hand and not from a file, so that the currencies of the rows are all the
        // proposal has to go by.
        CsvPreview preview;
        for (const std::string& currency : p.currencies) {
            PreviewRow row;
            row.valid = true;
            row.currency = currency;
            preview.rows.push_back(row);
        }
        EXPECT_EQ(proposedBaseCurrency(preview), p.proposed) << p.name;
    }

    Fixture f;
    const CsvPreview preview = f.preview("Date,Type,Amount\n2024-01-10,deposit,5.00\n", simpleProfile(), 0);
    // The commit checks the base currency itself and does not rely on the caller having asked
    // readBaseCurrency(). It refuses before the portfolio "Pence" is created, as the empty list
    // below shows.
    const CsvCommitResult refused = commitImport(
        f.d.db, f.d.conn, f.store, preview, f.context, { 0, "Pence", "GBX" }, "file.csv", "test", 1700000000);
    EXPECT_EQ(refused.failure.reason, formatMessage(kMsgImportBadBaseCurrency, "GBX"));
    BVPortfolioItemList portfolios;
    f.d.db.getPortfolios(f.d.conn, portfolios);
    EXPECT_EQ(portfolios.count(), 0);
}
