/*
 * Checks what a portfolio table shows for one holding: cell text, sort value, colour, row arrow
 * and background. Most tests copy a shared sample position, change a few of its fields and compare
 * the result with a literal written for one locale and one fixed clock. Two small table runners
 * carry the bulk of the cases, one for texts and one for sort values, while later tests tie both
 * to the typed cell value that drives the colours. Amounts typed by the user are whole cents,
 * whereas quote fields are strings as delivered, so many cases probe how such strings are read,
 * rounded or left blank. Tests that depend on dates switch to New York time before they build a
 * position.
 */
#include "view/cells.h"
#include "view/columns.h"
#include "view/displayrules.h"

#include "holding_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The clock is the fixed test time, not the real one, so ages such as 369 days held stay the same
// whenever the tests run.
CellContext english()
{
    return CellContext(englishLocale(), testNow());
}
// Uses the same clock as the English context, so a difference between the two results can only
// come from the locale.
CellContext german()
{
    return CellContext(germanLocale(), testNow());
}

using Change = std::function<void(BVStockHoldingItem&)>;

// One row of a text table. An empty change means the sample position is used as it is. The column
// is the plain index in most tables, so renumbering columns means going through those rows too.
struct TextCase {
    const char* name;
    Change change;
    int column;
    const char* expected;
};

// Every row starts from a fresh sample position, so a change made by one row cannot leak into the
// next and rows may be reordered freely. EXPECT rather than ASSERT lets the remaining rows run
// after a mismatch; the row name and column in the message tell which one failed.
void runTextCases(const std::vector<TextCase>& cases, const CellContext& context)
{
    for (const TextCase& c : cases) {
        BVStockHoldingItem p = heldPosition();
        // Rows that pass nullptr hold an empty std::function, and calling one of those throws
        // std::bad_function_call.
        if (c.change)
            c.change(p);
        EXPECT_EQ(cellText(p, c.column, context), c.expected)
            << c.name << ", column " << ColumnCatalogue::columnName(c.column);
    }
}

// Like a text row, but for the number a column sorts by. Cells without a value also give 0 here,
// so an expected 0 does not tell a missing value from a real zero; the typed value tests make that
// distinction.
struct ValueCase {
    const char* name;
    Change change;
    int column;
    double expected;
};

void runValueCases(const std::vector<ValueCase>& cases, const CellContext& context)
{
    for (const ValueCase& c : cases) {
        BVStockHoldingItem p = heldPosition();
        if (c.change)
            c.change(p);
        // The comparison allows a few units in the last place, which is why expected values can be
        // written as sums such as 15900 - 12009.95 and need not match bit for bit.
        EXPECT_DOUBLE_EQ(sortValue(p, c.column, context), c.expected)
            << c.name << ", column " << ColumnCatalogue::columnName(c.column);
    }
}

// Puts the position in the state before any quote has arrived: the quote is replaced by a default
// one and only the symbol is carried over. What the user typed, such as quantity, buy price and
// targets, lives outside the quote and is kept.
void noQuote(BVStockHoldingItem& p)
{
    // This has to be a copy taken before the assignment; a reference would point into the quote
    // that the next line replaces.
    const std::string symbol = p.quote.edit().symbol;
    p.quote = StockInfo();
    p.quote.edit().symbol = symbol;
}

// Turns the position into one sold at 150.00 with a commission of 10.00, both given in cents. With
// 100 shares the proceeds are 100 * 150.00 - 10.00 = 14,990.00. Purchase data and the quote stay,
// so the result can still be compared with today's price.
void sold(BVStockHoldingItem& p)
{
    p.salePricePerShare = 15000;
    p.saleCommision = 1000;
    p.saleDate = newYorkDate(2010, 9, 1);
}

} // namespace

TEST(CellTextTest, EveryColumnOfAHeldPosition)
{
    // The expected dates are New York ones. The purchase instant is midnight of 1 March there, so
    // a time zone further west would print it as 28 February.
    useNewYorkTime();
    // The position in this list is the column number, so a new column in the middle shifts every
    // entry after it. A missing entry at the end would become a null pointer rather than an empty
    // string. Two derived entries: volume against average is 100 - 4567890 / 5123456 * 100 =
    // +10.84%, so plus means a quieter day than usual; yearly growth is (15900 / 12009.95) ^ (365
    // / 369) - 1 = 31.99%, slightly under the plain gain because the position is 369 days old.
    const char* const expected[74] = {
        "IBM",
        "International Bus",
        "4:00pm",
        "159.00",
        "-1.00  (-0.63%)",
        "13.45",
        "1.96",
        "1.23",
        "100",
        "15,900.00",
        "-100.00",
        "01-Mar-2010",
        "120.00",
        "39.00",
        "12,009.95",
        "3,890.05",
        "32.39%",
        "150.00",
        "+9.00",
        "200.5 B",
        "2.60",
        "1.63%",
        "10-Mar-11",
        "5,123,456",
        "116.00 - 166.25",
        "175.00",
        "4,567,890",
        "160.50",
        "158.99",
        "159.01",
        "158.50 - 161.00",
        "1 yr",
        "long term",
        "1230000000",
        "NYSE",
        "31.99%",
        "10.06%",
        "170.00",
        "-11.00",
        "140.00",
        "+19.00",
        "",
        "11.90",
        "10.80",
        "3.20",
        "13.40",
        "14.70",
        "160.00",
        "160.12",
        "-1.12",
        "-0.70%",
        "140.00",
        "+19.00",
        "+13.57%",
        "116.00",
        "166.25",
        "?",
        "?",
        "+10.84%",
        "-11.00  (-6.47%)",
        "+9.00  (+6.00%)",
        "1.01",
        "",
        "",
        "2.40",
        "",
        "",
        "",
        "9.95",
        "",
        "",
        "",
        "",
        "",
    };
    const BVStockHoldingItem p = heldPosition();
    for (int column = 0; column < 74; ++column)
        EXPECT_EQ(cellText(p, column, english()), expected[column]) << "column " << column;
    // An index just outside either end of the table must give an empty text, not a read out of
    // bounds.
    EXPECT_EQ(cellText(p, -1, english()), "");
    EXPECT_EQ(cellText(p, 74, english()), "");
}

