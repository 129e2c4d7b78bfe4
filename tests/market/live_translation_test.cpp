// Today's answers turned into the old forms: recorded answers of the public sources (read at
// test time, skipped when absent) and small fixtures of our own go through the translation and
// then through the program's own parsers, so every assertion is about what the program stores.
#include "market/historical_price.h"
#include "market/history_range.h"
#include "market/quote_fields.h"
#include "market/stock_info_provider.h"
#include "market/symbol_finder.h"
#include "tools/market/live/live_pages.h"
#include "tools/market/live/live_quote.h"
#include "tools/market/live/source_gate.h"
#include "tools/market/live/source_json.h"
#include "tools/market/live/upstream.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace live;

// Returns the recorded answer as raw bytes, or an empty string when the file cannot be opened. An
// empty recording looks the same as an absent one, and REQUIRE_SAMPLE treats both as a reason to
// skip.
std::string sample(const std::string& name)
{
    QFile file(QString::fromStdString(std::string(BOURSELLE_LIVE_SAMPLES_DIR) + "/" + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Declares the variable in the caller's scope, so it expands to two statements and cannot stand as
// the body of an unbraced "if" or loop. GTEST_SKIP returns from the enclosing function: use the
// macro directly in a test body, and expect an absent file inside a loop to end the test with the
// later cases unrun. The closing semicolon comes from the place of use.
#define REQUIRE_SAMPLE(var, name)                                                                            \
    const std::string var = sample(name);                                                                    \
    if (var.empty())                                                                                         \
    GTEST_SKIP() << "recorded answer absent: " << name

// The StockInfo the program stores for a quote line.
StockInfo parsedLine(const std::string& line, const std::string& symbol)
{
    // The symbol is set before the parse and the parser gets a pointer to this record to fill in.
    // A parse error is reported with EXPECT because ASSERT needs a function that returns void; the
    // caller still gets the record, and its own comparisons follow.
    StockInfo info;
    info.symbol = symbol;
    StockInfoProvider p;
    p.parseResponse(line + "\r\n", { &info });
    EXPECT_FALSE(p.isError()) << symbol << ": " << line;
    return info;
}

// One expected record, in the text form the program stores: signed changes, two decimals, "low -
// high" for the day's range and "N/A" for a value that is missing. The numbers agree with each
// other, as in 244.60 - 241.53 = +3.07, which is +1.27% of 241.53.
struct V7Case {
    const char* file;
    const char* symbol;
    const char* name;
    const char* exchange;
    const char* lastTrade;
    const char* change;
    const char* changePercent;
    const char* dayRange;
    const char* volume;
    const char* bid;
    const char* ask;
    const char* peRatio;
    const char* previousClose;
    const char* lastTradeTime;
};

// Takes each case from recorded answer to LiveQuote, to the old quote line, to the StockInfo
// parsed from it. The comparison is made at the far end, so a mistake in the reader, in the line
// writer or in the order of the line's values shows up here as a wrong field.
TEST(LiveTranslation, V7AnswersBecomeQuotesTheProgramStores)
{
    // The batch recording appears twice, once for each of its symbols, to show that a quote is
    // matched to its own symbol. The last two rows expect the symbol itself as the name, which is
    // what the program stores when the source has nothing to say.
    const V7Case cases[] = {
        { "yahoo-v7-quote-batch-AAPL,BABA.json", "AAPL", "Apple Inc.", "NasdaqGS", "244.60", "+3.07",
            "+1.27%", "241.00 - 245.41", "40896227", "244.44", "253.37", "38.76", "241.53", "4:00pm" },
        { "yahoo-v7-quote-batch-AAPL,BABA.json", "BABA", "Alibaba Group Holding Limited", "NYSE", "124.73",
            "+5.19", "+4.34%", "120.50 - 126.80", "52086273", "124.75", "124.97", "25.93", "119.54",
            "4:00pm" },
        { "yahoo-v7-quote-QQQ-etf.json", "QQQ", "Invesco QQQ Trust", "NasdaqGM", "538.15", "+2.25", "+0.42%",
            "535.67 - 538.84", "17862572", "538.10", "538.22", "35.07", "535.90", "4:00pm" },
        // An index: zeros for bid, ask, volume, open and the day's range are no values.
        { "yahoo-v7-quote-^VXAPL-index.json", "^VXAPL", "CBOE EQUITY VIXON APPLE", "Chicago Options", "23.77",
            "-0.51", "-2.10%", "N/A - N/A", "N/A", "N/A", "N/A", "N/A", "24.28", "4:02pm" },
        // A fund has a net asset value only; its time is in Toronto's zone.
        { "yahoo-v7-quote-0P000071W8.TO-mutualfund.json", "0P000071W8.TO", "TD US Index e", "Toronto",
            "152.63", "-0.11", "-0.07%", "N/A - N/A", "N/A", "N/A", "N/A", "N/A", "152.74", "3:00pm" },
        // Unknown (empty result) and delisted (no price): the unknown-symbol line.
        { "yahoo-v7-quote-SIX-unknown-empty-result.json", "SIX", "SIX", "N/A", "N/A", "N/A", "N/A",
            "N/A - N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A" },
        { "yahoo-v7-quote-SIMP-delisted-quoteType-NONE.json", "SIMP", "SIMP", "N/A", "N/A", "N/A", "N/A",
            "N/A - N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A" },
    };
    for (const V7Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        REQUIRE_SAMPLE(body, c.file);
        std::vector<LiveQuote> quotes;
        ASSERT_EQ(ParseStatus::Ok, parseV7Quote(body, quotes));
        // Starts as a quote that has a symbol and nothing else. If the answer holds no entry for
        // the symbol, as with the empty result for SIX, the loop below replaces nothing and this
        // bare quote is what gets written as a line.
        LiveQuote q;
        q.symbol = c.symbol;
        // Picks the entry by symbol and not by position, since a batch answer carries several
        // quotes.
        for (const LiveQuote& got : quotes)
            if (got.symbol == c.symbol)
                q = got;
        const StockInfo s = parsedLine(oldQuoteLine(q), c.symbol);
        EXPECT_EQ(c.symbol, s.symbol);
        EXPECT_EQ(c.name, s.name);
        EXPECT_EQ(c.exchange, s.exchange);
        EXPECT_EQ(c.lastTrade, s.lastTrade);
        EXPECT_EQ(c.change, s.change);
        EXPECT_EQ(c.changePercent, s.changePercent);
        EXPECT_EQ(c.dayRange, s.dayRange);
        EXPECT_EQ(c.volume, s.volume);
        EXPECT_EQ(c.bid, s.bid);
        EXPECT_EQ(c.ask, s.ask);
        EXPECT_EQ(c.peRatio, s.peRatio);
        EXPECT_EQ(c.previousClose, s.previousClose);
        EXPECT_EQ(c.lastTradeTime, s.lastTradeTime);
        // These two hold for every case, priced or not: the float is written as "N/A", while the
        // bid size ends up as an empty string and not as "N/A".
        EXPECT_EQ("N/A", s.floatShares);
        EXPECT_EQ("", s.bidSize);
    }
}

// Covers the values that V7Case leaves out, on one stock for which the recording has nearly all of
// them.
TEST(LiveTranslation, V7FieldsBeyondThePriceAreCarried)
{
    REQUIRE_SAMPLE(body, "yahoo-v7-quote-batch-AAPL,BABA.json");
    std::vector<LiveQuote> quotes;
    ASSERT_EQ(ParseStatus::Ok, parseV7Quote(body, quotes));
    // Stops the test before quotes[0] is read if the batch did not give one quote for each of its
    // two symbols.
    ASSERT_EQ(2u, quotes.size());
    // The market state is checked on the LiveQuote itself; marketPageHtml is what takes it from
    // there, as the market page test at the end shows.
    EXPECT_EQ("CLOSED", quotes[0].marketState);
    const StockInfo s = parsedLine(oldQuoteLine(quotes[0]), "AAPL");
    // Large amounts are shortened to a unit letter with two decimals, whereas the average volume
    // below stays a plain count of shares.
    EXPECT_EQ("3.67T", s.marketCap);
    EXPECT_EQ("164.08", s.yearLow);
    EXPECT_EQ("260.10", s.yearHigh);
    EXPECT_EQ("50443058", s.avgDailyVolume);
    EXPECT_EQ("241.07", s.open);
    EXPECT_EQ("240.51", s.movingAvg50);
    EXPECT_EQ("222.96", s.movingAvg200);
    EXPECT_EQ("2/14/2025", s.lastTradeDate);
    EXPECT_EQ("1.00", s.dividendPerShare);
    // The yield is a percentage without its sign: 1.00 a year on a price of 244.60 is about 0.41%.
    EXPECT_EQ("0.41", s.dividendYield);
    EXPECT_EQ("N/A", s.yearTargetPrice);
}

// A chart answer is a second way to a quote: the price, names and day's range come with it, while
// bid, ask and P/E must come out as "N/A" and not as zeros.
TEST(LiveTranslation, V8ChartGivesAQuoteWithoutBidAskOrPe)
{
    REQUIRE_SAMPLE(body, "yahoo-v8-chart-AAPL-daily-2020-08-31..11-07-split-dividend.json");
    ChartData chart;
    ASSERT_EQ(ParseStatus::Ok, parseV8Chart(body, chart));
    EXPECT_EQ(49u, chart.bars.size());
    const StockInfo s = parsedLine(oldQuoteLine(quoteFromChart(chart, "AAPL")), "AAPL");
    EXPECT_EQ("Apple Inc.", s.name);
    EXPECT_EQ("NasdaqGS", s.exchange);
    EXPECT_EQ("244.87", s.lastTrade);
    EXPECT_EQ("243.16 - 246.01", s.dayRange);
    EXPECT_EQ("32129951", s.volume);
    EXPECT_EQ("N/A", s.bid);
    EXPECT_EQ("N/A", s.ask);
    EXPECT_EQ("N/A", s.peRatio);
    // This recording's bars end years before its meta: the previous close is the last bar's,
    // never chartPreviousClose (124.808, the close before the range).
    EXPECT_EQ("118.69", s.previousClose);
    // The newest bar is from November 2020 and the last trade is from years later, so that bar's
    // open is not the open of the trading day. Compare the fixture test below, where the last bar
    // is the day of the trade and its open is used.
    EXPECT_EQ("N/A", s.open);
    EXPECT_EQ("155411961", s.avgDailyVolume);
}

// The currency each answer names travels as the quote line's 43rd value; the old request's
// line stops before it.
TEST(LiveTranslation, CurrenciesOfV7AndV8AnswersReachTheProgram)
{
    // One answer and the currency it should lead to. The empty currency of the SIX row stands for
    // an answer that names none.
    struct Case {
        const char* file;
        const char* symbol; // null: a v8 chart answer
        const char* currency;
    };
    const Case cases[] = {
        { "yahoo-v7-quote-batch-AAPL,BABA.json", "BABA", "USD" },
        { "yahoo-v7-quote-QQQ-etf.json", "QQQ", "USD" },
        { "yahoo-v7-quote-0P000071W8.TO-mutualfund.json", "0P000071W8.TO", "CAD" },
        { "yahoo-v7-quote-SIX-unknown-empty-result.json", "SIX", "" },
        { "yahoo-v8-chart-MUV2.DE-6mo-PP-fixture-spliced.json", nullptr, "EUR" },
        { "yahoo-v8-chart-AAPL-daily-2020-08-31..11-07-split-dividend.json", nullptr, "USD" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        REQUIRE_SAMPLE(body, c.file);
        LiveQuote q;
        // A v7 answer is searched for the wanted symbol, and a bare quote remains if it is not
        // there. A v8 answer describes a single symbol, so the quote is built with the symbol the
        // chart itself names.
        if (c.symbol) {
            std::vector<LiveQuote> quotes;
            ASSERT_EQ(ParseStatus::Ok, parseV7Quote(body, quotes));
            q.symbol = c.symbol;
            for (const LiveQuote& got : quotes)
                if (got.symbol == c.symbol)
                    q = got;
        } else {
            ChartData chart;
            ASSERT_EQ(ParseStatus::Ok, parseV8Chart(body, chart));
            q = quoteFromChart(chart, chart.symbol);
        }
        const std::string line = oldQuoteLine(q);
        // An answer without a currency puts "N/A" into the line, and the parser turns that back
        // into an empty string. This is why the SIX row can expect "" here and "N/A" in the text
        // comparison below.
        EXPECT_EQ(parsedLine(line, q.symbol).currency, c.currency);
        // The second argument limits how many values are written. The full line must equal the
        // shortened one plus a comma and the quoted currency, so adding the currency moves none of
        // the older values.
        const std::string old = oldQuoteLine(q, kOldQuoteFieldCount);
        EXPECT_EQ(line, old + ",\"" + (*c.currency ? c.currency : "N/A") + "\"");
        // A line that ends before the currency is still valid; the field just stays empty.
        EXPECT_EQ(parsedLine(old, q.symbol).currency, "");
    }
}

// A London answer in pence is read in pounds; a v8 range answer names its currency when asked.
TEST(LiveTranslation, PenceAnswersAndRangeCurrencies)
{
    // Turns a recorded dollar answer into a pence answer by changing nothing but the currency
    // code, so the expected pounds can be worked out from the AAPL figures above.
    REQUIRE_SAMPLE(body, "yahoo-v7-quote-batch-AAPL,BABA.json");
    std::string london = body;
    // Both quoted codes are five characters long, so the rest of the document stays where it is.
    // Searching again from the same position ends properly because the replaced text no longer
    // matches.
    for (size_t at = london.find("\"USD\""); at != std::string::npos; at = london.find("\"USD\"", at))
        london.replace(at, 5, "\"GBp\"");
    std::vector<LiveQuote> quotes;
    ASSERT_EQ(ParseStatus::Ok, parseV7Quote(london, quotes));
    ASSERT_FALSE(quotes.empty());
    // The reader keeps the source's own unit. The change to pounds comes later, on the way through
    // the quote line: 244.60 pence become 2.4460 GBP, with four decimals so that the hundredths of
    // a penny are not lost. The percentage is a ratio and stays +1.27%.
    EXPECT_EQ(quotes[0].currency, "GBp");
    const StockInfo s = parsedLine(oldQuoteLine(quotes[0]), "AAPL");
    EXPECT_EQ("GBP", s.currency);
    EXPECT_EQ("2.4460", s.lastTrade);
    EXPECT_EQ("2.4100 - 2.4541", s.dayRange);
    EXPECT_EQ("+1.27%", s.changePercent);

    REQUIRE_SAMPLE(chartBody, "yahoo-v8-chart-MUV2.DE-6mo-PP-fixture-spliced.json");
    ChartData chart;
    ASSERT_EQ(ParseStatus::Ok, parseV8Chart(chartBody, chart));
    ASSERT_FALSE(chart.bars.empty());
    // Bar times are instants, and the table is cut by calendar date, so both ends are converted to
    // dates of the exchange. Taking the first and the last bar makes the span cover the recording.
    const QDate from = exchangeDate(chart, chart.bars.front().time);
    const QDate to = exchangeDate(chart, chart.bars.back().time);
    const std::string plain = rangeTableFromChart(chart, from, to);
    // The last argument asks for the currency. It adds one line at the end and leaves the table
    // before it byte for byte as it was, which the next comparison checks.
    const std::string named = rangeTableFromChart(chart, from, to, true);
    EXPECT_EQ(named, plain + "Currency,EUR\n");
    PriceRange range;
    ASSERT_TRUE(parseHistoryRange(named, range));
    EXPECT_EQ(range.currency, "EUR");
    // Reuses the range that has just been given "EUR". Parsing a table without a currency line
    // must clear the old value, or the currency of one symbol would stick to the next.
    ASSERT_TRUE(parseHistoryRange(plain, range));
    EXPECT_EQ(range.currency, "");
}

// A v8 answer of our own whose last bar is the day of the last trade.
std::string v8Fixture(int bars, double lastClose)
{
    // Each string collects one comma-separated JSON array, and all four get one element per turn,
    // so that the same index means the same day in each.
    std::string times, opens, closes, volumes;
    const int64_t start = 1765204200; // Mon 8 Dec 2025 14:30 UTC
    for (int i = 0; i < bars; ++i) {
        const std::string sep = i ? "," : "";
        // The start time belongs to the last bar and the others count back from it one calendar
        // day at a time, weekends included. With 60 bars the first is 59 days earlier.
        times += sep + std::to_string(start - int64_t(bars - 1 - i) * 86400);
        // Bar i opens at 100 + i and closes half a point higher, except that the last one closes
        // at lastClose. Its volume is 1000 * (i + 1). Tests can therefore work out what they
        // expect from the index alone.
        opens += sep + std::to_string(100 + i);
        closes += sep + (i == bars - 1 ? std::to_string(lastClose) : std::to_string(100 + i) + ".5");
        volumes += sep + std::to_string(1000 * (i + 1));
    }
    // The meta part has a price, a time, the day's range and a volume, but no open, no previous
    // close and no averages: the quote has to get those from the bars. The market time is 23400
    // seconds after the last bar, six and a half hours, which makes it 4:00pm in New York.
    return R"({"chart":{"result":[{"meta":{"symbol":"TEST","longName":"Test & Co <b>","fullExchangeName":"NYSE",)"
           R"("exchangeTimezoneName":"America/New_York","instrumentType":"EQUITY","regularMarketPrice":)"
        + std::to_string(lastClose) + R"(,"regularMarketTime":1765227600,"regularMarketDayHigh":200,)"
        + R"("regularMarketDayLow":90,"regularMarketVolume":5000},"timestamp":[)" + times
        + R"(],"indicators":{"quote":[{"open":[)" + opens + "],\"close\":[" + closes + "],\"volume\":["
        + volumes + R"(]}],"adjclose":[{"adjclose":[)" + closes + "]}]}}],\"error\":null}}";
}

// With 60 bars the 50-day mean has more days than it needs and must leave out the first ten. Its
// sum is 49 closes averaging 134.5 plus 170.25, or 6760.75, and a fiftieth of that is 135.215.
TEST(LiveTranslation, V8OpenAndPreviousCloseComeFromTheLastTwoDays)
{
    ChartData chart;
    ASSERT_EQ(ParseStatus::Ok, parseV8Chart(v8Fixture(60, 170.25), chart));
    // The lower-case symbol differs on purpose from the "TEST" in the answer: the quote has to
    // carry the symbol that was asked for, since the program looks for its own spelling.
    LiveQuote q = quoteFromChart(chart, "test");
    const StockInfo s = parsedLine(oldQuoteLine(q), "test");
    EXPECT_EQ("test", s.symbol);
    EXPECT_EQ("Test & Co", s.name) << "markup taken out with its tag text, the ampersand kept";
    // The last bar has index 59 and opens at 100 + 59. The previous close belongs to the bar
    // before it, 100 + 58 and a half, because the last bar is the day of the trade itself.
    EXPECT_EQ("159.00", s.open);
    EXPECT_EQ("158.50", s.previousClose);
    // The answer states no change, so it is computed: 170.25 - 158.50 = 11.75, and 11.75 / 158.50
    // is 7.41%.
    EXPECT_EQ("+11.75", s.change);
    EXPECT_EQ("+7.41%", s.changePercent);
    // The mean over the 60 bars, the current day among them: 1000 to 60000 in steps of 1000
    // averages 30500.
    EXPECT_EQ("30500", s.avgDailyVolume);
    // The mean of the last 50 closes: 110.5 .. 158.5 and 170.25.
    EXPECT_EQ("135.22", s.movingAvg50);
    EXPECT_EQ("4:00pm", s.lastTradeTime);
}

// Cuts one recorded chart into spans of dates and reads each table back with the history parser,
// which is how the program gets its months.
TEST(LiveTranslation, HistoryMonthsWithASplitAreReadByTheHistoryParser)
{
    REQUIRE_SAMPLE(body, "yahoo-v8-chart-AAPL-daily-2020-08-31..11-07-split-dividend.json");
    ChartData chart;
    ASSERT_EQ(ParseStatus::Ok, parseV8Chart(body, chart));
    // The row count and the two end dates together show that the span is cut at the right bars and
    // that the order is newest first, the reverse of the order in the chart.
    struct Case {
        QDate from, to;
        size_t rows;
        const char* first; // newest first
        const char* last;
    };
    // The recording begins on 31 August, so that month has a single row. The wide span must return
    // the 49 bars of the whole chart: 1 in August, 21 in September, 22 in October and 5 in
    // November.
    const Case cases[] = {
        { QDate(2020, 8, 1), QDate(2020, 8, 31), 1, "31-Aug-2020", "31-Aug-2020" },
        { QDate(2020, 9, 1), QDate(2020, 9, 30), 21, "30-Sep-2020", "1-Sep-2020" },
        { QDate(2020, 8, 1), QDate(2020, 11, 30), 49, "6-Nov-2020", "31-Aug-2020" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString().toStdString());
        std::vector<std::unique_ptr<HistoricalPrice>> rows;
        HistoricalPriceProvider p;
        p.parseTable(historyCsvFromChart(chart, c.from, c.to), rows);
        EXPECT_FALSE(p.isError());
        // Must be an ASSERT: front() and back() below are undefined on an empty vector.
        ASSERT_EQ(c.rows, rows.size());
        EXPECT_EQ(c.first, rows.front()->dateText);
        EXPECT_EQ(c.last, rows.back()->dateText);
    }
    // The split day: prices after the 4:1 split, the adjusted close below the close (dividend).
    std::vector<std::unique_ptr<HistoricalPrice>> rows;
    HistoricalPriceProvider p;
    p.parseTable(historyCsvFromChart(chart, QDate(2020, 8, 1), QDate(2020, 8, 31)), rows);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("127.58", rows[0]->open);
    EXPECT_EQ("131.00", rows[0]->high);
    EXPECT_EQ("126.00", rows[0]->low);
    EXPECT_EQ("129.04", rows[0]->close);
    EXPECT_EQ("225702700", rows[0]->volume);
    EXPECT_EQ("125.83", rows[0]->adjClose);
    // A span without bars gives an empty string and not a lone header line, so a caller can tell
    // "nothing to show" from a table. A header without rows is also what isPlausibleHistoryTable
    // refuses further down.
    EXPECT_EQ("", historyCsvFromChart(chart, QDate(2021, 1, 1), QDate(2021, 1, 31))) << "no bar in the span";
}

// Goes from the search answer through the category filter and the HTML page to the results the
// symbol finder reads from that page.
TEST(LiveTranslation, SearchResultsBecomeLookupPages)
{
    REQUIRE_SAMPLE(body, "yahoo-v1-search-AAPL-lookup.json");
    std::vector<SearchHit> hits;
    ASSERT_EQ(ParseStatus::Ok, parseV1Search(body, hits));
    EXPECT_EQ(6u, hits.size()) << "the entry without a symbol is not a security";
    struct Case {
        int category;
        const char* symbol; // the only result
        const char* name;
    };
    // The same set of hits is filtered twice, and each category must let exactly one of them
    // through: the share under 0 and the leveraged fund product under 2.
    const Case cases[] = { { 0, "AAPL", "Apple Inc." }, { 2, "AAPU", "Direxion Daily AAPL Bull 2X Shares" } };
    for (const Case& c : cases) {
        std::vector<SearchHit> matching;
        for (const SearchHit& h : hits)
            if (matchesLookup(h, c.category, false))
                matching.push_back(h);
        SymbolFinder finder;
        SymbolFinder::Results results;
        // The category is given to the page writer and to the parser alike, since each of them
        // works on one category's page.
        finder.parsePage(lookupPageHtml(matching, "AAPL", c.category, false, 0), c.category, results);
        EXPECT_FALSE(finder.isError());
        ASSERT_EQ(1u, results.size()) << c.symbol;
        EXPECT_EQ(c.symbol, results[0]->symbol);
        EXPECT_EQ(c.name, results[0]->name);
        EXPECT_EQ("NASDAQ", results[0]->exchange);
        EXPECT_EQ(1, finder.totalResults());
    }
    SymbolFinder finder;
    SymbolFinder::Results results;
    // An empty list is a valid answer. The page has to be one that the finder recognises as "no
    // results", as otherwise a search that finds nothing would be shown as an error.
    finder.parsePage(lookupPageHtml({}, "AAPL", 1, false, 0), 1, results);
    EXPECT_FALSE(finder.isError());
    EXPECT_TRUE(results.empty()) << "no funds: the no-results page";
}

// Checks that the page size, the total and the offset of the next page agree between the page
// writer and the finder, which knows them only from the page's text.
TEST(LiveTranslation, LookupPagesPageByTwenty)
{
    std::vector<SearchHit> hits;
    // 45 is two full pages and a rest of five. The names contain double quotes and an ampersand,
    // so each row also tests the escaping in the HTML.
    for (int i = 0; i < 45; ++i)
        hits.push_back({ "S" + std::to_string(i), "Name \"" + std::to_string(i) + "\" & Sons", "NYSE", "NYQ",
            "EQUITY" });
    // The offset asked for, the rows on that page, and the offset at which the finder would go on.
    // The last is offset plus rows: 0 + 20, 20 + 20 and 40 + 5, where 45 equals the total and no
    // page is left.
    struct Case {
        int offset;
        size_t rows;
        int shown;
    };
    for (const Case& c : { Case { 0, 20, 20 }, Case { 20, 20, 40 }, Case { 40, 5, 45 } }) {
        SymbolFinder finder;
        SymbolFinder::Results results;
        finder.parsePage(lookupPageHtml(hits, "S", 0, false, c.offset), 0, results);
        ASSERT_EQ(c.rows, results.size()) << c.offset;
        EXPECT_EQ(c.shown, finder.nextOffset()) << c.offset;
        EXPECT_EQ(45, finder.totalResults());
        // The first row must be the hit whose number is the offset, so pages neither overlap nor
        // leave a gap. Double quotes arrive as single ones, while the ampersand is unchanged.
        EXPECT_EQ("Name '" + std::to_string(c.offset) + "' & Sons", results[0]->name);
    }
}

// In the quote line a name stands between quotes and commas, so a stray one could shift the values
// after it. That is why each name is checked together with the price that follows it.
TEST(LiveTranslation, NamesThatWouldBreakTheOldLineAreCleaned)
{
    const char* names[]
        = { "TD U.S. Index Fund - e\",", "A <b>bold</b> name", "Line\nbreak", "AT&T Inc.", "Comma, Inc.",
              "  spaced  ", "Johnson &amp; Johnson", "S&AMP;P&nbsp;500", "Caf&eacute; &amp;amp; Co" };
    for (const char* n : names) {
        LiveQuote q;
        q.symbol = "X";
        // Without this flag the quote counts as unknown, and its name and price would not be
        // written.
        q.known = true;
        q.name = n;
        q.last = 1.5;
        const StockInfo s = parsedLine(oldQuoteLine(q), "X");
        // Compares with cleanName itself, so the loop shows that a cleaned name passes through
        // line and parser unaltered. What the cleaning should produce is fixed by the literal
        // expectations after the loop.
        EXPECT_EQ(cleanName(n), s.name) << n;
        EXPECT_EQ("1.50", s.lastTrade) << n;
    }
    // The double quote becomes an apostrophe and the comma left at the end is dropped.
    EXPECT_EQ("TD U.S. Index Fund - e'", cleanName("TD U.S. Index Fund - e\","));
    EXPECT_EQ("Johnson & Johnson", cleanName("Johnson &amp; Johnson"));
    // An entity that the cleaning does not translate is removed whole, so the accented letter is
    // lost. An ampersand that was escaped twice is decoded down to a single one.
    EXPECT_EQ("Caf & Co", cleanName("Caf&eacute; &amp;amp; Co"));
}

TEST(LiveTranslation, InvalidSymbolsGetTheUnknownLine)
{
    // Blanks, quotes and commas would break the quote line, and slashes would change the path of a
    // request. Names made of punctuation alone are refused as well, though "." and "^" are fine
    // inside a symbol, as the accepted list shows.
    for (const char* bad : { "", "TOO-LONG-SYMBOL-ABCDEFGHIJ", "A B", "A\tB", "A\"B", "A,B",
             "../../etc/passwd", "..", ".", "^" })
        EXPECT_FALSE(isValidLiveSymbol(bad)) << bad;
    for (const char* good : { "AAPL", "^GSPC", "0P000071W8.TO", "EURUSD=X", "BRK-B", "ES=F" })
        EXPECT_TRUE(isValidLiveSymbol(good)) << good;
    // The unknown line is still a well-formed quote line: it parses without an error and gives
    // "N/A" for its values.
    const StockInfo s = parsedLine(unknownQuoteLine("NOPE"), "NOPE");
    EXPECT_EQ("N/A", s.exchange);
    EXPECT_EQ("N/A", s.lastTrade);
}

// The readers of the three keyed sources share one signature, which lets a single table drive them
// all. The last member is the price as stored after the trip through the quote line.
struct KeyedCase {
    const char* name;
    ParseStatus (*parse)(const std::string&, LiveQuote&);
    const char* body;
    ParseStatus status;
    const char* lastTrade;
};

// For each source a priced answer is set against its ways of saying no. NotFound concerns the
// symbol, Refused concerns the key or the quota, and mixing them up would make a used-up quota
// look like a symbol that does not exist.
TEST(LiveTranslation, KeyedSourcesAnswers)
{
    // The sources say "unknown" differently: Finnhub with zeros, Alpha Vantage with an empty
    // object, Twelve Data with code 404. Twelve Data's limit has the same shape as its unknown
    // symbol, so the code, 429 against 404, has to decide.
    const KeyedCase cases[] = {
        { "Finnhub quote", parseFinnhubQuote,
            R"({"c":261.74,"d":-0.52,"dp":-0.1983,"h":263.31,"l":260.68,"o":261.07,"pc":262.26,"t":1727467200})",
            ParseStatus::Ok, "261.74" },
        { "Finnhub unknown", parseFinnhubQuote,
            R"({"c":0,"d":null,"dp":null,"h":0,"l":0,"o":0,"pc":0,"t":0})", ParseStatus::NotFound, "N/A" },
        { "Finnhub bad key", parseFinnhubQuote, R"({"error":"Invalid API key."})", ParseStatus::Refused,
            "N/A" },
        { "Alpha Vantage quote", parseAlphaVantageQuote,
            R"({"Global Quote":{"01. symbol":"IBM","02. open":"225.1","03. high":"226.0","04. low":"224.3",)"
            R"("05. price":"225.7700","06. volume":"3096437","08. previous close":"224.95","09. change":"0.82",)"
            R"("10. change percent":"0.3645%"}})",
            ParseStatus::Ok, "225.77" },
        { "Alpha Vantage unknown", parseAlphaVantageQuote, R"({"Global Quote":{}})", ParseStatus::NotFound,
            "N/A" },
        { "Alpha Vantage limit", parseAlphaVantageQuote,
            R"({"Information":"rate limit is 25 requests per day"})", ParseStatus::Refused, "N/A" },
        { "Twelve Data quote", parseTwelveDataQuote,
            R"({"symbol":"AAPL","name":"Apple Inc","exchange":"NASDAQ","close":"227.79","previous_close":"228.02",)"
            R"("change":"-0.23","percent_change":"-0.1","volume":"34026000","fifty_two_week":{"low":"164.08","high":"237.23"}})",
            ParseStatus::Ok, "227.79" },
        { "Twelve Data unknown", parseTwelveDataQuote,
            R"({"code":404,"message":"symbol not found","status":"error"})", ParseStatus::NotFound, "N/A" },
        { "Twelve Data limit", parseTwelveDataQuote,
            R"({"code":429,"message":"out of credits","status":"error"})", ParseStatus::Refused, "N/A" },
        { "truncated", parseTwelveDataQuote, R"({"symbol":"AAPL","clo)", ParseStatus::Malformed, "N/A" },
    };
    for (const KeyedCase& c : cases) {
        LiveQuote q;
        // The caller names the quote before parsing. The line is read back under "K" even where
        // the answer itself names another symbol, such as AAPL.
        q.symbol = "K";
        EXPECT_EQ(c.status, c.parse(c.body, q)) << c.name;
        // After any status but Ok the caller marks the quote unknown, so that nothing a reader may
        // have filled in before it gave up can reach the line.
        if (c.status != ParseStatus::Ok)
            q.known = false;
        EXPECT_EQ(c.lastTrade, parsedLine(oldQuoteLine(q), "K").lastTrade) << c.name;
    }
}

// Each body goes through all three readers. A valid JSON document of the wrong shape must count as
// Malformed, just like cut-off text, because an empty success would look like a symbol without
// data.
TEST(LiveTranslation, BrokenDocumentsAreMalformedNotData)
{
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        { "empty", "" },
        { "HTML challenge", "<!DOCTYPE html><html><body>Please enable JavaScript</body></html>" },
        { "truncated JSON", R"({"quoteResponse":{"result":[{"symbol":"AAPL","regularMarketPrice":24)" },
        { "another shape", R"({"something":"else"})" },
        { "array", "[1,2,3]" },
    };
    for (const Case& c : cases) {
        std::vector<LiveQuote> quotes;
        ChartData chart;
        std::vector<SearchHit> hits;
        EXPECT_EQ(ParseStatus::Malformed, parseV7Quote(c.body, quotes)) << c.name;
        EXPECT_EQ(ParseStatus::Malformed, parseV8Chart(c.body, chart)) << c.name;
        EXPECT_EQ(ParseStatus::Malformed, parseV1Search(c.body, hits)) << c.name;
    }
    std::vector<LiveQuote> quotes;
    // Reads the sample directly and falls back to a built-in answer, since REQUIRE_SAMPLE would
    // skip the rest of the test when the recording is absent. The result is null here too, but the
    // error beside it makes this Refused and not Malformed.
    EXPECT_EQ(ParseStatus::Refused,
        parseV7Quote(sample("yahoo-v7-quote-401-invalid-crumb.json").empty()
                ? R"({"finance":{"result":null,"error":{"code":"Unauthorized"}}})"
                : sample("yahoo-v7-quote-401-invalid-crumb.json"),
            quotes));
    ChartData chart;
    // Also a null result with an error, this time about the symbol, so the status is NotFound.
    EXPECT_EQ(ParseStatus::NotFound,
        parseV8Chart(
            R"({"chart":{"result":null,"error":{"code":"Not Found","description":"No data found, symbol may be delisted"}}})",
            chart));
}

// A source that prices a symbol wrongly is refused for it: the program keeps its stored quote
// instead of a saturated value or "N/A". A zero stays "no price" where the source means that.
TEST(LiveTranslation, ImplausibleLastTradesAreRefused)
{
    struct Case {
        const char* price; // as the JSON writes it
        bool refused;
    };
    // The limit is a 32-bit count of hundredths: 42949672.95 is 4294967295 of them, the largest
    // such number, and is accepted. The lower end lies just above zero, so 0.0001 passes although
    // it is less than a cent.
    const Case cases[] = {
        { "1e308", true },
        { "-1e308", true },
        { "0", true },
        { "-5", true },
        { "42949673", true }, // a cent beyond what a record holds
        { "42949672.95", false },
        { "0.0001", false },
        { "244.6", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        const std::string p = c.price;
        std::vector<LiveQuote> v7;
        // The status stays Ok even for a price that is refused: the document was read properly,
        // and the objection is recorded in the quote's "refused" text. Callers have to look at
        // both.
        ASSERT_EQ(ParseStatus::Ok,
            parseV7Quote(
                R"({"quoteResponse":{"result":[{"symbol":"IBM","quoteType":"EQUITY","regularMarketPrice":)"
                    + p + R"(,"regularMarketOpen":0,"regularMarketPreviousClose":240}],"error":null}})",
                v7));
        ASSERT_EQ(1u, v7.size());
        ChartData chart;
        ASSERT_EQ(ParseStatus::Ok,
            parseV8Chart(R"({"chart":{"result":[{"meta":{"symbol":"IBM","instrumentType":"EQUITY",)"
                         R"("regularMarketPrice":)"
                    + p
                    + R"(},"timestamp":[1739543400],"indicators":{"quote":[{"close":[240]}]}}],"error":null}})",
                chart));
        LiveQuote v8 = quoteFromChart(chart, "IBM");
        LiveQuote finnhub;
        // The status is kept and not asserted at once, because a price of 0 makes Finnhub's differ
        // from that of the other sources.
        const ParseStatus f = parseFinnhubQuote(R"({"c":)" + p + R"(,"pc":240})", finnhub);
        LiveQuote alpha;
        // This source and the next write numbers as JSON strings, so the price is put between
        // quotes here, unlike in the three answers above.
        ASSERT_EQ(ParseStatus::Ok,
            parseAlphaVantageQuote(R"({"Global Quote":{"05. price":")" + p + R"("}})", alpha));
        LiveQuote twelve;
        ASSERT_EQ(ParseStatus::Ok, parseTwelveDataQuote(R"({"close":")" + p + R"("})", twelve));
        for (const LiveQuote* q : { &v7[0], &v8, &alpha, &twelve })
            EXPECT_EQ(c.refused, !q->refused.empty()) << q->source << ": " << q->refused;
        // For Finnhub a zero ends in NotFound before plausibility matters, so its "refused" text
        // is checked for the other prices only.
        if (p == "0") {
            EXPECT_EQ(ParseStatus::NotFound, f) << "Finnhub's zero is its unknown symbol";
        } else {
            EXPECT_EQ(c.refused, !finnhub.refused.empty()) << finnhub.refused;
        }
        if (!c.refused) {
            // The open is 0 in each of these v7 answers. Unlike a zero last trade it does not lead
            // to a refusal; the one field is simply left out.
            EXPECT_EQ("N/A", parsedLine(oldQuoteLine(v7[0]), "IBM").open) << "a zero open is no open";
        }
    }
    // The text "NaN" does convert to a floating-point number, and comparisons with it are false,
    // so a plain range check can miss it. It has to be refused expressly.
    LiveQuote nan;
    ASSERT_EQ(ParseStatus::Ok, parseAlphaVantageQuote(R"({"Global Quote":{"05. price":"NaN"}})", nan));
    EXPECT_EQ("implausible price nan", nan.refused);
    LiveQuote text;
    ASSERT_EQ(ParseStatus::Ok, parseTwelveDataQuote(R"({"close":"n/a"})", text));
    EXPECT_FALSE(text.refused.empty()) << "a last trade that is there but no number";
}

TEST(LiveTranslation, OneInvalidUtf8ByteSpoilsOnlyItsName)
{
    const std::string bad = "Soci\xe9t\xe9 G\xe9n\xe9rale"; // Latin-1 where UTF-8 belongs
    std::vector<LiveQuote> quotes;
    // The entry with the bad bytes comes first, so that the second one shows the reader went on to
    // the end. A strict UTF-8 check of the whole document would lose both quotes.
    ASSERT_EQ(ParseStatus::Ok,
        parseV7Quote(R"({"quoteResponse":{"result":[{"symbol":"GLE.PA","quoteType":"EQUITY","longName":")"
                + bad
                + R"(","shortName":"SOCIETE GENERALE","regularMarketPrice":38.5},)"
                  R"({"symbol":"AIR.PA","quoteType":"EQUITY","longName":"Airbus SE","regularMarketPrice":150.2}],)"
                  R"("error":null}})",
            quotes));
    ASSERT_EQ(2u, quotes.size());
    EXPECT_EQ("SOCIETE GENERALE", quotes[0].name) << "the short name stands in";
    // The price is optional; falling back to 0 turns a missing one into a failed comparison.
    EXPECT_EQ(38.5, quotes[0].last.value_or(0));
    EXPECT_EQ("Airbus SE", quotes[1].name);

    std::vector<SearchHit> hits;
    // This time there is no short name to fall back on, so the hit keeps its symbol and exchange
    // and has an empty name.
    ASSERT_EQ(ParseStatus::Ok,
        parseV1Search(R"({"quotes":[{"symbol":"GLE.PA","longname":")" + bad
                + R"(","exchange":"PAR","quoteType":"EQUITY"},{"symbol":"AIR.PA","longname":"Airbus SE"}]})",
            hits));
    ASSERT_EQ(2u, hits.size());
    EXPECT_EQ("", hits[0].name) << "no name rather than a broken one; the page shows the symbol";
    EXPECT_EQ("PAR", hits[0].exchange);
    EXPECT_EQ("Airbus SE", hits[1].name);
}

