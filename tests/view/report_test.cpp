/*
 * Checks the HTML report at three levels: the text buildReport makes from a hand-filled
 * ReportInput, the same text when makeReport takes rows and totals from a database, and the name
 * and bytes of the file written to disk. A shared Fixture holds a portfolio and an input that
 * points at it; tests change some fields and build again, so differences between two reports come
 * from those fields. Two tests compare whole documents with golden files, the others search for
 * fragments that must or must not occur. The expected texts carry New York times, so that zone is
 * set first.
 */
#include "view/report.h"

#include "data/bvdatabase.h"
#include "data/lists.h"
#include "holding_fixtures.h"
#include "testutil/fake_window.h"
#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

BVCurrency money(int64_t cents)
{
    return BVCurrency::fromTotalCents(cents);
}

CellContext english()
{
    return CellContext(englishLocale(), testNow());
}

std::string golden(const std::string& name)
{
    return std::string(BOURSELLE_TEST_DATA_DIR) + "/" + name;
}

// Writes the golden file instead of comparing when BOURSELLE_UPDATE_GOLDEN is set.
void expectGolden(const std::string& document, const std::string& name)
{
    // The variable counts as set even when its value is empty. The test then passes without
    // comparing, so look at the rewritten files before keeping them.
    if (std::getenv("BOURSELLE_UPDATE_GOLDEN")) {
        writeFileBytes(golden(name), document);
        return;
    }
    const std::string expected = readFileBytes(golden(name));
    // ASSERT leaves this helper, not the calling test. An empty golden file is named here instead
    // of being reported as a difference at byte 0.
    ASSERT_FALSE(expected.empty()) << golden(name);
    if (document == expected)
        return;
    size_t at = 0;
    // Stops at the first different byte, or at the end of the shorter text when one is a prefix of
    // the other.
    while (at < document.size() && at < expected.size() && document[at] == expected[at])
        ++at;
    // Starts up to 80 bytes before the difference: byte 200 gives 120, byte 50 gives 0, because
    // the unsigned subtraction would wrap. The start never exceeds either size, so substr cannot
    // throw.
    const size_t from = at < 80 ? 0 : at - 80;
    FAIL() << name << " differs at byte " << at << "\nexpected: ..." << expected.substr(from, 200)
           << "\nactual:   ..." << document.substr(from, 200);
}

// A held portfolio: cash, margin debt, an index, two shares (one falling, one with markup in
// its comment and blanks in its name).
struct Fixture {
    Fixture()
    {
        useNewYorkTime();
        holdings.add(cashEntry(11, 250075, "Money market"));
        holdings.add(marginEntry(12, 100000, "Broker loan"));
        auto index = std::make_unique<BVStockHoldingItem>(heldPosition("^DJI"));
        index->id = 13;
        index->quote.edit().name = "Dow Jones Industrial";
        index->quote.edit().lastTrade = "12169.88";
        index->quote.edit().change = "+88.45";
        index->quote.edit().changePercent = "+0.73%";
        // With quantity and purchase price 0 the index has a row of its own but adds nothing to
        // the value or cost below.
        index->qty = 0;
        index->buyPricePerShare = 0;
        index->comment = "";
        holdings.add(std::move(index));
        auto ibm = std::make_unique<BVStockHoldingItem>(heldPosition("IBM"));
        ibm->id = 14;
        ibm->comment = "<b>core</b> & more";
        holdings.add(std::move(ibm));
        auto loser = std::make_unique<BVStockHoldingItem>(heldPosition("BRK B"));
        loser->id = 15;
        loser->quote.edit().name = "Berkshire  Hathaway";
        // The 8,025 in the totals is 100 x 80.25; the falling share contributes 100 x -0.40 =
        // -40.00 to the day change of -140.00.
        loser->quote.edit().lastTrade = "80.25";
        loser->quote.edit().change = "-0.40";
        loser->quote.edit().changePercent = "-0.50%";
        loser->comment = "";
        holdings.add(std::move(loser));

        input.portfolioId = 7;
        input.portfolioName = "Retirement <2011>";
        input.heldView = true;
        // These are column ids, not positions in the list: 15 is the column headed Gain, and
        // sortColumn names it by the same id.
        input.columns = { 0, 1, 3, 4, 8, 9, 14, 15, 16, 30, 32 };
        input.sortColumn = 15;
        input.alternateRows = true;
        input.rowIds = { 11, 12, 13, 14, 99, 15 }; // 99 went away after the list was filled
        input.marketLine = "Updated: Mar 4 4:00pm ET - U.S. Markets closed";
        input.createdAt = newYorkDate(2011, 3, 5, 21, 7, 3);
        // The input points into this same object, so a copied Fixture would still refer to the
        // list of the original.
        input.holdings = &holdings;
        // The summary of these rows: V = 2,500.75 + 15,900 + 8,025; K = 2,500.75 + 2 x 12,009.95.
        // Shown as 26,425.75; -140.00 (-0.53%); gain -94.90 (-0.36%); equity 25,425.75 (96.22%);
        // marginable equity 0.00, 1,000.00 owed, 0.00 available.
        input.totals.value = money(2642575);
        // The totals are entered by hand and printed as given. Whoever changes a position above
        // has to work them out again.
        input.totals.cost = money(2652065);
        // A plain count of cents, unlike the BVCurrency amounts around it.
        input.totals.dayChange = -14000;
        input.totals.equity = money(2542575);
        input.totals.marginDebt = money(100000);
    }

