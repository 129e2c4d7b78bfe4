// The range request: the program's reader, and both modes of the local finance service over
// loopback (the simulated market, and the live mode answering from a fake of today's sources).
#include "market/history_range.h"
#include "market/rate_fetch.h"

#include "live_fixture.h"
#include "testutil/local_service.h"
#include "tools/market/market_events.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Gives the days since 1970-01-01, the form in which bars and events hold their day, so
// dayOf(1970, 1, 2) is 1. The date is not checked: a day past the end of its month runs on into
// the next, and dayOf(2026, 2, 31) would give 3 March.
int32_t dayOf(int y, unsigned m, unsigned d)
{
    using namespace std::chrono;
    return static_cast<int32_t>(sys_days(year { y } / month { m } / day { d }).time_since_epoch().count());
}

// Builds a new provider for each call, so nothing held in a provider carries over from one fetch
// to the next. A second answer that costs no upstream request must therefore come from the
// service. The reason text is handed out only to callers that pass a string for it.
IHistorySource::Result fetch(const ServiceSettings& settings, const std::string& symbol, int32_t from,
    int32_t to, PriceRange& out, std::string* error = nullptr)
{
    HistoryRangeProvider provider;
    provider.setSettings(settings);
    std::string reason;
    const auto result = provider.fetchRange(symbol, from, to, out, reason);
    if (error)
        *error = reason;
    return result;
}

// Returns the first split in the list, or null when the range has dividends only or no events. The
// pointer leads into range.events, so it holds only while that range lives and is not filled
// again.
const CorporateEvent* findSplit(const PriceRange& range)
{
    for (const CorporateEvent& e : range.events)
        if (e.split)
            return &e;
    return nullptr;
}

// Null means that the day has no bar, as on a weekend, so callers check the pointer before they
// read a price.
const PriceBar* barOn(const PriceRange& range, int32_t day)
{
    for (const PriceBar& b : range.bars)
        if (b.day == day)
            return &b;
    return nullptr;
}

} // namespace

TEST(HistoryRangeParser, ReadsOnlyWholeWellFormedAnswers)
{
    const std::string head = "Date,Open,High,Low,Close,Adj Close,Volume\n";
    const std::string row = "2026-03-02,1,2,0.5,1.5,1.4,100\n";
    // Refused texts expect no bars and no events, even where a good row comes before the fault:
    // the text cut off before the events holds one valid row, yet the range must stay empty. A
    // caller can then never take half an answer for a whole one.
    const struct {
        const char* name;
        std::string text;
        bool ok;
        size_t bars, events;
    } cases[] = {
        { "rows and events",
            head + row + "Date,Event,Value\n2026-03-02,Split,2:1\n2026-02-13,Dividend,0.24\n", true, 1, 2 },
        { "no rows, no events", head + "Date,Event,Value\n", true, 0, 0 },
        { "line ends of CR LF",
            "Date,Open,High,Low,Close,Adj Close,Volume\r\n2026-03-02,1,2,0.5,1.5,1.4,100\r\n"
            "Date,Event,Value\r\n",
            true, 1, 0 },
        { "cut off before the events", head + row, false, 0, 0 },
        { "another header", "Date,Open,High,Low,Close,Volume,Adj Close\n" + row + "Date,Event,Value\n", false,
            0, 0 },
        { "31 February", head + "2026-02-31,1,2,0.5,1.5,1.4,100\nDate,Event,Value\n", false, 0, 0 },
        { "a close of zero", head + "2026-03-02,1,2,0.5,0,1.4,100\nDate,Event,Value\n", false, 0, 0 },
        { "a close that is no number", head + "2026-03-02,1,2,0.5,nan,1.4,100\nDate,Event,Value\n", false, 0,
            0 },
        { "a split of nothing", head + "Date,Event,Value\n2026-03-02,Split,2:0\n", false, 0, 0 },
        { "an event of another kind", head + "Date,Event,Value\n2026-03-02,Merger,1\n", false, 0, 0 },
        { "a negative dividend", head + "Date,Event,Value\n2026-03-02,Dividend,-1\n", false, 0, 0 },
    };
    for (const auto& c : cases) {
        // A new range for each case, so that the counts come from this text alone.
        PriceRange range;
        EXPECT_EQ(parseHistoryRange(c.text, range), c.ok) << c.name;
        EXPECT_EQ(range.bars.size(), c.bars) << c.name;
        EXPECT_EQ(range.events.size(), c.events) << c.name;
    }
    PriceRange range;
    ASSERT_TRUE(parseHistoryRange(cases[0].text, range));
    // The text lists the split of 2 March before the dividend of 13 February, so finding the
    // dividend first shows that the parser sorts the events.
    EXPECT_EQ(range.events[0].day, dayOf(2026, 2, 13)) << "events in day order";
    // "2:1" is read as new shares to old ones: two for each one held before.
    EXPECT_EQ(range.events[1].splitTo, 2);
    EXPECT_EQ(range.events[1].splitFrom, 1);
    EXPECT_DOUBLE_EQ(range.bars[0].close, 1.5);
}