TEST(CellTextTest, SortValuesOfAHeldPosition)
{
    useNewYorkTime();
    // Sort values are not all equally precise. Percent gain is the rounded figure from the cell,
    // 32.39, while the estimated gain keeps its full fraction, 16 / 159 * 100 = 10.0628..., though
    // its cell shows 10.06%. Dates become one number made of year, month, day and time,
    // 20100301000000 for 1 March 2010, so comparing numbers compares dates. Market cap is scaled
    // by its suffix, so 200.5 B sorts as 200.5e9.
    const std::vector<ValueCase> cases = {
        { "text column", nullptr, 0, 0 },
        { "trade", nullptr, 3, 159 },
        { "change percent", nullptr, 4, -0.63 },
        { "quantity", nullptr, 8, 100 },
        { "value with grouping", nullptr, 9, 15900 },
        { "value change", nullptr, 10, -100 },
        { "date bought", nullptr, 11, 20100301000000.0 },
        { "gain", nullptr, 15, 15900 - 12009.95 },
        { "percent gain", nullptr, 16, 32.39 },
        { "buy distance", nullptr, 18, 9 },
        { "market cap", nullptr, 19, 200.5e9 },
        { "not sortable", nullptr, 21, 0 },
        { "average volume", nullptr, 23, 5123456 },
        { "volume", nullptr, 26, 4567890 },
        { "held days", nullptr, 31, 369 },
        { "estimated gain", nullptr, 36, (175.0 - 159) / 159 * 100 },
        { "alert is text", nullptr, 41, 0 },
        { "moving average change", nullptr, 50, -0.70 },
        { "distance to low", nullptr, 56, 159 - 116.0 },
        { "distance to high", nullptr, 57, 159 - 166.25 },
        { "volume against average", nullptr, 58, 100 - (4567890.0 / 5123456 * 100) },
        { "percent to sell target", nullptr, 59, (15900.0 - 17000) * 100 / 17000 },
        { "percent to buy target", nullptr, 60, (15900.0 - 15000) * 100 / 15000 },
        { "held years", nullptr, 61, 369.0 / 365 },
        { "no sale date sorts before every date", nullptr, 65, 0 },
        { "buy commission", nullptr, 68, 9.95 },
        { "not sold", nullptr, 73, 0 },
        { "out of range", nullptr, 74, 0 },
    };
    runValueCases(cases, english());
}

TEST(CellTextTest, BeforeTheFirstQuote)
{
    useNewYorkTime();
    // Cells fall into two groups here: those built from typed data alone keep their text, and
    // those that need a price go blank. The 52-week range is the exception and shows N/A. In the
    // alert a missing price acts like 0, which is below both the stop loss of 140.00 and the buy
    // target of 150.00, and the stop loss is the one reported.
    const std::vector<TextCase> cases = {
        { "symbol stays", noQuote, 0, "IBM" },
        { "name", noQuote, 1, "" },
        { "time", noQuote, 2, "" },
        { "trade", noQuote, 3, "" },
        { "change", noQuote, 4, "" },
        { "P/E", noQuote, 5, "" },
        { "PEG", noQuote, 7, "" },
        { "qty from the record", noQuote, 8, "100" },
        { "value needs a trade", noQuote, 9, "" },
        { "buy price", noQuote, 12, "120.00" },
        { "price change", noQuote, 13, "" },
        { "total paid", noQuote, 14, "12,009.95" },
        { "gain", noQuote, 15, "" },
        { "percent gain", noQuote, 16, "" },
        { "buy target", noQuote, 17, "150.00" },
        { "buy distance", noQuote, 18, "" },
        { "range", noQuote, 24, "N/A" },
        { "alert without a trade: stop loss wins", noQuote, 41, "Stop loss" },
        { "alert with only a buy target",
            [](BVStockHoldingItem& p) {
                noQuote(p);
                // With the sell target and the stop loss set to 0, which counts as not set, only
                // the buy target of 150.00 is left to raise an alert.
                p.perShareSellTarget = p.perShareStopLossTarget = 0;
            },
            41, "Buy target" },
        { "percent buy distance needs a price", noQuote, 60, "" },
    };
    runTextCases(cases, english());

    BVStockHoldingItem p = heldPosition();
    noQuote(p);
    EXPECT_EQ(tradeDisplayText(p, english()), "");
    // Sorting by number alone would put a missing change level with a change of 0. The empty value
    // kept apart from zero, together with the rule for this column, lets such rows sink below even
    // the largest fall.
    EXPECT_TRUE(cellValue(p, ColChange, english()).isNone()) << "no trade: no change to sort by";
    EXPECT_TRUE(emptiesSortLowest(ColChange)) << "no trade sorts below every change";
    EXPECT_DOUBLE_EQ(sortValue(p, ColBuyDistance, english()), 0);
    // Without a trade the display falls back to the previous close, marked with "c " and rounded
    // half up, so 158.255 becomes 158.26. The fallback depends on the trade being empty: the N/A
    // set next is a text of its own and is shown as delivered.
    p.quote.edit().previousClose = "158.255";
    EXPECT_EQ(tradeDisplayText(p, english()), "c 158.26");
    p.quote.edit().lastTrade = "N/A";
    EXPECT_EQ(cellText(p, ColTrade, english()), "N/A");
    EXPECT_EQ(tradeDisplayText(p, english()), "N/A") << "a delivered N/A is not replaced";
}

// After an Update that answered "No such symbol" the quantity and the cost went blank as well,
// though the user typed them: only the cells that need a price stay empty.
TEST(CellTextTest, UnknownSymbolKeepsWhatWasTypedAndShowsNoPrice)
{
    useNewYorkTime();
    BVStockHoldingItem p = heldPosition("XYZZY");
    // The N/A exchange is what marks a symbol as unknown. The name cell then shows "No such
    // symbol" instead of the delivered name, and the trade cell is blank, although N/A in the
    // trade of a known symbol would be shown.
    p.quote.edit().exchange = "N/A";
    p.quote.edit().name = "XYZZY";
    p.quote.edit().lastTrade = "N/A";
    // Lists only the cells that may show something; the loop below demands an empty text from each
    // column missing here. A new column that works from typed data alone therefore has to be added
    // to this map.
    const std::map<int, std::string> shown = {
        { ColSymbol, "XYZZY" },
        { ColName, "No such symbol" },
        { ColQuantity, "100" },
        { ColDateBought, "01-Mar-2010" },
        { ColBuyPrice, "120.00" },
        { ColTotalPaid, "12,009.95" },
        { ColBuyTarget, "150.00" },
        { ColHeld, "1 yr" },
        { ColComment, "long term" },
        { ColSellTarget, "170.00" },
        { ColStopLossTarget, "140.00" },
        { ColHeldYears, "1.01" },
        { ColBuyCommission, "9.95" },
    };
    for (int column = 0; column < ColumnCatalogue::kColumnCount; ++column) {
        const auto it = shown.find(column);
        EXPECT_EQ(cellText(p, column, english()), it == shown.end() ? "" : it->second)
            << "column " << ColumnCatalogue::columnName(column);
    }
    // The blank cells must also sort as 0, while the cells that kept their text keep their number
    // too.
    EXPECT_DOUBLE_EQ(sortValue(p, ColGain, english()), 0);
    EXPECT_DOUBLE_EQ(sortValue(p, ColCurrentValue, english()), 0);
    EXPECT_DOUBLE_EQ(sortValue(p, ColQuantity, english()), 100);
    EXPECT_DOUBLE_EQ(sortValue(p, ColTotalPaid, english()), 12009.95);

    // Sold: the proceeds were typed too.
    sold(p);
    // The sale figures need no quote: 100 * 150.00 - 10.00 gives 14,990.00. The gain since the
    // sale compares against today's price, so it stays blank.
    EXPECT_EQ(cellText(p, ColSalePrice, english()), "150.00");
    EXPECT_EQ(cellText(p, ColSaleCommission, english()), "10.00");
    EXPECT_EQ(cellText(p, ColSaleValue, english()), "14,990.00");
    EXPECT_EQ(cellText(p, ColDateSold, english()), "01-Sep-2010");
    EXPECT_EQ(cellText(p, ColPostSaleGain, english()), "");
}

