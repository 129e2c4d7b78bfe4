// The Update's currencies: each quote's currency kept per symbol, the exchange rates of the
// currencies held fetched once per currency and stored, and every failure named without failing
// the quotes. Over loopback against the local finance service, or a source that misbehaves.
#include "base/messages.h"
#include "data/lists.h"
#include "market/quote_currency.h"
#include "market/quote_fields.h"
#include "market/rate_fetch.h"
#include "store/store.h"
#include "tasks/rate_update.h"
#include "tasks/update_cycle.h"
#include "testutil/database_file.h"
#include "testutil/local_service.h"
#include "testutil/recording_transport.h"
#include "testutil/temp_home.h"
#include "view/prefs.h"

#include "base/clock.h"
#include "base/file_handle.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace {

constexpr int32_t kDay = static_cast<int32_t>(LocalFinanceService::kMonday1030 / 86400);

// The database file of `symbols`, connected.
struct HeldDatabase {
    explicit HeldDatabase(const std::vector<std::string>& symbols)
        : db(home.file("Bourselle.db"))
    {
        writeFileBytes(db.path(), databaseFileWithSymbols(symbols));
        conn = db.connect(&window);
        store.open(home.file("Bourselle.sqlite"), StoreAccess::Create);
        prefs.lastUpgradeCheck = LocalFinanceService::kMonday1030; // no version check
    }
    TempHome home;
    BVDatabase db;
    FakeWindow window;
    BVDatabaseConn* conn = nullptr;
    Store store;
    BVGeneralPrefs prefs;
};

// The first `count` stocks of the simulated market whose symbols end with `suffix` ("" for
// those with no suffix).
std::vector<std::string> stocksOf(sim::Market& market, const std::string& suffix, size_t count)
{
    std::vector<std::string> out;
    for (const sim::Instrument& i : market.instruments()) {
        if (out.size() == count)
            break;
        if (i.kind != sim::Kind::Stock)
            continue;
        const size_t dot = i.symbol.find('.');
        const std::string own = dot == std::string::npos ? std::string() : i.symbol.substr(dot);
        if (own == suffix)
            out.push_back(i.symbol);
    }
    return out;
}

// A range source with a scripted answer per symbol; a symbol it has no answer for is unknown.
class ScriptedRates : public IHistorySource {
public:
    struct Answer {
        Result result = Result::Ok;
        PriceRange range;
        std::string error;
    };
    Result fetchRange(
        const std::string& symbol, int32_t, int32_t, PriceRange& out, std::string& error) override
    {
        asked.push_back(symbol);
        auto it = answers.find(symbol);
        if (it == answers.end())
            return Result::UnknownSymbol;
        out = it->second.range;
        error = it->second.error;
        return it->second.result;
    }
    std::map<std::string, Answer> answers;
    std::vector<std::string> asked;
};

PriceRange ratesOf(std::vector<std::pair<int32_t, double>> days, const std::string& currency = "USD")
{
    PriceRange range;
    for (const auto& [day, rate] : days) {
        PriceBar bar;
        bar.day = day;
        bar.open = bar.high = bar.low = bar.close = bar.adjClose = rate;
        range.bars.push_back(bar);
    }
    range.currency = currency;
    return range;
}

} // namespace

