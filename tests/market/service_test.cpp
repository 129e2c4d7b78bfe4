// The providers and the database's quote refresh against the local finance service, started
// in this process on an ephemeral port of 127.0.0.1, and against servers that misbehave.
#include "base/file_handle.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/text.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "data/lists.h"
#include "data/portfolio.h"
#include "fake_http_server.h"
#include "market/chart_provider.h"
#include "market/historical_price.h"
#include "market/history_range.h"
#include "market/market_time_provider.h"
#include "market/service_key.h"
#include "market/stock_info_provider.h"
#include "market/symbol_finder.h"
#include "market/upgrade_checker.h"
#include "market/web_quote_service.h"
#include "testutil/database_file.h"
#include "testutil/recording_transport.h"
#include "testutil/temp_home.h"
#include "tools/market/chart_image.h"
#include "tools/market/market_server.h"
#include "tools/market/market_sim.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <regex>
#include <set>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Monday 14 December 2026, 15:30 UTC: 10:30 in New York, markets open.
constexpr int64_t kMonday1030 = 1797262200;

// Each test runs against its own server on its own port with its own clock. The server is handed a
// clock function that reads the fixture's now, so a test moves the service's time by assigning
// that member. SetUp puts the port into settings, and a provider reaches this server only after
// those settings have been passed to it.
class LocalService : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The configuration must be complete before the server is constructed, and the port is
        // known only after start, so the settings are filled in last.
        sim::ServerConfig config;
        // The lambda reads the member at each call instead of keeping a value, so changing now
        // takes effect on the next request without a restart.
        config.clock = [this] { return now; };
        // The last part has two digits on purpose: VersionCheck asks as 0.15.9, and a comparison
        // of the parts as text would put 10 before 9.
        config.version = { 0, 15, 10 };
        server = std::make_unique<sim::MarketServer>(config);
        port = server->start(0);
        // A fatal failure here skips the test body, but googletest still runs TearDown, so stop is
        // also called on a server that did not start.
        ASSERT_GT(port, 0);
        std::string p = ":" + std::to_string(port);
        // All three names lead to the same loopback port. The service can tell its sites apart
        // only by the host name a request carries, so the names must stay different.
        settings.quoteHost = "finance.localhost" + p;
        settings.chartHost = "charts.localhost" + p;
        settings.siteHost = "bourselle.localhost" + p;
        settings.timeoutMs = 10000;
    }
    void TearDown() override { server->stop(); }

    // Accepts any type with a setSettings member. It has to run before the first request, since
    // the port is different for each test.
    template <typename P> void configure(P& provider) { provider.setSettings(settings); }

    // Asks for all symbols in one getQuotes call and returns the results in the order asked, so
    // callers may use the same index for both lists. Without an error pointer a provider error
    // fails the test; with one, the caller gets the flag and judges it.
    std::vector<StockInfo> quotes(const std::vector<std::string>& symbols, bool* error = nullptr)
    {
        // Sized up front because the provider gets pointers into this vector; growing it in the
        // loop could move the elements and leave the earlier pointers dangling.
        std::vector<StockInfo> infos(symbols.size());
        std::vector<StockInfo*> list;
        for (size_t i = 0; i < symbols.size(); ++i) {
            infos[i].symbol = symbols[i];
            list.push_back(&infos[i]);
        }
        StockInfoProvider p;
        configure(p);
        p.getQuotes(list);
        if (error)
            *error = p.isError();
        else
            EXPECT_FALSE(p.isError()) << p.errorText();
        return infos;
    }

    // Unix time in seconds. googletest builds a new fixture for each test, so a moved clock does
    // not carry over to the next one.
    int64_t now = kMonday1030;
    std::unique_ptr<sim::MarketServer> server;
    int port = 0;
    ServiceSettings settings;
};

// strtod stops at the first character that cannot belong to a number, and the tests use this:
// "2.01B" gives 2.01, "10.50 - 11.20" gives the lower 10.5, and "N/A" or an empty text gives 0.
double number(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// Goes through every instrument of the simulated market in one call and checks that the fields of
// each quote agree with one another and with the catalogue entry.
TEST_F(LocalService, QuotesAreConsistent)
{
    std::vector<std::string> symbols;
    for (const sim::Instrument& i : server->router().market().instruments())
        symbols.push_back(i.symbol);
    // The unknown symbol goes last, so indexes below it match those of the instruments list. The
    // loop stops one short of the end to leave it out, and infos.back() picks it up afterwards.
    symbols.push_back("NOSUCH");
    std::vector<StockInfo> infos = quotes(symbols);
    for (size_t k = 0; k + 1 < infos.size(); ++k) {
        const StockInfo& s = infos[k];
        const sim::Instrument& in = server->router().market().instruments()[k];
        SCOPED_TRACE(s.symbol);
        EXPECT_EQ(in.symbol, s.symbol);
        EXPECT_EQ(in.name, s.name);
        EXPECT_EQ(in.exchange, s.exchange);
        double last = number(s.lastTrade);
        double previous = number(s.previousClose);
        EXPECT_GT(last, 0);
        // Last trade, previous close and change may each be off by half a cent, together 0.015;
        // the remaining 0.001 absorbs the error of binary fractions.
        EXPECT_NEAR(last - previous, number(s.change), 0.016); // three roundings to cents
        EXPECT_EQ('%', s.changePercent.back());
        double low = number(s.dayRange);
        // Skips the separator to reach the upper bound. In "10.50 - 11.20" the separator is found
        // at 5, and 5 + 3 = 8 is where "11.20" starts.
        double high = number(s.dayRange.substr(s.dayRange.find(" - ") + 3));
        // The texts are rounded separately, so a last trade equal to the day's low or high can
        // appear up to half a cent outside the range.
        EXPECT_LE(low, last + 0.005);
        EXPECT_GE(high, last - 0.005);
        EXPECT_LE(number(s.yearLow), low + 0.005);
        // A rate's year high has more decimals than the two the parser keeps.
        EXPECT_GE(number(s.yearHigh), high - (in.kind == sim::Kind::Currency ? 0.01 : 0.005));
        EXPECT_FALSE(s.movingAvg50.empty());
        EXPECT_FALSE(s.movingAvg200.empty());
        // Pence and cents arrive divided into pounds and rand, with every digit kept.
        const bool minor = in.currency == "GBp" || in.currency == "ZAc";
        if (!minor) {
            // Counts the point and what follows it: "12.34" has size 5 and its point at 2, which
            // gives 3, the point and two digits.
            EXPECT_LE(s.yearLow.size() - s.yearLow.find('.'), 3u) << "two decimals at most: " << s.yearLow;
        }
        // The catalogue names the minor unit, while the parsed quote must name the major one,
        // because its prices have been divided.
        EXPECT_EQ(s.currency, minor ? (in.currency == "GBp" ? "GBP" : "ZAR") : in.currency);
        EXPECT_EQ("12/14/2026", s.lastTradeDate);
        EXPECT_FALSE(s.lastTradeTime.empty());
        if (in.kind == sim::Kind::Stock) {
            // The market value is shortened with a scale letter at its end, as in "2.01B". This
            // and the float are checked for stocks only.
            char suffix = s.marketCap.back();
            EXPECT_TRUE(suffix == 'B' || suffix == 'M' || suffix == 'K') << s.marketCap;
            EXPECT_FALSE(s.floatShares.empty());
        }
    }
    // An unknown symbol is no error of the batch: quotes() has already expected isError() to be
    // false with NOSUCH in the list. It shows only as N/A fields.
    const StockInfo& unknown = infos.back();
    EXPECT_EQ("N/A", unknown.exchange);
    EXPECT_EQ("N/A", unknown.lastTrade);
}

// Each exchange quotes in its own currency, London and Johannesburg in their minor units; rate
// pairs are quoted in dollars at plausible levels with the decimals a rate needs.
TEST_F(LocalService, ExchangesQuoteInTheirCurrencies)
{
    sim::Market& market = server->router().market();
    // delivered is the currency in the market's catalogue, held the one in the parsed quote. The
    // price limits are in the held currency, so 0.01 to 5 for ALH.L means 1 to 500 pence.
    struct Case {
        const char* symbol;
        const char* delivered;
        const char* held;
        double low, high; // of the last trade, held
    };
    const Case cases[] = {
        { "TBRG.L", "GBp", "GBP", 0.2, 40 },
        { "ALH.L", "GBp", "GBP", 0.01, 5 },
        { "SUKG.L", "GBP", "GBP", 5, 200 },
        { "NKRW.DE", "EUR", "EUR", 3, 500 },
        { "RHH.DE", "EUR", "EUR", 3, 500 },
        { "OTTB.TO", "CAD", "CAD", 3, 500 },
        { "HVLD.JO", "ZAc", "ZAR", 1, 300 },
        { "KOH.AX", "AUD", "AUD", 3, 500 },
        { "HWF", "USD", "USD", 3, 500 },
        { "^FTSE", "GBP", "GBP", 900, 21000 },
        { "EURUSD=X", "USD", "USD", 0.9, 1.3 },
        { "GBPUSD=X", "USD", "USD", 1.05, 1.5 },
        { "JPYUSD=X", "USD", "USD", 0.0, 0.01 },
        { "ZARUSD=X", "USD", "USD", 0.04, 0.07 },
    };
    std::vector<std::string> symbols;
    for (const Case& c : cases)
        symbols.push_back(c.symbol);
    const std::vector<StockInfo> infos = quotes(symbols);
    // quotes() keeps the order of the symbols, so cases[k] and infos[k] belong together.
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.symbol);
        const sim::Instrument* in = market.find(c.symbol);
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->currency, c.delivered);
        EXPECT_EQ(infos[k].currency, c.held);
        EXPECT_GE(number(infos[k].lastTrade), c.low);
        EXPECT_LE(number(infos[k].lastTrade), c.high);
    }

    // The rate of a currency worth less than a cent keeps its digits in the range answer.
    QtHttpTransport t;
    // The transport may hand over the body in several pieces, so the callback appends. It writes
    // to locals by reference, which works because get returns only when the answer is complete or
    // has failed.
    auto get = [&](const std::string& target) {
        std::string body;
        int status = 0;
        EXPECT_TRUE(t.get(
            "http://" + settings.quoteHost + target, 5000, [&](std::string_view c) { body.append(c); },
            &status));
        EXPECT_EQ(status, 200) << target;
        return body;
    };
    PriceRange yen;
    ASSERT_TRUE(
        parseHistoryRange(get("/history/range?s=JPYUSD%3DX&from=2026-12-07&to=2026-12-14&currency=1"), yen));
    // Both end dates count: the five weekdays from 7 to 11 December and Monday the 14th make six
    // bars, with none for the weekend between.
    ASSERT_EQ(yen.bars.size(), 6u);
    EXPECT_EQ(yen.currency, "USD");
    for (const PriceBar& bar : yen.bars) {
        // The limits are narrow enough to catch rounding to cents: any value between them would
        // become 0.01, which lies above the upper one.
        EXPECT_GT(bar.close, 0.005);
        EXPECT_LT(bar.close, 0.009);
    }
    EXPECT_TRUE(yen.events.empty());
}

