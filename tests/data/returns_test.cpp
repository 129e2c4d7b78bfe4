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

TEST(ReturnsTest, AnnualisedOnlyForAYearOrMore)
{
    EXPECT_FALSE(annualisedReturn(0.05, 364).has_value());
    EXPECT_NEAR(*annualisedReturn(0.05, 365), 0.05, 1e-12);
    EXPECT_NEAR(*annualisedReturn(0.21, 730), 0.1, 1e-12);
    EXPECT_FALSE(annualisedReturn(-1.0, 730).has_value());
}

} // namespace
