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
        { "GBp", CurrencyUnit { "GBP", 0.01 } },
        { "GBX", CurrencyUnit { "GBP", 0.01 } },
        { "GBP", CurrencyUnit { "GBP", 1.0 } }, // a London ETF quoted in pounds stays in pounds
        { "ZAc", CurrencyUnit { "ZAR", 0.01 } },
        { "ZAC", CurrencyUnit { "ZAR", 0.01 } },
        { "ILA", CurrencyUnit { "ILS", 0.01 } },
        // Minor units in lower or mixed case were once upper-cased into a code of factor 1.
        { "gbx", CurrencyUnit { "GBP", 0.01 } },
        { "Gbx", CurrencyUnit { "GBP", 0.01 } },
        { "zac", CurrencyUnit { "ZAR", 0.01 } },
        { "ila", CurrencyUnit { "ILS", 0.01 } },
        { "gbp", CurrencyUnit { "GBP", 1.0 } }, // only "GBp" is pence
        { "usd", CurrencyUnit { "USD", 1.0 } },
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

TEST(ExchangeRatesTest, AGainInBaseCountsTheRateAsWell)
{
    // Bought 100 at 150 USD when a dollar was 0.965 euro; now 151 USD at 0.941.
    const int64_t cost = *convertCents(100 * 15000, 0.965);
    const int64_t value = *convertCents(100 * 15100, 0.941);
    EXPECT_EQ(cost, 1447500);
    EXPECT_EQ(value, 1420910);
    EXPECT_EQ(value - cost, -26590);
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