// The old request's 42 tags get the lines they always got: today's lines without their
// currency. The range answer names its currency only when asked.
TEST_F(LocalService, OldRequestsGetTheOldAnswers)
{
    QtHttpTransport t;
    auto get = [&](const std::string& target) {
        std::string body;
        int status = 0;
        EXPECT_TRUE(t.get(
            "http://" + settings.quoteHost + target, 5000, [&](std::string_view c) { body.append(c); },
            &status));
        EXPECT_EQ(status, 200) << target;
        return body;
    };
    // One symbol of each sort: dollars, pence, South African cents, an unknown one and a rate. A
    // bare + separates symbols, so the = inside EURUSD=X is sent as %3D.
    const std::string symbols = "HWF+TBRG.L+HVLD.JO+NOSUCH+EURUSD%3DX";
    const std::string today = get("/d/quotes.csv?s=" + symbols + "&f=" + kQuoteFieldTags);
    const std::string old = get("/d/quotes.csv?s=" + symbols + "&f=" + kOldQuoteFieldTags);
    std::string stripped = today;
    // The currency is the last field of a line, so each pattern takes in the comma before it and
    // the line end after it. This keeps an "N/A" further left in a line from being cut. The search
    // goes on from the place of the replacement, which now starts with a line break and cannot
    // match again.
    for (const char* currency : { ",\"USD\"\r\n", ",\"GBp\"\r\n", ",\"ZAc\"\r\n", ",\"N/A\"\r\n" })
        for (size_t at = stripped.find(currency); at != std::string::npos; at = stripped.find(currency, at))
            stripped.replace(at, std::strlen(currency), "\r\n");
    // Without this check the test would also pass if neither answer named a currency, since there
    // would be nothing to strip.
    EXPECT_NE(today, old);
    EXPECT_EQ(stripped, old);

    const std::string plain = get("/history/range?s=TBRG.L&from=2026-12-07&to=2026-12-14");
    const std::string named = get("/history/range?s=TBRG.L&from=2026-12-07&to=2026-12-14&currency=1");
    // The named answer is the plain one with a single line added at the end, so the rows before it
    // must be the same byte for byte.
    EXPECT_EQ(named, plain + "Currency,GBp\n");
    EXPECT_EQ(plain.find("Currency"), std::string::npos);
    PriceRange pence;
    PriceRange pounds;
    ASSERT_TRUE(parseHistoryRange(plain, pence));
    ASSERT_TRUE(parseHistoryRange(named, pounds));
    // Equal counts and at least one bar are required before the two first bars can be compared as
    // the same day.
    ASSERT_EQ(pence.bars.size(), pounds.bars.size());
    ASSERT_FALSE(pence.bars.empty());
    // The parser divides only when the answer names GBp. Without the currency line the figures
    // stay as sent, so the same close is 100 times larger in the plain answer.
    EXPECT_DOUBLE_EQ(pounds.bars[0].close, pence.bars[0].close / 100);
}

// These names hold characters that have a meaning of their own in the answers: the comma separates
// fields, and the ampersand is escaped in HTML. Each name must come out as plain text, with the
// fields after it not shifted.
TEST_F(LocalService, NamesWithAmpersandsCommasAndApostrophes)
{
    std::vector<StockInfo> infos = quotes({ "HWF", "PMS", "OMR", "^GSPC", "JJH" });
    EXPECT_EQ("Harrow & Finch Inc.", infos[0].name);
    EXPECT_EQ("Peterson, Mills & Sons, Inc.", infos[1].name);
    EXPECT_EQ("O'Malley's Restaurants Corp.", infos[2].name);
    EXPECT_EQ("S&P 500 INDEX,RTH", infos[3].name);
    EXPECT_EQ("Jansen & Jansen Health", infos[4].name);
}

// With the clock standing still, two requests must agree in every field that StockInfo compares.
// This shows that prices follow from the moment asked about and not from the number of requests.
TEST_F(LocalService, SameMomentSameAnswerAndMovementOverTheDay)
{
    std::vector<StockInfo> first = quotes({ "HWF", "^DJI", "VOD.L" });
    std::vector<StockInfo> again = quotes({ "HWF", "^DJI", "VOD.L" });
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], again[i]) << first[i].symbol;
    // From 10:30 to 13:30 in New York, still the same trading day, so the last trade moves while
    // the previous close must not.
    now += 3 * 3600;
    std::vector<StockInfo> later = quotes({ "HWF", "^DJI" });
    EXPECT_NE(first[0].lastTrade, later[0].lastTrade);
    EXPECT_NE(first[1].lastTrade, later[1].lastTrade);
    EXPECT_EQ(first[0].previousClose, later[0].previousClose);
}