TEST(SimulatedRange, ClosesAreAdjustedForLaterSplitsAndTheCatalogueHasBoth)
{
    LocalFinanceService service; // December 2026
    ASSERT_TRUE(service.isRunning());
    PriceRange acme;
    // The range starts a month before the split of 2 March and ends after it, so it has bars on
    // both sides.
    ASSERT_EQ(fetch(service.settings(), "ACME", dayOf(2026, 2, 2), dayOf(2026, 3, 31), acme),
        IHistorySource::Result::Ok);
    const CorporateEvent* split = findSplit(acme);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->day, dayOf(2026, 3, 2));
    EXPECT_EQ(split->splitTo, 2);
    EXPECT_EQ(split->splitFrom, 1);
    // Split-adjusted like the real sources: no jump of half across the split.
    const PriceBar* before = barOn(acme, dayOf(2026, 2, 27));
    // 27 February 2026 is a Friday and 2 March the Monday after it, so only a weekend lies between
    // these two bars.
    const PriceBar* after = barOn(acme, dayOf(2026, 3, 2));
    ASSERT_TRUE(before && after);
    // Unadjusted closes would give a ratio near 0.5 for a 2:1 split. The bounds 0.8 and 1.25 leave
    // room for an ordinary price move but not for that.
    EXPECT_GT(after->close / before->close, 0.8);
    EXPECT_LT(after->close / before->close, 1.25);
    // Strictly rising days rule out both a wrong order and two bars for the same day.
    for (size_t k = 1; k < acme.bars.size(); ++k)
        EXPECT_LT(acme.bars[k - 1].day, acme.bars[k].day);

    PriceRange dnb;
    ASSERT_EQ(fetch(service.settings(), "DNB", dayOf(2025, 6, 1), dayOf(2025, 6, 30), dnb),
        IHistorySource::Result::Ok);
    ASSERT_NE(findSplit(dnb), nullptr);
    // A reverse split: ten old shares become one, so the pair is the other way round from ACME's 2
    // and 1.
    EXPECT_EQ(findSplit(dnb)->splitTo, 1);
    EXPECT_EQ(findSplit(dnb)->splitFrom, 10);

    // Deterministic: the same answer again.
    PriceRange again;
    ASSERT_EQ(fetch(service.settings(), "ACME", dayOf(2026, 2, 2), dayOf(2026, 3, 31), again),
        IHistorySource::Result::Ok);
    ASSERT_EQ(again.bars.size(), acme.bars.size());
    EXPECT_DOUBLE_EQ(again.bars.back().close, acme.bars.back().close);

    PriceRange none;
    // A symbol the service does not know has a result of its own, apart from Failed below, where
    // no service answers and the reason must not be empty.
    EXPECT_EQ(fetch(service.settings(), "NOSUCH", dayOf(2026, 1, 1), dayOf(2026, 1, 31), none),
        IHistorySource::Result::UnknownSymbol);
    std::string error;
    EXPECT_EQ(fetch(LocalFinanceService::deadSettings(), "ACME", dayOf(2026, 1, 1), dayOf(2026, 1, 31), none,
                  &error),
        IHistorySource::Result::Failed);
    EXPECT_FALSE(error.empty());
}

