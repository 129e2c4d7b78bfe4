// Reading an export back: the round trip over the test databases, name clashes, and the checks
// that refuse a file before anything is stored.
#include "base/messages.h"
#include "base/safe_save.h"
#include "data/bvdatabase.h"
#include "data/database_fixture.h"
#include "import/xml_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string testData(const std::string& name)
{
    return std::string(BOURSELLE_RECORD_GOLDENS_DIR) + "/" + name;
}

// Every field the export writes, of every portfolio: the export itself is the list of fields.
std::string exported(ConnectedDatabase& d)
{
    // The path is the same at each call, and AFailedSaveLeavesTheDatabaseAsItWas exports one
    // database twice, so the second export has to replace the first check.xml. The result is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    const std::string path = d.home.file("check.xml");
    EXPECT_EQ(d.db.exportPortfolios(d.conn, 0, true, true, true, path, true), BVDatabase::Ok);
    return readFileBytes(path);
}

BVDatabase::Result importFile(ConnectedDatabase& d, const std::string& bytes, XmlImportFailure& failure,
    std::vector<ImportStepResult>& results)
{
    // Reading and storing are separate phases: a file that readExportDocument refuses never
    // reaches applyImport. Only the reader is given `failure`, so it says nothing about an import
    // that fails while it is carried out or saved.
    std::vector<ImportStep> steps;
    if (!readExportDocument(bytes, "in.xml", steps, failure))
        return BVDatabase::Failed;
    return d.db.applyImport(d.conn, steps, results);
}

// A database with what the test file lacks: a sold lot and its held rest, tabs and line feeds
// in comments, a portfolio without holdings, an entry of each kind.
void fillRichDatabase(ConnectedDatabase& d)
{
    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
    // failed but goes on with a partly filled database.
    const int32_t a = d.addPortfolio("Alpha");
    const int32_t b = d.addPortfolio("Beta\twith tab");
    d.addPortfolio("Empty");
    BVPortfolioItem p;
    ASSERT_EQ(d.db.getPortfolio(d.conn, b, p), BVDatabase::Ok);
    p.comment = "line one\nline two";
    ASSERT_EQ(d.db.modifyPortfolio(d.conn, p), BVDatabase::Ok);
    BVStockHoldingItem s;
    s.name = "ACME";
    s.qty = 100;
    s.buyPricePerShare = 2550;
    s.buyCommision = 999;
    s.perShareBuyTarget = 2000;
    s.perShareSellTarget = 4000;
    s.perShareStopLossTarget = 1500;
    s.marginable = true;
    s.mgnEquity = 60;
    s.mgnThreshold = 25;
    s.purchaseDate = 1700000000;
    s.comment = "tab\there & <there>";
    int32_t id = 0, rest = 0;
    ASSERT_EQ(d.db.addStockHolding(d.conn, a, s, id), BVDatabase::Ok);
    // Selling 40 of the 100 splits the lot: `id` stays with the sold part and `rest` receives the
    // id of the 60 still held. The sale date lies after the purchase date, since the reader
    // refuses a sale that comes before its purchase.
    ASSERT_EQ(d.db.sellHolding(d.conn, id, 40, 3000, 495, 1710000000, rest), BVDatabase::Ok);
    // The same item is used again, so the second stock keeps all prices, targets and margin values
    // and differs only in its symbol and its cleared comment.
    s.name = "^GSPC";
    s.comment.clear();
    ASSERT_EQ(d.db.addStockHolding(d.conn, b, s, id), BVDatabase::Ok);
    // 4294967295 is the largest value 32 unsigned bits can hold, so the round trip covers the
    // upper end of the amount as well as the 1 of the margin entry below.
    ASSERT_EQ(d.db.addCashHolding(d.conn, b, 4294967295u, "All of it", id), BVDatabase::Ok);
    ASSERT_EQ(d.db.addMarginHolding(d.conn, a, 1, "", id), BVDatabase::Ok);
}

} // namespace

