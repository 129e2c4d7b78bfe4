// A quote's currency as it arrives: the 43rd value of the quote line, minor units (pence,
// cents) divided into their major currency, the range answer's currency line, and the old
// lines without a currency still read.
#include "data/holdings.h"
#include "market/history_range.h"
#include "market/quote_currency.h"
#include "market/rate_fetch.h"
#include "market/scripted_transport.h"
#include "market/stock_info_provider.h"

#include <gtest/gtest.h>

namespace {

// One line in the tag order with every value given, a London price level; `currency` appended
// as the 43rd value unless it is null (an older service's line).
std::string line(const std::string& symbol, const char* currency, const std::string& last = "243.08",
    const std::string& dividend = "10.4512", const std::string& range = "\"240.10 - 245.00\"")
{
    // The text holds 42 values and has to keep that count and order, since the parser goes by
    // position. The last price goes in bare, while the range argument must bring its own quotes.
    // The separate day low and high stay 240.10 and 245.00 whatever the range says, which the
    // absent-range case relies on.
    std::string text = "\"" + symbol
        + "\",\"Thamesbridge Group plc\",\"London\",164.07B,164.10B,1.04,12.98,2.94," + dividend
        + ",2.9912,\"Sep 1\",22569500,201.8712,255.9345,234.0812,+9.0012,+3.85%,221.6987,+21.3812,+9.65%,"
          "270.00,12.71,11.23,5.62,20.08,19.73,241.53,\"8/11/2026\",\"&nbsp;+-=+-+&nbsp;\",16364120,"
          "241.9912,242.9512,243.1198,2.4567,"
        + last + ",\"11:35am\",\"+1.55 - +0.64%\"," + range + ",240.10,245.00,4729060000,"
        + "\"Thamesbridge Group plc\"";
    // Null and an empty string differ here: null adds nothing and leaves 42 values, an empty
    // string adds a 43rd value with nothing between its quotes.
    if (currency)
        text += std::string(",\"") + currency + "\"";
    // The line ending belongs to the result, so lines can be joined into one body; the cut-off
    // test strips exactly these two characters.
    return text + "\r\n";
}

// What one parse left behind, taken out of the provider so that a test can check it after the
// provider is gone.
struct Parsed {
    std::vector<StockInfo> infos;
    // Currencies that could not be read are listed here and do not set the error flag: the rest of
    // the quote still counts.
    std::vector<RefusedQuote> unreadable;
    bool error = false;
};

// Runs a body through the parser without a request, so the provider gets a null transport. The
// order of the symbols is the order in which lines are expected: the first line fills infos[0],
// the second infos[1].
Parsed parse(const std::vector<std::string>& symbols, const std::string& body)
{
    Parsed run;
    // Sized in full before an address is taken; growing the vector in the loop could move its
    // elements and leave the pointers in the list dangling.
    run.infos.resize(symbols.size());
    std::vector<StockInfo*> list;
    for (size_t i = 0; i < symbols.size(); ++i) {
        run.infos[i].symbol = symbols[i];
        // A line without a currency must turn this marker into an empty string, so a field the
        // parser leaves untouched fails the test instead of passing as unknown.
        run.infos[i].currency = "stale"; // a parse always says what it read
        list.push_back(&run.infos[i]);
    }
    StockInfoProvider provider(nullptr);
    provider.parseResponse(body, list);
    run.error = provider.isError();
    run.unreadable = provider.unreadableCurrencies();
    return run;
}

} // namespace

