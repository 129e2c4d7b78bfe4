/*
 * Checks the market data providers without a network, looking at both ends of an exchange: the URL
 * that was asked for and the records, texts or error that come out of the reply. The transport
 * handed to a provider answers from its sequence in turn or from its fallback, refuses when
 * neither is set, and collects the requested URLs. Many tests are tables of cases that build a
 * fresh transport and provider per case, so that nothing carries over; the few that reuse a
 * provider do so to check what survives a second fetch. Small helpers build reply bodies in the
 * service's layout, and the tests on recorded samples skip themselves when the sample directory is
 * absent.
 */
#include "base/messages.h"
#include "market/chart_provider.h"
#include "market/historical_price.h"
#include "market/market_time_provider.h"
#include "market/stock_info_provider.h"
#include "market/symbol_finder.h"
#include "market/upgrade_checker.h"
#include "market/web_quote_service.h"
#include "scripted_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// Gives each service its own host name, so an expected URL also proves which host setting the
// provider picked. The odd timeout is there to be recognised again in the fetch cycle test.
ServiceSettings testSettings()
{
    ServiceSettings s;
    s.quoteHost = "quotes.test";
    s.chartHost = "charts.test";
    s.siteHost = "site.test";
    s.timeoutMs = 1234;
    return s;
}

// Works on whatever type offers setSettings. Tests that do not compare a host or a timeout leave
// this call out and run on the provider's defaults.
template <typename P> void useTestSettings(P& provider)
{
    provider.setSettings(testSettings());
}

// Taken from the provider itself, so the URL tests check where the tag list is placed in the
// request and keep passing when the list changes.
const std::string kTags = StockInfoProvider::kTags;

// ---------------------------------------------------------------- the fetch cycle

class PagedProvider : public CWebResourceProvider {
public:
    using CWebResourceProvider::CWebResourceProvider;
    // Increments before use, so the first address ends in page1. The counter serves both as the
    // number of builds and as the page cursor that hasMorePages reads.
    void buildUrl(std::string& url) override { url = "http://p.test/page" + std::to_string(++built); }
    // With pages at 3, built values of 1 and 2 ask for another page, and 3 < 3 ends the run after
    // the third.
    bool hasMorePages() override { return built < pages; }
    void parse() override
    {
        // Must be recorded before skipPast below moves the position, otherwise the log would show
        // this page's own movement.
        positionsAtParse.push_back(position_);
        contents.push_back(content_);
        // Captured at parse time to show that a download error is already set when parse runs, not
        // only after fetch returns.
        errorsAtParse.push_back(errorText());
        skipPast("x"); // moves the position, which the next page must reset
    }
    // Tests that need a single page lower this before calling fetch.
    int pages = 3;
    int built = 0;
    std::vector<int> positionsAtParse;
    std::vector<std::string> contents;
    std::vector<std::string> errorsAtParse;
};

// The scripted answers are used up one per request, so the order of the contents also proves that
// each page is parsed before the next one replaces it.
TEST(FetchCycle, OneBuildDownloadAndParsePerPageWithPositionReset)
{
    ScriptedTransport t;
    // Each body holds an x, at offsets 1, 0 and 2, so skipPast finds something on each page and
    // leaves a position other than 0 behind.
    t.sequence = { { true, 200, "axb" }, { true, 200, "xx" }, { true, 200, "abx" } };
    PagedProvider p(&t);
    useTestSettings(p);
    p.fetch();
    EXPECT_FALSE(p.isError());
    EXPECT_EQ(3, p.built);
    EXPECT_EQ(
        (std::vector<std::string> { "http://p.test/page1", "http://p.test/page2", "http://p.test/page3" }),
        t.urls);
    EXPECT_EQ((std::vector<int> { 0, 0, 0 }), p.positionsAtParse);
    EXPECT_EQ((std::vector<std::string> { "axb", "xx", "abx" }), p.contents);
    // The timeout from the settings has to reach each of the three requests, not just the first.
    EXPECT_EQ((std::vector<int> { 1234, 1234, 1234 }), t.timeouts);
}

// A failed download does not skip the parser: parse runs once, on empty content and with the error
// already set. Parsers therefore have to cope with an empty body.
TEST(FetchCycle, FailedDownloadNamesTheUrlAndStillParses)
{
    ScriptedTransport t; // every request fails
    PagedProvider p(&t);
    p.pages = 1;
    p.fetch();
    EXPECT_TRUE(p.isError());
    // The message and the URL are joined with nothing between them, and other tests here compare
    // against the same joined form.
    EXPECT_EQ("Error fetching resourcehttp://p.test/page1", p.errorText());
    ASSERT_EQ(1u, p.errorsAtParse.size());
    EXPECT_EQ("Error fetching resourcehttp://p.test/page1", p.errorsAtParse[0]);
    EXPECT_EQ("", p.contents[0]);
}

// The base cycle counts a completed transfer as success whatever its status, so a 500 page arrives
// as ordinary content. Judging the status is left to the individual provider; the symbol finder,
// for one, reports this same page as an error.
TEST(FetchCycle, AnyHttpStatusGoesToTheParser)
{
    ScriptedTransport t;
    t.fallback = { true, 500, "<html>Internal error</html>" };
    PagedProvider p(&t);
    p.pages = 1;
    p.fetch();
    EXPECT_FALSE(p.isError());
    EXPECT_EQ("<html>Internal error</html>", p.contents[0]);
}

// One provider object is fetched twice, first refused and then answered. The second run must clear
// the flag as well as the text of the first.
TEST(FetchCycle, EachFetchStartsClean)
{
    ScriptedTransport t;
    PagedProvider p(&t);
    p.pages = 1;
    p.fetch();
    EXPECT_TRUE(p.isError());
    t.fallback = { true, 200, "ok" };
    // The counter belongs to the test class and fetch does not reset it. Left at 1, the second run
    // would ask for page2.
    p.built = 0;
    p.fetch();
    EXPECT_FALSE(p.isError());
    EXPECT_EQ("", p.errorText());
}

// Letters, dot, caret and tilde pass through unchanged. A space becomes %20 and not a plus,
// because a bare plus separates symbols in the quote request; a typed plus therefore has to become
// %2B. Bytes are escaped one at a time with upper-case hex digits, so the single byte E9 gives %E9
// without any character set conversion.
TEST(EncodeQueryValue, KeepsSafeBytesAndEscapesTheRest)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        { "plain", "IBM", "IBM" },
        { "index caret kept", "^DJI", "^DJI" },
        { "suffix", "VOD.L", "VOD.L" },
        { "space", "a b", "a%20b" },
        { "plus", "A+B", "A%2BB" },
        { "ampersand and equals", "a&s=x", "a%26s%3Dx" },
        { "slash and hash", "/#?", "%2F%23%3F" },
        { "high byte", "\xe9", "%E9" },
        { "tilde kept", "A~B", "A~B" },
        { "percent sign", "100%", "100%25" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, encodeQueryValue(c.in)) << c.name;
}

// Symbols put into a browser address follow the same escaping as those in a download: the caret
// stays readable, while a space or an ampersand cannot break the query apart.
TEST(BrowserUrls, QuotePageAndHomePage)
{
    ServiceSettings s = testSettings();
    EXPECT_EQ("http://quotes.test/q?s=^DJI", quotePageUrl(s, "^DJI"));
    EXPECT_EQ("http://quotes.test/q?s=BRK%20B%26x", quotePageUrl(s, "BRK B&x"));
    EXPECT_EQ("http://site.test/", siteHomePageUrl(s));
}

// ---------------------------------------------------------------- quotes

std::string quoteUrl(const std::vector<std::string>& symbols)
{
    // Sized once before the loop, because list stores pointers into this vector and growing it
    // later would leave them dangling.
    std::vector<StockInfo> infos(symbols.size());
    std::vector<StockInfo*> list;
    for (size_t i = 0; i < symbols.size(); ++i) {
        infos[i].symbol = symbols[i];
        list.push_back(&infos[i]);
    }
    // No answer is scripted, so the call ends in an error that is ignored here; the URL is
    // recorded even though the request is refused.
    ScriptedTransport t;
    StockInfoProvider p(&t);
    useTestSettings(p);
    p.getQuotes(list);
    // Returning an empty text when nothing was requested lets the caller's comparison fail with a
    // readable message instead of indexing an empty vector.
    return t.urls.empty() ? "" : t.urls[0];
}

// Each symbol is encoded on its own and the results are then joined with a bare plus: "A B" and
// "X&f=y" give A%20B+X%26f%3Dy. The typed ampersand thus cannot start a second f parameter. An
// empty list still sends one request, with nothing after s=.
TEST(StockInfoProvider, RequestUrls)
{
    struct Case {
        const char* name;
        std::vector<std::string> symbols;
        std::string s;
    } cases[] = {
        { "one symbol", { "IBM" }, "IBM" },
        { "joined by plus in list order", { "MSFT", "IBM", "^DJI" }, "MSFT+IBM+^DJI" },
        { "empty list still asks", {}, "" },
        { "typed text is encoded", { "A B", "X&f=y" }, "A%20B+X%26f%3Dy" },
    };
    for (const Case& c : cases)
        EXPECT_EQ("http://quotes.test/d/quotes.csv?s=" + c.s + "&f=" + kTags, quoteUrl(c.symbols)) << c.name;
}