TEST(LiveTranslation, LookupAnswersAreCapped)
{
    std::string quotes;
    // The entries have a symbol and a type but no name, which is enough for a hit. The numbering
    // lets the check below tell which end of the list was kept.
    for (int i = 0; i < 5000; ++i)
        quotes += std::string(i ? "," : "") + R"({"symbol":"S)" + std::to_string(i)
            + R"(","quoteType":"EQUITY"})";
    std::vector<SearchHit> hits;
    ASSERT_EQ(ParseStatus::Ok, parseV1Search(R"({"quotes":[)" + quotes + "]}", hits));
    // The surplus is cut off without an error: the status above is still Ok.
    ASSERT_EQ(kMaxSearchHits, hits.size());
    EXPECT_EQ("S0", hits.front().symbol) << "the source's best matches are kept";
}

TEST(LiveTranslation, MarkupGoesWithItsTagText)
{
    // Tags are removed with their attributes, the text between them stays, and entities are
    // decoded. Blanks on either side of a removed "<" or ">" are not merged, which gives the two
    // spaces in the last two results.
    const std::pair<const char*, const char*> cases[] = {
        { "<b>Bold</b> Holdings", "Bold Holdings" },
        { "Acme <span class=\"x\">Widgets</span> Corp", "Acme Widgets Corp" },
        { "Caf\xc3\xa9 <i>&amp;</i> Co", "Caf\xc3\xa9 & Co" },
        { "Less < more", "Less  more" }, // a "<" no ">" closes goes alone
        { "a > b", "a  b" },
    };
    for (const auto& [raw, shown] : cases) {
        EXPECT_EQ(shown, cleanName(raw)) << raw;
        LiveQuote q;
        q.symbol = "X";
        q.known = true;
        q.name = raw;
        q.last = 2;
        // Sends the raw name through the line as well, which shows that the line writer does the
        // cleaning itself and that double spaces survive the parser.
        EXPECT_EQ(shown, parsedLine(oldQuoteLine(q), "X").name) << raw;
    }
}

