// The cells of a CSV file: dates in each order, numbers with each decimal symbol, exact cents,
// text decoding, records and the delimiter.
#include "import/csv_values.h"

#include <QDate>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Turns a day count from 1970-01-01 into ISO text, so 0 gives "1970-01-01". An empty result
// becomes "invalid", which lets the date table state good and refused cells in the same column.
std::string dayText(const std::optional<int32_t>& day)
{
    return day ? QDate(1970, 1, 1).addDays(*day).toString(Qt::ISODate).toStdString() : std::string("invalid");
}

} // namespace

TEST(CsvValuesTest, DatesReadInTheirOrder)
{
    struct Case {
        const char* text;
        DateOrder order;
        const char* expected;
    };
    // The given order is binding: "01/13/2000" read day first has month 13 and fails instead of
    // being swapped. Eight digits are the exception, read as year, month, day under either order
    // tried here. A time after a space, "T" or ";" is dropped, two-digit years 01 and 99 become
    // 2001 and 1999, and a date in 1969 is refused.
    const Case cases[] = {
        { "13/09/01", DateOrder::DayMonthYear, "2001-09-13" },
        { "31-1-2010", DateOrder::DayMonthYear, "2010-01-31" },
        { "01/13/2000", DateOrder::DayMonthYear, "invalid" },
        { "32/01/2000", DateOrder::DayMonthYear, "invalid" },
        { "11-30-2001", DateOrder::MonthDayYear, "2001-11-30" },
        { "2001-11-30", DateOrder::MonthDayYear, "invalid" },
        { "2001-11-30", DateOrder::DayMonthYear, "invalid" },
        { "2001-11-30 11:08:50", DateOrder::YearMonthDay, "2001-11-30" },
        { "2001-11-30T11:08:50", DateOrder::YearMonthDay, "2001-11-30" },
        { "02.01.2024", DateOrder::DayMonthYear, "2024-01-02" },
        { "20220715", DateOrder::DayMonthYear, "2022-07-15" },
        { "20230403;095853", DateOrder::MonthDayYear, "2023-04-03" },
        { "29/02/2023", DateOrder::DayMonthYear, "invalid" },
        { "29/02/2024", DateOrder::DayMonthYear, "2024-02-29" },
        { "1/2/99", DateOrder::MonthDayYear, "1999-01-02" },
        { "", DateOrder::DayMonthYear, "invalid" },
        { "yesterday", DateOrder::DayMonthYear, "invalid" },
        { "12/12", DateOrder::DayMonthYear, "invalid" },
        { "01/01/1969", DateOrder::DayMonthYear, "invalid" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(dayText(parseDateCell(c.text, c.order)), c.expected)
            << c.text << " " << dateOrderName(c.order);
}

TEST(CsvValuesTest, TheDateOrderIsDetectedOnlyWhenAValueOver12SettlesIt)
{
    struct Case {
        const char* name;
        std::vector<std::string_view> cells;
        DateOrder expected;
    };
    // Auto as a result means undecided, either because no value is over 12 or because two cells
    // contradict each other. Cells that read the same in either order, such as "05/05/2020" or
    // eight digits, give YearMonthDay when nothing else is present, yet do not outvote
    // "17/11/2021" in the last case.
    const Case cases[] = {
        { "a day over 12 first", { "01/02/2020", "13/02/2020" }, DateOrder::DayMonthYear },
        { "a day over 12 second", { "01/02/2020", "02/13/2020" }, DateOrder::MonthDayYear },
        { "year first", { "2020-01-02" }, DateOrder::YearMonthDay },
        { "nothing settles it", { "01/02/2020", "03/04/2020" }, DateOrder::Auto },
        { "both proved", { "13/01/2020", "01/13/2020" }, DateOrder::Auto },
        { "eight digits need no order", { "20200102", "20200304" }, DateOrder::YearMonthDay },
        { "equal day and month need no order", { "05/05/2020" }, DateOrder::YearMonthDay },
        { "mixed forms of one order", { "01-09-2021", "17/11/2021", "20220715" }, DateOrder::DayMonthYear },
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectDateOrder(c.cells), c.expected) << c.name;
}

TEST(CsvValuesTest, NumbersReadWithTheirDecimalSymbolIntoWholeCents)
{
    struct Case {
        const char* text;
        char decimal;
        std::optional<int64_t> cents; // nullopt: not a number
        // Set where a single symbol with three digits after it could also have been a thousands
        // separator.
        bool doubt = false;
    };
    // Digits past the cent are cut off, not rounded: "204.3473" gives 20434 and "0.999" gives 99.
    // Thousands groups must have exactly three digits, so "1.5" with a decimal comma is refused,
    // not read as 15. "1.000" is 100000 cents with a decimal comma, but 100 cents and a doubt with
    // a decimal point. The last two rows sit on either side of the largest accepted amount,
    // 4294967295 cents.
    const Case cases[] = {
        { "4.711,98", ',', 471198 },
        { "1.234,56", ',', 123456 },
        { "-1.234,56", ',', -123456 },
        { "1.000", ',', 100000 },
        { "1 234,5", ',', 123450 },
        { "1.5", ',', std::nullopt },
        { "1,000", '.', 100000 },
        { "1.000", '.', 100, true },
        { "298.580", '.', 29858, true },
        { "20.33", '.', 2033 },
        { "204.3473", '.', 20434 },
        { "0.999", '.', 99, true },
        { "$1,505.00", '.', 150500 },
        { "-$1,505.00", '.', -150500 },
        { "$-1,505.00", '.', -150500 },
        { "(1,505.00)", '.', -150500 },
        { "$0.00", '.', 0 },
        { "12.30 EUR", '.', 1230 },
        { "\xE2\x82\xAC 5", '.', 500 },
        { "1,23,456", '.', std::nullopt },
        { "12,3456.7", '.', std::nullopt },
        { "1.2.3", '.', std::nullopt },
        { "abc", '.', std::nullopt },
        { "42949672.95", '.', 4294967295 },
        { "42949672.96", '.', std::nullopt },
    };
    for (const Case& c : cases) {
        NumberDoubt doubt = NumberDoubt::None;
        const std::optional<Decimal> value = parseNumberCell(c.text, c.decimal, &doubt);
        // Both steps can fail, and either failure counts as nullopt in the table, so a row does
        // not tell which one refused the text.
        const std::optional<int64_t> cents = value ? centsOf(*value) : std::nullopt;
        EXPECT_EQ(cents, c.cents) << c.text << " with '" << c.decimal << "'";
        EXPECT_EQ(doubt == NumberDoubt::ThreeDecimals, c.doubt) << c.text;
    }
    // A blank cell gives no number, just like bad text; the separate flag is what tells the two
    // apart.
    bool empty = false;
    EXPECT_FALSE(parseNumberCell("  ", '.', nullptr, &empty));
    EXPECT_TRUE(empty);
}

TEST(CsvValuesTest, APriceMultiplierAndAQuotientStayExact)
{
    const Decimal pence = *parseNumberCell("1234.5", '.');
    // 1234.5 x 0.01 is 12.345, cut to 1234 cents.
    EXPECT_EQ(centsOf(pence, *parseNumberCell("0.01", '.')), 1234);
    EXPECT_EQ(centsOf(*parseNumberCell("0.1", '.'), *parseNumberCell("3", '.')), 30)
        << "0.1 x 3 is 0.30 exactly";
    EXPECT_EQ(centsOf(*parseNumberCell("2.675", '.')), 267);
    // 2001.00 / 1000 is 2.001, cut to 200 cents. The quotient by zero below gives no value.
    EXPECT_EQ(centsOfQuotient(*parseNumberCell("2001.00", '.'), 1000), 200);
    EXPECT_EQ(centsOfQuotient(*parseNumberCell("1230.00", '.'), 10), 12300);
    EXPECT_EQ(centsOfQuotient(*parseNumberCell("1", '.'), 0), std::nullopt);
}

// The value is the digits divided by ten to the power of the last member, with the sign held
// apart: { true, 5, 4 } is -5 / 10000, written "-0.0005". Trailing zeros stay, so zero with two
// decimals is "0.00". The row with the largest unsigned 64-bit number would lose digits if the
// text were made through a double.
TEST(CsvValuesTest, ADecimalWritesItsPlainTextWithALeadingDigit)
{
    const struct {
        Decimal value;
        const char* text;
    } cases[] = {
        { { false, 0, 0 }, "0" },
        { { true, 0, 2 }, "0.00" }, // no sign on a zero
        { { false, 5, 2 }, "0.05" },
        { { true, 5, 4 }, "-0.0005" },
        { { false, 123456, 2 }, "1234.56" },
        { { true, 12345678, 8 }, "-0.12345678" },
        { { false, 18446744073709551615ull, 3 }, "18446744073709551.615" },
        { { false, 7, 0 }, "7" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.plainText(), c.text) << c.text;
}

TEST(CsvValuesTest, TextIsDecodedByItsMarkOrItsBytes)
{
    TextEncoding used = TextEncoding::Auto;
    // The literal is split after the mark because a hex escape takes in as many hex digits as
    // follow, and "Da" would be read as part of it.
    EXPECT_EQ(decodeText("\xEF\xBB\xBF"
                         "Datum;Typ",
                  TextEncoding::Auto, &used),
        "Datum;Typ");
    EXPECT_EQ(used, TextEncoding::Utf8);
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end.
    const std::string utf16le("\xFF\xFE"
                              "G\0\xFC\0",
        6);
    EXPECT_EQ(decodeText(utf16le, TextEncoding::Auto, &used), "G\xC3\xBC");
    EXPECT_EQ(used, TextEncoding::Utf16);
    const std::string utf16be("\xFE\xFF\0G\0\xFC", 6);
    EXPECT_EQ(decodeText(utf16be, TextEncoding::Auto, &used), "G\xC3\xBC");
    // The byte FC cannot occur in UTF-8, so automatic decoding falls back to Windows-1252, where
    // FC is "ü" and 80 is the euro sign.
    EXPECT_EQ(decodeText("Geb\xFChren \x80", TextEncoding::Auto, &used), "Geb\xC3\xBChren \xE2\x82\xAC");
    EXPECT_EQ(used, TextEncoding::Windows1252);
    // The two UTF-8 bytes of "ü" become two separate characters here, because an explicit choice
    // switches detection off.
    EXPECT_EQ(decodeText("Geb\xC3\xBChren", TextEncoding::Windows1252), "Geb\xC3\x83\xC2\xBChren")
        << "a chosen encoding is taken as it is";
}

TEST(CsvValuesTest, SixteenBitTextKeepsASecondMarkAndMarksBrokenCharacters)
{
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::string text;
    };
    // Only the first mark is removed; a second one is kept as the character U+FEFF. The pair D83D
    // DE00 joins into U+1F600, while D800 alone becomes "?" and the "A" after it survives. A
    // leftover single byte is dropped without a "?". Without a mark, chosen UTF-16 is read low
    // byte first.
    const Case cases[] = {
        { "a second mark after the first is text",
            std::string("\xFF\xFE\xFF\xFE"
                        "A\0",
                6),
            TextEncoding::Auto,
            "\xEF\xBB\xBF"
            "A" },
        { "big-endian, a second mark", std::string("\xFE\xFF\xFE\xFF\0A", 6), TextEncoding::Auto,
            "\xEF\xBB\xBF"
            "A" },
        { "a character beyond 16 bits", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), TextEncoding::Auto,
            "\xF0\x9F\x98\x80" },
        { "a surrogate without its partner",
            std::string("\xFF\xFE\x00\xD8"
                        "A\0",
                6),
            TextEncoding::Auto, "?A" },
        { "an odd last byte",
            std::string("\xFF\xFE"
                        "A\0B",
                5),
            TextEncoding::Auto, "A" },
        { "no mark, chosen", std::string("A\0B\0", 4), TextEncoding::Utf16, "AB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeText(c.bytes, c.encoding), c.text) << c.name;
}

TEST(CsvValuesTest, RecordsKeepQuotedDelimitersAndLineBreaksAndTheirLines)
{
    const std::string text = "pre\r\nHead,B\r\n\"a,1\",\"x\"\"y\"\r\n\"two\nlines\",z\r\nlast,";
    const std::vector<CsvRecord> records = splitRecords(text, ',', 1);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].line, 2);
    EXPECT_EQ(records[1].fields, (std::vector<std::string> { "a,1", "x\"y" }));
    EXPECT_EQ(records[2].fields, (std::vector<std::string> { "two\nlines", "z" }));
    EXPECT_EQ(records[3].line, 6);
    EXPECT_EQ(records[3].fields, (std::vector<std::string> { "last", "" }));
}

TEST(CsvValuesTest, AQuoteLeftOpenEndsTheRecordsAndNamesTheLineItOpensOn)
{
    std::string longNote = "H,Note\nx,\"";
    for (int i = 0; i < kMaxQuotedLineBreaks + 1; ++i)
        longNote += "line\n";
    longNote += "\"\n";
    std::string fitting = "H,Note\nx,\"";
    for (int i = 0; i < kMaxQuotedLineBreaks; ++i)
        fitting += "line\n";
    fitting += "\"\ny,z\n";
    struct Case {
        const char* name;
        std::string text;
        int skipLines;
        size_t records; // before the fault
        CsvQuoteFault::Kind kind;
        int line;
    };
    // The record with the faulty quote is not returned, nor is anything after it: in the first
    // case only the header remains, though two further lines follow. Fault lines include the
    // skipped ones, hence 4 in the third case.
    const Case cases[] = {
        { "open to the end", "Date,Note\n2024-01-02,\"open\n2024-01-03,x\n2024-01-04,y\n", 0, 1,
            CsvQuoteFault::Unclosed, 2 },
        { "open in the last line", "Date,Note\n2024-01-02,ok\n2024-01-03,\"open", 0, 2,
            CsvQuoteFault::Unclosed, 3 },
        { "open after skipped lines", "pre\npre\nDate,Note\n\"a,b\n", 2, 1, CsvQuoteFault::Unclosed, 4 },
        { "too many line breaks", longNote, 0, 1, CsvQuoteFault::TooManyLines, 2 },
        { "as many line breaks as allowed", fitting, 0, 3, CsvQuoteFault::None, 0 },
        { "closed quotes", "a,\"b\nc\"\n\"d\"\"\",e\n", 0, 2, CsvQuoteFault::None, 0 },
    };
    for (const Case& c : cases) {
        CsvQuoteFault fault;
        const std::vector<CsvRecord> records = splitRecords(c.text, ',', c.skipLines, &fault);
        EXPECT_EQ(records.size(), c.records) << c.name;
        EXPECT_EQ(fault.kind, c.kind) << c.name;
        EXPECT_EQ(fault.line, c.line) << c.name;
    }
}

TEST(CsvValuesTest, ADelimiterIsOneCharacterThatCannotBePartOfAValue)
{
    struct Case {
        char c;
        bool allowed;
    };
    const Case cases[] = { { ',', true }, { ';', true }, { '\t', true }, { '|', true }, { '^', true },
        { '~', true }, { '"', false }, { 'a', false }, { 'Z', false }, { '7', false }, { ' ', false },
        { '\n', false }, { '\r', false }, { '\0', false }, { '\x80', false } };
    // The cast prints the character as a number from 0 to 255, which keeps line breaks and '\x80'
    // readable in a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(isDelimiterAllowed(c.c), c.allowed) << int(static_cast<unsigned char>(c.c));
}

TEST(CsvValuesTest, TheDelimiterIsTheOneThatSplitsMost)
{
    // The pipe splits both lines into four fields; the comma appears only inside "0,71".
    EXPECT_EQ(detectDelimiter("Trade date|Ticker|Qty|Price\n02/01/2024|VOD.L|100|0,71\n", 0), '|');
    EXPECT_EQ(delimiterWords('|'), "pipe");
    EXPECT_EQ(delimiterWords('^'), "\"^\"");
    EXPECT_EQ(detectDelimiter("a;b;c\n1,5;2;3\n", 0), ';');
    EXPECT_EQ(detectDelimiter("a\tb\n", 0), '\t');
    // The semicolon stands inside quotes and does not count, which leaves the two commas.
    EXPECT_EQ(detectDelimiter("\"a;b\",c,d\n", 0), ',');
    EXPECT_EQ(detectDelimiter("Brokerage\n\nx,y,z\n", 2), ',');
    // Comma is the fallback when no candidate splits the text.
    EXPECT_EQ(detectDelimiter("single\n", 0), ',');
}