// One line in the tag order, every value given; `name` as delivered.
std::string quoteLine(const std::string& symbol, const std::string& name, const std::string& l1 = "34.66",
    const std::string& c = "\"+0.35 - +1.25%\"", const std::string& m = "\"34.49 - 34.74\"",
    const std::string& g = "34.49", const std::string& h = "34.74", const std::string& f6 = "4729060000")
{
    // Symbol and name get their quotes here, while the later arguments go in raw, so a caller can
    // deliver a field quoted or bare and must bring its own quotes. The name appears twice, as the
    // second field and as the last, since the parser has to step over the trailing copy to reach
    // the next line.
    return "\"" + symbol + "\",\"" + name
        + "\",\"NasdaqNM\",164.07B,164.10B,1.04,12.98,2.94,1.0456,2.9912,"
          "\"Sep 1\",22569500,24.8712,35.9345,34.0812,+0.5812,+1.70%,31.6987,+2.9712,+9.37%,37.61,"
          "12.71,11.23,0.62,3.08,2.73,34.53789,\"8/11/2016\",\"&nbsp;+-=+-+&nbsp;\",16364120,34.5312,"
          "34.6512,34.6698,2.4567,"
        + l1 + ",\"4:00pm\"," + c + "," + m + "," + g + "," + h + "," + f6 + ",\"" + name + "\"\r\n";
}

// Holds what a test needs after the provider and transport are gone: the filled records and a copy
// of the error state.
struct QuoteRun {
    std::vector<StockInfo> infos;
    bool error = false;
    std::string errorText;
};

// Runs one batch over the given body. The records are matched to the symbols by index, so
// run.infos[i] belongs to symbols[i], whether or not its line could be read.
QuoteRun parseQuotes(const std::vector<std::string>& symbols, const std::string& body)
{
    QuoteRun run;
    run.infos.resize(symbols.size());
    std::vector<StockInfo*> list;
    for (size_t i = 0; i < symbols.size(); ++i) {
        run.infos[i].symbol = symbols[i];
        // Filled in beforehand so the test can tell a field that the parser empties from one that
        // was empty all along.
        run.infos[i].bidSize = "old";
        run.infos[i].reserved3 = "old";
        // The provider writes through these pointers straight into run.infos, which must not be
        // resized from here on.
        list.push_back(&run.infos[i]);
    }
    ScriptedTransport t;
    t.fallback = { true, 200, body };
    StockInfoProvider p(&t);
    p.getQuotes(list);
    run.error = p.isError();
    run.errorText = p.errorText();
    return run;
}

TEST(StockInfoProvider, FillsEveryFieldOfARecord)
{
    // Asked for in lower case and delivered in upper case: the record must keep the caller's
    // spelling.
    QuoteRun run = parseQuotes({ "intc" }, quoteLine("INTC", "Intel Corporation"));
    ASSERT_FALSE(run.error) << run.errorText;
    const StockInfo& s = run.infos[0];
    // Pairs each value with a label, so one run reports all wrong fields by name instead of
    // stopping at the first.
    struct Field {
        const char* name;
        std::string actual;
        std::string expect;
    } fields[] = {
        { "symbol kept as the caller set it", s.symbol, "intc" },
        { "name", s.name, "Intel Corporation" },
        { "exchange", s.exchange, "NasdaqNM" },
        { "marketCap", s.marketCap, "164.07B" },
        { "marketCapRealtime", s.marketCapRealtime, "164.10B" },
        { "pegRatio", s.pegRatio, "1.04" },
        { "peRatio", s.peRatio, "12.98" },
        { "priceSalesRatio", s.priceSalesRatio, "2.94" },
        { "dividendPerShare 2 dec", s.dividendPerShare, "1.04" },
        { "dividendYield 2 dec", s.dividendYield, "2.99" },
        { "dividendPayDate", s.dividendPayDate, "Sep 1" },
        { "avgDailyVolume", s.avgDailyVolume, "22569500" },
        { "yearLow 2 dec", s.yearLow, "24.87" },
        { "yearHigh 2 dec", s.yearHigh, "35.93" },
        { "movingAvg50 2 dec", s.movingAvg50, "34.08" },
        { "movingAvg50Change 2 dec", s.movingAvg50Change, "+0.58" },
        { "movingAvg50ChangePct", s.movingAvg50ChangePct, "+1.70%" },
        { "movingAvg200 2 dec", s.movingAvg200, "31.69" },
        { "movingAvg200Change 2 dec", s.movingAvg200Change, "+2.97" },
        { "movingAvg200ChangePct", s.movingAvg200ChangePct, "+9.37%" },
        { "yearTargetPrice", s.yearTargetPrice, "37.61" },
        { "peEstimateThisYear", s.peEstimateThisYear, "12.71" },
        { "peEstimateNextYear", s.peEstimateNextYear, "11.23" },
        { "epsEstimateNextQuarter", s.epsEstimateNextQuarter, "0.62" },
        { "epsEstimateNextYear", s.epsEstimateNextYear, "3.08" },
        { "epsEstimateThisYear", s.epsEstimateThisYear, "2.73" },
        { "previousClose not cut", s.previousClose, "34.53789" },
        { "lastTradeDate", s.lastTradeDate, "8/11/2016" },
        { "tickerTrend", s.tickerTrend, "+-=+-+" },
        { "volume", s.volume, "16364120" },
        { "open 2 dec", s.open, "34.53" },
        { "bid 2 dec", s.bid, "34.65" },
        { "ask 2 dec", s.ask, "34.66" },
        { "bidSize emptied", s.bidSize, "" },
        { "askSize emptied", s.askSize, "" },
        { "shortRatio 2 dec", s.shortRatio, "2.45" },
        { "lastTrade", s.lastTrade, "34.66" },
        { "lastTradeTime", s.lastTradeTime, "4:00pm" },
        { "change", s.change, "+0.35" },
        { "changePercent", s.changePercent, "+1.25%" },
        { "dayRange", s.dayRange, "34.49 - 34.74" },
        { "floatShares digits alone", s.floatShares, "4729060000" },
        { "reserved emptied", s.reserved3, "" },
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.expect, f.actual) << f.name;
}

// The last trade must be made of digits and a point, so 12.5B and +12.5 both turn into N/A. The
// change field is split at its spaces: from "-0.3567 - -1.2345%" the part before the first space
// is cut to -0.35, and the part after the last space stays whole as -1.2345%. Without a space
// neither half can be told apart and the old value remains.
TEST(StockInfoProvider, FieldRules)
{
    // The day range is taken from its own field when that holds something. If it is N/A or empty,
    // it is put together from low and high, 1.10 and 1.20 giving "1.10 - 1.20", but only when both
    // are numeric; with one of them N/A the delivered N/A stays.
    struct Case {
        const char* name;
        std::string line;
        // A pointer to member lets a table row name the field it is about, and the check below
        // reads it from the record with the .* operator.
        std::string StockInfo::*member;
        std::string expect;
    } cases[] = {
        { "l1 N/A stays", quoteLine("X", "X", "N/A"), &StockInfo::lastTrade, "N/A" },
        { "l1 with a letter", quoteLine("X", "X", "12.5B"), &StockInfo::lastTrade, "N/A" },
        { "l1 with a sign", quoteLine("X", "X", "+12.5"), &StockInfo::lastTrade, "N/A" },
        { "l1 plain decimal", quoteLine("X", "X", "12.5"), &StockInfo::lastTrade, "12.5" },
        { "l1 markup removed", quoteLine("X", "X", "\"<b>12.50</b>\""), &StockInfo::lastTrade, "12.50" },
        { "change cut to two decimals", quoteLine("X", "X", "1", "\"-0.3567 - -1.2345%\""),
            &StockInfo::change, "-0.35" },
        { "percent after the last space", quoteLine("X", "X", "1", "\"-0.3567 - -1.2345%\""),
            &StockInfo::changePercent, "-1.2345%" },
        { "change without space keeps old (empty)", quoteLine("X", "X", "1", "+0.35"), &StockInfo::change,
            "" },
        { "m N/A with numeric g and h", quoteLine("X", "X", "1", "\"+1 - +1%\"", "N/A", "1.10", "1.20"),
            &StockInfo::dayRange, "1.10 - 1.20" },
        { "m empty with numeric g and h", quoteLine("X", "X", "1", "\"+1 - +1%\"", "\"\"", "1.10", "1.20"),
            &StockInfo::dayRange, "1.10 - 1.20" },
        { "m N/A with g N/A stays", quoteLine("X", "X", "1", "\"+1 - +1%\"", "N/A", "N/A", "1.20"),
            &StockInfo::dayRange, "N/A" },
        { "m given wins", quoteLine("X", "X", "1", "\"+1 - +1%\"", "\"1 - 2\"", "1.10", "1.20"),
            &StockInfo::dayRange, "1 - 2" },
        { "f6 N/A", quoteLine("X", "X", "1", "\"+1 - +1%\"", "\"1 - 2\"", "1", "2", "N/A"),
            &StockInfo::floatShares, "N/A" },
        { "name with a comma", quoteLine("X", "Peterson, Mills & Sons"), &StockInfo::name,
            "Peterson, Mills & Sons" },
        { "name delivered with an entity is stored decoded", quoteLine("X", "Johnson &amp; Johnson"),
            &StockInfo::name, "Johnson & Johnson" },
    };
    for (const Case& c : cases) {
        QuoteRun run = parseQuotes({ "X" }, c.line);
        EXPECT_FALSE(run.error) << c.name << ": " << run.errorText;
        EXPECT_EQ(c.expect, run.infos[0].*(c.member)) << c.name;
    }
}

// Regression: a delivered name holding an entity made the trailing-name skip look for the
// decoded text and fail the whole batch.
TEST(StockInfoProvider, EntityInNameDoesNotFailTheBatch)
{
    // Names with an entity come first and second, so a skip that misses the trailing name would
    // also spoil the lines after it. Reading the third name correctly shows that the parser stayed
    // in step.
    std::string body = quoteLine("JNJ", "Johnson &amp; Johnson") + quoteLine("HWF", "Harrow &amp; Finch")
        + quoteLine("IBM", "International Business Machines");
    QuoteRun run = parseQuotes({ "JNJ", "HWF", "IBM" }, body);
    EXPECT_FALSE(run.error) << run.errorText;
    EXPECT_EQ("Johnson & Johnson", run.infos[0].name);
    EXPECT_EQ("Harrow & Finch", run.infos[1].name);
    EXPECT_EQ("International Business Machines", run.infos[2].name);
}