TEST(XmlImportTest, ExportThenImportIntoAnEmptyDatabaseGivesTheSamePortfoliosFieldForField)
{
    // Each source is kept as text only, and its database is closed at the end of its block.
    // Nothing but the exported bytes can therefore carry a value into the empty database.
    std::vector<std::string> sources;
    {
        ConnectedDatabase known(readFileBytes(testData("every_record_kind.db")));
        sources.push_back(exported(known));
    }
    {
        ConnectedDatabase rich;
        fillRichDatabase(rich);
        sources.push_back(exported(rich));
    }
    // The stored file goes through the same byte comparison as the two fresh exports, so a change
    // to the layout the export writes makes this source fail until the file is brought up to date.
    sources.push_back(readFileBytes(testData("export_all.xml")));
    for (size_t i = 0; i < sources.size(); ++i) {
        ConnectedDatabase empty;
        XmlImportFailure failure;
        std::vector<ImportStepResult> results;
        ASSERT_EQ(importFile(empty, sources[i], failure, results), BVDatabase::Ok)
            << "source " << i << ": " << failure.message;
        // Comparing whole exports means a field added to the export is covered here without a
        // change to the test, provided one of the sources gives it a telling value.
        EXPECT_EQ(exported(empty), sources[i]) << "source " << i;
        // One save for the whole import: the window heard of it once per portfolio.
        EXPECT_EQ(empty.window.commands.size(), 1u) << "source " << i;
    }
}

TEST(XmlImportTest, ANameClashGetsTheNextFreeNumber)
{
    ConnectedDatabase d;
    // The small letter is deliberate: \"Growth\" from the file has to clash with \"growth\", so
    // names are compared without regard to case.
    d.addPortfolio("growth");
    const std::string file = readFileBytes(testData("export_all.xml"));
    // The same file is imported twice into one database. The first pass finds \"growth\" and takes
    // (2); the second finds (2) taken as well and moves on to (3).
    for (const char* expected : { "Growth (2)", "Growth (3)" }) {
        XmlImportFailure failure;
        std::vector<ImportStepResult> results;
        ASSERT_EQ(importFile(d, file, failure, results), BVDatabase::Ok) << failure.message;
        EXPECT_EQ(results[0].portfolioName, expected);
    }
    BVPortfolioItemList all;
    ASSERT_EQ(d.db.getPortfolios(d.conn, all), BVDatabase::Ok);
    std::vector<std::string> names;
    for (int i = 0; i < all.count(); ++i)
        names.push_back(all.portfolioAt(i)->name);
    // \"Income & Yield\" was free at the first import and kept its name; only the second import
    // had to number it. The expected order puts capitals before small letters, which is why
    // \"growth\" comes last.
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "Growth (2)", "Growth (3)", "Income & Yield", "Income & Yield (2)", "growth" }));
}

