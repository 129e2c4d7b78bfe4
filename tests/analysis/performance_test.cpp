#include "analysis/performance.h"

#include "analysis/dividends.h"
#include "analysis/holding_currencies_store.h"
#include "analysis/linked_store_fixture.h"
#include "base/messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

int32_t day(const char* iso)
{
    return *parseIsoDay(iso);
}

// Monday 2024-01-08 is day A of the cases.
struct Performance : LinkedStoreTest {
    const int32_t a = day("2024-01-08");

    int32_t buy(
        const std::string& symbol, uint32_t qty, uint32_t priceCents, int32_t on, uint32_t commission = 0)
    {
        BVStockHoldingItem p;
        p.name = symbol;
        p.qty = qty;
        p.buyPricePerShare = priceCents;
        p.buyCommision = commission;
        p.purchaseDate = on == 0 ? 0 : localMidnightOf(on);
        int32_t id = 0;
        EXPECT_EQ(data.db.addStockHolding(data.conn, portfolio, p, id), BVDatabase::Ok);
        return id;
    }
    void sell(int32_t id, uint32_t qty, uint32_t priceCents, uint32_t commission, int32_t on)
    {
        int32_t rest = 0;
        EXPECT_EQ(data.db.sellHolding(data.conn, id, qty, priceCents, commission, localMidnightOf(on), rest),
            BVDatabase::Ok);
    }
    void closes(
        const std::string& symbol, std::map<int32_t, double> byDay, std::vector<MarketEvent> events = {})
    {
        std::vector<DailyClose> held;
        for (const auto& [d, c] : byDay)
            held.push_back({ d, std::llround(c * 1e6) });
        ASSERT_TRUE(store.putHistory(symbol, held, events, std::nullopt).ok());
    }
    void deposit(int32_t on, int64_t cents)
    {
        CashFlow flow { 0, on, cents, "" };
        ASSERT_TRUE(store.addCashFlow(portfolio, flow).ok());
    }
    PerformanceResult compute(std::optional<int32_t> from, int32_t to)
    {
        PerformanceResult out;
        const StoreStatus s = computePerformance(data.db, data.conn, store, portfolio, from, to, out);
        EXPECT_TRUE(s.ok()) << s.reason;
        return out;
    }
    // 10 ACME bought at 100.00 (commission 5.00) on A; closes 101 on A and 110 on A+1, none on
    // A+2; a dividend of 3.00 less 0.50 tax and 0.10 fee paid on A+2; sold at 120.00
    // (commission 2.00) on A+3.
    void trade()
    {
        const int32_t id = buy("ACME", 10, 10000, a, 500);
        closes("ACME", { { a, 101 }, { a + 1, 110 }, { a + 3, 125 } });
        DividendRecord dividend { 0, a + 1, a + 2, 300, 50, 10, "USD" };
        ASSERT_TRUE(store.recordDividend(id, portfolio, dividend, false).ok());
        sell(id, 10, 12000, 200, a + 3);
    }
};

struct Expected {
    int32_t day;
    int64_t value, invested, inflow, outflow;
};

void expectSeries(const PerformanceResult& r, const std::vector<Expected>& expected, const char* name)
{
    ASSERT_EQ(r.series.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
        const PerformanceDay& d = r.series[i];
        const Expected& e = expected[i];
        EXPECT_EQ(d.day, e.day) << name << " row " << i;
        EXPECT_EQ(d.valueCents, e.value) << name << " day " << isoDayText(d.day);
        EXPECT_EQ(d.investedCents, e.invested) << name << " day " << isoDayText(d.day);
        EXPECT_EQ(d.inflowCents, e.inflow) << name << " day " << isoDayText(d.day);
        EXPECT_EQ(d.outflowCents, e.outflow) << name << " day " << isoDayText(d.day);
    }
}

} // namespace