// Checks that three providers tell the same story about one symbol at one moment. Prices are
// compared as text, so history and quote must also format them alike.
TEST_F(LocalService, HistoryQuotesAndClockAgree)
{
    // The previous close of a quote is the close of the last row of the day before.
    HistoricalPriceProvider p;
    configure(p);
    std::vector<std::unique_ptr<HistoricalPrice>> rows;
    p.getPrices("HWF", 12, 2026, 12, 2026, rows);
    ASSERT_FALSE(p.isError()) << p.errorText();
    // Fatal, because the lines below read the first two rows.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ("14-Dec-2026", rows[0]->dateText); // today's row so far, newest first
    EXPECT_EQ("11-Dec-2026", rows[1]->dateText); // Friday; no weekend rows
    std::vector<StockInfo> today = quotes({ "HWF" });
    EXPECT_EQ(rows[1]->close, today[0].previousClose);
    EXPECT_EQ(rows[0]->close, today[0].lastTrade);
    EXPECT_EQ(rows[0]->open, today[0].open);

    // On Saturday the last trade is Friday's close and the market is closed.
    now = kMonday1030 - 2 * 86400;
    // Two days before the Monday is Saturday 12 December. The rows fetched with Monday's clock are
    // kept, so Friday's close is compared across two different moments.
    std::vector<StockInfo> saturday = quotes({ "HWF" });
    EXPECT_EQ("12/11/2026", saturday[0].lastTradeDate);
    EXPECT_EQ("4:00pm", saturday[0].lastTradeTime);
    EXPECT_EQ(rows[1]->close, saturday[0].lastTrade);
    MarketTimeProvider m;
    configure(m);
    m.fetch();
    ASSERT_FALSE(m.isError());
    // A result of 0 from find means that the text starts with this. What follows "Dow " is the
    // index's movement, which is left open.
    EXPECT_EQ(0u, m.marketStatus.find("U.S. Markets closed.  Dow ")) << m.marketStatus;

    // Before the opening bell the status counts down to it.
    now = kMonday1030 - 3 * 3600;
    // The same provider is fetched again and must replace its old status. Three hours before 10:30
    // is 7:30, two hours before the opening at 9:30.
    m.fetch();
    EXPECT_EQ(0u, m.marketStatus.find("U.S. Markets open in 2 hrs 0 mins.  Dow ")) << m.marketStatus;
}

TEST_F(LocalService, SymbolsAreEncodedAndDecoded)
{
    // "+" inside a symbol must not split it; the service sees the symbol whole.
    std::vector<StockInfo> infos = quotes({ "A+B", "^DJI", "X Y" });
    EXPECT_EQ("N/A", infos[0].exchange);
    EXPECT_EQ("Dow Jones Industrial Average", infos[1].name);
    EXPECT_EQ("N/A", infos[2].exchange);
}

TEST_F(LocalService, SymbolsBreakingTheRuleAreUnknownAndSpoilNoBatch)
{
    // Too long, a line break, a control character, broken UTF-8: each gets the unknown-symbol
    // line (a line break echoed back would have cut the answer short), the others their quotes.
    std::vector<StockInfo> infos
        = quotes({ std::string(65, 'A'), "HWF", "X\nY", "C\x01D", "\xff\xfe", std::string(25, 'B'), "^DJI" });
    // These are the positions of the refused symbols; 1 and 6 hold the good ones. The literal with
    // the control character is two characters long, C and 0x1D, because a hex escape takes in
    // every hex digit that follows, here also the D.
    for (size_t i : { 0u, 2u, 3u, 4u, 5u }) {
        EXPECT_EQ("N/A", infos[i].exchange) << i;
        EXPECT_EQ("N/A", infos[i].lastTrade) << i;
    }
    EXPECT_NE("N/A", infos[1].exchange);
    EXPECT_NE("N/A", infos[1].lastTrade);
    EXPECT_EQ("Dow Jones Industrial Average", infos[6].name);
}

TEST_F(LocalService, HistoricalPrices)
{
    HistoricalPriceProvider p;
    configure(p);
    std::vector<std::unique_ptr<HistoricalPrice>> rows;
    // The blanks around the symbol must be trimmed before the request, and the rows below carry
    // the bare symbol.
    p.getPrices(" HWF ", 2, 2008, 2, 2008, rows);
    ASSERT_FALSE(p.isError()) << p.errorText();
    // 1 February 2008 was a Friday, so the month has that day and four full weeks: 1 + 4 * 5 = 21.
    // Presidents' Day is among them, so the simulated market trades on that holiday.
    EXPECT_EQ(21u, rows.size()); // the weekdays of February 2008
    EXPECT_EQ("29-Feb-2008", rows.front()->dateText);
    EXPECT_EQ("1-Feb-2008", rows.back()->dateText);
    for (const auto& r : rows) {
        EXPECT_EQ("HWF", r->symbol);
        EXPECT_LE(number(r->low), number(r->close));
        EXPECT_GE(number(r->high), number(r->close));
    }

    std::vector<std::unique_ptr<HistoricalPrice>> none;
    // Unlike in a quote batch, an unknown symbol is an error here, and the caller's list must stay
    // empty.
    p.getPrices("NOSUCH", 1, 2010, 1, 2010, none);
    EXPECT_TRUE(p.isError());
    EXPECT_TRUE(none.empty());

    std::vector<std::unique_ptr<HistoricalPrice>> future;
    // January 2030 lies after the service's clock, so there are no rows to give; the provider must
    // report that as an error and not as an empty success.
    p.getPrices("HWF", 1, 2030, 1, 2030, future);
    EXPECT_TRUE(p.isError()) << "a table without rows";
}

TEST_F(LocalService, MarketStatusOfEveryMarket)
{
    // The numbers are the provider's market codes, each fetched with a new provider. A failure is
    // fatal, so the texts are examined only after a fetch that worked.
    for (int market : { 0, 1, 3, 4, 5, 9, 10, 12, 15, 18, 23, 24, 28, 2 }) {
        MarketTimeProvider p;
        configure(p);
        p.market = market;
        p.fetch();
        ASSERT_FALSE(p.isError()) << market << " " << p.errorText();
        EXPECT_NE(std::string::npos, p.marketTime.find("2026")) << market << ": " << p.marketTime;
        EXPECT_NE(std::string::npos, p.marketStatus.find("Markets")) << market << ": " << p.marketStatus;
        // The status ends with the index's movement and a trailing blank. A status cut off after
        // the opening hours would lack it.
        EXPECT_EQ(' ', p.marketStatus.back())
            << market << ": ends with the index move \"" << p.marketStatus << "\"";
    }
    // The market is not set here, so this also checks that the default is the United States.
    MarketTimeProvider us;
    configure(us);
    us.fetch();
    EXPECT_EQ("Mon, Dec 14, 2026, 10:30AM EST", us.marketTime);
    // From 10:30 to the close at 16:00 are 5 hours and 30 minutes.
    EXPECT_EQ(0u, us.marketStatus.find("U.S. Markets close in 5 hrs 30 mins.  Dow ")) << us.marketStatus;
}

// Downloads charts through the provider into files of a temporary home, over the spans, sizes,
// averages and comparisons it offers, and checks that a failed download leaves no file.
TEST_F(LocalService, Charts)
{
    TempHome home;
    StockInfo ibm, other, dow;
    ibm.symbol = "HWF";
    // In lower case, unlike the others, so the chart path is also tried with a symbol as a user
    // might type it.
    other.symbol = "pms";
    dow.symbol = "^DJI";
    // Builds the parameters of one case: the interval first, then whatever the given function
    // changes. The function's type is auto because each lambda in the table has a type of its own.
    auto with = [](int interval, auto change) {
        ChartProviderParams p;
        p.interval = interval;
        change(p);
        return p;
    };
    struct Case {
        const char* name;
        // Pointers to the three quotes above, not copies; these must live as long as the table.
        std::vector<const StockInfo*> symbols;
        ChartProviderParams params;
    } cases[] = {
        { "intraday", { &ibm }, with(0, [](auto&) {}) },
        { "week, small", { &ibm }, with(1, [](auto& p) { p.sizeFlag = false; }) },
        { "year with both averages", { &ibm },
            with(5, [](auto& p) { p.showMovingAvg50 = p.showMovingAvg200 = true; }) },
        { "ten years, 200-day", { &ibm }, with(8, [](auto& p) { p.showMovingAvg200 = true; }) },
        { "compared with a symbol and the Dow", { &ibm, &other },
            with(3, [](auto& p) { p.compareDJIA = true; }) },
        { "indexes only", { &ibm }, with(4, [](auto& p) { p.compareNasdaq = p.compareSP500 = true; }) },
        { "an index charted", { &dow }, with(6, [](auto&) {}) },
    };
    BigChartsChartProvider provider;
    provider.setSettings(settings);
    int n = 0;
    for (const Case& c : cases) {
        // Each chart gets a file of its own, so one left by an earlier case cannot pass for the
        // result of a later one.
        std::string path = home.file("chart" + std::to_string(n++) + ".png");
        ASSERT_TRUE(provider.downloadChart(c.symbols, c.params, path)) << c.name;
        std::string png = readFileBytes(path);
        // The first eight bytes of a PNG file are a fixed signature, so an error page saved under
        // the chart's name is caught.
        EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8)) << c.name;
    }
    StockInfo unknown;
    unknown.symbol = "NOSUCH";
    std::string missing = home.file("missing.png");
    EXPECT_FALSE(provider.downloadChart({ &unknown }, ChartProviderParams(), missing));
    // The failed download must not leave a file behind, or it could later be shown as a chart.
    EXPECT_FALSE(fileExists(missing));
}