// A symbol the service does not know still comes back as a full line with N/A in its fields. That
// is not an error, and the record after it must be read normally.
TEST(StockInfoProvider, UnknownSymbolLineIsStoredAsDelivered)
{
    // Built by hand to have the same 42 fields in the same order as quoteLine; one N/A too many or
    // too few would shift the fields that follow.
    std::string line = "\"ZZZZ\",\"ZZZZ\",\"N/A\"";
    // Covers the seven bare fields from the market cap to the dividend yield.
    for (int i = 0; i < 7; ++i)
        line += ",N/A";
    line += ",\"N/A\"";
    // Covers the sixteen bare fields from the average volume to the previous close.
    for (int i = 0; i < 16; ++i)
        line += ",N/A";
    line += ",\"N/A\",\"N/A\",N/A,N/A,N/A,N/A,N/A,N/A,\"N/A\",\"N/A - N/A\",\"N/A - "
            "N/A\",N/A,N/A,N/A,\"ZZZZ\"\r\n";
    QuoteRun run = parseQuotes({ "ZZZZ", "IBM" }, line + quoteLine("IBM", "IBM Corp"));
    ASSERT_FALSE(run.error) << run.errorText;
    EXPECT_EQ("N/A", run.infos[0].exchange);
    EXPECT_EQ("N/A", run.infos[0].lastTrade);
    // The delivered "N/A - N/A" is split like a real change, so each half becomes N/A.
    EXPECT_EQ("N/A", run.infos[0].change);
    EXPECT_EQ("N/A", run.infos[0].changePercent);
    // Low and high are N/A too, so no range can be put together from them and the delivered text
    // stays.
    EXPECT_EQ("N/A - N/A", run.infos[0].dayRange);
    EXPECT_EQ("IBM Corp", run.infos[1].name);
}

// A line that breaks off fails the batch but takes nothing back. Fields of the broken record read
// before the break are already stored, and the records after it are not touched.
TEST(StockInfoProvider, TruncatedResponseFailsButKeepsEarlierRecords)
{
    std::string body = quoteLine("A", "Alpha") + quoteLine("B", "Beta");
    // Forty bytes reach back past the trailing name, the share count, high and low into the quoted
    // day range, so the text ends inside an open quote, after the 34.49 and its space.
    body.resize(body.size() - 40); // the second line loses its end
    std::vector<std::string> symbols = { "A", "B", "C" };
    QuoteRun run = parseQuotes(symbols, body);
    EXPECT_TRUE(run.error);
    EXPECT_EQ(std::string(messageText(kMsgErrorParsing)), run.errorText);
    EXPECT_EQ("Alpha", run.infos[0].name);
    EXPECT_EQ("Beta", run.infos[1].name); // partly updated
    EXPECT_EQ("", run.infos[2].name);
}

// With no symbols there is nothing to read, so an empty body is fine. With one symbol an empty or
// foreign body is a parsing error.
TEST(StockInfoProvider, EmptyListAndFailedDownload)
{
    QuoteRun empty = parseQuotes({}, "");
    EXPECT_FALSE(empty.error);

    std::vector<StockInfo> infos(1);
    infos[0].symbol = "IBM";
    std::vector<StockInfo*> list = { &infos[0] };
    ScriptedTransport t; // refuses
    StockInfoProvider p(&t);
    p.getQuotes(list);
    EXPECT_TRUE(p.isError());
    // The parser still runs after the refused download and fails on the empty body, so its message
    // replaces the one that named the URL.
    EXPECT_EQ(std::string(messageText(kMsgErrorParsing)), p.errorText());

    QuoteRun foreign = parseQuotes({ "IBM" }, "<html><body>Service unavailable</body></html>");
    EXPECT_TRUE(foreign.error);
}

// ---------------------------------------------------------------- real-world samples