TEST(CurrencyUpdate, AnUpdateOf50InstrumentsIn6CurrenciesAsksEachCurrencyPairOnce)
{
    LocalFinanceService service;
    ASSERT_TRUE(service.isRunning());
    sim::Market& market = service.server().router().market();
    std::vector<std::string> symbols;
    const std::pair<const char*, size_t> groups[]
        = { { "", 20 }, { ".L", 10 }, { ".DE", 6 }, { ".TO", 6 }, { ".JO", 2 }, { ".AX", 6 } };
    for (const auto& [suffix, count] : groups) {
        const std::vector<std::string> some = stocksOf(market, suffix, count);
        ASSERT_EQ(some.size(), count) << suffix;
        symbols.insert(symbols.end(), some.begin(), some.end());
    }
    ASSERT_EQ(symbols.size(), 50u);
    HeldDatabase t(symbols);
    ASSERT_NE(t.conn, nullptr);
    ASSERT_TRUE(t.store.isOpen());
    FixedClock clock(LocalFinanceService::kMonday1030);
    RecordingTransport transport;

    // The portfolio's own currencies come on top: CHF is new, EUR and USD are held already.
    const UpdateOutcome outcome = runUpdate(
        t.db, t.conn, t.prefs, service.settings(), clock, &transport, &t.store, { "CHF", "EUR", "USD" });
    ASSERT_TRUE(outcome.ok) << outcome.errorText;
    EXPECT_TRUE(outcome.rateFailures.empty()) << outcome.rateFailures.front().reason;
    EXPECT_TRUE(outcome.unreadableCurrencies.empty());
    EXPECT_EQ(outcome.currencyStoreError, "");

    // One range request per currency other than the dollar, each for the last days.
    std::vector<std::string> ranges;
    for (const std::string& url : transport.urls)
        if (url.find("/history/range?") != std::string::npos)
            ranges.push_back(url.substr(url.find("s=") + 2, url.find('&') - url.find("s=") - 2));
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges,
        (std::vector<std::string> {
            "AUDUSD%3DX", "CADUSD%3DX", "CHFUSD%3DX", "EURUSD%3DX", "GBPUSD%3DX", "ZARUSD%3DX" }));
    EXPECT_EQ(transport.countWith("from=2026-12-04&to=2026-12-14"), 6);

    // Each symbol's currency is kept, in its major unit.
    const std::map<std::string, std::string> expected = { { "", "USD" }, { ".L", "GBP" }, { ".DE", "EUR" },
        { ".TO", "CAD" }, { ".JO", "ZAR" }, { ".AX", "AUD" } };
    for (const std::string& symbol : symbols) {
        const size_t dot = symbol.find('.');
        const std::string suffix = dot == std::string::npos ? std::string() : symbol.substr(dot);
        EXPECT_EQ(t.store.instrumentCurrency(symbol).value_or("none"), expected.at(suffix)) << symbol;
    }

    // Today's rates, and Friday's for Sunday: a pound is worth some dollars, a rand a little.
    const auto pound = t.store.exchangeRate("GBP", "USD", kDay);
    ASSERT_TRUE(pound.has_value());
    EXPECT_GT(*pound, 1.0);
    EXPECT_LT(*pound, 1.6);
    const auto rand = t.store.exchangeRate("ZAR", "USD", kDay - 1);
    ASSERT_TRUE(rand.has_value());
    EXPECT_GT(*rand, 0.03);
    EXPECT_LT(*rand, 0.08);
    EXPECT_EQ(t.store.exchangeRate("ZAR", "USD", kDay - 1), t.store.exchangeRate("ZAR", "USD", kDay - 3));
    EXPECT_FALSE(t.store.exchangeRate("USD", "USD", kDay).has_value());

    // The London quotes arrived in pence and are held in pounds: the simulated line's price
    // with its point moved two places.
    const BVStockInfoItemList& cache = t.db.quoteCache();
    int london = 0;
    for (int i = 0; i < cache.count(); ++i) {
        const StockInfo& quote = *cache.quoteAt(i)->info;
        if (quote.symbol.size() < 2 || quote.symbol.substr(quote.symbol.size() - 2) != ".L")
            continue;
        const std::string simulated = market.quoteLine(quote.symbol, LocalFinanceService::kMonday1030);
        std::vector<std::string> values;
        for (size_t at = 0, next; at <= simulated.size(); at = next + 1) {
            next = simulated.find(',', at);
            if (next == std::string::npos)
                next = simulated.size();
            values.push_back(simulated.substr(at, next - at));
        }
        EXPECT_EQ(values.back(), "\"GBp\"") << quote.symbol;
        EXPECT_EQ(quote.lastTrade, shiftDecimalText(values[static_cast<size_t>(QuoteField::LastTrade)], 2))
            << quote.symbol;
        ++london;
    }
    EXPECT_EQ(london, 10);
}

// Without a store the Update is the quotes alone; a store that may not be written gives its
// reason in the outcome, and the quotes stand.
TEST(CurrencyUpdate, NoStoreOrAReadOnlyStoreNeverFailsTheQuotes)
{
    LocalFinanceService service;
    ASSERT_TRUE(service.isRunning());
    FixedClock clock(LocalFinanceService::kMonday1030);
    {
        HeldDatabase t({ "HWF", "ALH.L" });
        RecordingTransport transport;
        const UpdateOutcome outcome
            = runUpdate(t.db, t.conn, t.prefs, service.settings(), clock, &transport, nullptr, { "EUR" });
        ASSERT_TRUE(outcome.ok);
        EXPECT_EQ(transport.countWith("/history/range"), 0);
        EXPECT_EQ(t.db.quoteCache().quoteAt(1)->info->currency, "GBP");
    }
    {
        HeldDatabase t({ "HWF", "ALH.L" });
        t.store.close();
        ASSERT_TRUE(t.store.open(t.home.file("Bourselle.sqlite"), StoreAccess::Read).ok());
        RecordingTransport transport;
        const UpdateOutcome outcome
            = runUpdate(t.db, t.conn, t.prefs, service.settings(), clock, &transport, &t.store, {});
        ASSERT_TRUE(outcome.ok);
        EXPECT_NE(outcome.currencyStoreError, "");
        ASSERT_EQ(outcome.rateFailures.size(), 1u);
        EXPECT_EQ(outcome.rateFailures[0].currency, "GBP");
        EXPECT_NE(outcome.rateFailures[0].reason.find("the rates could not be stored"), std::string::npos);
        const std::vector<FailureMessage> messages = currencyMessages(outcome);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].text, messageText(kMsgCurrencyStoreFailed));
        EXPECT_EQ(messages[1].text,
            "Bourselle was unable to bring the exchange rates of GBP up to date; the quotes were updated.");
    }
}

