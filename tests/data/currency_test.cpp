#include "data/currency.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string show(const BVCurrency& c)
{
    return std::string(c.negative ? "-" : "+") + std::to_string(c.units) + "." + (c.cents < 10 ? "0" : "")
        + std::to_string(c.cents);
}

} // namespace

TEST(CurrencyTest, ConversionSnapsWholeCentsAndCutsRealFractions)
{
    struct Case {
        double x;
        const char* expected;
    };
    const Case cases[] = {
        // Whole cents whose doubles lie just below them keep their cent.
        { 1.15, "+1.15" }, { 0.29, "+0.29" }, { 2559.95, "+2559.95" },
        { (2550.0 * 100 + 995) / 100, "+2559.95" }, { (36021.0 * 1714 + 975) / 100, "+617409.69" },
        { 1234567.89, "+1234567.89" }, { -20.33, "-20.33" },
        // Real fractions of a cent are still cut toward zero.
        { 2.675, "+2.67" }, // its double is 2.67499999999999982...
        { 12.345 * 3, "+37.03" }, { -3.999, "-3.99" }, { 12.5, "+12.50" },
        { -0.005, "-0.00" }, // the sign is taken before the cut
        { 0.0, "+0.00" },
        // Beyond 32 bits of units.
        { 5768260000.0, "+5768260000.00" },
        { 1e30, "+184467440737095516.15" }, // saturates instead of being undefined
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(BVCurrency::fromDouble(c.x)), c.expected) << c.x;
    EXPECT_EQ(show(BVCurrency::fromDouble(std::nan(""))), "+0.00");
}

TEST(CurrencyTest, Addition)
{
    struct Case {
        BVCurrency a, b;
        const char* expected;
    };
    const Case cases[] = {
        { { 12, 50 }, { 0, 75 }, "+13.25" }, { { 1, 0 }, { 0, 1, true }, "+0.99" },
        { { 0, 1 }, { 1, 0, true }, "-0.99" }, { { 5, 0 }, { 5, 0, true }, "+0.00" },
        { { 5, 0, true }, { 5, 0 }, "+0.00" }, { { 2, 50, true }, { 1, 75, true }, "-4.25" },
        // Different signs are exact, in integers: no cent is lost through a double.
        { { 2559, 95 }, { 2550, 0, true }, "+9.95" }, { { 617409, 69 }, { 0, 70, true }, "+617408.99" },
        { { 0, 29 }, { 1, 15, true }, "-0.86" },
        { { 90071992547409, 93 }, { 0, 1, true }, "+90071992547409.92" }, // beyond a double's cents
        { { 18446744073709551ULL, 15 }, { 18446744073709551ULL, 16, true }, "-0.01" },
        { { 4294967295ULL, 99 }, { 0, 1 }, "+4294967296.00" }, // past 32 bits of units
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

TEST(CurrencyTest, SubtractingANegativeValueAddsItsMagnitude)
{
    // A sale whose commission exceeds its proceeds is a loss: value less that loss is more.
    BVCurrency v = BVCurrency::fromCents(10000);
    v.subtract(BVCurrency(11, 90, true));
    EXPECT_EQ(show(v), "+111.90");
    BVCurrency w(0, 50, true);
    w.subtract(BVCurrency(0, 75, true));
    EXPECT_EQ(show(w), "+0.25");
}

TEST(CurrencyTest, CompareUsesSignedValue)
{
    EXPECT_EQ(BVCurrency(5, 0).compare(BVCurrency(5, 0, true)), 1);
    EXPECT_EQ(BVCurrency(5, 0, true).compare(BVCurrency(5, 0)), -1);
    EXPECT_EQ(BVCurrency(0, 0).compare(BVCurrency(0, 0, true)), 0);
    EXPECT_EQ(BVCurrency(1, 1).compare(BVCurrency(1, 1)), 0);
    EXPECT_EQ(BVCurrency(1, 2).compare(BVCurrency(1, 10)), -1);
    EXPECT_EQ(BVCurrency(4294967296ULL, 0).compare(BVCurrency(4294967295ULL, 99)), 1);
    EXPECT_EQ(BVCurrency(3, 0, true).compare(BVCurrency(2, 99, true)), -1);
}

TEST(CurrencyTest, DecimalTextAndPercentAreExact)
{
    EXPECT_EQ(BVCurrency(0, 5).decimalText(), "0.05");
    EXPECT_EQ(BVCurrency(2559, 95, true).decimalText(), "-2559.95");
    EXPECT_EQ(BVCurrency(18446744073709551ULL, 15).decimalText(), "18446744073709551.15");
    EXPECT_EQ(
        BVCurrency::fromMagnitude(18446744065119617025ULL, false).decimalText(), "184467440651196170.25");
    // Marginable equity: value x percent / 100, cut to the cent.
    EXPECT_EQ(BVCurrency(2559, 95).percentOf(33).decimalText(), "844.78");
    EXPECT_EQ(BVCurrency(0, 29).percentOf(50).decimalText(), "0.14");
    EXPECT_EQ(BVCurrency(10, 0, true).percentOf(50).decimalText(), "-5.00");
    EXPECT_EQ(BVCurrency(184467440737095516ULL, 15).percentOf(100).decimalText(), "184467440737095516.15");
}

TEST(CurrencyTest, WholeCentsKeepsExactQuotesAndCutsRealFractions)
{
    struct Case {
        double cents;
        int64_t expected;
    };
    const Case cases[] = {
        { 149.98 * 100, 14998 }, // 14997.999... in binary
        { 80.10 * 100 * 100, 801000 }, // 100 shares at 80.10
        { 12.345 * 100, 1234 }, // a real fraction of a cent is cut off
        { -0.29 * 100, -29 },
        { 0.999, 0 },
        { 1e16, 0 }, // beyond any real amount
        { 123456.78 * 100 * 1000000, 12345678000000 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(wholeCents(c.cents), c.expected) << c.cents;
    EXPECT_EQ(BVCurrency::fromTotalCents(-1250).compare(BVCurrency(12, 50, true)), 0);
    EXPECT_TRUE(BVCurrency::fromTotalCents(-1250).negative);
}