    BVHoldingItemList holdings;
    ReportInput input;
};

} // namespace

TEST(ReportTest, HeldReportMatchesGoldenFile)
{
    Fixture f;
    expectGolden(buildReport(f.input, english()), "report_held.html");
}

TEST(ReportTest, SoldReportMatchesGoldenFile)
{
    Fixture f;
    BVHoldingItemList sold;
    auto p = std::make_unique<BVStockHoldingItem>(heldPosition("IBM"));
    p->id = 21;
    p->salePricePerShare = 15000;
    // 100 shares at 150.00 bring 15,000.00; less this 10.00 the net proceeds are 14,990.00.
    p->saleCommision = 1000;
    p->saleDate = newYorkDate(2010, 9, 1);
    sold.add(std::move(p));
    f.input.heldView = false;
    // The input now points at a local list, which has to outlive the buildReport call.
    f.input.holdings = &sold;
    f.input.columns = { 0, 1, 8, 14, 11, 73, 65, 15, 31 };
    f.input.sortColumn = 0;
    f.input.alternateRows = false;
    f.input.rowIds = { 21 };
    // Net proceeds 14,990.00, gain 2,980.05 (24.81%), post-sale gain 910.00.
    f.input.totals = PortfolioTotals {};
    // The totals were reset first, so no held value, day change or margin debt from the Fixture
    // remains. The post-sale gain is 15,900.00 - 14,990.00 = 910.00.
    f.input.totals.saleValue = money(1499000);
    f.input.totals.cost = money(1200995);
    f.input.totals.valueLessSales = money(91000);
    expectGolden(buildReport(f.input, english()), "report_sold.html");
}

TEST(ReportTest, RowsAndCells)
{
    Fixture f;
    const std::string doc = buildReport(f.input, english());
    EXPECT_NE(doc.find("<td bgcolor=#E8F8E8 align=left>&nbsp;[Cash]</td>"), std::string::npos)
        << "the first row is shaded";
    EXPECT_NE(doc.find("<td align=left>&nbsp;[Margin]</td>"), std::string::npos) << "the second is not";
    EXPECT_NE(doc.find("<td bgcolor=#E8F8E8 align=right>2,500.75&nbsp;</td>"), std::string::npos)
        << "cash amount in the value column";
    EXPECT_NE(doc.find("&nbsp;&lt;b&gt;core&lt;/b&gt;&nbsp;&amp;&nbsp;more</td>"), std::string::npos)
        << "markup in a comment is text";
    EXPECT_EQ(doc.find("<b>core"), std::string::npos);
    EXPECT_NE(doc.find("&nbsp;BRK&nbsp;B</td>"), std::string::npos) << "blanks in a symbol";
    EXPECT_NE(doc.find("<font color=red>-0.40&nbsp;&nbsp;(-0.50%)</font>"), std::string::npos);
    EXPECT_NE(doc.find("<td align=right><b><u>Gain</u>&nbsp</b></td>"), std::string::npos) << "sort column";
    EXPECT_NE(doc.find("<td align=right><b>Trade &nbsp</b></td>"), std::string::npos) << "not underlined";
    EXPECT_NE(doc.find("<td align=middle>&nbsp;</td>"), std::string::npos) << "empty centred cell";
    EXPECT_NE(doc.find("Total: 3 position(s)&nbsp;"), std::string::npos)
        << "counts the securities shown, not the cash and margin rows nor the one that went away";
    EXPECT_EQ(doc.find("Retirement <2011>"), std::string::npos) << "the name cannot open a tag";
    EXPECT_NE(doc.find("<TITLE>Retirement&nbsp;&lt;2011&gt;</TITLE>"), std::string::npos);
    // The zone name shows that the time is printed as local time; the hour 21 of the input is
    // expected as 9.
    EXPECT_NE(doc.find("Report created: Sat 5 Mar 2011 9:07:03 EST\n"), std::string::npos);

    f.input.alternateRows = false;
    const std::string plain = buildReport(f.input, english());
    // The blank after the colour ties the search to the form used in shaded cells, where align
    // follows.
    EXPECT_EQ(plain.find("bgcolor=#E8F8E8 "), std::string::npos);
}