// One pair failing costs only its own currency: the others are stored, the failing one keeps
// what the store held, and each failure is named with its reason in the order asked.
TEST(CurrencyUpdate, RatesFailPerCurrencyWithTheirReasons)
{
    TempHome home;
    Store store;
    ASSERT_TRUE(store.open(home.file("Bourselle.sqlite"), StoreAccess::Create).ok());
    ASSERT_TRUE(store.putExchangeRate("GBP", "USD", 100, 1.25).ok());
    ScriptedRates source;
    source.answers["EURUSD=X"]
        = { IHistorySource::Result::Ok, ratesOf({ { 101, 1.08 }, { 104, 1.09 } }), "" };
    source.answers["GBPUSD=X"] = { IHistorySource::Result::Failed, {}, "HTTP 503: service unavailable" };
    source.answers["CHFUSD=X"] = { IHistorySource::Result::Ok, ratesOf({}), "" };
    source.answers["CADUSD=X"] = { IHistorySource::Result::Ok, ratesOf({ { 101, 0.98 } }, "EUR"), "" };
    source.answers["ZARUSD=X"]
        = { IHistorySource::Result::Ok, ratesOf({ { 99, 0.05 }, { 101, 0.055 } }, ""), "" };

    const RateUpdateResult result = fetchAndStoreRates(
        store, source, { "EUR", "GBp", "Pound", "JPY", "CHF", "USD", "CAD", "ZAc", "GBP", "EUR" }, 100, 105);
    EXPECT_EQ(source.asked,
        (std::vector<std::string> {
            "EURUSD=X", "GBPUSD=X", "JPYUSD=X", "CHFUSD=X", "CADUSD=X", "ZARUSD=X" }));
    const std::vector<CurrencyFailure> failures = {
        { "Pound", "\"Pound\" is not a currency code" },
        { "GBP", "GBPUSD=X: HTTP 503: service unavailable" },
        { "JPY", "the finance service has no rate JPYUSD=X" },
        { "CHF", "the finance service gave no rate CHFUSD=X from 1970-04-11 to 1970-04-16" },
        { "CAD", "the finance service gave the rate CADUSD=X in EUR, not in US dollars" },
    };
    EXPECT_EQ(result.failures, failures);
    EXPECT_EQ(result.currencies, (std::vector<std::string> { "EUR", "ZAR" }));
    EXPECT_EQ(result.storedRates, 3); // ZAR's day 99 lies before the days asked

    std::vector<StoredRate> rows;
    ASSERT_TRUE(store.exchangeRates(rows).ok());
    EXPECT_EQ(rows,
        (std::vector<StoredRate> { { "EUR", "USD", 101, 1.08 }, { "EUR", "USD", 104, 1.09 },
            { "GBP", "USD", 100, 1.25 }, { "ZAR", "USD", 101, 0.055 } }));
    // No later day's rate stands in for an earlier one.
    EXPECT_FALSE(store.exchangeRate("EUR", "USD", 100).has_value());
    EXPECT_EQ(store.exchangeRate("EUR", "USD", 103), 1.08);
}