std::string readSample(const std::string& name)
{
    // Opened in binary mode so that carriage returns reach the parsers unchanged. A file that
    // cannot be opened gives an empty string, not an error.
    std::ifstream in(std::string(BOURSELLE_SAMPLES_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool samplesPresent()
{
    // Takes the readme as the sign that the sample directory is there; the single sample files are
    // not looked at.
    std::ifstream in(std::string(BOURSELLE_SAMPLES_DIR) + "/README.md");
    return in.good();
}

// Splits one CSV line the simple way: commas outside double quotes.
std::vector<std::string> splitCsv(const std::string& line)
{
    // Begins with one empty field and adds one per separating comma, so n commas give n + 1 fields
    // and an empty field is kept as an empty string.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : line) {
        // Quotes only switch the state and are themselves dropped by the condition below. For
        // "a,b",c this gives the two fields a,b and c.
        if (c == '"')
            quoted = !quoted;
        // A comma inside quotes fails this test and falls through to the branch that keeps it as
        // text.
        if (c == ',' && !quoted)
            out.emplace_back();
        else if (c != '"' && c != '\r')
            out.back() += c;
    }
    return out;
}

// Derives from the provider to run its field reader directly on a single line, with no transport,
// no fetch and no record in between.
class FieldReader : public StockInfoProvider {
public:
    using StockInfoProvider::StockInfoProvider;
    std::vector<std::string> readAll(const std::string& line)
    {
        // The added comma closes the last field like any other, and the line feed behind it marks
        // the end for the loop below. The same reader is used for several lines, so reading has to
        // start again at the front here.
        setContent(line + ",\n");
        std::vector<std::string> values;
        std::string v;
        // Stops at the index of the final line feed. The line a,b becomes five bytes, and after
        // the comma behind b the position is 4, which is size minus one, so exactly two values are
        // returned.
        while (position() < static_cast<int>(content().size()) - 1 && readField(v))
            values.push_back(v);
        return values;
    }
};

// Compares the provider's reader with a deliberately simple splitter over recorded lines, so that
// a fault in one shows up as a difference between the two.
TEST(Samples, QuoteLinesReadFieldByField)
{
    // Skipping leaves the test at once and reports it as skipped, so a checkout without samples
    // does not fail.
    if (!samplesPresent())
        GTEST_SKIP() << "no market samples";
    const char* files[] = { "quotes-yfapi-multi-AIR.PA_INTC_C6L.SI.csv", "quotes-yfapi-single-GOOG.csv",
        "quotes-yfapi-single-TSLA.csv", "quotes-aiotrade-sl1d1t1c1ohgvbap-snx-20100817-1210cst.csv",
        "quotes-java-comment-sl1d1t1c1ohgv-20060811.csv", "quotes-pynotes-sl1d1t1c1ohgv-20010615.csv",
        "quotes-yfapi-fx-EURUSD_EURCHF.csv" };
    int lines = 0;
    for (const char* file : files) {
        std::istringstream in(readSample(file));
        std::string line;
        while (std::getline(in, line)) {
            // getline removes only the line feed, so lines from files with CR LF endings still
            // carry the carriage return.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Lines starting with # are notes in the sample files, not data.
            if (line.empty() || line[0] == '#')
                continue;
            FieldReader r;
            std::vector<std::string> expect = splitCsv(line);
            std::vector<std::string> got = r.readAll(line);
            // Must stop the test on a mismatch, because the loop below uses one index for both
            // vectors.
            ASSERT_EQ(expect.size(), got.size()) << file << ": " << line;
            for (size_t i = 0; i < got.size(); ++i) {
                std::string e = expect[i];
                // The reader returns cleaned text, so the plain split has to go through the same
                // markup removal and line flattening before the two can be compared.
                toPlainText(e);
                flattenLines(e);
                EXPECT_EQ(e, got[i]) << file << " field " << i;
            }
            ++lines;
        }
    }
    // Without this the test would also pass when the files were empty and nothing had been
    // compared.
    EXPECT_GT(lines, 5);
}

TEST(Samples, QuoteValueFormats)
{
    if (!samplesPresent())
        GTEST_SKIP() << "no market samples";
    FieldReader r;
    std::string first = readSample("quotes-yfapi-multi-AIR.PA_INTC_C6L.SI.csv");
    // Only the first record of this multi-line sample is wanted; the indexes below count fields
    // within that one line.
    first = first.substr(0, first.find('\n'));
    auto v = r.readAll(first);
    // Guards the fixed indexes below, the highest of which is 36.
    ASSERT_GT(v.size(), 40u);
    EXPECT_EQ("AIRBUS GROUP", v[0]);
    EXPECT_EQ("N/A", v[5]);
    std::string cap = v[36];
    EXPECT_EQ("40.23B", cap);
    std::string last = v[4];
    // Changes its argument in place, which is why a copy of the field is passed and the vector
    // stays as it was read.
    numericOrNA(last);
    EXPECT_EQ("54.93", last);
    std::string na = v[5];
    numericOrNA(na);
    EXPECT_EQ("N/A", na);

    // A change field of the form "-1.12 - -0.17%" with markup in the neighbouring field.
    auto w = r.readAll(readSample("quotes-stockton-snlc-webmock.csv"));
    ASSERT_EQ(4u, w.size());
    EXPECT_EQ("Aug 15 - 667.54", w[2]);
    EXPECT_EQ("-1.12 - -0.17%", w[3]);
}

// Counts rows independently by looking for commas and expects the parser to find the same number,
// which catches a table that ends early without reporting an error.
TEST(Samples, HistoryTablesParse)
{
    if (!samplesPresent())
        GTEST_SKIP() << "no market samples";
    const char* files[] = { "history-yfapi-GOOG_1Y_M.csv", "history-yfapi-TSLA_1Y_D.csv",
        "history-yfapi-AIR.PA_1Y_M.csv", "history-yfapi-INTC_1Y_M.csv", "history-yfapi-GOOG_5Y_W.csv",
        "history-pyalgotrade-orcl-2000.csv", "history-pyalgotrade-nikkei-2010.csv" };
    for (const char* file : files) {
        std::string text = readSample(file);
        // Every non-blank line after the header is a row (all samples end with a line feed).
        int expected = -1;
        // The count starts at -1 because the header contains commas as well: a header and two rows
        // give -1 + 3 = 2. An empty or unreadable file stays at -1, which no row count can equal.
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.find(',') != std::string::npos)
                ++expected;
        std::vector<std::unique_ptr<HistoricalPrice>> rows;
        ScriptedTransport t;
        t.fallback = { true, 200, text };
        HistoricalPriceProvider q(&t);
        // The months asked for do not matter here: they only shape the URL, and rows are not
        // filtered by date.
        q.getPrices("S", 1, 2000, 12, 2000, rows);
        EXPECT_FALSE(q.isError()) << file;
        EXPECT_EQ(expected, static_cast<int>(rows.size())) << file;
        // Keeps a failed count from turning into an access to a row that does not exist.
        if (!rows.empty()) {
            EXPECT_FALSE(rows[0]->dateText.empty()) << file;
            EXPECT_FALSE(rows[0]->adjClose.empty()) << file;
        }
    }
}

TEST(Samples, MarketTimeSpans)
{
    if (!samplesPresent())
        GTEST_SKIP() << "no market samples";
    // The first page is a recorded one and the other two are written out here. Between them they
    // cover a status inside bold tags and a date with two spaces, which must come out with one.
    struct Case {
        const char* name;
        std::string page;
        std::string time;
        std::string status;
    } cases[] = {
        { "quote page", readSample("quotepage-aapl-options-20140801-markettime.html"),
            "Fri, Aug 1, 2014, 10:38AM EDT", "U.S. Markets close in 5 hrs 22 mins" },
        { "closed", "<span id=\"yfs_market_time\">Fri, Aug 24, 2012, 7:47PM EDT - U.S. Markets closed</span>",
            "Fri, Aug 24, 2012, 7:47PM EDT", "U.S. Markets closed" },
        { "bold status, double space in date",
            "<span id=\"yfs_market_time\">Sat, Oct  3, 2015, 10:03AM EDT - <b>US Markets are "
            "closed</b></span>",
            "Sat, Oct 3, 2015, 10:03AM EDT", "US Markets are closed" },
    };
    for (const Case& c : cases) {
        ScriptedTransport t;
        t.fallback = { true, 200, c.page };
        MarketTimeProvider q(&t);
        q.fetch();
        EXPECT_FALSE(q.isError()) << c.name;
        EXPECT_EQ(c.time, q.marketTime) << c.name;
        EXPECT_EQ(c.status, q.marketStatus) << c.name;
    }
}

// ---------------------------------------------------------------- historical prices

TEST(HistoricalPriceProvider, RequestUrls)
{
    // In the query a and d are months counted from 0, b is always the first day, and e is the last
    // day of the final month. November 2010 to April 2012 therefore becomes a=10, b=1, c=2010,
    // d=3, e=30, f=2012, and February gives e=29 or 28 depending on the year.
    struct Case {
        const char* name;
        std::string symbol;
        int fromMonth, fromYear, toMonth, toYear;
        std::string query;
    } cases[] = {
        { "february of a leap year", "IBM", 2, 2008, 2, 2008, "s=IBM&a=1&b=1&c=2008&d=1&e=29&f=2008" },
        { "february 1900", "IBM", 2, 1900, 2, 1900, "s=IBM&a=1&b=1&c=1900&d=1&e=28&f=1900" },
        { "february 2000", "IBM", 2, 2000, 2, 2000, "s=IBM&a=1&b=1&c=2000&d=1&e=29&f=2000" },
        { "february 2023", "IBM", 2, 2023, 2, 2023, "s=IBM&a=1&b=1&c=2023&d=1&e=28&f=2023" },
        { "span of years", "IBM", 11, 2010, 4, 2012, "s=IBM&a=10&b=1&c=2010&d=3&e=30&f=2012" },
        { "december", "IBM", 12, 2010, 12, 2010, "s=IBM&a=11&b=1&c=2010&d=11&e=31&f=2010" },
        { "symbol trimmed", "  ^DJI \t", 1, 2011, 1, 2011, "s=^DJI&a=0&b=1&c=2011&d=0&e=31&f=2011" },
        { "typed text encoded", "A&B", 1, 2011, 1, 2011, "s=A%26B&a=0&b=1&c=2011&d=0&e=31&f=2011" },
    };
    for (const Case& c : cases) {
        ScriptedTransport t;
        HistoricalPriceProvider p(&t);
        useTestSettings(p);
        std::vector<std::unique_ptr<HistoricalPrice>> rows;
        p.getPrices(c.symbol, c.fromMonth, c.fromYear, c.toMonth, c.toYear, rows);
        // The refused request is still recorded. The count has to be checked first, because the
        // next line takes element 0.
        ASSERT_EQ(1u, t.urls.size()) << c.name;
        EXPECT_EQ("http://quotes.test/table.csv?" + c.query + "&g=d&ignore=.csv", t.urls[0]) << c.name;
    }
}

// The arguments are checked before anything is sent, and a refusal is reported with the same
// message as an unreadable reply. Years are compared first: 1/2011 to 12/2010 is refused although
// the end month is larger. Within one year the months decide.
TEST(HistoricalPriceProvider, RefusedRequestsSendNothing)
{
    struct Case {
        const char* name;
        std::string symbol;
        int fromMonth, fromYear, toMonth, toYear;
    } cases[] = {
        { "empty symbol", "", 1, 2010, 1, 2010 },
        { "blank symbol", "   ", 1, 2010, 1, 2010 },
        { "to year before from year", "IBM", 1, 2011, 12, 2010 },
        { "to month before from month", "IBM", 5, 2010, 4, 2010 },
    };
    for (const Case& c : cases) {
        ScriptedTransport t;
        HistoricalPriceProvider p(&t);
        std::vector<std::unique_ptr<HistoricalPrice>> rows;
        p.getPrices(c.symbol, c.fromMonth, c.fromYear, c.toMonth, c.toYear, rows);
        EXPECT_TRUE(t.urls.empty()) << c.name;
        EXPECT_TRUE(p.isError()) << c.name;
        EXPECT_EQ(std::string(messageText(kMsgErrorParsing)), p.errorText()) << c.name;
    }
}

// Century years are leap years only when 400 divides them, hence 28 days for 1900 and 29 for 2000.
// A month outside 1 to 12 gives 0 instead of an access beyond a table or a guess.
TEST(HistoricalPriceProvider, DaysInMonth)
{
    struct Case {
        int month, year, days;
    } cases[] = { { 1, 2001, 31 }, { 2, 2001, 28 }, { 2, 2004, 29 }, { 2, 1900, 28 }, { 2, 2000, 29 },
        { 4, 2001, 30 }, { 6, 2001, 30 }, { 9, 2001, 30 }, { 11, 2001, 30 }, { 12, 2001, 31 }, { 0, 2001, 0 },
        { 13, 2001, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(c.days, daysInMonth(c.month, c.year)) << c.month << "/" << c.year;
}

// Owns the parsed rows, so they outlive the provider that made them. The unique pointers make the
// struct movable but not copyable.
struct HistoryRun {
    std::vector<std::unique_ptr<HistoricalPrice>> rows;
    bool error = false;
};

// The request is always for January 2011, yet bodies may hold rows from other months, since the
// parser takes what is delivered. The symbol is copied into the rows and does not come from the
// body.
HistoryRun parseHistory(const std::string& body, const std::string& symbol = "IBM")
{
    HistoryRun run;
    ScriptedTransport t;
    t.fallback = { true, 200, body };
    HistoricalPriceProvider p(&t);
    p.getPrices(symbol, 1, 2011, 1, 2011, run.rows);
    run.error = p.isError();
    return run;
}

// Works out the expected time on the running machine, because the parser's value depends on the
// local time zone and a fixed number would only fit one zone. Years count from 1900 and months
// from 0, so 3 January 2011 is stored as 111, 0 and 3.
int64_t localMidnight(int y, int m, int d)
{
    struct tm t { };
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    // A negative value tells mktime to find out for itself whether daylight saving applies on that
    // date.
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

// Dates may be separated by dashes, slashes or dots. A row counts only when a line feed ends it,
// which is why four rows go in and three come out.
TEST(HistoricalPriceProvider, ParsesRows)
{
    const std::string header = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    HistoryRun run = parseHistory(header
        + "2011-01-03,10.10,11.00,9.90,10.50,123400,10.45\n"
          "2010/12/31,9.00,9.50,8.90,9.10,1000,9.05\r\n"
          "2010.12.30,8.00,8.50,7.90,8.10,999,8.05\n"
          "2010-12-29,7.00,7.50,6.90,7.10,998,7.05");
    ASSERT_FALSE(run.error);
    ASSERT_EQ(3u, run.rows.size()); // the last line has no line feed
    const HistoricalPrice& r = *run.rows[0];
    EXPECT_EQ("IBM", r.symbol);
    // The stored text is rebuilt from the parsed date with an English month name and no leading
    // zero on the day, whichever separator was delivered.
    EXPECT_EQ("3-Jan-2011", r.dateText);
    EXPECT_EQ(localMidnight(2011, 1, 3), r.time);
    EXPECT_EQ("10.10", r.open);
    EXPECT_EQ("11.00", r.high);
    EXPECT_EQ("9.90", r.low);
    EXPECT_EQ("10.50", r.close);
    EXPECT_EQ("123400", r.volume);
    EXPECT_EQ("10.45", r.adjClose);
    EXPECT_EQ("31-Dec-2010", run.rows[1]->dateText);
    EXPECT_EQ("9.05", run.rows[1]->adjClose); // the carriage return is flattened away
    EXPECT_EQ("30-Dec-2010", run.rows[2]->dateText);
}

// Separates what is an error from what merely ends the table. A missing header, a header with no
// usable row after it, or a readable date with an impossible month or year is an error. After at
// least one good row, a line whose date cannot be read, or one with too few fields, ends the table
// quietly. Rows read before the stop are kept either way.
TEST(HistoricalPriceProvider, FailingTables)
{
    const std::string header = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    struct Case {
        const char* name;
        std::string body;
        bool error;
        size_t rows;
    } cases[] = {
        { "no header", "2011-01-03,1,1,1,1,1,1\n", true, 0 },
        { "header only", header, true, 0 },
        { "header case differs", "date,open,high,low,close,volume,adj close\n2011-01-03,1,1,1,1,1,1\n", false,
            1 },
        { "html error page", "<html><body>404 Not Found</body></html>", true, 0 },
        { "month 13 ends with the error, rows kept",
            header + "2011-01-03,1,1,1,1,1,1\n2011-13-01,1,1,1,1,1,1\n", true, 1 },
        { "year before 1900", header + "1899-01-03,1,1,1,1,1,1\n", true, 0 },
        { "unreadable date ends the table", header + "2011-01-03,1,1,1,1,1,1\nTotal,1,1,1,1,1,1\n", false,
            1 },
        { "short row ends the table", header + "2011-01-03,1,1,1,1,1,1\n2011-01-04,1,1\n", false, 1 },
    };
    for (const Case& c : cases) {
        HistoryRun run = parseHistory(c.body);
        EXPECT_EQ(c.error, run.error) << c.name;
        EXPECT_EQ(c.rows, run.rows.size()) << c.name;
    }
}

// The same serialize function works in both directions: an empty archive is written to, and one
// built from bytes is read from. Zero means success.
TEST(HistoricalPrice, ArchiveRoundTripAndVersionOne)
{
    HistoricalPrice p;
    p.symbol = "IBM";
    p.dateText = "3-Jan-2011";
    // Midnight UTC on 3 January 2011, being 14977 days of 86400 seconds. Serializing does not
    // compare it with the date text.
    p.time = 1294012800;
    p.open = "1";
    p.high = "2";
    p.low = "0.5";
    p.close = "1.5";
    p.volume = "100";
    p.adjClose = "1.4";
    Archive out;
    ASSERT_EQ(0, p.serialize(out));
    HistoricalPrice back;
    Archive in(out.bytes());
    ASSERT_EQ(0, back.serialize(in));
    EXPECT_EQ(p.symbol, back.symbol);
    EXPECT_EQ(p.time, back.time);
    EXPECT_EQ(p.adjClose, back.adjClose);

    // Version 1 has no time.
    Archive v1;
    // Written by hand to pin the old layout: a tag, the version number, then eight texts. The
    // texts are the record's fields in their usual order with the time left out, so a reader that
    // expected a time would take the wrong bytes for the fields after it.
    v1.writeText("HP");
    v1.writeInt32(1);
    for (const char* t : { "IBM", "3-Jan-2011", "1", "2", "0.5", "1.5", "100", "1.4" })
        v1.writeComplementedText(t);
    HistoricalPrice old;
    Archive in1(v1.bytes());
    ASSERT_EQ(0, old.serialize(in1));
    // Old data has no time to restore, so the field keeps its zero and users of the record must
    // accept that value.
    EXPECT_EQ(0, old.time);
    EXPECT_EQ("1.4", old.adjClose);

    // Contains only the tag and a version number above the supported ones. The version has to be
    // refused before any field is read, because no field follows.
    Archive newer;
    newer.writeText("HP");
    newer.writeInt32(3);
    HistoricalPrice n;
    Archive in3(newer.bytes());
    EXPECT_EQ(3, n.serialize(in3));
}

// ---------------------------------------------------------------- charts

std::string chartUrl(const std::vector<std::string>& symbols, const ChartProviderParams& params)
{
    // Sized up front because the list holds pointers into it. The provider gets no transport,
    // since only the address is put together and nothing is sent.
    std::vector<StockInfo> infos(symbols.size());
    std::vector<const StockInfo*> list;
    for (size_t i = 0; i < symbols.size(); ++i) {
        infos[i].symbol = symbols[i];
        list.push_back(&infos[i]);
    }
    BigChartsChartProvider p;
    p.setSettings(testSettings());
    std::string url;
    // An ASSERT cannot be used here because the function returns a value, so a failure is recorded
    // and the run goes on.
    EXPECT_TRUE(p.getChartUrl(list, params, url));
    const std::string prefix = "http://charts.test/kaavio.Webhost/charts/big.chart?";
    EXPECT_EQ(prefix, url.substr(0, prefix.size()));
    // Cuts off the fixed front part, checked on the line above, so that the table only has to
    // spell out the query.
    return url.substr(prefix.size());
}

// A large chart is sent as size=1 and a small one as size=2. The comparison and average flags stay
// at their defaults until a case changes them.
ChartProviderParams params(int interval, bool large = true)
{
    ChartProviderParams p;
    p.interval = interval;
    p.sizeFlag = large;
    return p;
}

// Indexes go to one of two places. With a second symbol in the list they are appended to comp, as
// in comp=MSFT+DJIA, and the style becomes 330. With a single symbol they go into compidx and the
// style stays 320.
TEST(BigChartsChartProvider, ChartUrls)
{
    // Takes the parameters by value, applies the change and returns the copy, so a table row can
    // set flags inside its initialiser.
    auto with = [](ChartProviderParams p, auto change) {
        change(p);
        return p;
    };
    struct Case {
        const char* name;
        // The first symbol is the main one and keeps its case and spaces, while the compared ones
        // are trimmed and put in upper case. A leading caret is dropped, and a known suffix
        // becomes a country prefix: VOD.L turns into UK:VOD, whose colon is then encoded as %3A. A
        // suffix only counts at the very end, so A.LX stays as it is.
        std::vector<std::string> symbols;
        // The interval is an index from 0 to 8 that selects a pair of time and freq values, for
        // example 5 gives time=8 and freq=1. Outside that range both keys are left out and the
        // rest of the address is still built.
        ChartProviderParams params;
        // For moving averages the query names one period only: both flags give ma=4 with maval=50,
        // and a single flag gives ma=1 with its own period.
        std::string query;
    } cases[] = {
        { "one plain symbol, a year", { "IBM" }, params(5),
            "symb=IBM&size=1&time=8&freq=1&type=64&style=320" },
        { "compared symbol trimmed and upper case, with the Dow", { "IBM", "  msft " },
            with(params(5), [](auto& p) { p.compareDJIA = true; }),
            "symb=IBM&comp=MSFT+DJIA&size=1&time=8&freq=1&type=64&style=330" },
        { "two indexes without comparison", { "IBM" },
            with(params(5), [](auto& p) { p.compareNasdaq = p.compareSP500 = true; }),
            "symb=IBM&compidx=NASDAQ+SP500&size=1&time=8&freq=1&type=64&style=320" },
        { "all three indexes", { "IBM" },
            with(params(5), [](auto& p) { p.compareDJIA = p.compareNasdaq = p.compareSP500 = true; }),
            "symb=IBM&compidx=DJIA+NASDAQ+SP500&size=1&time=8&freq=1&type=64&style=320" },
        { "leading caret dropped", { "^DJI" }, params(0), "symb=DJI&size=1&time=1&freq=9&type=64&style=320" },
        { ".OB removed", { "ABCD.OB" }, params(1), "symb=ABCD&size=1&time=3&freq=8&type=64&style=320" },
        { ".L becomes UK", { "VOD.L" }, params(2), "symb=UK%3AVOD&size=1&time=4&freq=1&type=64&style=320" },
        { ".AX becomes AU", { "BHP.AX" }, params(3), "symb=AU%3ABHP&size=1&time=6&freq=1&type=64&style=320" },
        { ".F becomes DE", { "SIE.F" }, params(4), "symb=DE%3ASIE&size=1&time=7&freq=1&type=64&style=320" },
        { ".MA becomes ES", { "X.MA" }, params(6), "symb=ES%3AX&size=1&time=10&freq=2&type=64&style=320" },
        { "suffix not at the end stays", { "A.LX" }, params(7),
            "symb=A.LX&size=1&time=12&freq=2&type=64&style=320" },
        { "first symbol keeps case and spaces (encoded)", { "ibm " }, params(8),
            "symb=ibm%20&size=1&time=13&freq=3&type=64&style=320" },
        { "small size", { "IBM" }, params(5, false), "symb=IBM&size=2&time=8&freq=1&type=64&style=320" },
        { "interval out of range adds nothing", { "IBM" }, params(9), "symb=IBM&size=1&type=64&style=320" },
        { "negative interval adds nothing", { "IBM" }, params(-1), "symb=IBM&size=1&type=64&style=320" },
        { "both moving averages", { "IBM" },
            with(params(5), [](auto& p) { p.showMovingAvg50 = p.showMovingAvg200 = true; }),
            "symb=IBM&size=1&time=8&freq=1&ma=4&maval=50&type=64&style=320" },
        { "50-day only", { "IBM" }, with(params(5), [](auto& p) { p.showMovingAvg50 = true; }),
            "symb=IBM&size=1&time=8&freq=1&ma=1&maval=50&type=64&style=320" },
        { "200-day only", { "IBM" }, with(params(5), [](auto& p) { p.showMovingAvg200 = true; }),
            "symb=IBM&size=1&time=8&freq=1&ma=1&maval=200&type=64&style=320" },
        { "compared index symbol and suffix", { "IBM", "^ftse", "bp.l" }, params(5),
            "symb=IBM&comp=FTSE+UK%3ABP&size=1&time=8&freq=1&type=64&style=330" },
        { "typed text cannot add keys", { "IBM&time=1" }, params(5),
            "symb=IBM%26time%3D1&size=1&time=8&freq=1&type=64&style=320" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.query, chartUrl(c.symbols, c.params)) << c.name;
}

// An empty list, a null entry, or one record without a symbol refuses the whole chart before a
// request goes out. The last call uses the same path with a good list, which shows that the
// refusals come from the records and not from the path.
TEST(BigChartsChartProvider, DownloadRefusesEmptyInput)
{
    ScriptedTransport t;
    t.fallback = { true, 200, "png" };
    BigChartsChartProvider p(&t);
    // Hides the helper function of the same name for the rest of this test.
    ChartProviderParams params;
    StockInfo empty;
    StockInfo ibm;
    ibm.symbol = "IBM";
    EXPECT_FALSE(p.downloadChart({}, params, "/nonexistent/x.png"));
    EXPECT_FALSE(p.downloadChart({ nullptr }, params, "/nonexistent/x.png"));
    EXPECT_FALSE(p.downloadChart({ &ibm, &empty }, params, "/nonexistent/x.png"));
    EXPECT_TRUE(t.urls.empty());
    EXPECT_TRUE(p.downloadChart({ &ibm }, params, "/nonexistent/x.png"));
    EXPECT_EQ(1u, t.urls.size());
}

// ---------------------------------------------------------------- market status

TEST(MarketTimeProvider, PageUrls)
{
    // The market number is turned into a country label, which becomes the subdomain. Numbers
    // without a label, including -5 and 99, fall back to the plain host. Some countries are asked
    // for their front page and others for the page of the Dow index, so the label alone does not
    // settle the address.
    struct Case {
        int market;
        std::string label;
        std::string url;
    } cases[] = {
        { 0, "", "http://quotes.test/q?s=^DJI&d=v1" },
        { 1, "ar", "http://ar.quotes.test/" },
        { 2, "", "http://quotes.test/q?s=^DJI&d=v1" },
        { 3, "au", "http://au.quotes.test/" },
        { 4, "br", "http://br.quotes.test/q?s=^DJI&d=v1" },
        { 5, "ca", "http://ca.quotes.test/" },
        { 9, "fr", "http://fr.quotes.test/" },
        { 10, "de", "http://de.quotes.test/q?s=^DJI&d=v1" },
        { 12, "in", "http://in.quotes.test/" },
        { 15, "it", "http://it.quotes.test/q?s=^DJI&d=v1" },
        { 18, "mx", "http://mx.quotes.test/" },
        { 23, "sg", "http://sg.quotes.test/" },
        { 24, "es", "http://es.quotes.test/q?s=^DJI&d=v1" },
        { 28, "uk", "http://uk.quotes.test/q?s=^DJI&d=v1" },
        { -5, "", "http://quotes.test/q?s=^DJI&d=v1" },
        { 99, "", "http://quotes.test/q?s=^DJI&d=v1" },
    };
    for (const Case& c : cases) {
        MarketTimeProvider p;
        useTestSettings(p);
        p.market = c.market;
        std::string url;
        // Called directly, without a fetch, because the address depends only on the settings and
        // the market field.
        p.buildUrl(url);
        EXPECT_EQ(c.url, url) << "market " << c.market;
        EXPECT_EQ(c.label, p.countryLabel(c.market)) << "market " << c.market;
        std::string start;
        std::string end;
        // The markers are the same for each market in this table, so one parser serves all of
        // these pages.
        p.timeMarkers(c.market, start, end);
        EXPECT_EQ("<span id=\"yfs_market_time\">", start);
        EXPECT_EQ("</span>", end);
    }
}

// The text between the markers is split at " - " into time and status, and without a separator it
// is all status. A number in green gets a plus and one in red a minus, unless it already has a
// sign. A full stop at the end is dropped, and one between sentences is followed by two spaces,
// except after U.S., which keeps one.
TEST(MarketTimeProvider, ParsesTheSpan)
{
    const std::string open = "<p><span id=\"yfs_market_time\">";
    struct Case {
        const char* name;
        std::string page;
        bool error;
        std::string time;
        std::string status;
    } cases[] = {
        { "time and status",
            open + "Mon, Dec 14, 2026, 10:38AM EST - U.S. Markets close in 5 hrs 22 mins</span>", false,
            "Mon, Dec 14, 2026, 10:38AM EST", "U.S. Markets close in 5 hrs 22 mins" },
        { "no separator keeps time empty", open + "Markets closed.</span>", false, "", "Markets closed" },
        { "U.S. keeps one space, final stop dropped", open + "t - U.S. Markets closed.</span>", false, "t",
            "U.S. Markets closed" },
        { "two sentences keep two spaces", open + "t - Markets closed. Back soon.</span>", false, "t",
            "Markets closed.  Back soon" },
        { "green percentage ends with a space", open + "t - Dow <b style=\"color:#008800;\">0.42%</b></span>",
            false, "t", "Dow +0.42% " },
        { "red percentage", open + "t - Dow <b style=\"color:#cc0000;\">1.10%</b> today</span>", false, "t",
            "Dow -1.10% today" },
        { "signed values are not doubled", open + "t - Dow <b style=\"color:#cc0000;\">-1.10</b></span>",
            false, "t", "Dow -1.10" },
        { "opens spacing", open + "t - UK Markets  opens in 5 hrs</span>", false, "t",
            "UK Markets opens in 5 hrs" },
        { "only a full stop", open + "t - .</span>", false, "t", "" },
        { "time markup and double spaces", open + "<b>Sat, Oct  3</b> - xy</span>", false, "Sat, Oct 3",
            "xy" },
        { "no span", "<html>nothing</html>", true, "", "" },
        { "span not closed", open + "t - xy", true, "", "" },
        { "end marker in another case", open + "t - xy</SPAN>", false, "t", "xy" },
        { "one-byte status is not read", open + "t - x</span>", false, "t", "" },
    };
    for (const Case& c : cases) {
        ScriptedTransport t;
        t.fallback = { true, 200, c.page };
        MarketTimeProvider p(&t);
        p.fetch();
        EXPECT_EQ(c.error, p.isError()) << c.name;
        // After an error only the message is checked; the two texts make no promise then.
        if (!c.error) {
            EXPECT_EQ(c.time, p.marketTime) << c.name;
            EXPECT_EQ(c.status, p.marketStatus) << c.name;
        } else {
            EXPECT_EQ(std::string(messageText(kMsgErrorParsing)), p.errorText()) << c.name;
        }
    }
}

// Fetches twice with the same provider. The second page has no separator, so the status is
// replaced while the time of the first page stays, which means the time can be older than the
// status shown beside it.
TEST(MarketTimeProvider, TimeKeptWhenTheSeparatorIsMissing)
{
    ScriptedTransport t;
    t.sequence = { { true, 200, "<span id=\"yfs_market_time\">10:00AM - open</span>" },
        { true, 200, "<span id=\"yfs_market_time\">closed</span>" } };
    MarketTimeProvider p(&t);
    p.fetch();
    p.fetch();
    EXPECT_EQ("10:00AM", p.marketTime);
    EXPECT_EQ("closed", p.marketStatus);
}

// ---------------------------------------------------------------- symbol lookup

std::string lookupRow(const std::string& symbol, const std::string& nameHtml, const std::string& exchange)
{
    // The name goes in as raw HTML so that a test can add tags and entities. The cells between
    // name and exchange are constant filler that the parser has to step over to reach the exchange
    // in the last cell.
    return "<tr class=\"yui-dt-even\"><td><a href=\"/q?s=" + symbol + "\">" + symbol + "</a></td><td>"
        + nameHtml + "</td><td class=\"price\">1.00</td><td>Stock</td><td>Retail</td><td>" + exchange
        + "</td></tr>\n";
}

std::string lookupPageText(int first, int last, int total, const std::string& rows)
{
    // The finder pages by the three numbers in this sentence: the last row shown becomes the next
    // offset, and the total decides whether there is a next page at all.
    return "<html><table>" + rows + "</table><div id=\"pagination\">Showing " + std::to_string(first) + " - "
        + std::to_string(last) + " of " + std::to_string(total) + " | Next</div></html>";
}

std::string rowsFrom(int first, int last)
{
    // Both ends are included, so 1 to 20 gives twenty rows; a last below first gives none.
    std::string rows;
    for (int i = first; i <= last; ++i)
        rows += lookupRow("S" + std::to_string(i), "Name " + std::to_string(i), "NYSE");
    return rows;
}

TEST(SymbolFinder, FirstPageUrls)
{
    // The category selects both the path and the letter in t, and the worldwide flag switches m
    // from US to ALL. The text is trimmed and encoded. Category 4 reads a fixed index document
    // from the site host instead, which is why it works with an empty text.
    struct Case {
        int category;
        bool worldwide;
        std::string text;
        std::string url;
    } cases[] = {
        { 0, false, "harrow", "http://quotes.test/lookup/stocks?t=S&m=US&s=harrow&r=1" },
        { 1, true, "granite", "http://quotes.test/lookup/funds?t=M&m=ALL&s=granite&r=1" },
        { 2, false, "gold", "http://quotes.test/lookup/etfs?t=E&m=US&s=gold&r=1" },
        { 3, true, "corn", "http://quotes.test/lookup/futures?t=F&m=ALL&s=corn&r=1" },
        { 0, false, "  s&p 500 ", "http://quotes.test/lookup/stocks?t=S&m=US&s=s%26p%20500&r=1" },
        { 4, false, "", "http://site.test/bourselle/data/index.xml" },
    };
    for (const Case& c : cases) {
        ScriptedTransport t;
        SymbolFinder f(&t);
        useTestSettings(f);
        SymbolFinder::Results results;
        f.find(c.text, c.category, c.worldwide, results);
        // The transport refuses here, so this also shows that a failed first page is not asked for
        // again.
        ASSERT_EQ(1u, t.urls.size()) << c.url;
        EXPECT_EQ(c.url, t.urls[0]);
    }
}

// In an ordinary category an empty text is no search at all: the call returns without a request
// and without an error.
TEST(SymbolFinder, EmptyTextFetchesNothing)
{
    ScriptedTransport t;
    SymbolFinder f(&t);
    SymbolFinder::Results results;
    f.find("", 0, false, results);
    EXPECT_TRUE(t.urls.empty());
    EXPECT_FALSE(f.isError());
}

// Three pages cover 45 results. The next offset is the last row already shown, giving b=20 and
// then b=40, and the first request has no offset.
TEST(SymbolFinder, WalksThePagesWithProgress)
{
    ScriptedTransport t;
    t.sequence = { { true, 200, lookupPageText(1, 20, 45, rowsFrom(1, 20)) },
        { true, 200, lookupPageText(21, 40, 45, rowsFrom(21, 40)) },
        { true, 200, lookupPageText(41, 45, 45, rowsFrom(41, 45)) } };
    SymbolFinder f(&t);
    useTestSettings(f);
    // Removes the wait between pages, which would only slow the test down.
    f.setPageDelayMs(0);
    SymbolFinder::Results results;
    std::vector<int> progress;
    f.find("s", 0, false, results, [&](int p) { progress.push_back(p); });
    EXPECT_FALSE(f.isError());
    ASSERT_EQ(3u, t.urls.size());
    EXPECT_EQ("http://quotes.test/lookup/stocks?t=S&m=US&s=s&r=1", t.urls[0]);
    EXPECT_EQ("http://quotes.test/lookup/stocks?t=S&m=US&s=s&r=1&b=20", t.urls[1]);
    EXPECT_EQ("http://quotes.test/lookup/stocks?t=S&m=US&s=s&r=1&b=40", t.urls[2]);
    // Progress is a whole percentage rounded down: 20 of 45 is 44 and 40 of 45 is 88. It is
    // reported only when another page follows, so the last page makes no call and 100 never
    // arrives; the caller has to take the return of find as the end.
    EXPECT_EQ((std::vector<int> { 44, 88 }), progress);
    ASSERT_EQ(45u, results.size());
    EXPECT_EQ("S1", results[0]->symbol);
    EXPECT_EQ("Name 45", results[44]->name);
    EXPECT_EQ("NYSE", results[44]->exchange);
}

TEST(SymbolFinder, CancelStopsAfterThePage)
{
    ScriptedTransport t;
    t.fallback = { true, 200, lookupPageText(1, 20, 45, rowsFrom(1, 20)) };
    SymbolFinder f(&t);
    f.setPageDelayMs(0);
    SymbolFinder::Results results;
    // The callback runs inside find, between two pages, so setting the flag there stops the run
    // before the second request. The rows already found stay in the results.
    f.find("s", 0, false, results, [&](int) { f.cancelRequested = true; });
    EXPECT_EQ(1u, t.urls.size());
    EXPECT_EQ(20u, results.size());
}

// In each of these cases the run stops after one request without an error and keeps the rows it
// could read. The total is used as a divisor for the progress and may not be zero. A last row of 0
// would give the same offset again, so without a check for forward movement the same page would be
// fetched repeatedly.
TEST(SymbolFinder, PageEndings)
{
    struct Case {
        const char* name;
        std::string page;
        size_t results;
        size_t requests;
    } cases[] = {
        { "unreadable pagination ends the run",
            "<table>" + rowsFrom(1, 3) + "</table><div id=\"pagination\">Showing x", 3, 1 },
        { "no results block", "<div class=\"error\"><h2>There are no results for x</h2></div>", 0, 1 },
        { "neither rows nor counters", "<html>maintenance</html>", 0, 1 },
        { "total of zero never divides", lookupPageText(1, 20, 0, rowsFrom(1, 2)), 2, 1 },
        { "page that does not move forward ends the run", lookupPageText(0, 0, 45, rowsFrom(1, 2)), 2, 1 },
        { "row without the symbol link dropped",
            "<table><tr class=\"yui-dt-odd\"><td>S</td><td>N</td></tr>" + lookupRow("OK", "Ok", "NYSE")
                + "</table>",
            1, 1 },
    };
    for (const Case& c : cases) {
        ScriptedTransport t;
        t.fallback = { true, 200, c.page };
        SymbolFinder f(&t);
        f.setPageDelayMs(0);
        SymbolFinder::Results results;
        f.find("s", 0, false, results);
        EXPECT_FALSE(f.isError()) << c.name;
        EXPECT_EQ(c.results, results.size()) << c.name;
        EXPECT_EQ(c.requests, t.urls.size()) << c.name;
    }
}

// A service whose pages always claim more results cannot keep the run going for ever.
TEST(SymbolFinder, PageCountIsBounded)
{
    // Invents a page for whatever offset is asked for, which a fixed script cannot do. Each page
    // moves one row forward out of a claimed million, so neither the check for forward movement
    // nor the total can end the run, and only the page limit is left to do so.
    class EndlessPages : public IHttpTransport {
    public:
        bool get(const std::string& url, int, const ChunkSink& onChunk, int* status,
            const RequestHeaders&) override
        {
            ++requests;
            // The first request has no offset and counts as 0, so it is answered with row 1; a
            // request with b=1 is answered with row 2.
            size_t b = url.find("&b=");
            int offset = b == std::string::npos ? 0 : std::stoi(url.substr(b + 3));
            // The row itself is the same each time. Only the counters have to advance.
            onChunk(lookupPageText(offset + 1, offset + 1, 1000000, rowsFrom(1, 1)));
            *status = 200;
            return true;
        }
        // Needed to make the class complete; a lookup reads its pages through get, so this is not
        // expected to run.
        bool download(const std::string&, const std::string&, int, const RequestHeaders&) override
        {
            return false;
        }
        int requests = 0;
    } endless;
    SymbolFinder f(&endless);
    f.setPageDelayMs(0);
    SymbolFinder::Results results;
    f.find("s", 0, false, results);
    EXPECT_FALSE(f.isError());
    EXPECT_EQ(SymbolFinder::kMaxPages, endless.requests);
}

// The service marks the matched letters in bold, which can split a word. Removing the tags must
// not leave a space behind, and the entity has to be decoded in the same step.
TEST(SymbolFinder, NameMarkupIsRemoved)
{
    ScriptedTransport t;
    t.fallback
        = { true, 200, lookupPageText(1, 1, 1, lookupRow("HWF", "<b>Har</b>row &amp; Finch", "NYSE")) };
    SymbolFinder f(&t);
    SymbolFinder::Results results;
    f.find("har", 0, false, results);
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ("HWF", results[0]->symbol);
    EXPECT_EQ("Harrow & Finch", results[0]->name);
    EXPECT_EQ("NYSE", results[0]->exchange);
}

TEST(SymbolFinder, FailedPages)
{
    {
        // The first page failing ends the run with the download error.
        ScriptedTransport t;
        SymbolFinder f(&t);
        useTestSettings(f);
        SymbolFinder::Results results;
        f.find("s", 0, false, results);
        EXPECT_TRUE(f.isError());
        EXPECT_EQ("Error fetching resourcehttp://quotes.test/lookup/stocks?t=S&m=US&s=s&r=1", f.errorText());
        // The first page gets no second try, unlike the later ones below.
        EXPECT_EQ(1u, t.urls.size());
    }
    {
        // A later page is asked for again twice, then the run stops with the error.
        ScriptedTransport t;
        // One good page and then nothing, so each request from the second on is refused.
        t.sequence = { { true, 200, lookupPageText(1, 20, 45, rowsFrom(1, 20)) } };
        SymbolFinder f(&t);
        f.setPageDelayMs(0);
        SymbolFinder::Results results;
        f.find("s", 0, false, results);
        EXPECT_TRUE(f.isError());
        // One good page, one failed request and two repeats make four. The second and the fourth
        // address are equal because a repeat uses the same offset.
        ASSERT_EQ(4u, t.urls.size());
        EXPECT_EQ(t.urls[1], t.urls[3]);
        // The rows of the first page are kept although the run ends in an error, so callers may
        // find both an error and results.
        EXPECT_EQ(20u, results.size());
    }
    {
        // A retry that succeeds carries on.
        ScriptedTransport t;
        // The refused answer in the middle uses up one request, and the repeat receives the real
        // second page. No error may remain from the failed attempt.
        t.sequence = { { true, 200, lookupPageText(1, 20, 25, rowsFrom(1, 20)) }, { false, 0, "" },
            { true, 200, lookupPageText(21, 25, 25, rowsFrom(21, 25)) } };
        SymbolFinder f(&t);
        f.setPageDelayMs(0);
        SymbolFinder::Results results;
        f.find("s", 0, false, results);
        EXPECT_FALSE(f.isError());
        EXPECT_EQ(3u, t.urls.size());
        EXPECT_EQ(25u, results.size());
    }
}

// Attributes are looked for in the fixed order country, exch, symbol, name, with their case
// ignored. One that is missing or out of place is an error, but entries completed before it are
// kept. A list without entries is fine, while a document without the indexes element is not.
TEST(SymbolFinder, IndexList)
{
    struct Case {
        const char* name;
        std::string doc;
        bool error;
        size_t results;
    } cases[] = {
        { "entries",
            "<indexes><index country=\"US\" exch=\"DJI\" symbol=\"^DJI\" name=\"Dow &amp; Co\"/>"
            "<index country=\"UK\" EXCH=\"FTSE\" Symbol=\"^FTSE\" NAME=\"FTSE 100\"/></indexes>",
            false, 2 },
        { "no indexes element", "<index country=\"US\" exch=\"DJI\" symbol=\"^DJI\" name=\"Dow\"/>", true,
            0 },
        { "empty list", "<indexes></indexes>", false, 0 },
        { "incomplete entry keeps earlier ones",
            "<indexes><index country=\"US\" exch=\"DJI\" symbol=\"^DJI\" name=\"Dow\"/><index country=\"UK\" "
            "symbol=\"^FTSE\"/></indexes>",
            true, 1 },
        { "attributes out of order fail",
            "<indexes><index country=\"US\" symbol=\"^DJI\" exch=\"DJI\" name=\"Dow\"/>", true, 0 },
    };
    for (const Case& c : cases) {
        ScriptedTransport t;
        t.fallback = { true, 200, c.doc };
        SymbolFinder f(&t);
        SymbolFinder::Results results;
        f.find("", SymbolFinder::Index, false, results);
        EXPECT_EQ(c.error, f.isError()) << c.name;
        EXPECT_EQ(c.results, results.size()) << c.name;
        EXPECT_EQ(1u, t.urls.size()) << c.name;
    }
    ScriptedTransport t;
    t.fallback = { true, 200, cases[0].doc };
    SymbolFinder f(&t);
    SymbolFinder::Results results;
    // The text plays no part in this category; a filled one gives the same result as an empty one.
    f.find("ignored", SymbolFinder::Index, false, results);
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ("^DJI", results[0]->symbol);
    EXPECT_EQ("Dow & Co", results[0]->name);
    // The exchange of an index comes from the country attribute and not from exch, which would
    // have been DJI.
    EXPECT_EQ("US", results[0]->exchange);
    EXPECT_EQ("^FTSE", results[1]->symbol);
}

// ---------------------------------------------------------------- version check

std::string versionDoc(const std::string& major, const std::string& minor, const std::string& edit)
{
    // Takes texts instead of numbers, so that blanks, letters and oversized values can be put into
    // the elements.
    return "<?xml version=\"1.0\"?><v><major>" + major + "</major><minor>" + minor + "</minor><edit>" + edit
        + "</edit></v>";
}

// Major, minor and edit are compared in that order and the first difference decides, so 0.14.99 is
// older than 0.15.9 despite its larger edit. The elements must also appear in this order in the
// document. Leading blanks are skipped and an empty element counts as 0, but other text, a number
// too large for an integer, or an element longer than 255 bytes is an error, and then no newer
// version is reported.
TEST(KWUpgradeChecker, ComparesVersions)
{
    struct Case {
        const char* name;
        std::string doc;
        bool newer;
        bool error;
    } cases[] = {
        { "newer edit", versionDoc("0", "15", "10"), true, false },
        { "same", versionDoc("0", "15", "9"), false, false },
        { "older minor, bigger edit", versionDoc("0", "14", "99"), false, false },
        { "newer major", versionDoc("1", "0", "0"), true, false },
        { "newer minor", versionDoc("0", "16", "0"), true, false },
        { "leading white space", versionDoc(" 0", "\n16", "\t0"), true, false },
        { "empty text reads as 0", versionDoc("", "16", ""), true, false },
        { "not a number", versionDoc("x", "16", "0"), false, true },
        { "edit before major", "<edit>10</edit><major>0</major><minor>15</minor>", false, true },
        { "missing edit", "<major>1</major><minor>0</minor>", false, true },
        { "255 bytes read", versionDoc(std::string(254, ' ') + "1", "0", "0"), true, false },
        { "256 bytes is a failed read", versionDoc(std::string(255, ' ') + "1", "0", "0"), false, true },
        { "huge number fails", versionDoc("99999999999999999999", "0", "0"), false, true },
    };
    for (const Case& c : cases) {
        ScriptedTransport t;
        t.fallback = { true, 200, c.doc };
        KWUpgradeChecker k(&t);
        useTestSettings(k);
        bool newer = k.checkForNewVersion(k.versionDocumentUrl(), 0, 15, 9);
        EXPECT_EQ(c.newer, newer) << c.name;
        // The return value and the field must agree, as a caller may read either one.
        EXPECT_EQ(c.newer, k.newerAvailable) << c.name;
        EXPECT_EQ(c.error, k.isError()) << c.name;
        ASSERT_EQ(1u, t.urls.size());
        EXPECT_EQ("http://site.test/bourselle/bvVersion.xml", t.urls[0]);
    }
    ScriptedTransport refused;
    KWUpgradeChecker k(&refused);
    EXPECT_FALSE(k.checkForNewVersion("http://site.test/bourselle/bvVersion.xml", 0, 15, 9));
    EXPECT_TRUE(k.isError());
    // Here the message of the failed download survives, while the quote provider replaces it with
    // its parsing error.
    EXPECT_EQ("Error fetching resourcehttp://site.test/bourselle/bvVersion.xml", k.errorText());
}

// ---------------------------------------------------------------- refusals and failures

// The live service names the quotes it refused after the last line; a price no record can hold
// is refused whatever service sent it. Either way the record stays as it was, whole.
TEST(WebQuoteService, RefusedQuotesKeepTheirRecords)
{
    // Four hundred digits are far beyond any price a record can hold, and they also test that the
    // reason given for the refusal is shortened.
    const std::string huge(400, '9');
    ScriptedTransport t;
    t.fallback = { true, 200,
        quoteLine("A", "Alpha") + quoteLine("B", "Beta", "1.00") + quoteLine("C", "Gamma", huge + ".00")
            + quoteLine("D", "Delta", "42949672.95")
            + "Refused quote: B: Yahoo v8 chart: implausible price -5\r\n" };
    std::vector<StockInfo> infos(4);
    std::vector<StockInfo*> list;
    for (size_t i = 0; i < infos.size(); ++i) {
        // The records are named in lower case while the reply uses upper case, so a refusal has to
        // find its record regardless of case.
        infos[i].symbol = std::string(1, static_cast<char>('a' + i));
        // Known old values show whether a refused line left anything behind in the record.
        infos[i].name = "old";
        infos[i].lastTrade = "12.00";
        list.push_back(&infos[i]);
    }
    WebQuoteService service(testSettings(), &t);
    // Refused quotes do not make the batch fail; the call succeeds and the refusals are listed
    // separately.
    ASSERT_TRUE(service.fetchQuotes(list)) << service.errorText();
    EXPECT_EQ("Alpha", infos[0].name);
    EXPECT_EQ("34.66", infos[0].lastTrade);
    for (size_t i : { 1, 2 }) {
        EXPECT_EQ("old", infos[i].name) << infos[i].symbol;
        EXPECT_EQ("12.00", infos[i].lastTrade) << infos[i].symbol;
        // Unlike a truncated line, whose first fields stay in the record, a refused line must be
        // held back completely.
        EXPECT_EQ("", infos[i].exchange) << infos[i].symbol << ": nothing of the refused line is kept";
    }
    // In hundredths this is 4294967295, the largest unsigned 32-bit value, so it sits exactly on
    // the limit and is still accepted.
    EXPECT_EQ("42949672.95", infos[3].lastTrade) << "the largest price a record holds";
    const std::vector<RefusedQuote> refused = service.refusedQuotes();
    ASSERT_EQ(2u, refused.size());
    // Reported in the caller's spelling, not in that of the reply, so it can be compared directly
    // with the records.
    EXPECT_EQ("b", refused[0].symbol);
    EXPECT_EQ("Yahoo v8 chart: implausible price -5", refused[0].reason);
    EXPECT_EQ("c", refused[1].symbol);
    // Only the first 40 characters of the price are quoted, which keeps the message short however
    // long the field was.
    EXPECT_EQ("implausible price " + huge.substr(0, 40), refused[1].reason);

    // The next batch starts without the last one's refusals.
    t.fallback = { true, 200, quoteLine("A", "Alpha") };
    ASSERT_TRUE(service.fetchQuotes({ &infos[0] }));
    EXPECT_TRUE(service.refusedQuotes().empty());
}

// The live service's failure (a 503 whose first line says why) is no page of results: read as
// one it said "No securities matched" without an error.
TEST(SymbolFinder, ServiceFailureIsAFailureNotAnEmptyResult)
{
    const std::string line = "Live market data unavailable: Yahoo v1 search: rate-limited (HTTP 429)";
    struct Case {
        const char* name;
        ScriptedTransport::Answer answer;
        // Points into the line text above for the first case, so that string has to live as long
        // as the table does.
        const char* reason;
    };
    // Only the service's own failure line supplies a reason. The other error pages still make the
    // search fail, but with an empty reason, so their HTML is not shown as an explanation.
    const Case cases[] = {
        { "live failure", { true, 503, line + "\n" }, line.c_str() },
        { "server error page", { true, 500, "<html>Internal error</html>" }, "" },
        { "not found page", { true, 404, "<html>Not found</html>" }, "" },
    };
    for (const Case& c : cases) {
        ScriptedTransport t;
        t.fallback = c.answer;
        SymbolFinder f(&t);
        f.setPageDelayMs(0);
        SymbolFinder::Results results;
        f.find("apple", 0, false, results);
        EXPECT_TRUE(f.isError()) << c.name;
        EXPECT_EQ(c.reason, failureReasonOf(f)) << c.name;
        EXPECT_TRUE(results.empty()) << c.name;
        // The service did answer, and the finder neither repeats the request nor tries a further
        // page.
        EXPECT_EQ(1u, t.urls.size()) << c.name;
    }
    // A history or quote answer of the same kind gives the same reason.
    ScriptedTransport t;
    // Ends in CR LF here and in a bare line feed above; the reason must come out the same, without
    // the line ending.
    t.fallback = { true, 503, line + "\r\n" };
    HistoricalPriceProvider history(&t);
    std::vector<std::unique_ptr<HistoricalPrice>> rows;
    history.getPrices("AAPL", 8, 2020, 8, 2020, rows);
    EXPECT_TRUE(history.isError());
    EXPECT_EQ(line, failureReasonOf(history));
}

// The refresh key is added behind the usual query, and the rest of the address stays unchanged.
// August appears as 7 because months count from 0.
TEST(HistoricalPriceProvider, RefreshAsksPastTheCache)
{
    ScriptedTransport t;
    HistoricalPriceProvider p(&t);
    useTestSettings(p);
    p.refresh = true;
    std::vector<std::unique_ptr<HistoricalPrice>> rows;
    p.getPrices("IBM", 8, 2020, 8, 2020, rows);
    ASSERT_EQ(1u, t.urls.size());
    EXPECT_EQ("http://quotes.test/table.csv?s=IBM&a=7&b=1&c=2020&d=7&e=31&f=2020&g=d&ignore=.csv&refresh=1",
        t.urls[0]);
}

} // namespace