// Checks the two guards on history: implausibleHistory for bars still in a chart, and
// isPlausibleHistoryTable for a finished CSV table. The first names what is wrong, the second just
// says yes or no.
TEST(LiveTranslation, HistoryOfImplausibleBarsIsNamed)
{
    const QDate from(2020, 8, 1);
    const QDate to(2020, 8, 31);
    // Builds a chart with a single bar, so that each case differs from the plausible one in one
    // number. The time zone is needed to turn the bar's time into the date that the span and the
    // message use.
    auto chartWith = [](double open, double close, double adj, double volume) {
        ChartData c;
        c.timeZone = "America/New_York";
        Bar b;
        b.time = 1598880600; // 31 August 2020, 9:30 in New York
        b.open = open;
        b.high = b.low = open;
        b.close = close;
        b.adjClose = adj;
        b.volume = volume;
        c.bars.push_back(b);
        return c;
    };
    // An empty text means the chart is plausible; otherwise it gives the field, the value and the
    // date.
    struct Case {
        const char* name;
        ChartData chart;
        const char* wrong;
    };
    const Case cases[] = {
        { "plausible", chartWith(130, 129.04, 125.83, 1000), "" },
        { "negative close", chartWith(130, -5, 125.83, 1000), "implausible close -5 on 2020-08-31" },
        { "zero close", chartWith(130, 0, 125.83, 1000), "implausible close 0 on 2020-08-31" },
        { "saturating close", chartWith(130, 1e308, 125.83, 1000), "implausible close 1e+308 on 2020-08-31" },
        { "zero adjusted close", chartWith(130, 129.04, 0, 1000),
            "implausible adjusted close 0 on 2020-08-31" },
        { "negative volume", chartWith(130, 129.04, 125.83, -1), "implausible volume -1 on 2020-08-31" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.wrong, implausibleHistory(c.chart, from, to)) << c.name;
    // One month later the span is 1 to 30 September, since addMonths cuts the 31st back to the
    // month's last day. The bar of 31 August lies outside it, so its close of -5 is not reported.
    EXPECT_EQ("", implausibleHistory(chartWith(130, -5, 1, 1), from.addMonths(1), to.addMonths(1)))
        << "bars outside the span are not shown, so not judged";

    const std::string header = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    // Each refused table departs from the first in one respect: no rows, a date outside the span,
    // a bad close, a row that stops before volume and adjusted close, or no table at all.
    const std::pair<std::string, bool> tables[] = {
        { header + "2020-08-31,130.00,131.00,126.00,129.04,225702700,125.83\n", true },
        { header, false }, // no row for a month that had trading days
        { header + "2020-09-01,130.00,131.00,126.00,129.04,225702700,125.83\n", false }, // outside
        { header + "2020-08-31,130.00,131.00,126.00,-5.00,225702700,125.83\n", false },
        { header + "2020-08-31,130.00,131.00,126.00,0.00,225702700,125.83\n", false },
        { header + "2020-08-31,130.00,131.00,126.00,nan,225702700,125.83\n", false },
        { header + "2020-08-31,130.00,131.00,126.00,129.04\n", false },
        { "<html>cached page</html>", false },
    };
    for (const auto& [csv, plausible] : tables)
        EXPECT_EQ(plausible, isPlausibleHistoryTable(csv, from, to)) << csv;
}

} // namespace