TEST(CellTextTest, IndexEntries)
{
    useNewYorkTime();
    // Makes the position an index entry, recognised by the caret that starts its symbol. The P/S
    // ratio and the bid size get real values on purpose: the ratio must still appear, whereas the
    // bid size must be hidden because it is an index, not because it is missing.
    auto index = [](BVStockHoldingItem& p) {
        p.quote.edit().symbol = p.name = "^DJI";
        p.quote.edit().peRatio = "N/A";
        p.quote.edit().pegRatio = "";
        p.quote.edit().priceSalesRatio = "2.10";
        p.quote.edit().bidSize = "100";
    };
    // Two rules meet here. Ratios are shown for an index only when they hold a value, so N/A turns
    // into an empty cell, while a listed share shows the same N/A. Dividend, bid, ask, float and
    // estimate are blank for an index even though the sample quote fills them.
    const std::vector<TextCase> cases = {
        { "no P/E without a value", index, 5, "" },
        { "P/S with a value", index, 6, "2.10" },
        { "no PEG without a value", index, 7, "" },
        { "no dividend", index, 20, "" },
        { "no yield", index, 21, "" },
        { "no pay date", index, 22, "" },
        { "no estimate", index, 25, "" },
        { "no bid", index, 28, "" },
        { "no ask", index, 29, "" },
        { "no float", index, 33, "" },
        { "no estimated gain", index, 36, "" },
        { "no bid size", index, 62, "" },
        { "no short ratio", index, 64, "" },
        { "trade as usual", index, 3, "159.00" },
        { "listed share keeps N/A ratios", [](BVStockHoldingItem& p) { p.quote.edit().peRatio = "N/A"; }, 5,
            "N/A" },
    };
    runTextCases(cases, english());
}

TEST(CellTextTest, PricesAgainstPurchaseAndTargets)
{
    useNewYorkTime();
    // A function that returns the change for one price, so a table row can state the price in
    // place. Capturing the bare pointer is fine because the callers pass string literals, which
    // live as long as the program.
    auto trade
        = [](const char* price) { return [=](BVStockHoldingItem& p) { p.quote.edit().lastTrade = price; }; };
    // Sets price and buy target together and clears the other two targets, so the alert column can
    // answer to the buy target alone.
    auto buyTarget = [](const char* price, uint32_t target) {
        return [=](BVStockHoldingItem& p) {
            p.quote.edit().lastTrade = price;
            p.perShareBuyTarget = target;
            p.perShareSellTarget = 0;
            p.perShareStopLossTarget = 0;
        };
    };
    // The rows sit on both sides of each limit: the buy target and stop loss fire at or below
    // their price, the sell target at or above it. At 139.00 both stop loss (140.00) and buy
    // target (150.00) apply, and the stop loss wins. The plain price change has no plus sign, but
    // the target distances do. Percentages refer to the target: (187 - 170) / 170 = +10.00%. For
    // distances a fraction of a cent is dropped, so 149.989 counts as 149.98 and gives -0.02.
    const std::vector<TextCase> cases = {
        { "50 cents below purchase", trade("119.50"), 13, "-0.50" },
        { "150 cents below purchase", trade("118.50"), 13, "-1.50" },
        { "150 cents above purchase has no plus", trade("121.50"), 13, "1.50" },
        { "buy target 2 cents above", buyTarget("150.02", 15000), 18, "+0.02" },
        { "buy target 2 cents below", buyTarget("149.98", 15000), 18, "-0.02" },
        { "buy target exactly", buyTarget("150.00", 15000), 18, "0.00" },
        { "buy alert at the target", buyTarget("150.00", 15000), 41, "Buy target" },
        { "buy alert below", buyTarget("149.98", 15000), 41, "Buy target" },
        { "no buy alert above", buyTarget("150.02", 15000), 41, "" },
        { "sell alert at the target", trade("170.00"), 41, "Sell target" },
        { "sell alert just below the target", trade("169.99"), 41, "" },
        { "stop loss at the target", trade("140.00"), 41, "Stop loss" },
        { "stop loss before buy", trade("139.00"), 41, "Stop loss" },
        { "stop loss distance", trade("139.00"), 40, "-1.00" },
        { "percent sell distance above", trade("187.00"), 59, "+17.00  (+10.00%)" },
        { "percent buy distance exact", trade("150.00"), 60, "0.00  (0.00%)" },
        { "percent buy distance below", trade("149.99"), 60, "-0.01  (-0.01%)" },
        { "post-sale change needs a sale", trade("150.00"), 71, "" },
        { "whole cents that binary cannot hold", trade("149.98"), 13, "29.98" },
        { "fractions of a cent are cut", buyTarget("149.989", 15000), 18, "-0.02" },
    };
    runTextCases(cases, english());
}