TEST(ReportTest, CommentEndingNameCannotInjectMarkup)
{
    Fixture f;
    f.input.portfolioName = "x --><script>alert(1)</script>";
    f.input.marketLine = "<img src=x>";
    const std::string doc = buildReport(f.input, english());
    EXPECT_EQ(doc.find("<script>"), std::string::npos);
    EXPECT_EQ(doc.find("<img"), std::string::npos);
    // The first comment end in the document must be the one right before the HTML tag. A "-->" let
    // through from the name would be found earlier and the positions would differ.
    EXPECT_EQ(doc.find("-->", 0), doc.find("-->\n<HTML>")) << "the head comment ends where it should";
}

TEST(ReportTest, AmpersandTypedByTheUserIsPrintedAsTyped)
{
    // Entities typed by the user were read back as markup: "AT&amp;T" printed as "AT&T" and
    // "&lt;" as "<". The ampersand is escaped before anything else.
    Fixture f;
    struct Case {
        const char* typed;
        const char* written;
    };
    // The order of escaping shows in these cases. If the ampersand came last, the "<" of the
    // fourth case would become "&lt;" and then "&amp;lt;".
    const Case cases[] = {
        { "AT&T", "&nbsp;AT&amp;T</td>" },
        { "AT&amp;T", "&nbsp;AT&amp;amp;T</td>" },
        { "&lt;b&gt;", "&nbsp;&amp;lt;b&amp;gt;</td>" },
        { "a & <b>", "&nbsp;a&nbsp;&amp;&nbsp;&lt;b&gt;</td>" },
    };
    for (const Case& c : cases) {
        // The report reads the list through a pointer, so editing the item in place is enough for
        // the next build. The cast relies on id 14 being the IBM stock position.
        auto* ibm = static_cast<BVStockHoldingItem*>(f.holdings.holdingAt(f.holdings.find(14)));
        ibm->comment = c.typed;
        const std::string doc = buildReport(f.input, english());
        EXPECT_NE(doc.find(c.written), std::string::npos) << c.typed;
    }
    f.input.portfolioName = "Tom & Jerry";
    f.input.marketLine = "Updated: S&P";
    const std::string doc = buildReport(f.input, english());
    EXPECT_NE(doc.find("<TITLE>Tom&nbsp;&amp;&nbsp;Jerry</TITLE>"), std::string::npos);
    // In the market line the blank after "Updated:" stays an ordinary blank, while blanks in the
    // title become "&nbsp;".
    EXPECT_NE(doc.find("\nUpdated: S&amp;P&nbsp;</td>"), std::string::npos) << "market line in the body";
}

TEST(ReportTest, SummaryColours)
{
    Fixture f;
    const std::string held = buildReport(f.input, english());
    EXPECT_NE(held.find("Change:</td><td>&nbsp;<font color=red>-140.00  (-0.53%)</font>"), std::string::npos);
    EXPECT_NE(held.find("Margin Owed:</td><td>&nbsp;<font color=red>1,000.00</font>"), std::string::npos);
    // Without collateral the debt of 1,000.00 does not make this figure negative; it stops at
    // 0.00.
    EXPECT_NE(held.find("Margin Available:</td><td>&nbsp;0.00\n"), std::string::npos);
    f.input.totals.collateral = money(100500); // 5.00 more than owed
    EXPECT_NE(buildReport(f.input, english()).find("<font color=green>5.00</font>"), std::string::npos);

    // The same input now gives the sold summary. Its post-sale gain is red when positive, since
    // the shares rose after they were sold, and has no colour at zero or below.
    f.input.heldView = false;
    f.input.totals.valueLessSales = money(-300);
    EXPECT_NE(
        buildReport(f.input, english()).find("Post-Sale Gain:</td><td>&nbsp;-3.00\n"), std::string::npos);
    f.input.totals.valueLessSales = money(0);
    EXPECT_NE(
        buildReport(f.input, english()).find("Post-Sale Gain:</td><td>&nbsp;0.00\n"), std::string::npos);
    f.input.totals.valueLessSales = money(300);
    EXPECT_NE(
        buildReport(f.input, english()).find("Post-Sale Gain:</td><td>&nbsp;<font color=red>3.00</font>"),
        std::string::npos);
}