// A symbol goes into the sources' requests and into the browser's link to its page encoded
// byte for byte: only letters, digits and "-._" pass unchanged everywhere; "~" passes in a
// request and is encoded in the link.
TEST(LiveTranslation, SymbolsAreEncodedInRequestsAndLinks)
{
    // Two expected forms are kept because the request and the link follow different rules for "~";
    // in the other rows they are the same.
    struct Case {
        const char* name;
        std::string symbol;
        std::string inRequest;
        std::string inLink;
    } cases[] = {
        { "plain", "IBM", "IBM", "IBM" },
        { "dot, dash and underscore", "BRK-B.L_1", "BRK-B.L_1", "BRK-B.L_1" },
        { "index caret", "^GSPC", "%5EGSPC", "%5EGSPC" },
        { "currency pair", "EURUSD=X", "EURUSD%3DX", "EURUSD%3DX" },
        { "tilde", "A~B", "A~B", "A%7EB" },
        { "space and plus", "A B+C", "A%20B%2BC", "A%20B%2BC" },
        { "query characters", "a&b?c#d/e%", "a%26b%3Fc%23d%2Fe%25", "a%26b%3Fc%23d%2Fe%25" },
        { "quotes and angle brackets", "\"<'>", "%22%3C%27%3E", "%22%3C%27%3E" },
        { "bytes beyond ASCII", "\xc3\xa9\xff", "%C3%A9%FF", "%C3%A9%FF" },
        { "empty", "", "", "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.inRequest, live::encodeUpstreamValue(c.symbol)) << c.name;
        const std::string page = live::quotePageHtml(c.symbol);
        // The closing quote belongs to the text searched for, so the link has to end right after
        // the encoded symbol. Without it, a link with something left over behind the symbol would
        // match too.
        const std::string link = "url=https://finance.yahoo.com/quote/" + c.inLink + "\"";
        EXPECT_NE(std::string::npos, page.find(link)) << c.name << "\n" << page;
    }
}

// The README's field-mapping table is written by hand: it must list the quote line's values in
// their order, with the names and origins the live writer uses.
TEST(LiveTranslation, ReadmeFieldTableFollowsTheQuoteLine)
{
    QFile readme(QStringLiteral(BOURSELLE_README));
    // Unlike the recorded answers, the README is required: if it cannot be opened the test fails
    // and is not skipped.
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << BOURSELLE_README;
    std::vector<std::string> lines;
    for (const QByteArray& line : readme.readAll().split('\n'))
        lines.push_back(line.toStdString());
    // The header must match to the character, as this line is how the table is found among the
    // others.
    const auto header = std::find(lines.begin(), lines.end(), "| tag | field | from |");
    ASSERT_NE(header, lines.end()) << "no field-mapping table in the README";
    std::vector<std::string> rows;
    // Starts two lines below the header, past the Markdown separator row, and stops at the first
    // line that does not begin with a bar.
    for (auto it = header + 2; it < lines.end() && it->starts_with('|'); ++it)
        rows.push_back(*it);
    const auto& mappings = live::fieldMappings();
    // Both counts are settled before the loop, which uses one index for the mappings, the field
    // list and the README rows.
    ASSERT_EQ(mappings.size(), kQuoteFieldCount);
    ASSERT_EQ(rows.size(), mappings.size());
    for (size_t k = 0; k < mappings.size(); ++k) {
        // Ties the mapping to the quote line's own field list at the same index, so a swapped pair
        // is noticed even if the README has the same swap.
        EXPECT_EQ(std::string(mappings[k].tag), std::string(kQuoteFields[k].tag)) << k;
        // Rebuilds the row as it should stand in the README, with the field name in backquotes, so
        // a difference in spacing fails as well.
        EXPECT_EQ(std::string("| ") + mappings[k].tag + " | `" + mappings[k].field + "` | " + mappings[k].from
                + " |",
            rows[k])
            << "row " << k + 1;
    }
}

// The market page the program reads the market's time and state from; the live page must keep
// the old page's form to the byte.
TEST(LiveTranslation, MarketPageCarriesTimeStatusAndIndexMove)
{
    const sim::MarketClock& us = sim::usMarket();
    // Midnight UTC, while New York is five hours behind in January: adding 15 hours gives 10:00AM
    // there, six hours before the close at 4:00PM.
    const int64_t monday = 1736121600; // 2025-01-06 00:00 UTC
    // The base for the other two quotes. A fall is shown by the red colour alone: -1.234 is
    // written as 1.23%, rounded and without its sign.
    live::LiveQuote falling;
    falling.known = true;
    falling.marketState = "REGULAR";
    falling.changePercent = -1.234;
    live::LiveQuote flat = falling;
    // Minus zero compares equal to zero, so it must take the colour of a rise, and no minus sign
    // may get into the text.
    flat.changePercent = -0.0;
    live::LiveQuote closedByHoliday = falling;
    // At 12:59PM the clock alone would put the market in session. The state from the source has to
    // win over it, which is how a holiday is shown as closed.
    closedByHoliday.marketState = "CLOSED";
    closedByHoliday.changePercent = 0.5;
    const std::string move = "  " + us.indexName;
    // A null index stands for a quote that could not be had: the page then leaves out the index
    // part and relies on the clock, so 9:05AM gives 25 minutes to the opening at 9:30.
    struct Case {
        const char* name;
        int64_t now;
        const live::LiveQuote* index;
        std::string span;
    } cases[] = {
        { "in session, index falling", monday + 15 * 3600, &falling,
            "Mon, Jan  6, 2025, 10:00AM EST - U.S. Markets close in 6 hrs 0 mins." + move
                + " <b style=\"color:#cc0000;\">1.23%</b>" },
        { "before the opening, no index", monday + 14 * 3600 + 5 * 60, nullptr,
            "Mon, Jan  6, 2025, 9:05AM EST - U.S. Markets open in 25 mins." },
        { "a move of minus zero is green", monday + 15 * 3600, &flat,
            "Mon, Jan  6, 2025, 10:00AM EST - U.S. Markets close in 6 hrs 0 mins." + move
                + " <b style=\"color:#008800;\">0.00%</b>" },
        { "the source says closed", monday + 17 * 3600 + 59 * 60, &closedByHoliday,
            "Mon, Jan  6, 2025, 12:59PM EST - U.S. Markets closed." + move
                + " <b style=\"color:#008800;\">0.50%</b>" },
    };
    // Compares the page as a whole, so any change to the markup around the time span fails here
    // too, not just a change in the text.
    for (const Case& c : cases)
        EXPECT_EQ(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Finance</title></head>\n<body>\n"
            "<div id=\"yfi_hd\"><h1>Finance</h1></div>\n<div class=\"mkt_time\"><p><span "
            "id=\"yfs_market_time\">"
                + c.span + "</span></p></div>\n</body></html>\n",
            live::marketPageHtml(us, c.now, c.index))
            << c.name;
}