TEST(SimulatedRange, DividendPayersPayQuarterlyAndTheAdjustedCloseTakesThemOut)
{
    LocalFinanceService service; // Monday 14 December 2026
    // The test reads the market inside the running service to choose its instruments, while the
    // prices and dividends it checks still come through the range request.
    sim::Market& market = service.server().router().market();
    auto dividendsOf = [](const PriceRange& range) {
        std::vector<CorporateEvent> out;
        for (const CorporateEvent& e : range.events)
            if (!e.split)
                out.push_back(e);
        return out;
    };
    int payers = 0;
    for (const sim::Instrument& i : market.instruments()) {
        if (payers == 3)
            break;
        const auto events = sim::corporateEvents(market, i, dayOf(2025, 1, 1), dayOf(2025, 12, 31));
        // Skips instruments without events in 2025 and those whose first event is a split, so each
        // one chosen has at least one dividend.
        if (events.empty() || events.front().split)
            continue;
        ++payers;
        PriceRange year;
        ASSERT_EQ(fetch(service.settings(), i.symbol, dayOf(2025, 1, 1), dayOf(2025, 12, 31), year),
            IHistorySource::Result::Ok);
        // One payment a quarter makes four in a full calendar year.
        EXPECT_EQ(dividendsOf(year).size(), 4u) << i.symbol;
        // Every dividend paid after a day up to today is taken out of its adjusted close: none
        // after the last one.
        PriceRange toToday;
        // The range ends on the service's own today, so the last dividend in it is also the last
        // one that can have been taken out of a close.
        ASSERT_EQ(fetch(service.settings(), i.symbol, dayOf(2026, 1, 1), dayOf(2026, 12, 14), toToday),
            IHistorySource::Result::Ok);
        const std::vector<CorporateEvent> paid = dividendsOf(toToday);
        ASSERT_FALSE(paid.empty()) << i.symbol;
        const PriceBar& first = toToday.bars.front();
        const PriceBar& last = toToday.bars.back();
        EXPECT_LT(first.adjClose, first.close) << i.symbol;
        // If the last bar were older than the last dividend, that dividend would still be taken
        // out of its adjusted close and the two prices would rightly differ.
        if (last.day >= paid.back().day) {
            EXPECT_NEAR(last.adjClose, last.close, 0.0001) << i.symbol;
        }
    }
    // Without this check the test would pass with nothing tested if the market had no dividend
    // payers.
    EXPECT_EQ(payers, 3);
}

TEST(SimulatedRange, DaysNotYetPassedAreNotAnswered)
{
    LocalFinanceService service; // Monday 14 December 2026, markets open
    PriceRange range;
    ASSERT_EQ(fetch(service.settings(), "ACME", dayOf(2026, 12, 1), dayOf(2026, 12, 31), range),
        IHistorySource::Result::Ok);
    ASSERT_FALSE(range.bars.empty());
    // The end of the range is cut to today, and today itself has a bar while the markets are open.
    // Asking beyond it is no error.
    EXPECT_EQ(range.bars.back().day, dayOf(2026, 12, 14));
}

TEST_F(LiveService, RangeIsOneChartRequestWithEventsAndIsKeptOnceOver)
{
    // The hook runs on a thread of the fake server while the test reads the list on its own, so
    // both take this lock.
    std::mutex queryMutex;
    std::vector<std::string> queries;
    // The hook only takes notes: by returning false it leaves the answer to the fake's stored
    // samples.
    upstream.setHook([&](const httplib::Request& req, httplib::Response&) {
        if (req.path.rfind("/v8/finance/chart/AAPL", 0) == 0) {
            std::lock_guard lock(queryMutex);
            queries.push_back(req.get_param_value("interval") + "|" + req.get_param_value("events") + "|"
                + req.get_param_value("period1") + "|" + req.get_param_value("period2"));
        }
        return false;
    });
    PriceRange range;
    std::string error;
    ASSERT_EQ(fetch(settings, "AAPL", dayOf(2020, 8, 31), dayOf(2020, 11, 6), range, &error),
        IHistorySource::Result::Ok)
        << error;
    // One trading day in August, 21 in September (Labor Day is closed), 22 in October and five in
    // November make 49.
    EXPECT_EQ(range.bars.size(), 49u);
    ASSERT_EQ(range.events.size(), 2u);
    EXPECT_TRUE(range.events[0].split);
    // The split falls on the first day asked for and the dividend on the last, so both ends of the
    // range count as inside it.
    EXPECT_EQ(range.events[0].day, dayOf(2020, 8, 31));
    EXPECT_EQ(range.events[0].splitTo, 4);
    EXPECT_EQ(range.events[0].splitFrom, 1);
    EXPECT_FALSE(range.events[1].split);
    EXPECT_EQ(range.events[1].day, dayOf(2020, 11, 6));
    EXPECT_DOUBLE_EQ(range.events[1].amount, 0.205);
    // The close as the source gives it (split-adjusted), the adjusted close beside it.
    EXPECT_NEAR(range.bars[0].close, 129.04, 0.001);
    EXPECT_NEAR(range.bars[0].adjClose, 125.8267, 0.001);
    {
        std::lock_guard lock(queryMutex);
        ASSERT_EQ(queries.size(), 1u);
        // The search starts at index 4 to pass the first bar sign, at index 2, and finds the
        // second at 12. The 13 characters up to there are compared and the two periods are left
        // out.
        EXPECT_EQ(queries[0].substr(0, queries[0].find('|', 4) + 1), "1d|div,split|");
    }
    // A range that is over is answered from the cache the second time.
    PriceRange again;
    ASSERT_EQ(
        fetch(settings, "AAPL", dayOf(2020, 8, 31), dayOf(2020, 11, 6), again), IHistorySource::Result::Ok);
    EXPECT_EQ(again.bars.size(), 49u);
    EXPECT_EQ(upstream.requestsTo("/v8/finance/chart/AAPL"), 1);

    EXPECT_EQ(fetch(settings, "NOSUCH", dayOf(2024, 1, 1), dayOf(2024, 1, 31), again),
        IHistorySource::Result::UnknownSymbol);
}