// The simulated market's calendar: day numbers and civil dates both ways, across month ends,
// leap days, century years, the epoch and years far beyond what a record holds.
TEST(SimCalendar, DaysAndDatesAgree)
{
    // The last two rows shift the ends of the range by 100 times 146097 days, the length of 400
    // Gregorian years (400 * 365 + 97 leap days). Month and day stay as they were and the year
    // moves by 40000: 9999 becomes 49999, and 1 becomes -39999.
    struct Case {
        const char* name;
        int day;
        int year, month, dayOfMonth;
    } cases[] = {
        { "epoch", 0, 1970, 1, 1 },
        { "day before the epoch", -1, 1969, 12, 31 },
        { "leap day of 2000", 11016, 2000, 2, 29 },
        { "after the leap day of 2000", 11017, 2000, 3, 1 },
        { "1900 has no leap day", -25508, 1900, 3, 1 },
        { "end of February 1900", -25509, 1900, 2, 28 },
        { "2100 has no leap day", 47541, 2100, 3, 1 },
        { "leap day of 1600", -135081, 1600, 2, 29 },
        { "new year's eve", 20088, 2024, 12, 31 },
        { "new year", 20089, 2025, 1, 1 },
        { "first day of year 1", -719162, 1, 1, 1 },
        { "last day of 9999", 2932896, 9999, 12, 31 },
        { "100 cycles of 400 years later", 2932896 + 100 * 146097, 49999, 12, 31 },
        { "100 cycles of 400 years earlier", -719162 - 100 * 146097, -39999, 1, 1 },
    };
    for (const Case& c : cases) {
        int y = 0, m = 0, d = 0;
        sim::civilFromDays(c.day, y, m, d);
        EXPECT_EQ(c.year, y) << c.name;
        EXPECT_EQ(c.month, m) << c.name;
        EXPECT_EQ(c.dayOfMonth, d) << c.name;
        // The way back is checked only for years within 16 signed bits. The rows for 49999 and
        // -39999 are therefore checked from day to date only.
        if (c.year >= -32767 && c.year <= 32767) {
            EXPECT_EQ(c.day, sim::daysFromCivil(c.year, c.month, c.dayOfMonth)) << c.name;
        }
    }
    // The history requests ask up to "day 31" of any month: a day past the month's end counts on.
    EXPECT_EQ(sim::daysFromCivil(2001, 3, 3), sim::daysFromCivil(2001, 2, 31));
    // 2000 is a leap year, so 31 February lies two days past the 29th and becomes 2 March; in 2001
    // it becomes 3 March.
    EXPECT_EQ(sim::daysFromCivil(2000, 3, 2), sim::daysFromCivil(2000, 2, 31));
    EXPECT_EQ(sim::daysFromCivil(2025, 1, 1), sim::daysFromCivil(2024, 12, 32));

    // Every day from 1600 to 2400, and a sample of far days, as Qt's calendar has them (Qt has
    // no year 0: its -1 is our 0).
    std::vector<int> days;
    // Day -135140 is 1 January 1600. From there every day is taken, across ordinary and leap years
    // and the century years with and without a leap day.
    for (int day = -135140; day <= 157000; ++day)
        days.push_back(day);
    // The step of 9973 days is a little over 27 years, so the samples fall in changing months and
    // days instead of on the same date each time.
    for (int day = -20000000; day <= 20000000; day += 9973)
        days.push_back(day);
    for (int day : days) {
        const QDate qt = QDate(1970, 1, 1).addDays(day);
        // Without the shift, years before year 1 would differ by one from civilFromDays, which
        // counts a year 0.
        const int qtYear = qt.year() < 0 ? qt.year() + 1 : qt.year();
        int y = 0, m = 0, d = 0;
        sim::civilFromDays(day, y, m, d);
        // Fatal checks, since one mistake in the calendar would otherwise print a failure for
        // hundreds of thousands of days.
        ASSERT_EQ(qtYear, y) << day;
        ASSERT_EQ(qt.month(), m) << day;
        ASSERT_EQ(qt.day(), d) << day;
        if (y >= -32767 && y <= 32767) {
            ASSERT_EQ(day, sim::daysFromCivil(y, m, d)) << day;
        }
    }
}

// "Charts have no dates on the time axis": every interval's chart is labelled along its time
// axis with a day's times, days, weeks, months or years.
TEST(ChartPictures, EveryIntervalHasALabelledTimeAxis)
{
    sim::Market market;
    // About the width of a character of the large chart's labels, and its plot's width.
    const auto width = [](const std::string& text) { return 6.5 * static_cast<double>(text.size()); };
    constexpr double kPlot = 515;
    const char* const time = R"(\d{1,2}:\d\d)";
    const char* const day = R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{1,2})";
    // A January tick is labelled with its year instead of the month's name, so the month pattern
    // also allows 20 followed by two digits.
    const char* const month = R"(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec|20\d\d)";
    const char* const year = R"(20\d\d)";
    // time is the span code of the chart request, and atLeast the number of labels the axis must
    // have. It is a lower limit, since how many fit depends on the width.
    struct Case {
        int time;
        const char* label;
        size_t atLeast;
    } cases[] = {
        { 1, time, 2 }, // the open and 10:00 at half past ten
        { 3, day, 5 }, // the five trading days of the week
        { 4, day, 4 }, // the month's Mondays
        { 6, month, 3 },
        { 7, month, 6 },
        { 8, month, 12 },
        { 10, month, 11 }, // quarters
        { 12, year, 5 },
        { 13, year, 10 },
    };
    for (const Case& c : cases) {
        sim::ChartRequest request;
        request.symbol = "HWF";
        request.time = c.time;
        const auto picture = sim::chartPicture(market, request, kMonday1030);
        ASSERT_TRUE(picture) << c.time;
        // The first series is the requested symbol. Its times and values run side by side and must
        // have the same length, because a tick refers to a point by its index.
        const sim::ChartSeries& main = picture->series.front();
        ASSERT_EQ(main.times.size(), main.values.size()) << c.time;
        EXPECT_TRUE(std::is_sorted(main.times.begin(), main.times.end())) << c.time;
        const auto ticks = sim::timeAxisTicks(main.times, kPlot, width);
        EXPECT_GE(ticks.size(), c.atLeast) << c.time;
        const std::regex label(c.label);
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_TRUE(std::regex_match(ticks[i].text, label)) << c.time << ": " << ticks[i].text;
            EXPECT_LT(ticks[i].index, main.times.size()) << c.time;
            if (i > 0) {
                // Points stand at even steps, so two ticks d points apart lie plot * d / (count -
                // 1) apart. Labels centred on their ticks touch when that is less than half the
                // sum of their widths. With 79 points one hour is 12 steps: 515 * 12 / 78 is about
                // 79, while two five-character labels need 32.5.
                EXPECT_GE(kPlot * double(ticks[i].index - ticks[i - 1].index) / double(main.times.size() - 1),
                    (width(ticks[i].text) + width(ticks[i - 1].text)) / 2)
                    << c.time << ": " << ticks[i - 1].text << " and " << ticks[i].text << " overlap";
            }
        }
    }
}