TEST(ReportTest, SummarySaysHowManyPositionsHaveNoPrice)
{
    Fixture f;
    const std::string priced = buildReport(f.input, english());
    EXPECT_EQ(priced.find("no price"), std::string::npos);
    f.input.totals.unpriced = 2;
    const std::string doc = buildReport(f.input, english());
    // The note stands between the end of the table and the closing center tag.
    EXPECT_NE(doc.find("</table>\n<p>2 positions have no price yet and are not counted.</p></center>"),
        std::string::npos);
    // The note is the only difference.
    EXPECT_EQ(doc.size(),
        priced.size() + std::string("\n<p>2 positions have no price yet and are not counted.</p>").size());
}

TEST(ReportTest, FileNameAndEncoding)
{
    useNewYorkTime();
    EXPECT_EQ(reportFileName("/data/", 4242, 7, newYorkDate(2011, 3, 5, 21, 7, 3)),
        "/data/4242_0007_20110305210703.htm");
    // The portfolio id is padded to four digits but not cut when longer, and a date without a time
    // gives six zeros.
    EXPECT_EQ(reportFileName("/d/", 1, 123456, newYorkDate(2011, 12, 31)), "/d/1_123456_20111231000000.htm");
    // Characters up to U+00FF become one byte; those above become decimal references, as U+20AC is
    // 8364. Tags pass unchanged, so text has to be escaped before this step.
    EXPECT_EQ(reportBytes("Caf\u00e9 \u20ac1 <b>"), "Caf\xe9 &#8364;1 <b>");
    EXPECT_EQ(reportBytes("\U0001F600"), "&#128512;");
}

TEST(ReportTest, FromTheDatabase)
{
    useNewYorkTime();
    TempHome home;
    BVDatabase db(home.file("Bourselle.db"));
    ASSERT_EQ(db.create(), BVDatabase::Ok);
    FakeWindow window;
    BVDatabaseConn* conn = db.connect(&window);
    BVPortfolioItem portfolio;
    portfolio.name = "Cash box";
    ASSERT_EQ(db.addPortfolio(conn, portfolio), BVDatabase::Ok);
    int32_t cash = 0, sold = 0;
    ASSERT_EQ(db.addCashHolding(conn, portfolio.id, 100000, "Savings account", cash), BVDatabase::Ok);
    BVStockHoldingItem position = heldPosition("IBM");
    position.salePricePerShare = 15000;
    position.saleDate = position.purchaseDate + 86400;
    ASSERT_EQ(db.addStockHolding(conn, portfolio.id, position, sold), BVDatabase::Ok);

    // Row shading is left at its default, and the shaded cells expected below depend on that
    // default being on.
    ReportInput input;
    input.portfolioId = portfolio.id;
    input.portfolioName = portfolio.name;
    input.heldView = true;
    input.columns = { 0, 1, 9 };
    // Both ids are asked for, but the sold one is not among the held positions and is passed over
    // like a row that went away.
    input.rowIds = { cash, sold };
    std::string doc;
    ASSERT_EQ(makeReport(db, conn, input, english(), doc), 0);
    EXPECT_NE(doc.find("<td bgcolor=#E8F8E8 align=left>&nbsp;[Cash]</td>\n"
                       "<td bgcolor=#E8F8E8 align=left>&nbsp;Savings&nbsp;account</td>\n"
                       "<td bgcolor=#E8F8E8 align=right>1,000.00&nbsp;</td>"),
        std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("IBM"), std::string::npos) << "a sold position is not in the held report";
    EXPECT_NE(doc.find("Total: 0 position(s)"), std::string::npos) << "a cash row is no position";
    EXPECT_NE(doc.find("Equity:</td><td>&nbsp;1,000.00  (100.00%)"), std::string::npos);

    // An id that no portfolio has gives result 3, and the output string keeps its old content.
    input.portfolioId = portfolio.id + 5;
    std::string untouched = "unchanged";
    EXPECT_EQ(makeReport(db, conn, input, english(), untouched), 3);
    EXPECT_EQ(untouched, "unchanged");
}

TEST(ReportTest, WritingTheFile)
{
    useNewYorkTime();
    TempHome home;
    // The directory is joined without adding a separator, so home.path() has to end with one.
    const std::string path = reportFileName(home.path(), 3, 7, newYorkDate(2011, 3, 5, 9, 0, 0));
    EXPECT_EQ(path, home.path() + "3_0007_20110305090000.htm");
    ASSERT_TRUE(writeReportFile(path, "<p>Caf\u00e9</p>"));
    EXPECT_EQ(readFileBytes(path), "<p>Caf\xe9</p>");
    ASSERT_TRUE(writeReportFile(path, "<p>again</p>"))
        << "a second print in the same second replaces the file";
    EXPECT_EQ(readFileBytes(path), "<p>again</p>");
    // Missing folders are not created; the call reports failure.
    EXPECT_FALSE(writeReportFile(home.file("missing/folder/x.htm"), "x"));
}