TEST_F(Performance, WithoutDepositsPurchasesAreMoneyPutInAndSalesMoneyTakenOut)
{
    trade();
    const PerformanceResult r = compute(std::nullopt, a + 3);
    EXPECT_FALSE(r.cashFlowsRecorded);
    EXPECT_EQ(r.firstDay, a);
    // The weekend-like gap on A+2 takes the close of A+1; the dividend stays in the value.
    expectSeries(r,
        { { a, 101000, 100500, 100500, 0 }, { a + 1, 110000, 100500, 0, 0 }, { a + 2, 110240, 100500, 0, 0 },
            { a + 3, 240, -19300, 0, 119800 } },
        "trades");
    const PerformanceFigures& f = r.figures;
    EXPECT_EQ(f.fromDay, a);
    EXPECT_EQ(f.days, 4);
    EXPECT_EQ(f.startValueCents, 0);
    EXPECT_EQ(f.endValueCents, 240);
    EXPECT_EQ(f.gainCents, 19540);
    EXPECT_EQ(f.dividendsCents, 240);
    EXPECT_EQ(f.feesCents, 500 + 200 + 10);
    EXPECT_NEAR(f.timeWeighted, 120040.0 / 100500.0 - 1, 1e-12);
    EXPECT_FALSE(f.timeWeightedYearly.has_value()) << "four days are not annualised";
    EXPECT_FALSE(f.internalRate.has_value()) << "19% in three days is beyond 1000% a year";
}

TEST_F(Performance, TheInternalRateOfPurchasesAndSalesIsTheSpreadsheetFigure)
{
    // Paid 10,000 and 5,000, got 2,000 back, paid 3,000, and holds 18,500 at the end.
    const int32_t first = buy("ACME", 100, 10000, day("2020-01-15"));
    buy("ACME", 50, 10000, day("2020-06-30"));
    sell(first, 20, 10000, 0, day("2021-03-10"));
    buy("ACME", 30, 10000, day("2021-11-05"));
    closes("ACME", { { day("2020-01-15"), 100 }, { day("2023-02-28"), 115.625 } });
    const PerformanceResult r = compute(std::nullopt, day("2023-02-28"));
    EXPECT_EQ(r.figures.endValueCents, 1850000);
    ASSERT_TRUE(r.figures.internalRate.has_value());
    EXPECT_NEAR(*r.figures.internalRate, 0.0533117, 1e-6);
    // Only the last day moved: 15.625% over the whole time, a yearly rate over about 3.1 years.
    EXPECT_NEAR(r.figures.timeWeighted, 0.15625, 1e-12);
    ASSERT_TRUE(r.figures.timeWeightedYearly.has_value());
    EXPECT_NEAR(*r.figures.timeWeightedYearly, std::pow(1.15625, 365.0 / r.figures.days) - 1, 1e-12);
}

TEST_F(Performance, WithDepositsTheCashTheyBringIsPartOfTheValue)
{
    deposit(a - 1, 200000);
    trade();
    deposit(a + 3, -50000);
    const PerformanceResult r = compute(std::nullopt, a + 3);
    EXPECT_TRUE(r.cashFlowsRecorded);
    EXPECT_EQ(r.firstDay, a - 1);
    // Ledger: 2,000.00 deposited, 1,005.00 paid, 2.40 of dividend, 1,198.00 from the sale,
    // 500.00 withdrawn.
    expectSeries(r,
        { { a - 1, 200000, 200000, 200000, 0 }, { a, 200500, 200000, 0, 0 }, { a + 1, 209500, 200000, 0, 0 },
            { a + 2, 209740, 200000, 0, 0 }, { a + 3, 169540, 150000, 0, 50000 } },
        "deposits");
    EXPECT_EQ(r.figures.gainCents, 19540) << "the same gain, whatever counts as the flows";
    EXPECT_NEAR(r.figures.timeWeighted, 219540.0 / 200000.0 - 1, 1e-12);
}

TEST_F(Performance, DepositsAndWithdrawalsAloneEarnNothing)
{
    deposit(day("2020-01-02"), 100000);
    deposit(day("2020-06-30"), 50000);
    deposit(day("2021-03-01"), -30000);
    const PerformanceResult r = compute(std::nullopt, day("2021-12-31"));
    EXPECT_EQ(r.figures.timeWeighted, 0.0);
    ASSERT_TRUE(r.figures.timeWeightedYearly.has_value());
    EXPECT_EQ(*r.figures.timeWeightedYearly, 0.0);
    ASSERT_TRUE(r.figures.internalRate.has_value());
    EXPECT_NEAR(*r.figures.internalRate, 0.0, 1e-9);
    EXPECT_EQ(r.figures.gainCents, 0);
    EXPECT_EQ(r.series.back().investedCents, 120000);
}