// In live mode a rate pair is one v8 chart of its "=X" symbol; its currency line says dollars
// and its eight decimals reach the store's rates. A pair the source does not know is named.
TEST_F(LiveService, RatePairsComeFromTheChartOfTheirSymbol)
{
    // Adding 86400 seconds for each step gives the five days from Monday 10 to Friday 14 February.
    const int64_t monday = 1739145600; // 2025-02-10 00:00 UTC
    std::string times, closes;
    const double rates[] = { 1.03125678, 1.0356, 1.0398, 1.0412, 1.04891234 };
    for (int i = 0; i < 5; ++i) {
        times += (i ? "," : "") + std::to_string(monday + i * 86400);
        char rate[32];
        // std::to_string would keep only six decimals and turn 1.03125678 into 1.031257, so the
        // rate is printed with eight.
        std::snprintf(rate, sizeof rate, "%.8f", rates[i]);
        closes += (i ? "," : "") + std::string(rate);
    }
    const std::string body
        = R"({"chart":{"result":[{"meta":{"symbol":"EURUSD=X","currency":"USD","shortName":"EUR/USD",)"
          R"("exchangeName":"CCY","exchangeTimezoneName":"Europe/London","instrumentType":"CURRENCY",)"
          R"("regularMarketPrice":1.04891234,"regularMarketTime":1739570400},"timestamp":[)"
        + times + R"(],"indicators":{"quote":[{"open":[)" + closes + "],\"high\":[" + closes + "],\"low\":["
        + closes + "],\"close\":[" + closes + R"(],"volume":[0,0,0,0,0]}],"adjclose":[{"adjclose":[)" + closes
        + "]}]}}],\"error\":null}}";
    upstream.setChart("EURUSD=X", body);
    // The same chart is stored under the plain and the percent-encoded spelling of "=", so it is
    // found whichever of the two the request path carries.
    upstream.setChart("EURUSD%3DX", body);

    HistoryRangeProvider provider;
    provider.setSettings(settings);
    // USD gets neither a rate nor a failure, since it needs no pair with itself. Three currencies
    // asked for thus give one rate and one failure.
    const RateFetchResult result
        = fetchUsdRates(provider, { "EUR", "USD", "XXX" }, dayOf(2025, 2, 10), dayOf(2025, 2, 14));
    ASSERT_EQ(result.rates.size(), 1u);
    EXPECT_EQ(result.rates[0].currency, "EUR");
    ASSERT_EQ(result.rates[0].days.size(), 5u);
    EXPECT_EQ(result.rates[0].days.front().first, dayOf(2025, 2, 10));
    EXPECT_DOUBLE_EQ(result.rates[0].days.front().second, 1.03125678);
    EXPECT_DOUBLE_EQ(result.rates[0].days.back().second, 1.04891234);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].currency, "XXX");
    EXPECT_EQ(result.failures[0].reason, "the finance service has no rate XXXUSD=X");
    EXPECT_EQ(upstream.requestsTo("/v8/finance/chart/EURUSD"), 1);
}
