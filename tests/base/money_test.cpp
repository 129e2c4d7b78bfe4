// Whole cents that refuse to wrap, exact numbers, the money rule of typed amounts and the one
// form that shows an amount.
#include "base/money.h"
#include "base/money_locale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

// The locale is static because the case tables below keep its address; it is built on the first
// call and lives until the program ends.
const QLocale& englishLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

const QLocale& germanLocale()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

// Reduces an amount to its number, so that a refused result compares as nullopt and a failed check
// prints plain integers. The currency is lost on the way, so tests about currencies ask currency()
// as well.
std::optional<int64_t> valueOf(const std::optional<Cents>& cents)
{
    return cents ? std::optional(cents->value()) : std::nullopt;
}

// An Exact counts hundred-millionths: "12.5" holds 1,250,000,000 units. Comparing units checks the
// number itself, apart from how text() writes it.
std::optional<int64_t> unitsOf(const std::optional<Exact>& exact)
{
    return exact ? std::optional(exact->units()) : std::nullopt;
}

} // namespace

TEST(CentsTest, ArithmeticRefusesToWrap)
{
    enum Op { Plus, Minus, Times };
    struct Case {
        const char* name;
        int64_t a;
        Op op;
        int64_t b;
        // nullopt stands for a refused operation, so a wrapped or clamped number fails the case.
        std::optional<int64_t> result;
    };
    // Limits are tried on both sides, the last result that fits and the first that does not.
    // INT64_MAX is odd, so INT64_MAX / 2 times 2 ends at INT64_MAX - 1; with a first factor larger
    // by one the product is 2^63, one past the top.
    const Case cases[] = {
        { "sum", 1250, Plus, -50, 1200 },
        { "difference", 1250, Minus, 1300, -50 },
        { "product", 1999, Times, 3, 5997 },
        { "negative product", -1999, Times, 3, -5997 },
        { "largest sum", INT64_MAX - 1, Plus, 1, INT64_MAX },
        { "sum past the top", INT64_MAX, Plus, 1, std::nullopt },
        { "sum past the bottom", INT64_MIN, Plus, -1, std::nullopt },
        { "smallest difference", INT64_MIN + 1, Minus, 1, INT64_MIN },
        { "difference past the bottom", INT64_MIN, Minus, 1, std::nullopt },
        { "difference past the top", 0, Minus, INT64_MIN, std::nullopt },
        { "product past the top", INT64_MAX / 2 + 1, Times, 2, std::nullopt },
        { "product at the top", INT64_MAX / 2, Times, 2, INT64_MAX - 1 },
        { "product past the bottom", INT64_MIN, Times, -1, std::nullopt },
        // Every two 32-bit stored fields multiply within 64 bits.
        // Two 32-bit stored fields multiplied: 18,446,744,065,119,617,025 does not fit.
        { "largest stored quantity times price", 4294967295LL, Times, 4294967295LL, std::nullopt },
        { "largest stored price times a million shares", 4294967295LL, Times, 1'000'000,
            4'294'967'295'000'000 },
    };
    for (const Case& c : cases) {
        const Cents a(c.a);
        // plus and minus take a second amount, while times takes a bare number as its factor.
        const std::optional<Cents> r = c.op == Plus ? a.plus(Cents(c.b))
            : c.op == Minus                         ? a.minus(Cents(c.b))
                                                    : a.times(c.b);
        EXPECT_EQ(valueOf(r), c.result) << c.name;
    }
    EXPECT_EQ(valueOf(Cents(-5).negated()), 5);
    // The range reaches one further below zero than above it, so INT64_MAX can be negated and
    // INT64_MIN cannot.
    EXPECT_EQ(valueOf(Cents(INT64_MAX).negated()), -INT64_MAX);
    EXPECT_EQ(valueOf(Cents(INT64_MIN).negated()), std::nullopt) << "-INT64_MIN does not exist";
}

TEST(CentsTest, AmountsOfTwoCurrenciesDoNotAdd)
{
    const Cents euros(1000, "EUR");
    const Cents moreEuros(250, "EUR");
    const Cents dollars(1000, "USD");
    // Without a second argument the amount has no currency at all; it does not fall back to a
    // default one that would then clash with dollars.
    const Cents plain(5);
    // The test must stop here if the sum is missing, because the next lines dereference the
    // optional.
    ASSERT_TRUE(euros.plus(moreEuros).has_value());
    EXPECT_EQ(euros.plus(moreEuros)->value(), 1250);
    EXPECT_EQ(euros.plus(moreEuros)->currency(), "EUR");
    // Both amounts are 1000, well inside the range, so the refusal can come from the currencies
    // alone.
    EXPECT_EQ(euros.plus(dollars), std::nullopt);
    EXPECT_EQ(euros.minus(dollars), std::nullopt);
    // An amount without a currency is of the one around it.
    ASSERT_TRUE(plain.plus(dollars).has_value());
    EXPECT_EQ(plain.plus(dollars)->currency(), "USD");
    // The currency comes from the right operand, but the order of the operands still counts: 5 -
    // 1000 = -995.
    EXPECT_EQ(plain.minus(dollars)->value(), -995);
    EXPECT_EQ(euros.times(3)->currency(), "EUR");
    EXPECT_EQ(euros.negated()->currency(), "EUR");
}

// These amounts carry no currency, so the test settles nothing about ordering euros against
// dollars.
TEST(CentsTest, OrderIsTheValue)
{
    EXPECT_LT(Cents(-1), Cents(0));
    EXPECT_GT(Cents(INT64_MAX), Cents(INT64_MAX - 1));
    EXPECT_EQ(Cents(7), Cents(7));
    EXPECT_TRUE(Cents(0).isZero());
    EXPECT_TRUE(Cents(-3).isNegative());
}

TEST(ExactTest, ParseAndWrite)
{
    struct Case {
        const char* text;
        std::optional<int64_t> units;
        const char* written; // the shortest form, when read
    };
    // Reading scales the text by 100,000,000, which puts the top at INT64_MAX units. One side of
    // the point may be empty, as in ".25" and "7.", but a text without a digit is refused. No
    // locale takes part, so a comma is refused too.
    const Case cases[] = {
        { "12.5", 1'250'000'000, "12.5" },
        { "-0.00000001", -1, "-0.00000001" },
        { "3", 300'000'000, "3" },
        { "0.1", 10'000'000, "0.1" },
        { ".25", 25'000'000, "0.25" },
        { "7.", 700'000'000, "7" },
        { "42949672.95", 4'294'967'295'000'000, "42949672.95" },
        { "92233720368.54775807", INT64_MAX, "92233720368.54775807" },
        { "92233720368.54775808", std::nullopt, "" }, // one past the top
        { "1000000000000", std::nullopt, "" },
        { "0.000000001", std::nullopt, "" }, // a ninth place is never cut off
        { "1,5", std::nullopt, "" },
        { "1.2.3", std::nullopt, "" },
        { "-", std::nullopt, "" },
        { "", std::nullopt, "" },
        { "+1", std::nullopt, "" },
    };
    for (const Case& c : cases) {
        const std::optional<Exact> read = Exact::parse(c.text);
        EXPECT_EQ(unitsOf(read), c.units) << '"' << c.text << '"';
        // A refused text has no written form; the empty strings in those rows are placeholders
        // that are not compared.
        if (read) {
            EXPECT_EQ(read->text(), c.written) << '"' << c.text << '"';
        }
    }
}

TEST(ExactTest, ArithmeticIsExactAndRefusesToWrap)
{
    // The star unwraps the optional without a check. That holds for these literals because they
    // have at most eight decimals and lie in range.
    const Exact price = *Exact::parse("149.98");
    const Exact shares = *Exact::parse("2.5");
    // In units this is 14,998,000,000 times 250,000,000, divided once by 100,000,000 to get back
    // to units: 37,495,000,000, which is 374.95.
    EXPECT_EQ(price.times(shares)->text(), "374.95") << "never 374.949999 as a double gives";
    // The same sum in doubles comes to 0.30000000000000004.
    EXPECT_EQ(Exact::parse("0.1")->plus(*Exact::parse("0.2"))->text(), "0.3");
    EXPECT_EQ(Exact::parse("0.3")->minus(*Exact::parse("0.1"))->text(), "0.2");
    // The product keeps eight places, rounded half away from zero.
    EXPECT_EQ(Exact::parse("0.00000001")->times(*Exact::parse("0.5"))->text(), "0.00000001");
    // One unit below zero times 0.5 is minus half a unit, which goes to minus one. Rounding halves
    // upwards would give 0 here and still pass the positive case.
    EXPECT_EQ(Exact::parse("-0.00000001")->times(*Exact::parse("0.5"))->text(), "-0.00000001");
    // 0.49999999 of a unit is less than half, so nothing remains.
    EXPECT_EQ(Exact::parse("0.00000001")->times(*Exact::parse("0.49999999"))->text(), "0");
    // Beyond the range: nothing.
    EXPECT_EQ(unitsOf(Exact::fromUnits(INT64_MAX).plus(Exact::fromUnits(1))), std::nullopt);
    EXPECT_EQ(unitsOf(Exact::fromUnits(INT64_MIN).minus(Exact::fromUnits(1))), std::nullopt);
    // Both factors fit, but their product of 100,000,000,000 lies beyond the largest whole number,
    // 92,233,720,368.
    EXPECT_EQ(unitsOf(Exact::parse("100000")->times(*Exact::parse("1000000"))), std::nullopt);
    // The result fits although the raw product of the units, about 9.2 x 10^26, is far past 64
    // bits. The range therefore has to be judged after scaling back; a 64-bit check on the raw
    // product would refuse this valid case.
    EXPECT_EQ(unitsOf(Exact::parse("92233720368")->times(*Exact::parse("-1"))), -9'223'372'036'800'000'000);
    EXPECT_EQ(unitsOf(Exact::fromWhole(92'233'720'368)), 9'223'372'036'800'000'000);
    // The whole number before it ends 54,775,807 units below the top, and one more whole needs
    // 100,000,000.
    EXPECT_EQ(unitsOf(Exact::fromWhole(92'233'720'369)), std::nullopt);
    EXPECT_EQ(unitsOf(Exact::fromCents(Cents(1250))), 1'250'000'000);
    // One cent is 1,000,000 units, so Cents reach much further than Exact and large amounts have
    // no Exact form.
    EXPECT_EQ(unitsOf(Exact::fromCents(Cents(INT64_MAX))), std::nullopt);
}

TEST(ExactTest, ToWholeCents)
{
    struct Case {
        const char* text;
        int64_t cut;
        int64_t rounded;
    };
    // "12.345" is 1234.5 cents: cutting gives 1234, rounding 1235. Both mirror for negative
    // values, so "-12.345" cuts to -1234, where a floor would give -1235. Rounding looks at the
    // full value: "0.00499999" stays 0 and is not first rounded to 0.005.
    const Case cases[] = {
        { "12.345", 1234, 1235 },
        { "12.3449", 1234, 1234 },
        { "-12.345", -1234, -1235 },
        { "-12.3449", -1234, -1234 },
        { "0.005", 0, 1 },
        { "-0.005", 0, -1 },
        { "0.00499999", 0, 0 },
        { "7", 700, 700 },
    };
    for (const Case& c : cases) {
        const Exact value = *Exact::parse(c.text);
        EXPECT_EQ(value.cutToCents().value(), c.cut) << c.text;
        EXPECT_EQ(value.roundToCents().value(), c.rounded) << c.text;
    }
}

// The windows show amounts as QLocale wrote a two-decimal double before; the exact form gives
// the same text, and stays exact past the 2^53 cents a double holds.
TEST(LocaleMoneyTextTest, TheLocalesForm)
{
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // The C locale writes no group separators, hence 1234.56 without a comma.
    const QLocale c = QLocale::c();
    struct Case {
        const char* name;
        const QLocale* locale;
        int64_t cents;
        const char16_t* text;
    };
    // For -5 cents the whole part is 0 and has no sign of its own, so the minus must come from the
    // amount. INT64_MIN cannot be negated in 64 signed bits, so its digits need another way.
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold.
    const Case cases[] = {
        { "English", &englishLocale(), 123456789, u"1,234,567.89" },
        { "English negative", &englishLocale(), -100025, u"-1,000.25" },
        { "English below one unit", &englishLocale(), -5, u"-0.05" },
        { "English zero", &englishLocale(), 0, u"0.00" },
        { "English one cent", &englishLocale(), 1, u"0.01" },
        { "German", &germanLocale(), -123456, u"-1.234,56" },
        { "French", &french, 123456, u"1\u202f234,56" },
        { "Swedish minus sign", &swedish, -150, u"\u22121,50" },
        { "Arabic digits", &arabic, 123405, u"\u0661\u066c\u0662\u0663\u0664\u066b\u0660\u0665" },
        { "C locale", &c, 123456, u"1234.56" },
        { "past 2^53 cents", &englishLocale(), 9007199254740993, u"90,071,992,547,409.93" },
        { "the largest", &englishLocale(), INT64_MAX, u"92,233,720,368,547,758.07" },
        { "the smallest", &englishLocale(), INT64_MIN, u"-92,233,720,368,547,758.08" },
    };
    // Both sides are turned into UTF-8 strings, which the test library can print when they differ.
    for (const Case& k : cases)
        EXPECT_EQ(localeMoneyText(Cents(k.cents), *k.locale).toStdString(),
            QString::fromUtf16(k.text).toStdString())
            << k.name;
}

TEST(TypedMoneyTest, MoneyRule)
{
    struct Case {
        const char* text;
        bool valid;
        int64_t cents;
    };
    // In doubles 0.29 * 100 is 28.999999999999996, which cuts to 28, so the digits must be read
    // without that detour. The range is checked after the cut: "42949672.959" becomes 4294967295
    // and passes. It goes by value and not by length, as the row with many leading zeros shows.
    const Case cases[] = {
        { "12.50", true, 1250 },
        { " 0.5 ", true, 50 },
        { "12.345", true, 1234 }, // digits past the second decimal are cut off
        { "-1.5", true, -150 },
        // Decimal texts whose doubles lie just below them.
        { "20.33", true, 2033 },
        { "0.29", true, 29 },
        { "1.15", true, 115 },
        { "2559.95", true, 255995 },
        { "360.21", true, 36021 },
        { ".5", true, 50 },
        { "5.", true, 500 },
        { "-.05", true, -5 },
        { "007", true, 700 },
        { "0", true, 0 },
        { "-0", true, 0 },
        { "1.999999999999999999999", true, 199 },
        // One decimal number only.
        { "5.5.5", false, 0 },
        { "1-2", false, 0 },
        { "--1", false, 0 },
        { "-", false, 0 },
        { ".", false, 0 },
        { "-.", false, 0 },
        { "", false, 0 },
        { "   ", false, 0 },
        { "1,000", false, 0 },
        { "12a", false, 0 },
        { "1e5", false, 0 },
        { "+3", false, 0 },
        { "1 000", false, 0 },
        // The stored range.
        { "42949672.95", true, 4294967295LL },
        { "42949672.959", true, 4294967295LL },
        { "-42949672.95", true, -4294967295LL },
        { "42949673", false, 0 },
        { "99999999999999999999", false, 0 },
        { "00000000000000000000001.5", true, 150 },
    };
    for (const Case& c : cases) {
        // The start value differs from every expected result, so a refused text must actively set
        // cents to 0 and not leave it untouched.
        int64_t cents = -7;
        EXPECT_EQ(readMoney(c.text, cents), c.valid) << '"' << c.text << '"';
        EXPECT_EQ(cents, c.cents) << '"' << c.text << '"';
    }
}

// The dialogs take amounts as the lists write them in the user's locale, beside the plain
// form; "1,000" was refused with "Please specify an amount." although the list writes 1,000.00.
TEST(TypedMoneyTest, AmountsInTheUsersNumberForm)
{
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale c = QLocale::c();
    struct Case {
        const char* name;
        // A null locale allows the plain form only.
        const QLocale* locale;
        const char* text;
        bool valid;
        int64_t cents;
    };
    // In German, "1.5" cannot be grouping and reads as plain, while "1.000.000" cannot be plain
    // and reads as grouped. "12.345" fits both, as 1234 or 1234500 cents, and is refused. French
    // accepts an ordinary blank beside the no-break ones.
    const Case cases[] = {
        { "English grouping", &englishLocale(), "1,000", true, 100000 },
        { "English grouping and cents", &englishLocale(), "1,234,567.89", true, 123456789 },
        { "English plain", &englishLocale(), "1000.5", true, 100050 },
        { "English negative grouped", &englishLocale(), "-1,000.25", true, -100025 },
        { "English group of two", &englishLocale(), "1,00", false, 0 },
        { "English group of four", &englishLocale(), "1,0000", false, 0 },
        { "English first group of four", &englishLocale(), "1000,000", false, 0 },
        { "English empty group", &englishLocale(), "1,,000", false, 0 },
        { "English grouping after the point", &englishLocale(), "1.000,5", false, 0 },
        { "English leading separator", &englishLocale(), ",100", false, 0 },
        { "English German form", &englishLocale(), "1.000,00", false, 0 },
        { "German grouping and cents", &germanLocale(), "1.234,56", true, 123456 },
        { "German decimal comma", &germanLocale(), "1234,5", true, 123450 },
        { "German millions", &germanLocale(), "1.000.000", true, 100000000 },
        { "German plain point", &germanLocale(), "1234.56", true, 123456 },
        { "German point before one digit", &germanLocale(), "1.5", true, 150 },
        // "1.000" reads 1 in the plain form and 1000 in German: never taken as 1.
        { "German 1.000 is not guessed", &germanLocale(), "1.000", false, 0 },
        { "German 12.345 is not guessed", &germanLocale(), "12.345", false, 0 },
        { "German misplaced group", &germanLocale(), "10.00,5", false, 0 },
        { "French blank grouping", &french, "1 234,56", true, 123456 },
        { "French no-break space", &french, "1\u00a0234,56", true, 123456 },
        { "French narrow no-break space", &french, "1\u202f234,56", true, 123456 },
        { "French misplaced blank", &french, "12 34", false, 0 },
        { "C locale grouping", &c, "1,000.00", true, 100000 },
        { "no locale: plain only", nullptr, "1,000", false, 0 },
        { "no locale: 1.000 is one", nullptr, "1.000", true, 100 },
        { "beyond a stored amount", &englishLocale(), "42,949,673.00", false, 0 },
        { "letters", &englishLocale(), "1,000abc", false, 0 },
    };
    for (const Case& k : cases) {
        int64_t cents = -7;
        EXPECT_EQ(readTypedMoney(k.text, k.locale, cents), k.valid) << k.name;
        EXPECT_EQ(cents, k.cents) << k.name;
    }
    // The message shows one sample amount twice, in the plain form and as the locale groups it.
    EXPECT_EQ(amountFormMessage(&englishLocale()), "Please write the amount as 1234.56 or 1,234.56.");
    EXPECT_EQ(amountFormMessage(&germanLocale()), "Please write the amount as 1234.56 or 1.234,56.");
}

TEST(TypedMoneyTest, WholeNumbers)
{
    struct Case {
        const char* name;
        const QLocale* locale;
        const char* text;
        bool valid;
        int64_t value;
    };
    // Without decimals "1.000" has one meaning in German, so it is read here although an amount
    // refuses it. Too many digits are no error: twenty nines, more than 64 bits hold, come back as
    // the cap of 1,000,000,000,000,000.
    const Case cases[] = {
        { "digits", nullptr, " 15 ", true, 15 },
        { "a point", nullptr, "1.5", false, 0 },
        { "a point, English", &englishLocale(), "1.5", false, 0 },
        { "trailing letters", nullptr, "15abc", false, 0 },
        { "a sign", nullptr, "-5", false, 0 },
        { "a plus", nullptr, "+5", false, 0 },
        { "English grouping", &englishLocale(), "1,000", true, 1000 },
        { "grouping without a locale", nullptr, "1,000", false, 0 },
        { "English misplaced group", &englishLocale(), "1,00", false, 0 },
        { "German grouping", &germanLocale(), "1.000", true, 1000 },
        { "German decimal comma", &germanLocale(), "1,5", false, 0 },
        { "huge", nullptr, "99999999999999999999", true, 1'000'000'000'000'000LL },
        { "nothing", nullptr, "", false, 0 },
    };
    for (const Case& k : cases) {
        // As with amounts, a refused text must overwrite this with 0.
        int64_t value = -7;
        EXPECT_EQ(readWholeNumber(k.text, k.locale, value), k.valid) << k.name;
        EXPECT_EQ(value, k.value) << k.name;
    }
}