// Deposit 1,000, buy 10 ACME at 30, withdraw 1,500: the cash goes 800 below zero, and the value
// below zero when ACME closes under 80. The factor of the day the value crossed zero (-1) was
// chained and turned the sign of the return. Those days now break the chain and are named.
TEST_F(Performance, DaysWorthLessThanNothingBreakTheChainAndAreNamed)
{
    deposit(a, 100000);
    buy("ACME", 10, 3000, a);
    deposit(a + 1, -150000);
    closes("ACME", { { a, 30 }, { a + 1, 90 }, { a + 2, 70 }, { a + 3, 75 }, { a + 4, 95 }, { a + 5, 100 } });
    const PerformanceResult r = compute(std::nullopt, a + 6);
    expectSeries(r,
        { { a, 100000, 100000, 100000, 0 }, { a + 1, 10000, -50000, 0, 150000 },
            { a + 2, -10000, -50000, 0, 0 }, { a + 3, -5000, -50000, 0, 0 }, { a + 4, 15000, -50000, 0, 0 },
            { a + 5, 20000, -50000, 0, 0 }, { a + 6, 20000, -50000, 0, 0 } },
        "crossing zero");
    const PerformanceFigures& f = r.figures;
    // 1.6 on A+1 (10,000 + 150,000 out of 100,000), 4/3 on A+5; A+2 ends below zero, A+3 and
    // A+4 start below it.
    EXPECT_NEAR(f.timeWeighted, 17.0 / 15.0, 1e-12);
    EXPECT_EQ(f.unchained, (std::vector<DayRun> { { a + 2, a + 4 } }));
    EXPECT_EQ(unchainedNote(f),
        formatMessage(kMsgPerformanceUnchained, isoDayText(a + 2) + " to " + isoDayText(a + 4)));
    EXPECT_EQ(f.gainCents, 20000 - 100000 + 150000) << "the gain counts every day";

    // A period that starts on a day below zero: its first day breaks the chain too, the close
    // before it only brings the opening value.
    const PerformanceResult later = compute(a + 3, a + 6);
    EXPECT_EQ(later.figures.startValueCents, -10000);
    EXPECT_EQ(later.figures.unchained, (std::vector<DayRun> { { a + 3, a + 4 } }));
    EXPECT_NEAR(later.figures.timeWeighted, 4.0 / 3.0 - 1, 1e-12);
}

TEST(PerformanceNotes, DayRunsAreListedAndTheRestCounted)
{
    const int32_t d = day("2025-03-04");
    const std::vector<DayRun> runs
        = { { d, d + 6 }, { d + 28, d + 28 }, { d + 40, d + 41 }, { d + 50, d + 50 }, { d + 60, d + 60 } };
    EXPECT_EQ(dayRunsText(runs),
        "2025-03-04 to 2025-03-10, 2025-04-01, 2025-04-13 to 2025-04-14, 2025-04-23, 2025-05-03");
    EXPECT_EQ(
        dayRunsText(runs, 3), "2025-03-04 to 2025-03-10, 2025-04-01, 2025-04-13 to 2025-04-14 and 2 more");
    EXPECT_EQ(dayRunsText({}), "");
    EXPECT_EQ(unchainedNote(PerformanceFigures()), "");
}