// Checks the exact labels for series made by hand, where the test above only checks their form and
// spacing on the simulated market's data.
TEST(ChartPictures, TimeAxisLabels)
{
    const auto width = [](const std::string& text) { return 6.5 * static_cast<double>(text.size()); };
    constexpr int64_t kDay = 86400;
    // Midnight of 1 December 2025 with no zone applied. The labels must show these seconds as they
    // stand, so the times given to the axis are already the clock times of the exchange.
    const int64_t dec1 = int64_t(sim::daysFromCivil(2025, 12, 1)) * kDay;
    // One point a day at 16:00, weekends included.
    auto everyDay = [&](int64_t from, int days) {
        std::vector<int64_t> t;
        for (int i = 0; i < days; ++i)
            t.push_back(from + i * kDay + 16 * 3600);
        return t;
    };
    // One point every five minutes from 9:30. A whole session has 79 points, since 78 steps of
    // five minutes are 390 minutes and end at 16:00.
    auto fiveMinutes = [&](int count) {
        std::vector<int64_t> t;
        for (int i = 0; i < count; ++i)
            t.push_back(dec1 + 9 * 3600 + 30 * 60 + i * 300);
        return t;
    };
    // Joins the labels with a bar, so one comparison covers their text, order and number, and a
    // failure prints the whole axis.
    auto texts = [](const std::vector<sim::TimeTick>& ticks) {
        std::string out;
        for (const auto& t : ticks)
            out += (out.empty() ? "" : "|") + t.text;
        return out;
    };
    // At 150 wide an hour takes 12 of 78 steps, about 23, which is less than the 32.5 of a label,
    // so every second hour is used. 10:00 is missing because it would stand 11.5 from the open,
    // where half the two widths is 29.25. The last row runs from September 2023 to October 2027
    // and so has four Januaries to label.
    struct Case {
        const char* name;
        std::vector<int64_t> times;
        double plot;
        std::string expected;
    } cases[] = {
        { "no points", {}, 515, "" },
        { "one point", fiveMinutes(1), 515, "9:30" },
        { "a whole session", fiveMinutes(79), 515, "9:30|10:00|11:00|12:00|13:00|14:00|15:00|16:00" },
        // Too narrow for every hour: the open stays, and no two labels touch.
        { "a whole session, small", fiveMinutes(79), 150, "9:30|12:00|14:00|16:00" },
        { "January shows its year", everyDay(dec1, 92), 515, "2026|Feb|Mar" },
        { "years", everyDay(dec1 - 800 * kDay, 1500), 300, "2024|2025|2026|2027" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(sim::timeAxisTicks(c.times, c.plot, width)), c.expected) << c.name;
}

// A moving average asked for on a compared or an intraday chart is not drawn, and the chart
// says so under it.
TEST(ChartPictures, AMovingAverageThatCannotBeDrawnIsNamedUnderTheChart)
{
    sim::Market market;
    using Line = sim::ChartSeries::Line;
    // lines is the full list of series expected, in drawing order, and notes the texts under the
    // chart. A compared chart with both averages asked for gets one note, not two.
    struct Case {
        const char* name;
        int time;
        std::vector<std::string> compare;
        bool ma50, ma200;
        std::vector<Line> lines;
        std::vector<std::string> notes;
    } cases[] = {
        { "a year, both averages", 8, {}, true, true,
            { Line::Price, Line::MovingAverage50, Line::MovingAverage200 }, {} },
        { "compared, both averages", 8, { "PMS" }, true, true, { Line::Price, Line::Price },
            { messageText(kMsgChartAveragesCompared) } },
        { "intraday, the 200-day one", 1, {}, false, true, { Line::Price },
            { messageText(kMsgChartAveragesInterval) } },
        { "a week, the 50-day one", 3, {}, true, false, { Line::Price },
            { messageText(kMsgChartAveragesInterval) } },
        { "none asked", 8, { "PMS" }, false, false, { Line::Price, Line::Price }, {} },
    };
    for (const Case& c : cases) {
        sim::ChartRequest request;
        request.symbol = "HWF";
        request.time = c.time;
        request.compare = c.compare;
        request.movingAvg50 = c.ma50;
        request.movingAvg200 = c.ma200;
        const auto picture = sim::chartPicture(market, request, kMonday1030);
        ASSERT_TRUE(picture) << c.name;
        std::vector<Line> lines;
        // Only the kind of each line is compared. A comparison adds a second price line, and an
        // average that cannot be drawn must leave no series behind.
        for (const auto& s : picture->series)
            lines.push_back(s.line);
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(picture->notes, c.notes) << c.name;

        std::string png;
        // The picture must also go through the real drawing, so a chart with notes or without
        // averages is known to render.
        EXPECT_TRUE(sim::drawSeriesChart(*picture, png)) << c.name;
    }
}

TEST(ChartPictures, TheFiftyDayLineNeverTakesAPriceLinesColour)
{
    using Line = sim::ChartSeries::Line;
    // 1 and 2 are the places the averages have when they follow a single price line.
    const QColor ma50 = sim::chartLineColour(Line::MovingAverage50, 1);
    const QColor ma200 = sim::chartLineColour(Line::MovingAverage200, 2);
    EXPECT_NE(ma50, ma200);
    // Price lines take their colour from their place in the list, so many places are tried, not
    // only the first few.
    for (size_t index = 0; index < 12; ++index) {
        const QColor price = sim::chartLineColour(Line::Price, index);
        EXPECT_NE(price, ma50) << index;
        EXPECT_NE(price, ma200) << index;
        // Wherever an average stands in the list, its colour is its own.
        EXPECT_EQ(sim::chartLineColour(Line::MovingAverage50, index), ma50) << index;
    }
}

TEST_F(LocalService, SymbolLookupWalksEveryPage)
{
    SymbolFinder f;
    configure(f);
    // The finder waits between pages; with no delay the walk over several pages does not slow the
    // test down.
    f.setPageDelayMs(0);
    SymbolFinder::Results results;
    std::vector<int> progress;
    f.find("Corp", SymbolFinder::Stock, false, results, [&](int p) { progress.push_back(p); });
    ASSERT_FALSE(f.isError()) << f.errorText();
    EXPECT_GT(results.size(), 20u);
    // The total the service announces must match what was collected, so a page skipped or read
    // twice shows up here.
    EXPECT_EQ(static_cast<size_t>(f.totalResults()), results.size());
    // Progress is reported once for each page after the first. At 20 results a page, 45 results
    // would need (45 + 19) / 20 = 3 pages and so give 2 reports.
    EXPECT_EQ((results.size() + 19) / 20 - 1, progress.size());
    std::set<std::string> unique;
    for (const auto& r : results) {
        unique.insert(r->symbol);
        EXPECT_NE(std::string::npos, asciiLower(r->name).find("corp")) << r->symbol << " " << r->name;
        // The name is taken out of an HTML page, so a tag left in it would show as an angle
        // bracket.
        EXPECT_EQ(std::string::npos, r->name.find('<')) << r->name;
    }
    // The set drops duplicates, so equal sizes mean that no symbol came twice, for instance from
    // two overlapping pages.
    EXPECT_EQ(results.size(), unique.size());

    SymbolFinder::Results worldwide;
    f.find("holdings", SymbolFinder::Stock, true, worldwide);
    EXPECT_FALSE(f.isError());
    EXPECT_GT(worldwide.size(), 5u);

    for (int category : { 1, 2, 3 }) {
        SymbolFinder::Results r;
        f.find(category == 3 ? "mar" : "a", category, false, r);
        EXPECT_FALSE(f.isError()) << category;
        EXPECT_FALSE(r.empty()) << category;
    }

    SymbolFinder::Results nothing;
    // A search without a match is a success with an empty list, unlike an unknown symbol in the
    // price history.
    f.find("qqqqqq", SymbolFinder::Stock, true, nothing);
    EXPECT_FALSE(f.isError());
    EXPECT_TRUE(nothing.empty());

    SymbolFinder::Results indexes;
    // For indexes an empty text is allowed and lists them, whereas the service refuses a stock
    // lookup without text.
    f.find("", SymbolFinder::Index, false, indexes);
    ASSERT_FALSE(f.isError()) << f.errorText();
    std::set<std::string> symbols;
    for (const auto& r : indexes)
        symbols.insert(r->symbol);
    for (const char* s : { "^DJI", "^IXIC", "^GSPC", "^FTSE" })
        EXPECT_EQ(1u, symbols.count(s)) << s;
    for (const auto& r : indexes)
        if (r->symbol == "^GSPC") {
            EXPECT_EQ("S&P 500 INDEX,RTH", r->name);
        }
}

TEST_F(LocalService, VersionCheck)
{
    KWUpgradeChecker k;
    configure(k);
    EXPECT_TRUE(k.checkForNewVersion(k.versionDocumentUrl(), 0, 15, 9));
    EXPECT_FALSE(k.checkForNewVersion(k.versionDocumentUrl(), 0, 15, 10));
    // The checker also returns false when it could not fetch the document, so this makes sure that
    // the second answer really means "not newer".
    EXPECT_FALSE(k.isError());
}

TEST_F(LocalService, BrowserPagesAndBadRequests)
{
    QtHttpTransport t;
    // Hands back the status instead of expecting 200, since most requests here are meant to be
    // refused. The transport itself must still report success: a 400 or 404 is a complete answer,
    // not a network failure.
    auto get = [&](const std::string& host, const std::string& target, int& status) {
        std::string body;
        EXPECT_TRUE(t.get(
            "http://" + host + target, 5000, [&](std::string_view c) { body.append(c); }, &status))
            << target;
        return body;
    };
    int status = 0;
    // In a page for a browser the ampersand must stay escaped, in contrast to the names the
    // providers return.
    EXPECT_NE(std::string::npos, get(settings.quoteHost, "/q?s=HWF", status).find("Harrow &amp; Finch"));
    EXPECT_EQ(200, status);
    EXPECT_NE(std::string::npos, get(settings.siteHost, "/", status).find("Bourselle"));
    EXPECT_EQ(200, status);

    // Each target has one thing missing or out of range. The service must answer 400 for a request
    // it cannot use and 404 for a path it does not know.
    struct Case {
        const char* name;
        std::string target;
        int status;
    } cases[] = {
        { "quotes without s", "/d/quotes.csv?f=" + std::string(StockInfoProvider::kTags), 400 },
        { "quotes with other tags", "/d/quotes.csv?s=HWF&f=sl1", 400 },
        { "history without dates", "/table.csv?s=HWF", 400 },
        { "history with month 12", "/table.csv?s=HWF&a=12&b=1&c=2008&d=1&e=29&f=2008&g=d", 400 },
        { "history with a word for a year", "/table.csv?s=HWF&a=1&b=1&c=x&d=1&e=29&f=2008&g=d", 400 },
        { "lookup of an unknown category", "/lookup/bonds?t=B&m=US&s=a&r=1", 400 },
        { "lookup without text", "/lookup/stocks?t=S&m=US&r=1", 400 },
        { "lookup with a negative offset", "/lookup/stocks?t=S&m=US&s=a&r=1&b=-5", 400 },
        { "chart without symbol", "/kaavio.Webhost/charts/big.chart?size=1", 400 },
        { "chart with an unknown span", "/kaavio.Webhost/charts/big.chart?symb=HWF&time=2", 400 },
        { "chart with size 3", "/kaavio.Webhost/charts/big.chart?symb=HWF&size=3", 400 },
        { "broken escape", "/d/quotes.csv?s=%ZZ&f=x", 400 },
        { "unknown path", "/etc/passwd", 404 },
        { "quote page without symbol", "/q", 400 },
    };
    for (const Case& c : cases) {
        get(settings.quoteHost, c.target, status);
        EXPECT_EQ(c.status, status) << c.name;
    }
    get("xx." + settings.quoteHost, "/", status);
    EXPECT_EQ(404, status) << "unknown country site";
}

// The same host names as in the fixture, for tests that run a server of their own. Tests with a
// stalling server pass a short time-out so that they need not wait the full ten seconds.
ServiceSettings pointingAt(int port, int timeoutMs = 10000)
{
    ServiceSettings s;
    std::string p = ":" + std::to_string(port);
    s.quoteHost = "finance.localhost" + p;
    s.chartHost = "charts.localhost" + p;
    s.siteHost = "bourselle.localhost" + p;
    s.timeoutMs = timeoutMs;
    return s;
}

// The executable listens where it is told, prints the port, answers, and stops on SIGTERM.
TEST(MarketExecutable, StartsOnAnyPortAndAnswers)
{
    QProcess service;
    // Port 0 lets the system choose a free one, which the program has to print. The version and
    // the time are fixed so that its answers can be predicted.
    service.start(QStringLiteral(BOURSELLE_MARKET_EXE),
        { u"--port"_s, u"0"_s, u"--version"_s, u"1.2.3"_s, u"--time"_s, QString::number(kMonday1030) });
    ASSERT_TRUE(service.waitForStarted(5000));
    // The line with the port is printed once the service listens, so waiting for output also waits
    // for it to be ready.
    ASSERT_TRUE(service.waitForReadyRead(10000));
    QString line = QString::fromLatin1(service.readLine()).trimmed();
    const QString prefix = QStringLiteral("bourselle-market listening on 127.0.0.1:");
    ASSERT_TRUE(line.startsWith(prefix)) << line.toStdString();
    // toInt gives 0 for a text that is not a number, which the check below then catches.
    int port = line.mid(prefix.size()).toInt();
    ASSERT_GT(port, 0);

    KWUpgradeChecker k;
    k.setSettings(pointingAt(port));
    EXPECT_TRUE(k.checkForNewVersion(k.versionDocumentUrl(), 1, 2, 2));
    EXPECT_FALSE(k.checkForNewVersion(k.versionDocumentUrl(), 1, 2, 3));
    EXPECT_FALSE(k.isError()) << k.errorText();

    // On Unix terminate sends SIGTERM. A process ended by the signal itself would count as
    // crashed, so a normal exit with code 0 shows that the program handles it and shuts down on
    // its own.
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(10000));
    EXPECT_EQ(QProcess::NormalExit, service.exitStatus());
    EXPECT_EQ(0, service.exitCode());

    // 70000 is above the highest port number, 65535. The program must end by itself with exit code
    // 2 instead of listening somewhere else.
    QProcess bad;
    bad.start(QStringLiteral(BOURSELLE_MARKET_EXE), { u"--port"_s, u"70000"_s });
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_EQ(2, bad.exitCode());
}