TEST(XmlImportTest, AFaultyFileIsRefusedWithItsLineAndFieldAndNothingIsStored)
{
    const std::string head = "<?xml version=\"1.0\"?>\n<BVDatabase>\n<BVPortfolio version=\"1\" name=\"P\" "
                             "create=\"0\" modified=\"0\" comment=\"\">\n";
    // A valid lot that each case spoils in one place. The purchase date is 10 rather than 0 so
    // that a sale date of 5 can come before it.
    const std::string stock = "<BVStock version=\"6\" symbol=\"ACME\" qty=\"1\" buyPricePerShare=\"1\" "
                              "buyCommision=\"0\" salePricePerShare=\"0\" saleCommision=\"0\" "
                              "perShareBuyTarget=\"0\" perShareSellTarget=\"0\" perShareStopLossTarget=\"0\" "
                              "marginable=\"0\" mgnEquity=\"0\" mgnThreshold=\"0\" purchaseDate=\"10\" "
                              "saleDate=\"0\" comment=\"\"/>\n";
    const std::string tail = "</BVPortfolio>\n</BVDatabase>\n";
    // Replaces the first match of `from` in the stock line. The text has to occur there exactly as
    // written: otherwise find returns npos and replace throws std::out_of_range.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = stock;
        s.replace(s.find(from), from.size(), to);
        return head + s + tail;
    };
    struct Case {
        const char* name;
        std::string file;
        int line;
        std::string field;
        MessageId message;
    };
    const Case cases[] = {
        { "malformed", head + "<BVStock version=\"6\"\n" + tail, 4, "", kMsgImportXmlMalformed },
        { "wrong root", "<?xml version=\"1.0\"?>\n\n<Portfolios/>\n", 3, "Portfolios",
            kMsgImportXmlWrongRoot },
        { "unknown element", head + "<BVBond/>\n" + tail, 4, "BVBond", kMsgImportXmlUnknownElement },
        { "quantity beyond 32 bits", with("qty=\"1\"", "qty=\"4294967296\""), 4, "qty",
            kMsgImportXmlOutOfRange },
        { "negative price", with("buyPricePerShare=\"1\"", "buyPricePerShare=\"-1\""), 4, "buyPricePerShare",
            kMsgImportXmlOutOfRange },
        // Each field fits its record; their product is more than any total can add up.
        { "more than a position can hold",
            with("qty=\"1\" buyPricePerShare=\"1\"", "qty=\"4294967295\" buyPricePerShare=\"4294967295\""), 4,
            "qty", kMsgImportXmlOutOfRange },
        { "equity over 100", with("mgnEquity=\"0\"", "mgnEquity=\"101\""), 4, "mgnEquity",
            kMsgImportXmlOutOfRange },
        { "marginable 2", with("marginable=\"0\"", "marginable=\"2\""), 4, "marginable",
            kMsgImportXmlOutOfRange },
        { "newer version", with("version=\"6\"", "version=\"7\""), 4, "version", kMsgImportXmlOutOfRange },
        { "sale before purchase", with("saleDate=\"0\"", "saleDate=\"5\""), 4, "saleDate",
            kMsgImportXmlOutOfRange },
        { "symbol with a blank", with("symbol=\"ACME\"", "symbol=\"AC ME\""), 4, "symbol",
            kMsgImportXmlBadSymbol },
        { "missing quantity", with("qty=\"1\" ", ""), 4, "qty", kMsgImportXmlMissing },
        { "control character", with("comment=\"\"", "comment=\"&#27;\""), 4, "comment",
            kMsgImportXmlControlCharacter },
        { "no portfolio", "<BVDatabase/>", 1, "", kMsgImportXmlEmpty },
    };
    for (const Case& c : cases) {
        ConnectedDatabase d;
        d.addPortfolio("Kept");
        // The bytes are taken after \"Kept\" is stored, and the records are cleared after that, so
        // the checks at the end of the loop see only what the import itself did.
        const std::string before = d.fileBytes();
        d.clearRecords();
        XmlImportFailure failure;
        std::vector<ImportStepResult> results;
        EXPECT_EQ(importFile(d, c.file, failure, results), BVDatabase::Failed) << c.name;
        EXPECT_EQ(failure.line, c.line) << c.name << ": " << failure.message;
        EXPECT_EQ(failure.field, c.field) << c.name;
        EXPECT_EQ(failure.message.rfind("in.xml", 0), 0u) << c.name << ": " << failure.message;
        const std::string pattern = messageText(c.message);
        // The catalogue text has places for file, line and field, so the whole message cannot be
        // compared. The last 20 characters are fixed text and tell the messages apart; a message
        // whose final 20 characters held a filled-in value, or that was shorter than that, would
        // not work here.
        EXPECT_EQ(failure.message.substr(failure.message.size() - 20), pattern.substr(pattern.size() - 20))
            << c.name << ": " << failure.message;
        // The message for a file without portfolios concerns the file as a whole, so it is not
        // required to name a line, although failure.line is still 1.
        if (c.message != kMsgImportXmlEmpty) {
            EXPECT_NE(failure.message.find("line " + std::to_string(c.line)), std::string::npos)
                << c.name << ": " << failure.message;
        }
        if (!c.field.empty()) {
            EXPECT_NE(failure.message.find(c.field), std::string::npos) << c.name << ": " << failure.message;
        }
        EXPECT_EQ(d.fileBytes(), before) << c.name;
        EXPECT_TRUE(d.listener.events.empty()) << c.name;
    }
}

TEST(XmlImportTest, AFailedSaveLeavesTheDatabaseAsItWas)
{
    ConnectedDatabase d;
    d.addPortfolio("Kept");
    const std::string before = d.fileBytes();
    // Exported before the failure is switched on, as this helper expects its own export to
    // succeed.
    const std::string listedBefore = exported(d);
    setSafeSaveFailureForTesting("fsync");
    XmlImportFailure failure;
    std::vector<ImportStepResult> results;
    EXPECT_EQ(importFile(d, readFileBytes(testData("export_all.xml")), failure, results), BVDatabase::Failed);
    // Switched back before any check, so that the export below and later tests in the same process
    // do not run with the fsync failure.
    setSafeSaveFailureForTesting("");
    // A refused file also gives Failed; this tells that the import got as far as saving.
    EXPECT_TRUE(d.db.lastFailureWasSave());
    EXPECT_EQ(d.fileBytes(), before);
    EXPECT_EQ(exported(d), listedBefore) << "the records went back to the file's";
}

