// The values of a CSV file's cells: text decoding, records, dates in a chosen order and
// numbers with a chosen decimal symbol, read exactly (never through binary floating point).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TextEncoding { Auto, Utf8, Utf16, Windows1252 };
enum class DateOrder { Auto, DayMonthYear, MonthDayYear, YearMonthDay };

// "auto", "utf-8", "utf-16", "windows-1252" and back; nullopt for another name.
const char* encodingName(TextEncoding encoding);
std::optional<TextEncoding> encodingFromName(std::string_view name);
// "auto", "dmy", "mdy", "ymd" and back.
const char* dateOrderName(DateOrder order);
std::optional<DateOrder> dateOrderFromName(std::string_view name);
// "day-month-year" and so on, for messages.
const char* dateOrderWords(DateOrder order);

// The file's bytes as UTF-8. Auto: a byte-order mark says UTF-8 or UTF-16 (little or big
// endian); without one, bytes that are valid UTF-8 are UTF-8 and anything else Windows-1252.
// `used` tells which was read (never Auto). A byte-order mark is dropped.
std::string decodeText(std::string_view bytes, TextEncoding encoding, TextEncoding* used = nullptr);

// One record of a CSV text: its fields and the line it starts on (1 = the first line).
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

// A quoted cell that does not end where a cell can: one quote left open swallows every line
// after it, so the splitting stops there and says where the quote was opened.
struct CsvQuoteFault {
    enum Kind { None, Unclosed, TooManyLines };
    Kind kind = None;
    int line = 0; // the line the quoted cell starts on
};

// The line breaks a quoted cell may hold: a note of a few lines is usual, thousands are a quote
// left open.
constexpr int kMaxQuotedLineBreaks = 50;

// Splits the text after its first `skipLines` lines into records: fields separated by
// `delimiter`, a field in double quotes may hold the delimiter, line breaks and "" for a
// quote; lines end with LF or CR LF. A quoted cell still open at the end of the text, or
// holding more than kMaxQuotedLineBreaks line breaks, ends the records before the one it is
// in and is told through `fault` (when given).
std::vector<CsvRecord> splitRecords(
    std::string_view text, char delimiter, int skipLines, CsvQuoteFault* fault = nullptr);

// Whether `c` can separate cells: tab, or a printable ASCII character that is neither a letter,
// a digit, a blank nor the double quote.
bool isDelimiterAllowed(char c);

// The delimiter among ',', ';', tab and '|' that splits the first record after `skipLines`
// lines (and the ones after it) into the most fields; ',' when none splits anything.
char detectDelimiter(std::string_view text, int skipLines);
// "comma", "semicolon", "tab", "pipe", else the character itself in quotes: for messages.
std::string delimiterWords(char delimiter);

// A date cell: the day counted from 1970-01-01, or nullopt when it is not a date in that
// order. A time after the date (" 11:08:50", "T11:08", ";095853") is ignored; eight digits
// alone are year, month and day in every order; two-digit years are 2000 to 2069 and 1970
// to 1999. A year-first date with dashes is read only in the year-month-day order.
std::optional<int32_t> parseDateCell(std::string_view text, DateOrder order);

// What the date cells of a column settle: the one order a cell proves (a day over 12 in the
// first or second place, a four-digit first part), or Auto when none or more than one is
// proved and some cell could be read both ways. Cells that read the same in every order
// (eight digits, equal day and month) prove nothing and ask nothing.
DateOrder detectDateOrder(const std::vector<std::string_view>& cells);

// An exact decimal number: digits as a whole number and the count of them after the point.
struct Decimal {
    bool negative = false;
    uint64_t digits = 0;
    int scale = 0;
    bool isWhole() const;
    // The text readMoney reads: "-1234.5678".
    std::string plainText() const;
    bool operator==(const Decimal&) const = default;
};

enum class NumberDoubt {
    None,
    // One separator, the decimal symbol, with three digits after it and one to three before:
    // in a file of the other convention it groups thousands ("1.000" may be one thousand).
    ThreeDecimals,
};

// Reads a number cell: blanks, a currency sign ($ € £ ¥) or code (USD), a sign before or after
// the currency, parentheses for a negative amount, grouping by the other separator (point or
// comma, only in groups of three before the decimal symbol), blanks or apostrophes. nullopt for
// anything else; an empty cell is nullopt with `empty` set.
std::optional<Decimal> parseNumberCell(
    std::string_view text, char decimalSymbol, NumberDoubt* doubt = nullptr, bool* empty = nullptr);

// value × multiplier in whole cents by the money rule (readMoney: digits after the second
// decimal are cut off), or nullopt beyond what a record holds.
std::optional<int64_t> centsOf(const Decimal& value, const Decimal& multiplier);
// The same with a multiplier of 1.
std::optional<int64_t> centsOf(const Decimal& value);
// value / divisor in whole cents, cut off like the money rule (a price from a gross amount
// and a quantity).
std::optional<int64_t> centsOfQuotient(const Decimal& value, uint64_t divisor);