TEST(MarketServer, SecondServiceCannotShareThePort)
{
    // With SO_REUSEPORT both would bind and the kernel would split the connections between
    // them, so a client could get answers from a service it never asked.
    sim::MarketServer first;
    const int port = first.start(0);
    ASSERT_GT(port, 0);
    sim::MarketServer second;
    // start reports a port that is already taken with -1. The first service is kept running until
    // after this check, because it is what holds the port.
    EXPECT_EQ(-1, second.start(port));
    first.stop();
}

// Connections opened and never used (a port scanner, a stalled client, a hostile page) hold up
// no request, in the simulated service and in the keyed one the live mode runs; and they are
// let go after a short time. The count is bounded and the request's transfer time-out is the
// hang guard; the delay itself is printed, not asserted (the benchmarks measure speed).
TEST(MarketServer, ThousandIdleConnectionsHoldUpNoRequest)
{
    constexpr int kIdle = 1000;
    // Both ends of every connection live in this process.
    struct rlimit limit { };
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &limit));
    // Two descriptors for each connection and 256 for everything else in the process: 2 * 1000 +
    // 256 = 2256.
    const rlim_t wanted = 2 * kIdle + 256;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        GTEST_SKIP() << "descriptor limit " << limit.rlim_max << " below " << wanted;
    // Only the soft limit is raised, which a process may do up to the hard limit. If the hard
    // limit is too low, the test has already been skipped above. The raised limit stays in force
    // for the rest of the process.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &limit));
    }
    for (const bool keyed : { false, true }) {
        SCOPED_TRACE(keyed ? "keyed" : "simulated");
        sim::ServerConfig config;
        config.clock = [] { return kMonday1030; };
        // The access key and the served folder set up the keyed service. In the other round the
        // key stays empty, and the client's settings take it from the same configuration.
        if (keyed) {
            config.accessKey = newServiceKey();
            config.servedFolder = "/";
        }
        sim::MarketServer server(config);
        const int port = server.start(0);
        ASSERT_GT(port, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::vector<File> idle;
        for (int i = 0; i < kIdle; ++i) {
            File fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            ASSERT_TRUE(fd.isOpen()) << i;
            // connect returns once the kernel has completed the handshake, so all the connections
            // exist before the real request is sent. Nothing is ever written to them.
            ASSERT_EQ(0, ::connect(fd.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address))
                << i;
            idle.push_back(std::move(fd));
        }

        ServiceSettings settings = pointingAt(port, 10000);
        settings.serviceKey = config.accessKey;
        const auto begin = std::chrono::steady_clock::now();
        KWUpgradeChecker checker;
        checker.setSettings(settings);
        // The result is not used: any version would do. What counts is whether an answer came
        // within the ten seconds of the settings, which isError tells below.
        checker.checkForNewVersion(checker.versionDocumentUrl(), 0, 0, 1);
        const auto waited
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
        EXPECT_FALSE(checker.isError()) << checker.errorText() << " " << checker.failureReason();
        std::cout << "a request beside " << kIdle << " idle connections (" << (keyed ? "keyed" : "simulated")
                  << "): " << waited.count() << " ms\n";

        // An idle connection is closed by the service (the wait is bounded as a hang guard).
        timeval guard { 30, 0 };
        // With this limit recv gives up after 30 seconds and returns -1. It returns 0 only when
        // the other side has closed the connection, so the expected 0 cannot come from the
        // time-out.
        ASSERT_EQ(0, ::setsockopt(idle.front().fd(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard));
        char byte = 0;
        EXPECT_EQ(0, ::recv(idle.front().fd(), &byte, 1, 0));
        // The client's ends are released before the next round opens another thousand; otherwise
        // the descriptors of both rounds would add up beyond the limit set above.
        idle.clear();
        server.stop();
    }
}

TEST(MarketRouter, HostileRequestsGetShortAnswers)
{
    sim::ServerConfig config;
    config.clock = [] { return kMonday1030; };
    // The router is used here without a server around it, so the function that draws the charts is
    // set in its configuration directly.
    config.chartRenderer = sim::drawChart;
    sim::Router router(config);
    struct Case {
        const char* name;
        // Host, path and query are handed over separately, with the query still escaped. This way
        // the router meets input that an HTTP client might tidy up or refuse to send.
        std::string host, path, query;
        int status;
    } cases[] = {
        { "escape cut short", "finance.localhost", "/d/quotes.csv", "s=%4", 400 },
        { "escape at the end of a key", "finance.localhost", "/lookup/stocks", "s%=a", 400 },
        { "empty query", "finance.localhost", "/d/quotes.csv", "", 400 },
        { "only separators", "finance.localhost", "/table.csv", "&&&=&", 400 },
        { "huge numbers", "finance.localhost", "/table.csv", "s=HWF&a=99999999999&b=1&c=2008&d=1&e=1&f=2008",
            400 },
        { "empty symbols", "finance.localhost", "/d/quotes.csv",
            "s=+++&f=" + std::string(StockInfoProvider::kTags), 200 },
        { "long lookup text", "finance.localhost", "/lookup/stocks", "s=" + std::string(500, 'a'), 400 },
        { "far offset", "finance.localhost", "/lookup/stocks", "s=a&b=999999", 200 },
        { "chart of a compared unknown", "charts.localhost", "/kaavio.Webhost/charts/big.chart",
            "symb=HWF&comp=NOSUCH+%00&size=2&time=1", 200 },
        { "chart with a huge moving average", "charts.localhost", "/kaavio.Webhost/charts/big.chart",
            "symb=HWF&ma=1&maval=100000", 400 },
        { "country site path", "uk.finance.localhost", "/d/quotes.csv", "s=HWF", 404 },
        { "site unknown path", "bourselle.localhost", "/../../etc/passwd", "", 404 },
        { "no host header", "", "/", "", 200 },
        { "zero byte in a symbol", "finance.localhost", "/q", "s=%00", 200 },
    };
    for (const Case& c : cases) {
        sim::Response r = router.handle(c.host, c.path, c.query);
        EXPECT_EQ(c.status, r.status) << c.name;
        if (r.status >= 400) {
            // An error answer must stay short whatever was asked, so it cannot repeat a query such
            // as the lookup text of 500 characters.
            EXPECT_LT(r.body.size(), 200u) << c.name;
        }
    }
}

// Thousands of requests put together at random from the service's own paths and keys, with
// broken escapes, huge numbers and stray bytes: every answer is 200, 400 or 404 with a body.
TEST(MarketRouter, RandomRequestsNeverBreakIt)
{
    sim::ServerConfig config;
    config.clock = [] { return kMonday1030; };
    config.chartRenderer = sim::drawChart;
    sim::Router router(config);
    const char* hosts[] = { "finance.localhost", "uk.finance.localhost", "charts.localhost",
        "bourselle.localhost", "", "zz.finance.localhost" };
    const char* paths[] = { "/d/quotes.csv", "/table.csv", "/lookup/stocks", "/lookup/funds", "/lookup/etfs",
        "/lookup/futures", "/q", "/", "/bourselle/data/index.xml", "/bourselle/bvVersion.xml",
        "/kaavio.Webhost/charts/big.chart", "/lookup/", "/x" };
    const char* keys[] = { "s", "f", "a", "b", "c", "d", "e", "g", "t", "m", "r", "symb", "comp", "compidx",
        "size", "time", "ma", "maval", "freq", "" };
    const char* values[]
        = { "HWF", "^DJI", "VOD.L", "HWF+PMS", "0", "1", "-1", "11", "12", "2008", "99999999999", "%", "%4",
              "%zz", "%00", "+", "&", "=", "ALL", "US", "d", "v1", "DJIA", "UK%3AALH", "" };
    // A fixed start value gives the same requests on each run of a build, so a failure can be
    // repeated. The failure messages print the path and the query.
    uint64_t seed = 12345;
    // A linear congruential generator that wraps modulo 2 to the 64th. Its low bits repeat after
    // short periods, so the result is taken from bit 33 upwards. n must not be 0.
    auto next = [&seed](size_t n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<size_t>((seed >> 33) % n);
    };
    int charts = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string path = paths[next(std::size(paths))];
        std::string query;
        // From none to five pairs, so the empty query is tried too, and a key may come twice.
        size_t pairs = next(6);
        for (size_t k = 0; k < pairs; ++k) {
            if (!query.empty())
                query += '&';
            query += std::string(keys[next(std::size(keys))]) + "=" + values[next(std::size(values))];
            // About one pair in ten is followed by a run of up to 299 copies of one byte, which
            // may be any value, including zero and bytes that are not valid UTF-8.
            if (next(10) == 0)
                query += std::string(next(300), static_cast<char>(next(256)));
        }
        if (path == "/kaavio.Webhost/charts/big.chart" && ++charts > 60)
            continue; // drawing is the slow part; sixty charts cover its keys
        sim::Response r = router.handle(hosts[next(std::size(hosts))], path, query);
        EXPECT_TRUE(r.status == 200 || r.status == 400 || r.status == 404)
            << path << "?" << query << " -> " << r.status;
        EXPECT_FALSE(r.body.empty()) << path << "?" << query;
    }
}