TEST(CellTextTest, QuoteFieldForms)
{
    useNewYorkTime();
    // Takes a pointer to a string member of the quote, so each row can name the one field it
    // replaces, and the other fields keep their sample values.
    auto quote = [](std::string StockInfo::*field, const char* value) {
        return [=](BVStockHoldingItem& p) { p.quote.edit().*field = value; };
    };
    // N/A is not treated alike everywhere: open, volume and yield pass it on, while average
    // volume, day range and bid size turn it into an empty cell. The estimated gain works from the
    // trade as displayed, so the comma in 1,234.50 makes it unreadable as a number and the cell
    // stays blank. A volume of 6,000,000 against an average of 5,123,456 gives 100 - 117.11 =
    // -17.11%, the minus standing for more trading than usual.
    const std::vector<TextCase> cases = {
        { "market cap billions", quote(&StockInfo::marketCap, "1.5B"), 19, "1.5 B" },
        { "market cap millions", quote(&StockInfo::marketCap, "250.3M"), 19, "250.3 M" },
        { "market cap thousands", quote(&StockInfo::marketCap, "12K"), 19, "12 K" },
        { "real-time cap wins", quote(&StockInfo::marketCapRealtime, "201.1B"), 19, "201.1 B" },
        { "real-time cap of 0 falls back", quote(&StockInfo::marketCapRealtime, "0"), 19, "200.5 B" },
        { "trade with grouping", quote(&StockInfo::lastTrade, "1234.5"), 3, "1,234.50" },
        { "grouped trade blocks the estimated gain", quote(&StockInfo::lastTrade, "1234.5"), 36, "" },
        { "trade rounds half up", quote(&StockInfo::lastTrade, "12.345"), 3, "12.35" },
        { "yield with its own percent", quote(&StockInfo::dividendYield, "1.63%"), 21, "1.63%" },
        { "yield N/A", quote(&StockInfo::dividendYield, "N/A"), 21, "N/A" },
        { "volume N/A stays", quote(&StockInfo::volume, "N/A"), 26, "N/A" },
        { "volume 0 is empty", quote(&StockInfo::volume, "0"), 26, "" },
        { "average volume N/A is empty", quote(&StockInfo::avgDailyVolume, "N/A"), 23, "" },
        { "small average volume", quote(&StockInfo::avgDailyVolume, "12"), 23, "12" },
        { "a zero or unreadable price: zero is empty", quote(&StockInfo::open, "0.00"), 27, "" },
        { "a zero or unreadable price: N/A stays", quote(&StockInfo::open, "N/A"), 27, "N/A" },
        { "a zero or unreadable price: unformattable value", quote(&StockInfo::open, "1,234.5"), 27, "" },
        { "52-week range of zeros",
            [](BVStockHoldingItem& p) { p.quote.edit().yearLow = p.quote.edit().yearHigh = "0.00"; }, 24,
            "N/A" },
        { "52-week range with one zero", quote(&StockInfo::yearLow, "0.00"), 24, "0.00 - 166.25" },
        { "52-week range with grouping", quote(&StockInfo::yearHigh, "1166.25"), 24, "116.00 - 1,166.25" },
        { "day range N/A is empty", quote(&StockInfo::dayRange, "N/A"), 30, "" },
        { "bid size loses .00", quote(&StockInfo::bidSize, "1200"), 62, "1,200" },
        { "bid size keeps decimals", quote(&StockInfo::bidSize, "12.5"), 62, "12.50" },
        { "bid size N/A", quote(&StockInfo::bidSize, "N/A"), 62, "" },
        { "bid size zero", quote(&StockInfo::bidSize, "0"), 62, "" },
        { "change without percent", quote(&StockInfo::changePercent, "N/A"), 4, "-1.00" },
        { "change N/A", quote(&StockInfo::change, "N/A"), 4, "" },
        { "exchange N/A shown empty", nullptr, 34, "NYSE" },
        { "volume above average", quote(&StockInfo::volume, "6000000"), 58, "-17.11%" },
        { "volume N/A: no ratio", quote(&StockInfo::volume, "N/A"), 58, "" },
    };
    runTextCases(cases, english());

    // The number must come out of the decorated text correctly: the suffix multiplies, so 250.3M
    // is 250.3e6, and the plus and percent signs of +1.25% are dropped. An N/A sorts as 0.
    const std::vector<ValueCase> values = {
        { "1.5B sorts as 1.5 billion", quote(&StockInfo::marketCap, "1.5B"), 19, 1.5e9 },
        { "millions", quote(&StockInfo::marketCap, "250.3M"), 19, 250.3e6 },
        { "market cap N/A", quote(&StockInfo::marketCap, "N/A"), 19, 0 },
        { "change percent with plus", quote(&StockInfo::changePercent, "+1.25%"), 4, 1.25 },
        { "change percent N/A has no value", quote(&StockInfo::changePercent, "N/A"), 4, 0 },
        { "grouped trade without its comma", quote(&StockInfo::lastTrade, "1234.5"), 3, 1234.5 },
    };
    runValueCases(values, english());
}

TEST(CellTextTest, NegativeZeroIsShownUnsigned)
{
    useNewYorkTime();
    const std::vector<TextCase> cases = {
        { "tiny negative change",
            [](BVStockHoldingItem& p) {
                // One share times -0.001 is -0.001, which rounds to minus zero at two decimals.
                // The quantity is lowered to 1 because the sample's 100 shares would give a real
                // -0.10.
                p.quote.edit().change = "-0.001";
                p.qty = 1;
            },
            10, "0.00" },
        { "minus zero change and percent",
            [](BVStockHoldingItem& p) {
                // When the change itself is zero, both minus signs go, the one in front and the
                // one inside the brackets.
                p.quote.edit().change = "-0.00";
                p.quote.edit().changePercent = "-0.00%";
            },
            4, "0.00  (0.00%)" },
        { "minus zero inside is kept",
            [](BVStockHoldingItem& p) {
                // With a real change in front, the percent part is left exactly as delivered, so
                // its minus sign survives.
                p.quote.edit().change = "+0.10";
                p.quote.edit().changePercent = "-0.00%";
            },
            4, "+0.10  (-0.00%)" },
        { "50-day change as delivered",
            [](BVStockHoldingItem& p) { p.quote.edit().movingAvg50Change = "-0.00"; }, 49, "0.00" },
    };
    runTextCases(cases, english());
}