TEST_F(Performance, APeriodStartsFromTheValueOfTheCloseBeforeIt)
{
    trade();
    const PerformanceResult r = compute(a + 1, a + 3);
    ASSERT_EQ(r.series.size(), 3u);
    const PerformanceFigures& f = r.figures;
    EXPECT_EQ(f.startValueCents, 101000);
    EXPECT_EQ(f.inflowCents, 0);
    EXPECT_EQ(f.outflowCents, 119800);
    EXPECT_EQ(f.gainCents, 240 - 101000 + 119800);
    EXPECT_EQ(f.feesCents, 200 + 10) << "the purchase's commission lies before the period";
    EXPECT_NEAR(f.timeWeighted, 120040.0 / 101000.0 - 1, 1e-12);

    // A period before anything was bought starts at the first day.
    EXPECT_EQ(compute(a - 30, a).figures.fromDay, a);
    EXPECT_TRUE(compute(std::nullopt, a - 1).series.empty());
}

TEST_F(Performance, SplitsPositionsWithoutClosesAndUndatedPositions)
{
    // Closes on the basis after the 2:1 split of A+1 that was not applied to the position: its
    // ten shares are twenty on that basis.
    buy("SPLT", 10, 10000, a);
    closes("SPLT", { { a, 50 }, { a + 1, 55 } }, { { a + 1, MarketEventKind::Split, 0, 1, 2 } });
    // No close at all: valued at what was paid.
    buy("NONE", 4, 2500, a + 1);
    buy("UNDATED", 1, 100, 0);
    const PerformanceResult r = compute(std::nullopt, a + 1);
    expectSeries(
        r, { { a, 100000, 100000, 100000, 0 }, { a + 1, 110000 + 10000, 110000, 10000, 0 } }, "split");
    EXPECT_EQ(r.valuedAtCost, std::vector<std::string> { "NONE" });
    EXPECT_EQ(r.leftOut, 1);
}

TEST(PerformancePeriods, EachPeriodStartsTheDayAfterTheSameDateBefore)
{
    struct Case {
        PerformancePeriod period;
        const char* to;
        const char* from; // "" for none
    };
    const Case cases[] = {
        { PerformancePeriod::ThisYear, "2024-03-15", "2024-01-01" },
        { PerformancePeriod::ThisYear, "2024-01-01", "2024-01-01" },
        { PerformancePeriod::OneYear, "2024-03-15", "2023-03-16" },
        { PerformancePeriod::OneYear, "2024-02-29", "2023-03-01" },
        { PerformancePeriod::ThreeYears, "2024-03-15", "2021-03-16" },
        { PerformancePeriod::FiveYears, "2024-12-31", "2020-01-01" },
        { PerformancePeriod::SinceStart, "2024-03-15", "" },
        { PerformancePeriod::Custom, "2024-03-15", "" },
    };
    for (const Case& c : cases) {
        const std::optional<int32_t> from = periodFromDay(c.period, day(c.to));
        EXPECT_EQ(from ? isoDayText(*from) : std::string(), c.from) << c.to << " period " << int(c.period);
    }
    // A period of one year is long enough to be annualised.
    EXPECT_EQ(day("2024-03-15") - *periodFromDay(PerformancePeriod::OneYear, day("2024-03-15")) + 1, 366);
}

TEST(PerformanceCashFlowCheck, TheFirstThingWrongIsNamedWithItsField)
{
    const int32_t today = day("2025-06-30");
    struct Case {
        const char* name;
        const char* date;
        const char* amount;
        const char* note;
        CashFlowCheck::Field field;
        int64_t cents;
    };
    const Case cases[] = {
        { "deposit", "2025-01-02", "1000", "salary", CashFlowCheck::None, 100000 },
        { "withdrawal", "2025-06-30", "-250.5", "", CashFlowCheck::None, -25050 },
        { "no date", "", "1000", "", CashFlowCheck::Date, 0 },
        { "not a date", "2025-02-30", "1000", "", CashFlowCheck::Date, 0 },
        { "after today", "2025-07-01", "1000", "", CashFlowCheck::Date, 0 },
        { "zero", "2025-01-02", "0", "", CashFlowCheck::Amount, 0 },
        { "not a number", "2025-01-02", "12,5", "", CashFlowCheck::Amount, 0 },
        { "two lines", "2025-01-02", "5", "a\nb", CashFlowCheck::Note, 0 },
    };
    for (const Case& c : cases) {
        const CashFlowCheck check = checkCashFlow(c.date, c.amount, c.note, today);
        EXPECT_EQ(check.field, c.field) << c.name;
        EXPECT_EQ(check.message.empty(), c.field == CashFlowCheck::None) << c.name;
        if (c.field == CashFlowCheck::None) {
            EXPECT_EQ(check.flow.amountCents, c.cents) << c.name;
            EXPECT_EQ(check.flow.note, c.note) << c.name;
        }
    }
    EXPECT_EQ(checkCashFlow("x", "1", "", today).message, formatMessage(kMsgCashFlowBadDate, "x"));
}

