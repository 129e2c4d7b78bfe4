#include "data/exchange_rates.h"

#include "testutil/table_rate_book.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(ExchangeRatesTest, SourceCodesReadAsMajorUnits)
{
    const struct {
        const char* source;
        std::optional<CurrencyUnit> unit;
    } cases[] = {
        { "GBp", CurrencyUnit { "GBP", 2 } },
        { "GBX", CurrencyUnit { "GBP", 2 } },
        { "GBP", CurrencyUnit { "GBP", 0 } }, // a London ETF quoted in pounds stays in pounds
        { "ZAc", CurrencyUnit { "ZAR", 2 } },
        { "ZAC", CurrencyUnit { "ZAR", 2 } },
        { "ILA", CurrencyUnit { "ILS", 2 } },
        // Minor units in lower or mixed case were once upper-cased into a code of factor 1.
        { "gbx", CurrencyUnit { "GBP", 2 } },
        { "Gbx", CurrencyUnit { "GBP", 2 } },
        { "zac", CurrencyUnit { "ZAR", 2 } },
        { "ila", CurrencyUnit { "ILS", 2 } },
        { "gbp", CurrencyUnit { "GBP", 0 } }, // only "GBp" is pence
        { "usd", CurrencyUnit { "USD", 0 } },
        { "", std::nullopt },
        { "EURO", std::nullopt },
        { "E1R", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(majorUnitOf(c.source), c.unit) << c.source;
    EXPECT_TRUE(isCurrencyCode("CHF"));
    for (const char* minor : { "GBX", "gbx", "GBp", "ZAC", "ZAc", "ila" })
        EXPECT_TRUE(majorCodeOfMinorUnit(minor).has_value()) << minor;
    EXPECT_EQ(majorCodeOfMinorUnit("zac"), std::optional<std::string>("ZAR"));
    for (const char* major : { "GBP", "gbp", "USD", "ILS", "EURO" })
        EXPECT_EQ(majorCodeOfMinorUnit(major), std::nullopt) << major;
    EXPECT_FALSE(isCurrencyCode("GBp"));
    EXPECT_FALSE(isCurrencyCode("US"));
}

TEST(ExchangeRatesTest, PenceAreHundredthsOfAPound)
{
    TableRateBook book;
    // 1,000 shares at 243.08 pence are 2,430.80 pounds, not 243,080.
    const int64_t pence = 1000 * 24308;
    EXPECT_EQ(convertCents(pence, *crossRate(book, "GBp", "GBP", 0)), 243080);
}

TEST(ExchangeRatesTest, PairsAreCrossedThroughAHeldCurrency)
{
    TableRateBook book;
    book.put("EUR", "GBP", 100, 0.72666);
    book.put("EUR", "USD", 100, 1.0836);
    EXPECT_NEAR(*crossRate(book, "GBX", "USD", 100), 0.0149121, 5e-8);
    EXPECT_NEAR(*crossRate(book, "USD", "GBX", 100), 67.0598, 5e-5);
    EXPECT_NEAR(*crossRate(book, "GBP", "EUR", 100), 1 / 0.72666, 1e-12) << "the inverse of a held pair";
    EXPECT_EQ(crossRate(book, "EUR", "USD", 99), std::nullopt) << "never a rate from a later day";
    EXPECT_EQ(crossRate(book, "EUR", "JPY", 100), std::nullopt) << "no path: no rate, never 1:1";
    EXPECT_EQ(crossRate(book, "JPY", "JPY", 100), 1.0);
}

// The cases above take each step alone; a gain in the base takes them together: a London share
// priced in pence, a base the book holds only the other way round (EUR to GBP), and the rate of
// each day, the purchase day's still in force until a later one is held.
TEST(ExchangeRatesTest, AGainInBaseCountsTheRateOfEachDay)
{
    TableRateBook book;
    book.put("EUR", "GBP", 100, 0.84);
    book.put("EUR", "GBP", 200, 0.86);
    // Bought 1,000 at 243.08 pence on day 150, worth 250.00 pence on day 200.
    const std::optional<double> bought = crossRate(book, "GBX", "EUR", 150);
    const std::optional<double> now = crossRate(book, "GBX", "EUR", 200);
    ASSERT_TRUE(bought && now);
    EXPECT_NEAR(*bought, 0.0119047619, 1e-10) << "0.01 / 0.84, the day-100 rate";
    EXPECT_NEAR(*now, 0.0116279070, 1e-10) << "0.01 / 0.86";
    const std::optional<int64_t> cost = convertCents(1000 * 24308, *bought);
    const std::optional<int64_t> value = convertCents(1000 * 25000, *now);
    EXPECT_EQ(cost, 289381) << "2,893.80952 euros";
    EXPECT_EQ(value, 290698) << "2,906.97674 euros";
    // In pence the share gained 2.8%; in euros only 0.5%, the pound having fallen.
    EXPECT_EQ(*value - *cost, 1317);
}

TEST(ExchangeRatesTest, MinorDigitsCarryAnAmountIntoTheMajorUnit)
{
    EXPECT_EQ(majorUnitOf("GBp")->toMajor(), 0.01);
    EXPECT_EQ(majorUnitOf("EUR")->toMajor(), 1.0);
    const struct {
        int exponent;
        double power;
    } cases[] = { { -6, 1e-6 }, { -2, 0.01 }, { 0, 1.0 }, { 2, 100.0 }, { 6, 1e6 }, { 7, 0.0 }, { -7, 0.0 } };
    for (const auto& c : cases)
        EXPECT_EQ(powerOfTen(c.exponent), c.power) << c.exponent;
}

TEST(ExchangeRatesTest, ConversionRoundsOnceToTheNearestCent)
{
    const struct {
        int64_t cents;
        double rate;
        std::optional<int64_t> result;
    } cases[] = {
        { 1, 0.5, 1 },
        { -1, 0.5, -1 },
        { 3, 0.5, 2 },
        { 100, 0.333, 33 },
        { 0, 7.0, 0 },
        { 100, 0.0, std::nullopt },
        { 100, -1.0, std::nullopt },
        { INT64_MAX, 2.0, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertCents(c.cents, c.rate), c.result) << c.cents << " at " << c.rate;
}

TEST(ExchangeRatesTest, ACheckedAmountIsConvertedIntoTheTargetsCurrency)
{
    const std::optional<Cents> euros = convertAmount(Cents(100, "USD"), 0.333, "EUR");
    ASSERT_TRUE(euros.has_value());
    EXPECT_EQ(euros->value(), 33);
    EXPECT_EQ(euros->currency(), "EUR");
    EXPECT_EQ(convertAmount(Cents(INT64_MAX, "USD"), 2.0, "EUR"), std::nullopt);
    EXPECT_EQ(convertAmount(Cents(100, "USD"), 0.0, "EUR"), std::nullopt);
}