// A London share quoted in pence moves by fractions of a penny once divided into pounds: a fall
// of 0.23p is "-0.0023". It showed as "0.0023" in black with no arrow, a rise to the eye.
TEST(CellTextTest, ChangeUnderAPennyKeepsItsSignColourAndArrow)
{
    useNewYorkTime();
    // Each row states text, sign, colour and arrow together, because they must agree. The sign
    // comes from the change and not from the percentage: -0.0001 with -0.00% is still a fall. A
    // change that is zero at any number of decimals has sign 0 and no arrow, even if it was
    // delivered with a plus, which the text keeps.
    const struct {
        const char* change;
        const char* percent;
        const char* text;
        int sign;
        CellColor color;
        RowMarker marker;
    } cases[] = {
        { "-0.0023", "-0.45%", "-0.0023  (-0.45%)", -1, CellColor::Red, RowMarker::Down },
        { "+0.0023", "+0.45%", "+0.0023  (+0.45%)", 1, CellColor::Default, RowMarker::Up },
        { "-0.0001", "-0.00%", "-0.0001  (-0.00%)", -1, CellColor::Red, RowMarker::Down },
        { "-0.001", "N/A", "-0.001", -1, CellColor::Red, RowMarker::Down },
        { "-0.00", "-0.00%", "0.00  (0.00%)", 0, CellColor::Default, RowMarker::None },
        { "-0.0000", "-0.00%", "0.0000  (0.00%)", 0, CellColor::Default, RowMarker::None },
        { "+0.00", "+0.00%", "+0.00  (+0.00%)", 0, CellColor::Default, RowMarker::None },
        { "-0.05", "-0.10%", "-0.05  (-0.10%)", -1, CellColor::Red, RowMarker::Down },
    };
    for (const auto& c : cases) {
        BVStockHoldingItem p = heldPosition("PNCE.L");
        p.quote.edit().lastTrade = "5.1177";
        p.quote.edit().change = c.change;
        p.quote.edit().changePercent = c.percent;
        // The sign travels in the value beside the number. That is what makes the row with an N/A
        // percentage work: there is no percentage to sort by, yet the cell is still red.
        const CellValue value = cellValue(p, ColChange, english());
        EXPECT_EQ(cellText(p, ColChange, english()), c.text) << c.change;
        EXPECT_EQ(value.sign, c.sign) << c.change;
        EXPECT_EQ(cellColor(ColChange, value), c.color) << c.change;
        EXPECT_EQ(rowMarker(p, english()), c.marker) << c.change;
    }
}

TEST(CellTextTest, DurationsAndGrowth)
{
    useNewYorkTime();
    const int64_t now = testNow();
    // Builds a change that moves only the purchase date; the clock stays at 5 March 2011, so 23
    // February 2011 is exactly ten days back.
    auto bought = [](int year, int month, int day) {
        return [=](BVStockHoldingItem& p) { p.purchaseDate = newYorkDate(year, month, day); };
    };
    // Units are cut, not rounded: ten days are "1 wk", and a purchase made today gives no text at
    // all. Midnight of 1 January 1970 in New York is 05:00 UTC, so its timestamp is 18000 and
    // counts as a real date, giving 41 years; only the timestamp 0 means that no date was entered.
    // A sale on 1 September 2010 is 185 days old, and 185 / 365 = 0.51 years.
    const std::vector<TextCase> cases = {
        { "held ten days", bought(2011, 2, 23), 31, "1 wk" },
        { "held since this morning", bought(2011, 3, 5), 31, "" },
        { "held two years", bought(2009, 3, 5), 31, "2 yrs" },
        { "held years", bought(2009, 3, 5), 61, "2.00" },
        { "sold 400 days after purchase",
            [](BVStockHoldingItem& p) {
                sold(p);
                p.purchaseDate = newYorkDate(2009, 7, 29);
                // For a sold position the holding time ends at the sale, not at the clock. 400
                // days are one year and 35 days, hence "1 yr, 1 mon".
                p.saleDate = p.purchaseDate + 400 * 86400;
            },
            31, "1 yr, 1 mon" },
        { "sale date before purchase",
            [](BVStockHoldingItem& p) {
                sold(p);
                // A sale one day before the purchase would make the holding time negative, and the
                // cell is left blank instead.
                p.saleDate = p.purchaseDate - 86400;
            },
            31, "" },
        { "no purchase date", bought(1970, 1, 1), 31, "41 yrs, 2 mos" },
        // half a year: growth over one year
        { "CAGR below a year", bought(2010, 9, 5), 35, "32.39%" },
        { "CAGR needs a purchase date", [](BVStockHoldingItem& p) { p.purchaseDate = 0; }, 35, "" },
        { "sale age", sold, 69, "5 mos" },
        { "sale age years", sold, 70, "0.51" },
    };
    runTextCases(cases, CellContext(englishLocale(), now));
    BVStockHoldingItem p = heldPosition();
    // Timestamp 0 stands for no purchase date, so the date and both holding time cells are empty,
    // and the row sorts as 0 days rather than as decades since 1970.
    p.purchaseDate = 0;
    EXPECT_EQ(cellText(p, ColHeld, english()), "");
    EXPECT_EQ(cellText(p, ColHeldYears, english()), "");
    EXPECT_EQ(cellText(p, ColDateBought, english()), "");
    EXPECT_DOUBLE_EQ(sortValue(p, ColHeld, english()), 0);
}

TEST(CellTextTest, SoldPositions)
{
    useNewYorkTime();
    // Sold at 150.00 with 10.00 commission; the price is 159.00 now.
    const std::vector<TextCase> cases = {
        { "no current value once sold", sold, 9, "" },
        { "gain from the sale", sold, 15, "2,980.05" },
        { "percent gain from the sale", sold, 16, "24.81%" },
        { "date sold", sold, 65, "01-Sep-2010" },
        { "sale price", sold, 66, "150.00" },
        { "sale commission", sold, 67, "10.00" },
        { "post-sale price change", sold, 71, "+9.00" },
        { "post-sale gain", sold, 72, "910.00" },
        { "sale value", sold, 73, "14,990.00" },
        { "post-sale drop",
            [](BVStockHoldingItem& p) {
                sold(p);
                p.quote.edit().lastTrade = "149.00";
            },
            71, "-1.00" },
        { "post-sale drop gain",
            [](BVStockHoldingItem& p) {
                sold(p);
                // At 149.00 the shares would be worth 14,900.00, which is 90.00 less than the
                // proceeds of 14,990.00.
                p.quote.edit().lastTrade = "149.00";
            },
            72, "-90.00" },
        { "sold nothing",
            [](BVStockHoldingItem& p) {
                sold(p);
                // With no shares there is no sale to speak of, so even the typed sale price is
                // hidden.
                p.qty = 0;
            },
            66, "" },
        { "sale value below commission",
            [](BVStockHoldingItem& p) {
                sold(p);
                // Five cents a share brings in 5.00, less than the commission of 10.00; the
                // negative proceeds are shown as an empty cell.
                p.salePricePerShare = 5;
            },
            73, "" },
    };
    runTextCases(cases, english());
    // The same sales seen as numbers. The sale age sorts by days, 185, so its order does not
    // depend on the coarser units of the text.
    const std::vector<ValueCase> values = {
        { "gain", sold, 15, 14990 - 12009.95 },
        { "sold date", sold, 65, 20100901000000.0 },
        { "sale age days", sold, 69, 185 },
        { "post-sale change", sold, 71, 9 },
        { "post-sale gain", sold, 72, 910 },
        { "sale value", sold, 73, 14990 },
    };
    runValueCases(values, english());
}