// ---------------------------------------------------------------- the database's quote refresh

// A database file with one portfolio holding one position for each symbol, and old market texts.
std::string databaseWith(const std::vector<std::string>& symbols)
{
    return databaseFileWithSymbols(symbols, "old time", "old status");
}

using Window = FakeWindow;
using Listener = RecordingListener;

// The file has to be written before connect reads it, and the snapshot in before is taken last, so
// it already contains anything that connecting wrote. The temporary home is declared ahead of the
// database, which makes it exist before the path is formed and go away only after the database.
// conn stays null if the file could not be opened, so tests check it first.
struct OpenDatabase {
    explicit OpenDatabase(const std::vector<std::string>& symbols)
        : db(home.file("Bourselle.db"))
    {
        writeFileBytes(db.path(), databaseWith(symbols));
        conn = db.connect(&window);
        db.addListener(&listener);
        before = readFileBytes(db.path());
    }
    TempHome home;
    BVDatabase db;
    Window window;
    Listener listener;
    BVDatabaseConn* conn = nullptr;
    std::string before;
};

// Takes the market's instruments first and fills up with UNK0, UNK1 and so on, so the list has
// exactly the wanted length however many instruments there are.
std::vector<std::string> manySymbols(const sim::Market& market, size_t count)
{
    std::vector<std::string> symbols;
    for (const sim::Instrument& i : market.instruments())
        if (symbols.size() < count)
            symbols.push_back(i.symbol);
    for (int k = 0; symbols.size() < count; ++k)
        symbols.push_back("UNK" + std::to_string(k));
    return symbols;
}

