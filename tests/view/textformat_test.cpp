/*
 * Pins the exact text that the view's formatting functions produce for numbers, money, signs,
 * durations and dates, and the small string helpers beside them. Most tests walk a local table and
 * stream the input into the failure message, which tells a failing row from its neighbours. Number
 * locales are passed in explicitly, while the time zone and the view locale are process-wide state
 * that tests have to set before they compare.
 */
#include "view/textformat.h"

#include "view_test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(TextFormatTest, IsNumericText)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // A true result does not promise a convertible number: "abc" and "." pass, while "1,234" and
    // "5%" do not. Blanks around the text are allowed, but a blank inside it, a second sign or a
    // sign after a digit is refused, and so is text with nothing but blanks.
    const Case cases[] = {
        { "12.5", true },
        { "  -3.25 ", true },
        { "+7", true },
        { "1.5B", true },
        { "N/A", false },
        { "", false },
        { "   ", false },
        { "1,234", false },
        { "5%", false },
        { "1-2", false },
        { "abc", true },
        { "--1", false },
        { ".", true },
        { "1 2", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNumericText(c.text), c.expected) << "'" << c.text << "'";
}

TEST(TextFormatTest, FormatLocaleNumberInEnglishAndGerman)
{
    struct Case {
        const char* input;
        const char* english;
        const char* german;
    };
    // The inputs are strings because a double would spoil them: the double nearest to 1.005 lies
    // just below it and would round to 1.00, and the 24-digit row exceeds both a double's
    // precision and a 64-bit integer. In "999.995" the carry runs through every digit and adds a
    // fourth integer digit, which brings in a group separator. A negative input that rounds to
    // zero keeps its minus sign.
    const Case cases[] = {
        { "0", "0.00", "0,00" },
        { "1234.5", "1,234.50", "1.234,50" },
        { "-1234.5", "-1,234.50", "-1.234,50" },
        { "1234567.891", "1,234,567.89", "1.234.567,89" },
        // rounding works on the decimal digits, half away from zero
        { "1.005", "1.01", "1,01" },
        { "2.675", "2.68", "2,68" },
        { "-0.005", "-0.01", "-0,01" },
        { "-0.004", "-0.00", "-0,00" },
        { "999.995", "1,000.00", "1.000,00" },
        { "0007.1", "7.10", "7,10" },
        { ".5", "0.50", "0,50" },
        { "5.", "5.00", "5,00" },
        { "123456789012345678901234", "123,456,789,012,345,678,901,234.00",
            "123.456.789.012.345.678.901.234,00" },
        // anything but a plain decimal number gives nothing
        { "N/A", "", "" },
        { "", "", "" },
        { "+5", "", "" },
        { "1,234.5", "", "" },
        { "12a", "", "" },
        { "-", "", "" },
        { " 5", "", "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatLocaleNumber(c.input, englishLocale()), c.english) << "en: '" << c.input << "'";
        EXPECT_EQ(formatLocaleNumber(c.input, germanLocale()), c.german) << "de: '" << c.input << "'";
    }
}

TEST(TextFormatTest, OtherLocalesKeepTheirGroupingButNotTheirDigitsOrMinusSign)
{
    struct Case {
        const char* locale;
        const char* input;
        const char* expected;
    };
    // Each row holds one departure from plain groups of three: en_IN groups by two above the last
    // three digits, and "C" does not group at all. Swedish and Egyptian Arabic rows expect an
    // ASCII minus, and the Arabic one ASCII digits too, although its separators are the locale's
    // own.
    const Case cases[] = {
        { "en_IN", "1234567.5", "12,34,567.50" },
        { "de_CH", "-1234567.5", "-1’234’567.50" },
        { "sv_SE", "-1234.5", "-1 234,50" },
        { "ar_EG", "-1234.5", "-1٬234٫50" },
        { "C", "1234.5", "1234.50" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatLocaleNumber(c.input, QLocale(QString::fromLatin1(c.locale))), c.expected)
            << c.locale;
}

TEST(TextFormatTest, LocaleIntegerAndMoney)
{
    EXPECT_EQ(formatLocaleInteger(0, englishLocale()), "0");
    EXPECT_EQ(formatLocaleInteger(5, englishLocale()), "5");
    EXPECT_EQ(formatLocaleInteger(1234567, englishLocale()), "1,234,567");
    EXPECT_EQ(formatLocaleInteger(1234567, germanLocale()), "1.234.567");
    EXPECT_EQ(formatLocaleInteger(-42, englishLocale()), "-42");
    EXPECT_EQ(formatMoneyCents(0, englishLocale()), "0.00");
    EXPECT_EQ(formatMoneyCents(5, englishLocale()), "0.05");
    EXPECT_EQ(formatMoneyCents(123456, englishLocale()), "1,234.56");
    EXPECT_EQ(formatMoneyCents(123456, germanLocale()), "1.234,56");
    // This is the largest unsigned 32-bit value; read as a signed 32-bit number it would be -1 and
    // come out as a negative cent.
    EXPECT_EQ(formatMoneyCents(4294967295u, englishLocale()), "42,949,672.95");
}

TEST(TextFormatTest, SignedCentsAndSign)
{
    struct Case {
        int64_t cents;
        const char* plain;
        const char* signedText;
    };
    // Amounts between -99 and -1 need care because whole-number division by 100 gives 0 and loses
    // the sign: -50 has 0 units and 50 cents, yet must print "-0.50".
    const Case cases[] = {
        { 0, "0.00", "0.00" },
        { 2, "0.02", "+0.02" },
        { -2, "-0.02", "-0.02" },
        { -50, "-0.50", "-0.50" },
        { -150, "-1.50", "-1.50" },
        { 150, "1.50", "+1.50" },
        { -12345, "-123.45", "-123.45" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatSignedCents(c.cents), c.plain) << c.cents;
        // The sign comes from the number, not from the text: 150 turns "1.50" into "+1.50", zero
        // adds nothing, and a minus already in the text is not doubled.
        EXPECT_EQ(withSign(formatSignedCents(c.cents), double(c.cents)), c.signedText) << c.cents;
    }
    EXPECT_EQ(withSign("5.00%", -1), "-5.00%");
    EXPECT_EQ(withSign("-5.00%", -1), "-5.00%");
    EXPECT_EQ(withSign("", 0), "");
}

TEST(TextFormatTest, Durations)
{
    struct Case {
        int64_t days;
        const char* expected;
    };
    // Units are cut off, not rounded: 20 days are 2 full weeks. The rows at 7, 31 and 365 days are
    // where the next larger unit takes over. Only years carry a second unit: 400 days leave 35
    // after one year, hence "1 yr, 1 mon", while 10 days drop the odd 3.
    const Case cases[] = {
        { 0, "" },
        { 1, "1 day" },
        { 3, "3 days" },
        { 7, "1 wk" },
        { 10, "1 wk" },
        { 20, "2 wks" },
        { 30, "4 wks" },
        { 31, "1 mon" },
        { 45, "1 mon" },
        { 62, "2 mos" },
        { 364, "11 mos" },
        { 365, "1 yr" },
        { 400, "1 yr, 1 mon" },
        { 730, "2 yrs" },
        { 800, "2 yrs, 2 mos" },
        { -5, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDuration(c.days * 86400), c.expected) << c.days << " days";
    EXPECT_EQ(formatDuration(86399), "") << "less than a day";
    EXPECT_EQ(formatDuration(-86400 * 400), "") << "negative";
}

TEST(TextFormatTest, DatesInLocalTime)
{
    // Has to run before the first formatDate call, whose result depends on the process's time
    // zone.
    useNewYorkTime();
    // 2011-03-05 00:00 UTC is the evening before in New York.
    EXPECT_EQ(formatDate(1299283200), "04-Mar-2011");
    EXPECT_EQ(formatDate(newYorkDate(2011, 3, 5)), "05-Mar-2011");
    EXPECT_EQ(formatDate(newYorkDate(1999, 12, 31, 23, 59, 59)), "31-Dec-1999");
    // The local time is packed as year, month, day, hour, minute and second into 14 decimal
    // digits. That is below 2^53, so a double holds it exactly and plain equality works.
    EXPECT_EQ(sortableDate(newYorkDate(2011, 3, 5, 14, 7, 9)), 20110305140709.0);
    EXPECT_EQ(sortableDate(0), 19691231190000.0);
}

TEST(TextFormatTest, FixedFormattingIgnoresTheCLocale)
{
    struct Case {
        double value;
        int width;
        const char* expected;
    };
    // Here the value is already a double, so 2.675, stored slightly below that, gives "2.67",
    // where formatLocaleNumber gives "2.68" from the text. The width never shortens a result:
    // 1234.57 is longer than 4 and stays whole.
    const Case cases[] = {
        { 0.0, 4, "0.00" },
        { 0.5, 4, "0.50" },
        { -0.5, 4, "-0.50" },
        { -0.001, 4, "-0.00" },
        { 1234.567, 4, "1234.57" },
        { 2.675, 4, "2.67" },
        { 3.0, 0, "3.00" },
        { 1e20, 4, "100000000000000000000.00" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFixed(c.value, 2, c.width), c.expected) << c.value;
}

TEST(TextFormatTest, ReplaceDropAndTrim)
{
    EXPECT_EQ(replaceAll("a-0.00 b -0.00", "-0.00", "0.00"), "a0.00 b 0.00");
    // The replacement contains the searched text, so the search must go on behind what it
    // inserted; otherwise it would never end.
    EXPECT_EQ(replaceAll("KK", "K", " K"), " K K");
    EXPECT_EQ(dropLastChars("12,345.00", 3), "12,345");
    EXPECT_EQ(dropLastChars("ab", 3), "");
    EXPECT_EQ(dropLastChars("1\u202f234,00", 3), "1\u202f234");
    // Counts characters, not bytes: the accented letter takes two bytes in UTF-8, and dropping one
    // byte would leave a broken sequence.
    EXPECT_EQ(dropLastChars("x\u00e9", 1), "x");
    EXPECT_EQ(trimBlanks("  a b \t"), "a b");
}

TEST(TextFormatTest, ViewLocaleFollowsTheEnvironmentUnlessSet)
{
    const char* old = std::getenv("LC_ALL");
    // Copied because the setenv call below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    resetViewLocale();
    EXPECT_EQ(formatLocaleNumber("1234.5", viewLocale()), "1.234,50");
    setViewLocale(englishLocale());
    EXPECT_EQ(formatLocaleNumber("1234.5", viewLocale()), "1,234.50");
    resetViewLocale();
    // An unset variable and an empty one are different states, so the null pointer decides which
    // one is restored.
    if (old)
        ::setenv("LC_ALL", saved.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}