TEST(CellTextTest, CashAndMarginRows)
{
    const auto cash = cashEntry(7, 100000, "Money market");
    // The margin amount is entered as a positive number of cents and is turned negative for
    // display and sorting, since it is money owed: 123450 becomes -1,234.50.
    const auto margin = marginEntry(8, 123450, "Broker loan");
    for (int column = 0; column < 74; ++column) {
        // Cash and margin rows fill just three columns: the tag, the description and the current
        // value. The other columns must be empty and sort as 0, so such rows do not disturb
        // columns meant for shares.
        const char* cashText = column == 0 ? "[Cash]"
            : column == 1                  ? "Money market"
            : column == 9                  ? "1,000.00"
                                           : "";
        const char* marginText = column == 0 ? "[Margin]"
            : column == 1                    ? "Broker loan"
            : column == 9                    ? "-1,234.50"
                                             : "";
        EXPECT_EQ(cellText(*cash, column, english()), cashText) << "cash column " << column;
        EXPECT_EQ(cellText(*margin, column, english()), marginText) << "margin column " << column;
        EXPECT_DOUBLE_EQ(sortValue(*cash, column, english()), column == 9 ? 1000 : 0)
            << "cash column " << column;
        EXPECT_DOUBLE_EQ(sortValue(*margin, column, english()), column == 9 ? -1234.5 : 0)
            << "margin column " << column;
    }
    EXPECT_EQ(cellText(*margin, ColCurrentValue, german()), "-1.234,50");
    // The same column is red for the debt and uncoloured for the cash, so the colour comes from
    // the sign of the value and not from the kind of row.
    EXPECT_EQ(cellColor(ColCurrentValue, cellValue(*margin, ColCurrentValue, english())), CellColor::Red);
    EXPECT_EQ(cellColor(ColCurrentValue, cellValue(*cash, ColCurrentValue, english())), CellColor::Default);
    EXPECT_EQ(rowMarker(*cash, english()), RowMarker::None);
    EXPECT_EQ(tradeDisplayText(*cash, english()), "");
}

TEST(CellTextTest, GermanLocale)
{
    useNewYorkTime();
    // Plain amounts and quantities follow the locale, but percentages and the signed target
    // distances keep the decimal point, as in 32.39% and +9.00. Month names stay English. Code
    // that compares or parses cell texts has to expect this mix.
    const std::vector<TextCase> cases = {
        { "trade", nullptr, 3, "159,00" },
        { "quantity", [](BVStockHoldingItem& p) { p.qty = 12345; }, 8, "12.345" },
        { "value", nullptr, 9, "15.900,00" },
        { "total paid", nullptr, 14, "12.009,95" },
        { "gain", nullptr, 15, "3.890,05" },
        { "percent gain keeps the point", nullptr, 16, "32.39%" },
        { "buy price", nullptr, 12, "120,00" },
        { "price change", nullptr, 13, "39,00" },
        { "buy distance keeps the point", nullptr, 18, "+9.00" },
        { "average volume", nullptr, 23, "5.123.456" },
        { "52-week range", nullptr, 24, "116,00 - 166,25" },
        { "only 0.00 counts as no price", [](BVStockHoldingItem& p) { p.quote.edit().open = "0"; }, 27,
            "0,00" },
        { "estimated gain: the trade text is not numeric", nullptr, 36, "" },
        { "date in English", nullptr, 11, "01-Mar-2010" },
    };
    runTextCases(cases, german());
    BVStockHoldingItem p = heldPosition();
    // The value does not come from the text, so "15.900,00" is worth 15,900 as in English.
    EXPECT_DOUBLE_EQ(sortValue(p, ColCurrentValue, german()), 15900);
    // Money is held as whole cents, so 15,900.00 is exactly 1590000 and no locale or rounding gets
    // between the calculation and the sort.
    EXPECT_EQ(cellValue(p, ColCurrentValue, german()).cents, 1590000);
    EXPECT_DOUBLE_EQ(sortValue(p, ColTrade, german()), 159);
}

TEST(DisplayRulesTest, TradeFallbackMarkerAndColours)
{
    useNewYorkTime();
    BVStockHoldingItem p = heldPosition();
    EXPECT_EQ(tradeDisplayText(p, english()), "159.00");
    EXPECT_EQ(rowMarker(p, english()), RowMarker::Down);
    // The same position is changed step by step from here on, so the order of these lines matters:
    // the last check sees an empty trade and so falls back to the previous close of 160.00.
    p.quote.edit().change = "+1.00";
    EXPECT_EQ(rowMarker(p, english()), RowMarker::Up);
    p.quote.edit().change = "0.00";
    EXPECT_EQ(rowMarker(p, english()), RowMarker::None);
    p.quote.edit().lastTrade = "";
    EXPECT_EQ(rowMarker(p, english()), RowMarker::None);
    EXPECT_EQ(tradeDisplayText(p, english()), "c 160.00");

    // The value each cell of these texts has; the colour follows the value.
    struct Case {
        int column;
        // Used only in the failure message. The colour is computed from the value, so an odd text
        // here would not make a row fail.
        const char* text;
        CellValue value;
        CellColor expected;
    };
    // Buy distances are green at zero or below, sell distances green at zero or above, and stop
    // loss distances red at zero or below. Elsewhere a tinted column is red when negative, judged
    // after rounding: -0.001 percent shows as 0.00% and stays uncoloured. An explicit sign
    // overrules the number: a buy distance of 0.0001 percent would round to zero and turn green,
    // but its sign of 1 says the price is still above the target.
    const Case cases[] = {
        { ColChange, "-1.00  (-0.63%)", CellValue::percent(-0.63).withSign(-1), CellColor::Red },
        { ColChange, "+1.00", CellValue::none().withSign(1), CellColor::Default },
        { ColCurrentValue, "-1,234.50", CellValue::money(-123450), CellColor::Red },
        { ColPercentGain, "-3.00%", CellValue::percent(-3), CellColor::Red },
        { ColPercentGain, "0.00%", CellValue::percent(-0.001), CellColor::Default },
        { ColPercentMovingAverage200Change, "-1%", CellValue::percent(-1), CellColor::Red },
        { ColTrade, "-1.00", CellValue::money(-100), CellColor::Default },
        { ColBuyDistance, "+0.02", CellValue::money(2), CellColor::Default },
        { ColBuyDistance, "0.00", CellValue::money(0), CellColor::Green },
        { ColBuyDistance, "-0.02", CellValue::money(-2), CellColor::Green },
        { ColPercentBuyDistance, "-0.01  (-0.01%)", CellValue::percent(-0.01).withSign(-1),
            CellColor::Green },
        { ColPercentBuyDistance, "+0.01  (+0.00%)", CellValue::percent(0.0001).withSign(1),
            CellColor::Default },
        { ColSellDistance, "0.00", CellValue::money(0), CellColor::Green },
        { ColSellDistance, "+1.00", CellValue::money(100), CellColor::Green },
        { ColSellDistance, "-1.00", CellValue::money(-100), CellColor::Default },
        { ColPercentSellDistance, "-11.00  (-6.47%)", CellValue::percent(-6.47).withSign(-1),
            CellColor::Default },
        { ColStopLossDistance, "+19.00", CellValue::money(1900), CellColor::Default },
        { ColStopLossDistance, "0.00", CellValue::money(0), CellColor::Red },
        { ColStopLossDistance, "-1.00", CellValue::money(-100), CellColor::Red },
        { ColAlert, "Stop loss", CellValue::alertOf(AlertKind::StopLoss), CellColor::Red },
        { ColAlert, "Sell target", CellValue::alertOf(AlertKind::SellTarget), CellColor::Green },
        { ColAlert, "Buy target", CellValue::alertOf(AlertKind::BuyTarget), CellColor::Navy },
        { ColAlert, "", CellValue::alertOf(AlertKind::None), CellColor::Default },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellColor(c.column, c.value), c.expected)
            << ColumnCatalogue::columnName(c.column) << " '" << c.text << "'";
    EXPECT_FALSE(isTintedColumn(ColTrade));
    EXPECT_TRUE(isTintedColumn(ColBuyDistance));
    EXPECT_EQ(cellColorRgb(CellColor::Red), 0xFF0000);
    EXPECT_EQ(cellColorRgb(CellColor::Green), 0x008000);
    EXPECT_EQ(cellColorRgb(CellColor::Navy), 0x000080);
    // The default colour has no RGB value of its own; -1 lies outside the range 0x000000 to
    // 0xFFFFFF, so it cannot be mistaken for black, which is 0.
    EXPECT_EQ(cellColorRgb(CellColor::Default), -1);

    // The arguments are row, column, sorted column and whether rows are striped. Stripes fall on
    // even rows and only when switched on; the sorted column keeps its own background over any
    // stripe, with or without striping.
    EXPECT_EQ(cellBackground(0, 1, 3, true), CellBackground::AlternateRow);
    EXPECT_EQ(cellBackground(1, 1, 3, true), CellBackground::Window);
    EXPECT_EQ(cellBackground(0, 3, 3, true), CellBackground::SortedColumn);
    EXPECT_EQ(cellBackground(1, 3, 3, false), CellBackground::SortedColumn);
    EXPECT_EQ(cellBackground(2, 1, 3, false), CellBackground::Window);
}

