/*
 * Checks the texts written for prices, changes, percentages and large amounts, running the same
 * values through a simulated and a live form. The two forms agree on ordinary prices and differ at
 * the extremes, where the live form gives small amounts more decimals and very large ones a
 * trillion suffix. Percentages take no form.
 */
#include "tools/market/quote_numbers.h"

#include <gtest/gtest.h>

namespace {

constexpr QuoteNumberForm kSimulated {};
constexpr QuoteNumberForm kLive { true, true };

} // namespace

TEST(QuoteNumbersTest, PricesAndChangesInBothForms)
{
    struct Case {
        const char* name;
        double value;
        const char* simulatedPrice;
        const char* livePrice;
        const char* simulatedChange;
        const char* liveChange;
    };
    // The live form writes prices below one with four decimals, so 0.01 is 0.0100 while 1 is 1.00.
    // For changes the limit is a cent: -0.0023 keeps four decimals, 0.01 is +0.01. Zero stays at
    // two decimals in both, and a change of zero gets a plus.
    const Case cases[] = {
        { "a share price", 123.456, "123.46", "123.46", "+123.46", "+123.46" },
        { "zero", 0, "0.00", "0.00", "+0.00", "+0.00" },
        { "a pence price", 0.1234, "0.12", "0.1234", "+0.12", "+0.12" },
        { "a move under a cent", -0.0023, "-0.00", "-0.0023", "-0.00", "-0.0023" },
        { "a cent exactly", 0.01, "0.01", "0.0100", "+0.01", "+0.01" },
        { "one exactly", 1, "1.00", "1.00", "+1.00", "+1.00" },
        { "a fall", -2.5, "-2.50", "-2.50", "-2.50", "-2.50" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quotePriceText(c.value, kSimulated), c.simulatedPrice) << c.name;
        EXPECT_EQ(quotePriceText(c.value, kLive), c.livePrice) << c.name;
        EXPECT_EQ(quoteChangeText(c.value, kSimulated), c.simulatedChange) << c.name;
        EXPECT_EQ(quoteChangeText(c.value, kLive), c.liveChange) << c.name;
    }
}

TEST(QuoteNumbersTest, PercentChanges)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = { { 1.254, "+1.25%" }, { -0.45, "-0.45%" }, { 0, "+0.00%" } };
    for (const Case& c : cases)
        EXPECT_EQ(quotePercentChangeText(c.value), c.text) << c.value;
}

TEST(QuoteNumbersTest, BigNumbersOnlyTheLiveFormWritesInTrillions)
{
    struct Case {
        const char* name;
        double value;
        const char* simulated;
        const char* live;
    };
    // Without the trillion suffix the simulated form keeps counting in billions, so 1e12 is
    // 1000.00B there and 1.00T live.
    const Case cases[] = {
        { "thousands", 12300, "12.30K", "12.30K" },
        { "millions", 654.17e6, "654.17M", "654.17M" },
        { "billions", 40.23e9, "40.23B", "40.23B" },
        { "just under a trillion", 999.99e9, "999.99B", "999.99B" },
        { "a trillion", 1e12, "1000.00B", "1.00T" },
        { "trillions", 3.67e12, "3670.00B", "3.67T" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quoteBigNumberText(c.value, kSimulated), c.simulated) << c.name;
        EXPECT_EQ(quoteBigNumberText(c.value, kLive), c.live) << c.name;
    }
}
