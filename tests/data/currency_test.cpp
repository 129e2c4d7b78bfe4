#include "data/currency.h"

#include <gtest/gtest.h>

namespace {

std::string show(const BVCurrency& c)
{
    return std::string(c.negative ? "-" : "+") + std::to_string(c.units) + "." + (c.cents < 10 ? "0" : "") +
           std::to_string(c.cents);
}

} // namespace

TEST(CurrencyTest, ConversionTruncates)
{
    struct Case {
        double x;
        const char* expected;
    };
    const Case cases[] = {
        {1.15, "+1.14"}, {0.29, "+0.28"}, {2.675, "+2.67"}, {12.5, "+12.50"},
        {-0.005, "-0.00"}, {0.0, "+0.00"}, {-3.999, "-3.99"}, {1234567.89, "+1234567.88"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(BVCurrency::fromDouble(c.x)), c.expected) << c.x;
}

TEST(CurrencyTest, Addition)
{
    struct Case {
        BVCurrency a, b;
        const char* expected;
    };
    const Case cases[] = {
        {{12, 50}, {0, 75}, "+13.25"},
        {{1, 0}, {0, 1, true}, "+0.99"},
        {{0, 1}, {1, 0, true}, "-0.99"},
        {{5, 0}, {5, 0, true}, "+0.00"},
        {{2, 50, true}, {1, 75, true}, "-4.25"},
    };
    for (const Case& c : cases) {
        BVCurrency sum = c.a;
        sum.add(c.b);
        EXPECT_EQ(show(sum), c.expected) << show(c.a) << " + " << show(c.b);
    }
}

TEST(CurrencyTest, SubtractionAndStoredAmounts)
{
    BVCurrency v = BVCurrency::fromCents(1050);
    EXPECT_EQ(show(v), "+10.50");
    v.subtract(BVCurrency::fromCents(1100));
    EXPECT_EQ(show(v), "-0.50");
    EXPECT_DOUBLE_EQ(v.toDouble(), -0.5);
}

TEST(CurrencyTest, CompareUsesSignedValue)
{
    EXPECT_EQ(BVCurrency(5, 0).compare(BVCurrency(5, 0, true)), 1);
    EXPECT_EQ(BVCurrency(5, 0, true).compare(BVCurrency(5, 0)), -1);
    EXPECT_EQ(BVCurrency(0, 0).compare(BVCurrency(0, 0, true)), 0);
    EXPECT_EQ(BVCurrency(1, 1).compare(BVCurrency(1, 1)), 0);
    EXPECT_EQ(BVCurrency(1, 2).compare(BVCurrency(1, 10)), -1);
}

TEST(CurrencyTest, WholeCentsKeepsExactQuotesAndCutsRealFractions)
{
    struct Case {
        double cents;
        int64_t expected;
    };
    const Case cases[] = {
        {149.98 * 100, 14998},        // 14997.999... in binary
        {80.10 * 100 * 100, 801000},  // 100 shares at 80.10
        {12.345 * 100, 1234},         // a real fraction of a cent is cut off
        {-0.29 * 100, -29},
        {0.999, 0},
        {1e16, 0},                    // beyond any real amount
        {123456.78 * 100 * 1000000, 12345678000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wholeCents(c.cents), c.expected) << c.cents;
    EXPECT_EQ(BVCurrency::fromTotalCents(-1250).compare(BVCurrency(12, 50, true)), 0);
    EXPECT_TRUE(BVCurrency::fromTotalCents(-1250).negative);
}