// The cash flows' dialog refused "12,5" where the position editor takes the locale's form: with a
// locale both forms pass; without one (the command line) the plain form only.
TEST(PerformanceCashFlowCheck, AmountsInTheLocalesFormWithALocale)
{
    const int32_t today = day("2025-06-30");
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        const char* amount;
        const QLocale* locale;
        int64_t cents; // 0: refused
    } cases[] = {
        { "12,5", &german, 1250 },
        { "12.5", &german, 1250 },
        { "-1.234,56", &german, -123456 },
        { "1.000", &german, 0 }, // one, or a thousand: not guessed
        { "12,5", nullptr, 0 },
        { "12.5", nullptr, 1250 },
    };
    for (const auto& c : cases) {
        const CashFlowCheck check = checkCashFlow("2025-01-02", c.amount, "", today, c.locale);
        EXPECT_EQ(check.flow.amountCents, c.cents) << c.amount << (c.locale ? " in German" : " plain");
        EXPECT_EQ(check.field, c.cents != 0 ? CashFlowCheck::None : CashFlowCheck::Amount)
            << c.amount << (c.locale ? " in German" : " plain");
    }
}

// A portfolio in euros holding dollars: each day's value at that day's rate, the purchase at its
// purchase rate, and a day without a rate counting nothing rather than one to one.
TEST_F(Performance, AmountsInAnotherCurrencyAreCarriedIntoTheBase)
{
    const int32_t id = buy("ACME", 10, 10000, a); // 1,000.00 USD
    closes("ACME", { { a, 100 }, { a + 1, 110 }, { a + 2, 120 } });
    auto book = std::make_shared<StoreRateBook>(store);
    ASSERT_TRUE(store.putExchangeRate("USD", "EUR", a, 0.9).ok());
    ASSERT_TRUE(store.putExchangeRate("USD", "EUR", a + 1, 0.8).ok());
    HoldingCurrencies currencies("EUR");
    currencies.setToday(a + 2);
    currencies.setInstrumentCurrency("ACME", "USD");
    currencies.setRateBook(book);

    PerformanceResult out;
    ASSERT_TRUE(
        computePerformance(data.db, data.conn, store, portfolio, std::nullopt, a + 2, out, &currencies).ok());
    // Bought for 900.00 EUR; 1,100 USD at 0.8; 1,200 USD at the last rate, 0.8, on a day without one.
    expectSeries(out,
        { { a, 90000, 90000, 90000, 0 }, { a + 1, 88000, 90000, 0, 0 }, { a + 2, 96000, 90000, 0, 0 } },
        "converted");
    EXPECT_TRUE(out.withoutRate.empty());

    // A purchase rate the user set is what it cost.
    currencies.setPurchaseRate(id, HoldingRate { "USD", 0.95 });
    currencies.setRateBook(book);
    ASSERT_TRUE(
        computePerformance(data.db, data.conn, store, portfolio, std::nullopt, a + 2, out, &currencies).ok());
    EXPECT_EQ(out.series.front().inflowCents, 95000);
    EXPECT_EQ(out.series.front().valueCents, 90000) << "the value is at the rate of the day";

    // Without any rate the position counts nothing and is named.
    HoldingCurrencies noRates("JPY");
    noRates.setInstrumentCurrency("ACME", "USD");
    noRates.setRateBook(book);
    ASSERT_TRUE(
        computePerformance(data.db, data.conn, store, portfolio, std::nullopt, a + 2, out, &noRates).ok());
    EXPECT_EQ(out.withoutRate, std::vector<std::string> { "ACME" });
    EXPECT_EQ(out.series.back().valueCents, 0);
}