TEST(XmlImportTest, AStepThatCannotBeCarriedOutTakesTheEarlierStepsBack)
{
    ConnectedDatabase d;
    const int32_t p = d.addPortfolio("P");
    const std::string before = d.fileBytes();
    std::vector<ImportStep> steps(2);
    // The first step is valid by itself and would add 100 in cash. Only the second fails, so an
    // empty portfolio at the end shows that the first was undone in memory as well as kept out of
    // the file.
    steps[0].kind = ImportStep::AddCash;
    steps[0].portfolio = p;
    steps[0].amount = 100;
    steps[1].kind = ImportStep::Sell;
    steps[1].lot = 99; // no such holding
    steps[1].qty = 1;
    steps[1].price = 1;
    std::vector<ImportStepResult> results;
    EXPECT_EQ(d.db.applyImport(d.conn, steps, results), BVDatabase::NotFound);
    EXPECT_EQ(d.fileBytes(), before);
    BVHoldingItemList holdings;
    ASSERT_EQ(d.db.getHoldings(d.conn, p, true, true, holdings), BVDatabase::Ok);
    EXPECT_EQ(holdings.count(), 0);
}

TEST(XmlImportTest, SalesOfABatchSellTheHeldRestOfTheirLotAndUnsellMergesItBack)
{
    ConnectedDatabase d;
    const int32_t p = d.addPortfolio("P");
    std::vector<ImportStep> steps(3);
    steps[0].kind = ImportStep::AddStock;
    steps[0].portfolio = p;
    steps[0].position.name = "ACME";
    steps[0].position.qty = 10;
    steps[0].position.buyPricePerShare = 100;
    steps[0].position.buyCommision = 10;
    for (int i : { 1, 2 }) {
        steps[i].kind = ImportStep::Sell;
        // The id of a lot added in the same batch is not known beforehand, so -1 stands for the
        // lot of step 0. Both sales name it that way, although by the second one the shares still
        // held are in another holding.
        steps[i].lot = -1;
        steps[i].qty = 3;
        steps[i].price = 200;
    }
    std::vector<ImportStepResult> results;
    ASSERT_EQ(d.db.applyImport(d.conn, steps, results), BVDatabase::Ok);
    // The first sale keeps the lot's id for the 3 sold and moves the other 7 to a new holding,
    // results[1].rest. The second sale follows the lot to that holding, sells 3 of its 7 and
    // leaves 4 in results[2].rest.
    EXPECT_EQ(results[1].id, results[0].id);
    EXPECT_EQ(results[2].id, results[1].rest);
    BVHoldingItemList held;
    ASSERT_EQ(d.db.getHoldings(d.conn, p, true, false, held), BVDatabase::Ok);
    ASSERT_EQ(held.count(), 1);
    EXPECT_EQ(static_cast<BVStockHoldingItem*>(held.holdingAt(0))->qty, 4u);

    // Taken back in the reverse order, the lot is whole again.
    std::vector<ImportStep> undo(3);
    // Order matters: the first unsell joins 3 and 4 into a held lot of 7 under results[2].id,
    // which is the same id as results[1].rest. Only then can the second unsell merge that 7 with
    // its own 3 to make 10 under results[0].id, which the last step removes.
    undo[0].kind = ImportStep::Unsell;
    undo[0].holding = results[2].id;
    undo[0].lot = results[2].rest;
    undo[1].kind = ImportStep::Unsell;
    undo[1].holding = results[1].id;
    undo[1].lot = results[1].rest;
    undo[2].kind = ImportStep::Remove;
    undo[2].holding = results[0].id;
    std::vector<ImportStepResult> undone;
    ASSERT_EQ(d.db.applyImport(d.conn, undo, undone), BVDatabase::Ok);
    BVHoldingItemList all;
    // Sold holdings are asked for too, so a sold part left behind by an unsell would be counted.
    ASSERT_EQ(d.db.getHoldings(d.conn, p, true, true, all), BVDatabase::Ok);
    EXPECT_EQ(all.count(), 0);
}
