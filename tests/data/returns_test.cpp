#include "data/returns.h"

#include "base/civil_date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

int32_t dayOf(int year, unsigned month, unsigned day)
{
    const std::chrono::sys_days days { std::chrono::year { year } / std::chrono::month { month }
        / std::chrono::day { day } };
    return static_cast<int32_t>(days.time_since_epoch().count());
}

TEST(ReturnsTest, InternalRateMatchesTheSpreadsheetFigures)
{
    const std::vector<DatedFlow> oneYear = { { dayOf(2010, 1, 1), -20000 }, { dayOf(2010, 12, 31), 21000 } };
    const auto rate = internalRateOfReturn(oneYear);
    ASSERT_TRUE(rate.has_value());
    EXPECT_NEAR(*rate, 0.05014075, 1e-8);

    const std::vector<DatedFlow> several = {
        { dayOf(2020, 1, 15), -1000000 },
        { dayOf(2020, 6, 30), -500000 },
        { dayOf(2021, 3, 10), 200000 },
        { dayOf(2021, 11, 5), -300000 },
        { dayOf(2023, 2, 28), 1850000 },
    };
    const auto severalRate = internalRateOfReturn(several);
    ASSERT_TRUE(severalRate.has_value());
    EXPECT_NEAR(*severalRate, 0.0533117, 1e-6);
}

TEST(ReturnsTest, InternalRateHasNoValueWithoutARootInRange)
{
    struct Case {
        const char* name;
        std::vector<DatedFlow> flows;
    };
    const Case cases[] = {
        { "no flows", {} },
        { "only payments in", { { 0, -100 }, { 30, -100 } } },
        { "only payments out", { { 0, 100 }, { 30, 100 } } },
        { "everything on one day", { { 5, -100 }, { 5, 120 } } },
        // A hundredfold in a year needs a rate of 99, beyond the searched interval.
        { "beyond the highest rate", { { 0, -100 }, { 365, 10000 } } },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(internalRateOfReturn(c.flows).has_value()) << c.name;
}

TEST(ReturnsTest, InternalRateFindsLossesAndNearTotalLoss)
{
    // Lost 60% in a year, then lost 98% in a year: Newton may overshoot below -1 on the second.
    const std::vector<DatedFlow> loss = { { 0, -10000 }, { 365, 4000 } };
    EXPECT_NEAR(*internalRateOfReturn(loss), -0.6, 1e-9);
    const std::vector<DatedFlow> nearTotal = { { 0, -10000 }, { 365, 200 } };
    EXPECT_NEAR(*internalRateOfReturn(nearTotal), -0.98, 1e-9);
}

TEST(ReturnsTest, DepositsAndWithdrawalsAloneLeaveTheTimeWeightedReturnUnchanged)
{
    // The same prices: +10% on day 2, -5% on day 4; once without flows, once with a deposit
    // and a withdrawal between the moves.
    const std::vector<DailyValue> plain = {
        { 1, 100000, 100000, 0 },
        { 2, 110000, 0, 0 },
        { 3, 110000, 0, 0 },
        { 4, 104500, 0, 0 },
    };
    const std::vector<DailyValue> withFlows = {
        { 1, 100000, 100000, 0 }, { 2, 110000, 0, 0 }, { 3, 160000, 50000, 0 }, // deposit
        { 4, 142000, 0, 10000 }, // -5% on 160,000 is 152,000, less a withdrawal of 10,000
    };
    EXPECT_NEAR(timeWeightedReturn(plain), 0.045, 1e-12);
    EXPECT_NEAR(timeWeightedReturn(withFlows), timeWeightedReturn(plain), 1e-12);
}

TEST(ReturnsTest, TimeWeightedReturnCountsTheFirstDayAndSkipsEmptyDays)
{
    const std::vector<DailyValue> series = {
        { 1, 0, 0, 0 }, // nothing held yet
        { 2, 10200, 10000, 0 }, // bought for 100.00, closes at 102.00
        { 3, 0, 0, 10200 }, // sold everything at the close
        { 4, 0, 0, 0 },
    };
    EXPECT_NEAR(timeWeightedReturn(series), 0.02, 1e-12);
    EXPECT_EQ(timeWeightedReturn({}), 0.0);
}

// A withdrawal larger than the cash left the value below zero; the next day's factor (a start
// above zero, an end below it) was chained and turned the sign of the whole return. Days that
// start at zero or below, or end below zero, now break the chain and are listed.
TEST(ReturnsTest, DaysWorthNothingOrLessBreakTheChainAndAreListed)
{
    struct Case {
        const char* name;
        std::vector<DailyValue> series;
        double expected;
        std::vector<int32_t> unchained;
    };
    const Case cases[] = {
        { "a start above zero, an end below it",
            { { 1, 100000, 100000, 0 }, { 2, 10000, 0, 150000 }, { 3, -10000, 0, 0 }, { 4, -5000, 0, 0 },
                { 5, 15000, 0, 0 }, { 6, 20000, 0, 0 } },
            // 1.6 on day 2 (10,000 + 150,000 out of 100,000), 4/3 on day 6; days 3 to 5 left out.
            1.6 * 4.0 / 3.0 - 1, { 3, 4, 5 } },
        { "a deposit lifts a negative value above zero",
            { { 1, 100000, 100000, 0 }, { 2, -50000, 0, 150000 }, { 3, 60000, 100000, 0 },
                { 4, 66000, 0, 0 } },
            // Day 3 starts at -50,000 + 100,000: chained (1.2), as are days 2 (1.0) and 4 (1.1).
            1.2 * 1.1 - 1, {} },
        { "a total loss ends at zero and stays in the chain",
            { { 1, 100000, 100000, 0 }, { 2, 0, 0, 0 }, { 3, 0, 0, 0 } }, -1.0, { 3 } },
        { "nothing held before the first purchase and after the last sale",
            { { 1, 0, 0, 0 }, { 2, 10200, 10000, 0 }, { 3, 0, 0, 10200 }, { 4, 0, 0, 0 } }, 0.02, { 1, 4 } },
        { "zero start, value from nowhere", { { 1, 0, 0, 0 }, { 2, 500, 0, 0 } }, 0.0, { 1, 2 } },
        { "every day below zero", { { 1, -100, 0, 0 }, { 2, -200, 0, 0 } }, 0.0, { 1, 2 } },
    };
    for (const Case& c : cases) {
        std::vector<int32_t> unchained;
        EXPECT_NEAR(timeWeightedReturn(c.series, &unchained), c.expected, 1e-12) << c.name;
        EXPECT_EQ(unchained, c.unchained) << c.name;
        EXPECT_NEAR(timeWeightedReturn(c.series), c.expected, 1e-12) << c.name << ", without the list";
    }
}

TEST(ReturnsTest, DayRunsJoinConsecutiveDays)
{
    const std::vector<int32_t> none;
    EXPECT_EQ(dayRuns(none), std::vector<DayRun> {});
    const std::vector<int32_t> days = { 1, 2, 3, 7, 9, 10 };
    EXPECT_EQ(dayRuns(days), (std::vector<DayRun> { { 1, 3 }, { 7, 7 }, { 9, 10 } }));
}

TEST(ReturnsTest, AnnualisedOnlyForAYearOrMore)
{
    EXPECT_FALSE(annualisedReturn(0.05, 364).has_value());
    EXPECT_NEAR(*annualisedReturn(0.05, 365), 0.05, 1e-12);
    EXPECT_NEAR(*annualisedReturn(0.21, 730), 0.1, 1e-12);
    EXPECT_FALSE(annualisedReturn(-1.0, 730).has_value());
}

} // namespace