TEST_F(LocalService, UpdateQuotesOf450SymbolsInThreeBatches)
{
    std::vector<std::string> symbols = manySymbols(server->router().market(), 450);
    OpenDatabase d(symbols);
    ASSERT_NE(nullptr, d.conn);
    ASSERT_EQ(BVDatabase::Ok, d.db.setMarket(d.conn, 28));
    // Setting the market is preparation. The snapshot is taken again and the commands are cleared
    // after it, so the checks below see only what updateQuotes does.
    d.before = readFileBytes(d.db.path());
    d.window.commands.clear();

    RecordingTransport transport;
    WebQuoteService service(settings, &transport);
    ASSERT_EQ(BVDatabase::Ok, d.db.updateQuotes(d.conn, service)) << d.db.lastErrorText();
    // The 450 symbols must go out in three quote requests. The market time is one further request,
    // sent to the country's own site because market 28 is the British one.
    EXPECT_EQ(3, transport.countWith("/d/quotes.csv"));
    EXPECT_EQ(1, transport.countWith("uk.finance.localhost"));
    // However many batches there were, listeners and the window are told once, for the refresh as
    // a whole.
    EXPECT_EQ((std::vector<std::string> { "QuotesUpdated:0:0" }), d.listener.events);
    EXPECT_EQ((std::vector<int32_t> { kCmdQuotesUpdated }), d.window.commands);
    EXPECT_NE(d.before, readFileBytes(d.db.path())) << "file saved";

    std::string time;
    std::string status;
    d.db.getMarketTime(d.conn, time);
    d.db.getMarketStatus(d.conn, status);
    EXPECT_EQ("Mon, Dec 14, 2026, 3:30PM GMT", time);
    EXPECT_EQ(0u, status.find("UK Markets close in 1 hrs 0 mins.  FTSE 100 ")) << status;

    // The saved file holds the new quotes: read it again from disk.
    BVDatabase reread(d.db.path());
    Window w2;
    BVDatabaseConn* c2 = reread.connect(&w2);
    ASSERT_NE(nullptr, c2);
    BVHoldingItemList held;
    ASSERT_EQ(BVDatabase::Ok, reread.getHoldings(c2, 1, true, false, held));
    ASSERT_EQ(450, held.count());
    int known = 0;
    for (int i = 0; i < held.count(); ++i) {
        auto* h = itemAt<BVStockHoldingItem>(held, i);
        if (h->quote->exchange != "N/A") {
            ++known;
            EXPECT_GT(number(h->quote->lastTrade), 0) << h->name;
        } else {
            EXPECT_EQ("N/A", h->quote->lastTrade) << h->name;
        }
    }
    // Each catalogue instrument must have received a real quote and each UNK symbol the N/A line.
    // Comparing the exact number would reveal quotes lost or mixed up between batches.
    EXPECT_EQ(static_cast<int>(std::min<size_t>(450, server->router().market().instruments().size())), known);
}

// reason is the text expected after "Error parsing content"; it stays empty when the server did
// answer but the answer was of no use.
struct FailureCase {
    const char* name;
    FakeHttpServer::Mode mode;
    QByteArray reply;
    const char* reason = "";
};

// Checks that a refresh that fails changes nothing: the file is the same byte for byte, no
// listener or window hears of it, and the market time in memory is still the old one. The name is
// part of each message, because several cases share this function.
void expectFailedUpdate(const char* name, const ServiceSettings& settings, const std::string& expectError)
{
    OpenDatabase d({ "HWF", "PMS", "OMR" });
    // A fatal failure here leaves only this function; the calling test goes on with its next case.
    ASSERT_NE(nullptr, d.conn) << name;
    WebQuoteService service(settings);
    EXPECT_EQ(BVDatabase::Failed, d.db.updateQuotes(d.conn, service)) << name;
    EXPECT_EQ(d.before, readFileBytes(d.db.path())) << name << ": file untouched";
    EXPECT_TRUE(d.listener.events.empty()) << name;
    EXPECT_TRUE(d.window.commands.empty()) << name;
    EXPECT_EQ(expectError, service.errorText()) << name;
    std::string time;
    d.db.getMarketTime(d.conn, time);
    EXPECT_EQ("old time", time) << name;
}

TEST(UpdateQuotesFailures, EachLeavesTheFileAndTellsNobody)
{
    {
        // Lets the system pick a free port and closes it again, which leaves a port number where
        // nothing listens and a connection is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        int port = probe.serverPort();
        probe.close();
        expectFailedUpdate(
            "connection refused", pointingAt(port), "Error parsing content: Connection refused");
    }
    const std::string tags = StockInfoProvider::kTags;
    FailureCase cases[] = {
        { "500 with an HTML body", FakeHttpServer::Mode::Reply,
            FakeHttpServer::response(
                500, "text/html", "<html><body><h1>Internal Server Error</h1></body></html>") },
        { "truncated quote response", FakeHttpServer::Mode::Reply,
            FakeHttpServer::response(
                200, "text/csv", "\"HWF\",\"Harrow &amp; Finch Inc.\",\"NYSE\",2.01B,2.01B,N/A\r\n") },
        { "stalls past the time-out", FakeHttpServer::Mode::Stall, QByteArray(),
            ": The service did not answer in time." },
    };
    for (const FailureCase& c : cases) {
        // A new server for each case, so its mode and reply are set before the first request and
        // nothing is left from the case before.
        FakeHttpServer server;
        server.mode = c.mode;
        server.reply = c.reply;
        // A network failure adds the network's reason; an unusable answer has none to add.
        expectFailedUpdate(
            c.name, pointingAt(server.port(), 300), std::string("Error parsing content") + c.reason);
    }
}

TEST(UpdateQuotesFailures, StalledServerReportsTheFetchErrorFromTheProvider)
{
    FakeHttpServer server;
    server.mode = FakeHttpServer::Mode::Stall;
    server.reply = QByteArray();
    // 300 milliseconds are enough for the time-out to strike while keeping the stalled requests
    // short.
    ServiceSettings s = pointingAt(server.port(), 300);
    StockInfoProvider empty;
    empty.setSettings(s);
    empty.getQuotes({});
    // An empty batch cannot fail on parsing, so the download error shows through.
    EXPECT_FALSE(empty.isError());
    MarketTimeProvider m;
    m.setSettings(s);
    m.fetch();
    EXPECT_TRUE(m.isError());
    KWUpgradeChecker k;
    k.setSettings(s);
    // Any released version is newer than 0.0.0, so false can only come from the failed fetch,
    // which the error text below confirms.
    EXPECT_FALSE(k.checkForNewVersion(k.versionDocumentUrl(), 0, 0, 0));
    EXPECT_EQ("Error fetching resourcehttp://bourselle.localhost:" + std::to_string(server.port())
            + "/bourselle/bvVersion.xml",
        k.errorText());
}

} // namespace