// The shift works on the text, so no digit is rounded away and trailing zeros survive: 243.10 by
// two places is 2.4310. Missing digits are filled with zeros, 5 becoming 0.05 and .5 becoming
// 0.005, and a sign stays in front.
TEST(QuoteCurrency, DecimalTextsMoveTheirPointExactly)
{
    struct Case {
        const char* text;
        int places;
        // No value means the text is not a plain decimal number: a word, a K suffix, an exponent,
        // a second point, a lone sign or nothing at all.
        std::optional<std::string> expect;
    };
    const Case cases[] = {
        { "243.08", 2, "2.4308" },
        { "243.10", 2, "2.4310" },
        { "5", 2, "0.05" },
        { ".5", 2, "0.005" },
        { "-0.5", 2, "-0.005" },
        { "+1.25", 2, "+0.0125" },
        { "123456789.125", 2, "1234567.89125" },
        { "0", 2, "0.00" },
        { "7.5", 0, "7.5" },
        { "N/A", 2, std::nullopt },
        { "12.30K", 2, std::nullopt },
        { "1e3", 2, std::nullopt },
        { "1.2.3", 2, std::nullopt },
        { "", 2, std::nullopt },
        { "-", 2, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shiftDecimalText(c.text, c.places), c.expect) << c.text;
}

// Every per-share money value of a pence quote is in pounds once read; percents, ratios,
// volumes and the market capitalisation are as delivered.
TEST(QuoteCurrency, PenceQuoteIsReadInPounds)
{
    const Parsed run = parse({ "TBRG.L" }, line("TBRG.L", "GBp"));
    ASSERT_FALSE(run.error);
    const StockInfo& s = run.infos[0];
    // Values delivered with four decimals are cut, not rounded, and divided afterwards: the ask
    // 243.1198 becomes 243.11 and then 2.4311, where rounding would give 2.4312. The short ratio
    // is cut as well, 2.4567 to 2.45, but not divided.
    struct Field {
        const char* name;
        std::string actual;
        std::string expect;
    } fields[] = {
        { "currency", s.currency, "GBP" },
        { "lastTrade", s.lastTrade, "2.4308" },
        { "change", s.change, "+0.0155" },
        { "changePercent", s.changePercent, "+0.64%" },
        { "open (cut to 2 decimals as delivered, then divided)", s.open, "2.4199" },
        { "previousClose", s.previousClose, "2.4153" },
        { "bid", s.bid, "2.4295" },
        { "ask", s.ask, "2.4311" },
        { "dayRange", s.dayRange, "2.4010 - 2.4500" },
        { "yearLow", s.yearLow, "2.0187" },
        { "yearHigh", s.yearHigh, "2.5593" },
        { "movingAvg50", s.movingAvg50, "2.3408" },
        { "movingAvg50Change", s.movingAvg50Change, "+0.0900" },
        { "movingAvg50ChangePct", s.movingAvg50ChangePct, "+3.85%" },
        { "movingAvg200", s.movingAvg200, "2.2169" },
        { "movingAvg200Change", s.movingAvg200Change, "+0.2138" },
        { "movingAvg200ChangePct", s.movingAvg200ChangePct, "+9.65%" },
        { "yearTargetPrice", s.yearTargetPrice, "2.7000" },
        { "dividendPerShare", s.dividendPerShare, "0.1045" },
        { "dividendYield", s.dividendYield, "2.99" },
        { "epsEstimateNextQuarter", s.epsEstimateNextQuarter, "0.0562" },
        { "epsEstimateNextYear", s.epsEstimateNextYear, "0.2008" },
        { "epsEstimateThisYear", s.epsEstimateThisYear, "0.1973" },
        { "peRatio", s.peRatio, "12.98" },
        { "peEstimateThisYear", s.peEstimateThisYear, "12.71" },
        { "marketCap", s.marketCap, "164.07B" },
        { "volume", s.volume, "16364120" },
        { "avgDailyVolume", s.avgDailyVolume, "22569500" },
        { "shortRatio", s.shortRatio, "2.45" },
        { "floatShares", s.floatShares, "4729060000" },
        { "name", s.name, "Thamesbridge Group plc" },
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.expect, f.actual) << f.name;
    // GBp is a known minor unit, so nothing is reported.
    EXPECT_TRUE(run.unreadable.empty());

    // 1,000 shares at 243.08 pence are worth 2,430.80 pounds, by the position's own sum.
    BVStockHoldingItem position;
    // The total is in hundredths of a pound, hence 243080; a price left in pence would make it
    // 24308000.
    position.qty = 1000;
    position.quote = s;
    EXPECT_EQ(position.currentValue().totalCents(), 243080);
}

// The currencies a line can carry, and lines that carry none.
TEST(QuoteCurrency, CurrencyValuesAndWhatTheyDo)
{
    // The symbol X.L and the exchange London are the same in all cases, so the ZAR and ILS results
    // show that the currency comes from the 43rd value and not from the symbol's suffix.
    struct Case {
        const char* name;
        const char* currency; // null: a 42-value line
        std::string last;
        // Carries its own quotes, because line() inserts it as it is.
        std::string range;
        std::string expectCurrency;
        std::string expectLast;
        std::string expectRange;
        // True for a text that is given but is no currency code; N/A and an empty value count as
        // unknown and are not reported.
        bool unreadable;
    };
    // Letter case decides between GBp, pence, and GBP, pounds, so a code cannot simply be
    // capitalised before minor units are looked for. GBX, ZAC and ILA mean the minor unit in each
    // spelling listed here.
    const Case cases[] = {
        { "Johannesburg cents", "ZAc", "4512.5", "\"4400 - 4600.25\"", "ZAR", "45.125", "44.00 - 46.0025",
            false },
        { "cents in capitals", "ZAC", "4512.5", "\"4400 - 4600.25\"", "ZAR", "45.125", "44.00 - 46.0025",
            false },
        { "pence as GBX", "GBX", "243.08", "\"240.10 - 245.00\"", "GBP", "2.4308", "2.4010 - 2.4500", false },
        // Lower-case minor units were kept as GBX, ZAC and ILA with their prices a hundred times too high.
        { "pence as gbx", "gbx", "243.08", "\"240.10 - 245.00\"", "GBP", "2.4308", "2.4010 - 2.4500", false },
        { "pence as Gbx", "Gbx", "243.08", "\"240.10 - 245.00\"", "GBP", "2.4308", "2.4010 - 2.4500", false },
        { "cents as zac", "zac", "4512.5", "\"4400 - 4600.25\"", "ZAR", "45.125", "44.00 - 46.0025", false },
        { "agorot as ila", "ila", "1520", "\"1500 - 1530\"", "ILS", "15.20", "15.00 - 15.30", false },
        { "agorot; an absent range is made of the low and high", "ILA", "1520", "\"N/A - N/A\"", "ILS",
            "15.20", "2.4010 - 2.4500", false },
        { "a London fund quoted in pounds stays", "GBP", "98.76", "\"98.10 - 99.00\"", "GBP", "98.76",
            "98.10 - 99.00", false },
        { "US dollars", "USD", "34.66", "\"34.49 - 34.74\"", "USD", "34.66", "34.49 - 34.74", false },
        { "lower case code read in capitals", "eur", "34.66", "\"34.49 - 34.74\"", "EUR", "34.66",
            "34.49 - 34.74", false },
        { "N/A: unknown", "N/A", "243.08", "\"240.10 - 245.00\"", "", "243.08", "240.10 - 245.00", false },
        { "empty: unknown", "", "243.08", "\"240.10 - 245.00\"", "", "243.08", "240.10 - 245.00", false },
        { "no value (older service)", nullptr, "243.08", "\"240.10 - 245.00\"", "", "243.08",
            "240.10 - 245.00", false },
        { "no currency code: reported, prices as delivered", "Pound sterling", "243.08",
            "\"240.10 - 245.00\"", "", "243.08", "240.10 - 245.00", true },
        { "digits: reported", "12$", "243.08", "\"240.10 - 245.00\"", "", "243.08", "240.10 - 245.00", true },
    };
    for (const Case& c : cases) {
        // The dividend is N/A throughout: a value that is no number has to pass unchanged even
        // when the currency calls for a division.
        const Parsed run = parse({ "X.L" }, line("X.L", c.currency, c.last, "N/A", c.range));
        ASSERT_FALSE(run.error) << c.name;
        const StockInfo& s = run.infos[0];
        EXPECT_EQ(s.currency, c.expectCurrency) << c.name;
        EXPECT_EQ(s.lastTrade, c.expectLast) << c.name;
        EXPECT_EQ(s.dayRange, c.expectRange) << c.name;
        EXPECT_EQ(s.dividendPerShare, "N/A") << c.name;
        // An assertion, because the checks below index the first entry.
        ASSERT_EQ(run.unreadable.size(), c.unreadable ? 1u : 0u) << c.name;
        if (c.unreadable) {
            EXPECT_EQ(run.unreadable[0].symbol, "X.L");
            // The reason is the currency text exactly as delivered, such as 12$.
            EXPECT_EQ(run.unreadable[0].reason, c.currency);
        }
    }
}

// Lines go by position: old and new lines in one answer, a currency after the last line, and
// the refusal lines after the quotes all still read.
TEST(QuoteCurrency, BatchesMixingLinesStayInStep)
{
    // B has 42 values between lines of 43. A reader that took 43 from each line would use the next
    // symbol, C.JO, as B's currency and be out of step from there on.
    const std::string body = line("A.L", "GBp") + line("B", nullptr, "34.66") + line("C.JO", "ZAc", "4512")
        + line("D", "USD", "12.5") + "Refused quote: B: why\r\n";
    const Parsed run = parse({ "A.L", "B", "C.JO", "D" }, body);
    ASSERT_FALSE(run.error);
    EXPECT_EQ(run.infos[0].lastTrade, "2.4308");
    EXPECT_EQ(run.infos[0].currency, "GBP");
    EXPECT_EQ(run.infos[1].lastTrade, "34.66");
    EXPECT_EQ(run.infos[1].currency, "");
    EXPECT_EQ(run.infos[2].lastTrade, "45.12");
    EXPECT_EQ(run.infos[2].currency, "ZAR");
    EXPECT_EQ(run.infos[3].lastTrade, "12.5");
    EXPECT_EQ(run.infos[3].currency, "USD");
    // The refusal line is read by a separate call on the same body; the parse above only has to
    // get past it without an error.
    EXPECT_EQ(refusedQuotesOf(body).size(), 1u);

    // A currency value cut off before its closing quote is a broken answer.
    const std::string cut = line("A.L", nullptr);
    // Dropping the line ending and adding a comma, a quote and GB starts a 43rd value that is
    // never closed.
    EXPECT_TRUE(parse({ "A.L" }, cut.substr(0, cut.size() - 2) + ",\"GB").error);
}

// The unknown-symbol line carries "N/A" as its currency, and the old request's form stops
// before it.
TEST(QuoteCurrency, UnknownSymbolLine)
{
    const std::string full = unknownQuoteLineFor("ZZZZ");
    const std::string old = unknownQuoteLineFor("ZZZZ", kOldQuoteFieldCount);
    EXPECT_EQ(full, old + ",\"N/A\"");
    // The line comes without its ending, so it is added here to form a body.
    const Parsed run = parse({ "ZZZZ" }, full + "\r\n");
    ASSERT_FALSE(run.error);
    EXPECT_EQ(run.infos[0].exchange, "N/A");
    // N/A stays as text in the exchange but becomes an empty string in the currency, the one form
    // for unknown.
    EXPECT_EQ(run.infos[0].currency, "");
    // The currency tag goes at the end, so the first 42 values keep their positions in both
    // request forms.
    EXPECT_EQ(std::string(kQuoteFieldTags), std::string(kOldQuoteFieldTags) + "c4");
}

// The currency line is optional, but when present it must hold a code and be the last line of the
// answer.
TEST(QuoteCurrency, RangeAnswerCurrencyLine)
{
    // Two price rows, then two events; each case adds its own ending to this.
    const std::string table = "Date,Open,High,Low,Close,Adj Close,Volume\n"
                              "2026-12-10,240.0000,245.0000,239.0000,243.0800,241.0000,1000\n"
                              "2026-12-11,243.0000,246.0000,242.0000,244.5000,242.4000,1200\n"
                              "Date,Event,Value\n"
                              "2026-12-11,Dividend,10.45\n"
                              "2026-12-11,Split,2:1\n";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::string currency;
        // In refused cases the currency, close and dividend are not compared, so their values
        // there mean nothing.
        double close;
        double dividend;
    };
    const Case cases[] = {
        { "pence divided", table + "Currency,GBp\n", true, "GBP", 2.4308, 0.1045 },
        { "cents divided", table + "Currency,ZAc\r\n", true, "ZAR", 2.4308, 0.1045 },
        { "dollars as they are", table + "Currency,USD\n", true, "USD", 243.08, 10.45 },
        { "no line: unknown, as delivered", table, true, "", 243.08, 10.45 },
        { "empty currency", table + "Currency,\n", false, "", 0, 0 },
        { "not a code", table + "Currency,Pounds\n", false, "", 0, 0 },
        { "a row after the currency line", table + "Currency,GBp\n2026-12-14,Dividend,1\n", false, "", 0, 0 },
    };
    for (const Case& c : cases) {
        PriceRange range;
        ASSERT_EQ(parseHistoryRange(c.text, range), c.ok) << c.name;
        if (!c.ok) {
            // The price rows were well formed, yet a bad ending must leave no bars behind for a
            // caller to use.
            EXPECT_TRUE(range.bars.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(range.currency, c.currency) << c.name;
        ASSERT_EQ(range.bars.size(), 2u) << c.name;
        // Compared with a tolerance of a few last-place units, since a price divided by 100 need
        // not be exact in binary.
        EXPECT_DOUBLE_EQ(range.bars[0].close, c.close) << c.name;
        ASSERT_EQ(range.events.size(), 2u) << c.name;
        // Events keep the order of the table, the dividend first and the split second; 10.45 pence
        // are 0.1045 pounds.
        EXPECT_DOUBLE_EQ(range.events[0].amount, c.dividend) << c.name;
        EXPECT_EQ(range.events[1].splitTo, 2) << c.name; // a split is no money
    }
}

// The range request asks for the currency line; a pair symbol survives the URL.
TEST(QuoteCurrency, RangeRequestAsksForTheCurrency)
{
    // With no script set, the transport records the URL and reports failure. The result of the
    // fetch is ignored because the request alone is under test.
    ScriptedTransport transport;
    HistoryRangeProvider provider(&transport);
    ServiceSettings settings;
    settings.quoteHost = "quotes.test";
    provider.setSettings(settings);
    PriceRange range;
    std::string error;
    // The dates are day numbers counted from 1970-01-01: 20800 is 2026-12-13 and 20810 is
    // 2026-12-23. The equals sign in the pair symbol must arrive as %3D, or it would be left raw
    // inside the query.
    provider.fetchRange(usdPairSymbol("EUR"), 20800, 20810, range, error);
    // One request and no second try after the failure; it also guards the index below.
    ASSERT_EQ(transport.urls.size(), 1u);
    EXPECT_EQ(transport.urls[0],
        "http://quotes.test/history/range?s=EURUSD%3DX&from=2026-12-13&to=2026-12-23&currency=1");
}