TEST(CellTextTest, TradePriceOneCentShortOfItsBinaryValueIsNotCutToTheCentBelow)
{
    useNewYorkTime();
    BVStockHoldingItem p = heldPosition();
    p.perShareBuyTarget = 15000;
    p.perShareSellTarget = p.perShareStopLossTarget = 0;
    struct Case {
        const char* trade;
        const char* buyDistance;
    };
    // Decimal prices often have no exact binary form: 0.29 * 100 gives 28.999999999999996, and
    // plain truncation would make it 28 cents and the distance -149.72. The conversion must cut
    // real fractions of a cent without losing a whole cent this way.
    const Case cases[]
        = { { "149.98", "-0.02" }, { "0.29", "-149.71" }, { "1.15", "-148.85" }, { "150.01", "+0.01" } };
    for (const Case& c : cases) {
        p.quote.edit().lastTrade = c.trade;
        EXPECT_EQ(cellText(p, ColBuyDistance, english()), c.buyDistance) << c.trade;
    }
}

TEST(CellTextTest, HugeQuoteNumbersAndDatesDoNotOverflow)
{
    useNewYorkTime();
    BVStockHoldingItem p = heldPosition();
    // 1e300 dollars do not fit into a 64-bit count of cents, and converting a double that is out
    // of range to an integer is undefined behaviour. The extreme dates have the same problem with
    // subtraction, since the clock minus INT64_MIN overflows.
    p.quote.edit().lastTrade = "1e300";
    p.quote.edit().change = "-1e300";
    p.purchaseDate = INT64_MIN;
    p.saleDate = 0;
    p.salePricePerShare = 0;
    // The results are thrown away on purpose: the loop only makes each column run its arithmetic
    // on the extreme input. It is most telling in a build with overflow checks turned on.
    for (int column = 0; column < 74; ++column) {
        (void)cellText(p, column, english());
        (void)sortValue(p, column, english());
    }
    // The unusable price counts as 0, so the distance to the buy target of 150.00 is -150.00.
    EXPECT_EQ(cellText(p, ColBuyDistance, english()), "-150.00") << "an absurd price counts as none";
    // Now both ends are extreme, so the holding time would be INT64_MAX - INT64_MIN, which cannot
    // be represented either.
    p.saleDate = INT64_MAX;
    p.salePricePerShare = 100;
    EXPECT_EQ(cellText(p, ColSaleAge, english()), "") << "a sale in the far future has no age";
    (void)cellText(p, ColHeld, english());
}