// Rates as implausible as a refused quote (1e-8, 1e300, 1e-300 dollars a euro) were stored and
// poisoned every figure converted with them. They are refused as the quotes are, each named
// with its day and value, and the other days of the currency are still stored.
TEST(CurrencyUpdate, ImplausibleRatesAreRefusedAndNamed)
{
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, double>> answer;
        std::vector<std::pair<int32_t, double>> stored;
        std::vector<std::string> refused;
    } cases[] = {
        { "a hundred-millionth", { { 101, 1.08 }, { 102, 1e-8 }, { 103, 1.09 } },
            { { 101, 1.08 }, { 103, 1.09 } }, { "EURUSD=X on 1970-04-13: 1e-08 is no plausible rate" } },
        { "saturating", { { 101, 1e300 }, { 102, 1.08 } }, { { 102, 1.08 } },
            { "EURUSD=X on 1970-04-12: 1e+300 is no plausible rate" } },
        { "all but zero", { { 101, 1e-300 } }, {},
            { "EURUSD=X on 1970-04-12: 1e-300 is no plausible rate" } },
        { "not a number and below zero",
            { { 101, std::numeric_limits<double>::quiet_NaN() }, { 102, -1.08 }, { 103, 1.08 } },
            { { 103, 1.08 } },
            { "EURUSD=X on 1970-04-12: nan is no plausible rate",
                "EURUSD=X on 1970-04-13: -1.08 is no plausible rate" } },
        { "out of step with the days around it",
            { { 101, 1.08 }, { 102, 1.09 }, { 103, 50.0 }, { 104, 1.07 }, { 105, 1.08 } },
            { { 101, 1.08 }, { 102, 1.09 }, { 104, 1.07 }, { 105, 1.08 } },
            { "EURUSD=X on 1970-04-14: 50 is out of step with the neighbouring days (about 1.08)" } },
        { "a devaluation by half stands",
            { { 101, 0.0028 }, { 102, 0.0028 }, { 103, 0.00125 }, { 104, 0.00124 } },
            { { 101, 0.0028 }, { 102, 0.0028 }, { 103, 0.00125 }, { 104, 0.00124 } }, {} },
    };
    for (const auto& c : cases) {
        TempHome home;
        Store store;
        ASSERT_TRUE(store.open(home.file("Bourselle.sqlite"), StoreAccess::Create).ok());
        ScriptedRates source;
        source.answers["EURUSD=X"] = { IHistorySource::Result::Ok, ratesOf(c.answer), "" };
        const RateUpdateResult result = fetchAndStoreRates(store, source, { "EUR" }, 100, 105);
        std::vector<std::string> refused;
        for (const CurrencyFailure& f : result.refused) {
            EXPECT_EQ(f.currency, "EUR") << c.name;
            refused.push_back(f.reason);
        }
        EXPECT_EQ(refused, c.refused) << c.name;
        std::vector<StoredRate> rows;
        ASSERT_TRUE(store.exchangeRates(rows).ok());
        std::vector<std::pair<int32_t, double>> stored;
        for (const StoredRate& r : rows)
            stored.emplace_back(r.day, r.rate);
        EXPECT_EQ(stored, c.stored) << c.name;
        // Nothing left to store is a failure of the currency, as an empty answer is.
        EXPECT_EQ(result.failures.size(), c.stored.empty() ? 1u : 0u) << c.name;
    }

    UpdateOutcome outcome;
    outcome.refusedRates = { { "EUR", "EURUSD=X on 1970-04-13: 1e-08 is no plausible rate" },
        { "EUR", "EURUSD=X on 1970-04-14: 1e+300 is no plausible rate" },
        { "GBP", "GBPUSD=X on 1970-04-13: 0 is no plausible rate" } };
    const std::vector<FailureMessage> messages = currencyMessages(outcome);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
        "Bourselle refused implausible exchange rates of EUR, GBP; the rates held for those days stay as "
        "they "
        "were.");
    EXPECT_EQ(messages[0].reason,
        "EURUSD=X on 1970-04-13: 1e-08 is no plausible rate\nEURUSD=X on 1970-04-14: 1e+300 is no plausible "
        "rate\nGBPUSD=X on 1970-04-13: 0 is no plausible rate");
}

// A bad range kept by an older version is put right by fetching it again with `replace`: the
// rates held over the days asked go, even on days the new answer leaves out.
TEST(CurrencyUpdate, ARefreshReplacesABadRange)
{
    TempHome home;
    Store store;
    ASSERT_TRUE(store.open(home.file("Bourselle.sqlite"), StoreAccess::Create).ok());
    ASSERT_TRUE(store
                    .putExchangeRates({ { "EUR", "USD", 99, 1.07 }, { "EUR", "USD", 101, 1e-8 },
                        { "EUR", "USD", 102, 1e300 }, { "EUR", "USD", 106, 1.1 } })
                    .ok());
    ScriptedRates source;
    source.answers["EURUSD=X"]
        = { IHistorySource::Result::Ok, ratesOf({ { 101, 1.08 }, { 103, 1.09 } }), "" };
    const RateUpdateResult plain = fetchAndStoreRates(store, source, { "EUR" }, 100, 105);
    EXPECT_EQ(plain.storedRates, 2);
    EXPECT_EQ(store.exchangeRate("EUR", "USD", 102), 1e300) << "without replace, what the answer lacks stays";

    const RateUpdateResult refreshed = fetchAndStoreRates(store, source, { "EUR" }, 100, 105, true);
    EXPECT_EQ(refreshed.storedRates, 2);
    std::vector<StoredRate> rows;
    ASSERT_TRUE(store.exchangeRates(rows).ok());
    EXPECT_EQ(rows,
        (std::vector<StoredRate> { { "EUR", "USD", 99, 1.07 }, { "EUR", "USD", 101, 1.08 },
            { "EUR", "USD", 103, 1.09 }, { "EUR", "USD", 106, 1.1 } }));
}