// The colours used to be read off the first character of the texts; now they follow the values.
// Across positions in many states, both ways must still agree on every coloured cell.
TEST(DisplayRulesTest, ColoursFromValuesAgreeWithTheShownSigns)
{
    useNewYorkTime();
    // Works out the colour from the first character of the text, as an independent second opinion
    // on the rule that uses the value. Zero has no sign, so "neither plus" and "not minus" both
    // include it, matching the inclusive limits of the target columns.
    auto byText = [](int column, const std::string& text) {
        const char first = text[0];
        switch (column) {
        case ColBuyDistance:
        case ColPercentBuyDistance:
            return first != '+' ? CellColor::Green : CellColor::Default;
        case ColSellDistance:
        case ColPercentSellDistance:
            return first != '-' ? CellColor::Green : CellColor::Default;
        case ColStopLossDistance:
            return first != '+' ? CellColor::Red : CellColor::Default;
        case ColAlert:
            return text == "Stop loss"  ? CellColor::Red
                : text == "Sell target" ? CellColor::Green
                                        : (text == "Buy target" ? CellColor::Navy : CellColor::Default);
        default:
            return first == '-' ? CellColor::Red : CellColor::Default;
        }
    };
    // The states are picked so that sign and rounding could disagree. At 15900 cents all three
    // targets equal the price, so each distance is exactly zero. With a buy price of 200.00 the
    // gain turns negative.
    const std::vector<std::pair<const char*, Change>> states = {
        { "held", nullptr },
        { "no quote", noQuote },
        { "sold", sold },
        { "rising",
            [](BVStockHoldingItem& p) {
                p.quote.edit().change = "+2.50";
                p.quote.edit().changePercent = "+1.60%";
            } },
        { "tiny negatives",
            [](BVStockHoldingItem& p) {
                p.quote.edit().change = "-0.001";
                p.quote.edit().movingAvg50Change = "-0.004";
                p.quote.edit().movingAvg200ChangePct = "-0.001%";
                p.qty = 1;
            } },
        { "at the targets",
            [](BVStockHoldingItem& p) {
                p.perShareBuyTarget = p.perShareSellTarget = p.perShareStopLossTarget = 15900;
            } },
        { "one cent off a large target",
            [](BVStockHoldingItem& p) {
                // The price is one cent above a target of 4,000,000.00, a distance of 0.00000025
                // percent. Rounded, the percentage is zero and would look like a target just
                // reached; only the sign shows that the price is still above it.
                p.quote.edit().lastTrade = "4000000.01";
                p.perShareBuyTarget = p.perShareSellTarget = 400000000;
            } },
        { "a loss", [](BVStockHoldingItem& p) { p.buyPricePerShare = 20000; } },
    };
    for (const auto& [name, change] : states) {
        BVStockHoldingItem p = heldPosition();
        if (change)
            change(p);
        for (int column = 0; column < ColumnCatalogue::kColumnCount; ++column) {
            const std::string text = cellText(p, column, english());
            // Empty cells have to be skipped: their first character is the terminating null, which
            // is not a plus, so the text rule would call an empty buy distance green.
            if (text.empty() || !isTintedColumn(column))
                continue;
            EXPECT_EQ(cellColor(column, cellValue(p, column, english())), byText(column, text))
                << name << ", " << ColumnCatalogue::columnName(column) << " '" << text << "'";
        }
        // Searching backwards from position 0 tests only the first character, so this asks whether
        // the text starts with a plus or a minus. The comparison would not hold for a change of
        // "+0.00", whose text has a plus but whose row has no arrow, so a new state should not use
        // one.
        EXPECT_EQ(rowMarker(p, english()),
            cellText(p, ColChange, english()).rfind('+', 0) == 0       ? RowMarker::Up
                : cellText(p, ColChange, english()).rfind('-', 0) == 0 ? RowMarker::Down
                                                                       : RowMarker::None)
            << name;
    }
}

TEST(ColumnTableTest, EveryColumnHasOneCompleteRow)
{
    const BVStockHoldingItem p = heldPosition();
    for (int column = 0; column < ColumnCatalogue::kColumnCount; ++column) {
        EXPECT_FALSE(ColumnCatalogue::columnName(column).empty()) << column;
        EXPECT_FALSE(ColumnCatalogue::columnDescription(column).empty()) << column;
        // Every numeric column has a value where it shows a number; text columns sort by text.
        const CellValue v = cellValue(p, column, english());
        // The alert column counts as a text column but carries its own kind of value, because its
        // colour depends on which alert it is.
        if (ColumnCatalogue::isTextColumn(column)) {
            EXPECT_EQ(v.kind, column == ColAlert ? CellKind::Alert : CellKind::Text) << column;
        } else if (ColumnCatalogue::isSortableColumn(column)
            && isNumericText(cellText(p, column, english()))) {
            EXPECT_FALSE(v.isNone()) << ColumnCatalogue::columnName(column);
        }
    }
    // Out of range columns give an empty value, in line with the empty text they show.
    EXPECT_TRUE(cellValue(p, -1, english()).isNone());
    EXPECT_TRUE(cellValue(p, ColumnCatalogue::kColumnCount, english()).isNone());
}

// Values of the cells that used to be read back out of their texts.
TEST(CellValueTest, TypedValues)
{
    useNewYorkTime();
    auto quote = [](std::string StockInfo::*field, const char* value) {
        return [field, value](BVStockHoldingItem& p) { p.quote.edit().*field = value; };
    };
    struct Case {
        const char* name;
        Change change;
        int column;
        CellKind kind;
        double number; // sortNumber()
    };
    // Values follow what the cell shows: a trade of 158.255 is held as 158.26. Setting only the
    // exchange to N/A makes the symbol unknown, so the current value is gone even though the quote
    // still has a trade of 159.00, while the typed quantity stays.
    const std::vector<Case> cases = {
        { "trade in cents", nullptr, ColTrade, CellKind::Money, 159 },
        { "trade rounded as shown", quote(&StockInfo::lastTrade, "158.255"), ColTrade, CellKind::Money,
            158.26 },
        { "no trade", quote(&StockInfo::lastTrade, "N/A"), ColTrade, CellKind::None, 0 },
        { "quantity", nullptr, ColQuantity, CellKind::Quantity, 100 },
        { "buy distance", nullptr, ColBuyDistance, CellKind::Money, 9 },
        { "percent gain as shown", nullptr, ColPercentGain, CellKind::Percent, 32.39 },
        { "grouped volume", quote(&StockInfo::volume, "1234567"), ColVolume, CellKind::Quantity, 1234567 },
        { "volume N/A", quote(&StockInfo::volume, "N/A"), ColVolume, CellKind::None, 0 },
        { "held days", nullptr, ColHeld, CellKind::Number, 369 },
        { "date", nullptr, ColDateBought, CellKind::Date, 20100301000000.0 },
        { "unknown symbol keeps its quantity", quote(&StockInfo::exchange, "N/A"), ColQuantity,
            CellKind::Quantity, 100 },
        { "unknown symbol has no value", quote(&StockInfo::exchange, "N/A"), ColCurrentValue, CellKind::None,
            0 },
    };
    for (const Case& c : cases) {
        BVStockHoldingItem p = heldPosition();
        if (c.change)
            c.change(p);
        const CellValue v = cellValue(p, c.column, english());
        // The kind has to be checked along with the number, because a missing value also sorts as
        // 0.
        EXPECT_EQ(v.kind, c.kind) << c.name;
        EXPECT_DOUBLE_EQ(v.sortNumber(), c.number) << c.name;
    }
    // A decimal-comma locale writes other texts but has the same values.
    BVStockHoldingItem p = heldPosition();
    p.quote.edit().volume = "1234567";
    // Exactly twice the volume, so the ratio comes out as 100 - 50 = +50.00% without any rounding.
    // Both numbers are large enough to get group separators, which differ between the two locales.
    p.quote.edit().avgDailyVolume = "2469134";
    for (int column :
        { ColVolume, ColAverageVolume, ColPercentAverageVolume, ColTrade, ColPostSalePriceChange })
        EXPECT_DOUBLE_EQ(sortValue(p, column, german()), sortValue(p, column, english())) << column;
    EXPECT_EQ(cellText(p, ColPercentAverageVolume, german()), "+50.00%");
}
