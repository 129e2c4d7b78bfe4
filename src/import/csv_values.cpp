/*
 * Takes the bytes of a CSV file to typed values in steps: decodeText makes UTF-8, splitRecords
 * cuts it into records of text fields, parseDateCell and parseNumberCell read single cells, and
 * the centsOf functions turn decimals into whole cents. Decoding comes first, because the number
 * reader finds currency signs and the no-break space by their UTF-8 bytes. Detection uses the same
 * splitting code as reading: detectDelimiter tries splitRecords on a few lines, and
 * detectDateOrder shares splitDate with parseDateCell. No state is kept between calls, and a cell
 * that does not read comes back as nullopt.
 */
#include "import/csv_values.h"

#include "base/day_date.h"
#include "base/money.h"
#include "base/text.h"

#include <QDate>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>

// encodingFromName compares against these same strings, so changing one here also changes which
// name is read back.
const char* encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Auto:
        return "auto";
    case TextEncoding::Utf8:
        return "utf-8";
    case TextEncoding::Utf16:
        return "utf-16";
    case TextEncoding::Windows1252:
        return "windows-1252";
    }
    return "auto";
}

std::optional<TextEncoding> encodingFromName(std::string_view name)
{
    // An encoding left out of this list would still have a name but could not be read back from
    // it.
    for (TextEncoding e :
        { TextEncoding::Auto, TextEncoding::Utf8, TextEncoding::Utf16, TextEncoding::Windows1252 })
        if (asciiEqualsNoCase(name, encodingName(e)))
            return e;
    return std::nullopt;
}

const char* dateOrderName(DateOrder order)
{
    switch (order) {
    case DateOrder::Auto:
        return "auto";
    case DateOrder::DayMonthYear:
        return "dmy";
    case DateOrder::MonthDayYear:
        return "mdy";
    case DateOrder::YearMonthDay:
        return "ymd";
    }
    return "auto";
}

std::optional<DateOrder> dateOrderFromName(std::string_view name)
{
    // Holds the same rule as the list in encodingFromName: an order has to stand here for its name
    // to be read back.
    for (DateOrder o :
        { DateOrder::Auto, DateOrder::DayMonthYear, DateOrder::MonthDayYear, DateOrder::YearMonthDay })
        if (asciiEqualsNoCase(name, dateOrderName(o)))
            return o;
    return std::nullopt;
}

const char* dateOrderWords(DateOrder order)
{
    switch (order) {
    case DateOrder::DayMonthYear:
        return "day-month-year";
    case DateOrder::MonthDayYear:
        return "month-day-year";
    case DateOrder::YearMonthDay:
        return "year-month-day";
    case DateOrder::Auto:
        break;
    }
    return "not yet chosen";
}

// ---- text

namespace {

// The characters of Windows-1252 at 0x80 to 0x9F (0 where it has none); the rest is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
    0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

std::string fromWindows1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char b : bytes) {
        // Where char is signed, bytes from 0x80 up are negative; the cast makes the range test and
        // the table index work on 0 to 255.
        const auto byte = static_cast<unsigned char>(b);
        // Only 0x80 to 0x9F go through the table: 0x81 finds 0 there and becomes U+FFFD. Outside
        // that range the byte is its own code point, so 0xE9 becomes U+00E9.
        if (byte >= 0x80 && byte < 0xA0)
            appendUtf8(out, kWindows1252High[byte - 0x80] ? kWindows1252High[byte - 0x80] : char32_t(0xFFFD));
        else
            appendUtf8(out, byte);
    }
    return out;
}

// The byte-order mark is gone already: a U+FEFF left at the start is text. An odd last byte is
// no character; a surrogate without its partner becomes "?".
std::string fromUtf16(std::string_view bytes, bool bigEndian)
{
    QStringDecoder decoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const std::string_view units = bytes.substr(0, bytes.size() / 2 * 2);
    const QString text = decoder(QByteArrayView(units.data(), static_cast<qsizetype>(units.size())));
    return text.toStdString();
}

} // namespace

std::string decodeText(std::string_view bytes, TextEncoding encoding, TextEncoding* used)
{
    const bool utf8Mark = bytes.substr(0, 3) == "\xEF\xBB\xBF";
    const bool littleMark = bytes.substr(0, 2) == "\xFF\xFE";
    const bool bigMark = bytes.substr(0, 2) == "\xFE\xFF";
    // The marks are tested before the UTF-8 check because 0xFF and 0xFE cannot occur in valid
    // UTF-8: marked UTF-16 would otherwise be taken for Windows-1252.
    if (encoding == TextEncoding::Auto) {
        if (utf8Mark)
            encoding = TextEncoding::Utf8;
        else if (littleMark || bigMark)
            encoding = TextEncoding::Utf16;
        else
            encoding = isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    }
    // Set after Auto has been resolved, so the caller learns the encoding that was read.
    if (used)
        *used = encoding;
    switch (encoding) {
    case TextEncoding::Utf16:
        // A mark decides the byte order even when the caller chose UTF-16 explicitly; without one
        // the bytes are read as little endian.
        if (littleMark || bigMark)
            return fromUtf16(bytes.substr(2), bigMark);
        return fromUtf16(bytes, false);
    case TextEncoding::Windows1252:
        return fromWindows1252(bytes);
    default:
        // Bytes that are not UTF-8 become U+FFFD, so every text taken from the file is valid.
        return QString::fromUtf8(utf8Mark ? bytes.substr(3) : bytes).toStdString();
    }
}

namespace {

// Returns the offset just past the skipped lines, or the text's size when it has fewer. Plain line
// feeds are counted and quotes mean nothing here, so a preamble with a stray quote can be skipped.
size_t afterSkippedLines(std::string_view text, int skipLines)
{
    size_t at = 0;
    for (int i = 0; i < skipLines && at < text.size(); ++i) {
        const size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return at;
}

} // namespace

// Walks the text once, character by character, with `quoted` telling whether delimiters and line
// feeds are text or structure. A record is added only when it is complete, so on a fault the
// caller gets the records before it.
std::vector<CsvRecord> splitRecords(
    std::string_view text, char delimiter, int skipLines, CsvQuoteFault* fault)
{
    std::vector<CsvRecord> records;
    if (fault)
        *fault = {};
    size_t i = afterSkippedLines(text, skipLines);
    int line = skipLines + 1;
    // Text ending in a line feed gives no extra record, because nothing is left to read; a blank
    // line in between gives a record with one empty field.
    while (i < text.size()) {
        CsvRecord record;
        record.line = line;
        std::string field;
        // `wasQuoted` stays set until the next delimiter, so a cell opens quotes once: in `"" "x"`
        // the later quotes are text, although the field is still blank when they come.
        bool quoted = false, wasQuoted = false;
        int quoteLine = 0, quotedBreaks = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                if (c == '"') {
                    // A doubled quote stands for one: the first is stored and the second stepped
                    // over, so it cannot close the cell.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n') {
                        ++line;
                        // The 50th line break is still accepted and the 51st stops the splitting.
                        // The unfinished record is dropped, and the fault names the line of the
                        // opening quote, not the line reached.
                        if (++quotedBreaks > kMaxQuotedLineBreaks) {
                            if (fault)
                                *fault = { CsvQuoteFault::TooManyLines, quoteLine };
                            return records;
                        }
                    }
                    field += c;
                }
                continue;
            }
            // A quote opens a cell only at its start, blanks before it allowed and dropped.
            // Further in it is plain text, so `5" pipe` keeps its quote.
            if (c == '"' && (field.empty() || trimBlanks(field).empty()) && !wasQuoted) {
                field.clear();
                quoted = wasQuoted = true;
                quoteLine = line;
                quotedBreaks = 0;
            } else if (c == delimiter) {
                record.fields.push_back(std::move(field));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // field is gathered.
                field.clear();
                wasQuoted = false;
            } else if (c == '\n') {
                // `break` skips the loop's own increment. Without this step the next record would
                // begin on the same line feed and the outer loop would never advance.
                ++i;
                break;
            } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                // the line feed ends the record
            } else {
                field += c;
            }
        }
        if (quoted) {
            if (fault)
                *fault = { CsvQuoteFault::Unclosed, quoteLine };
            return records;
        }
        // The last field has no delimiter after it, so it is added here.
        record.fields.push_back(std::move(field));
        ++line;
        records.push_back(std::move(record));
    }
    return records;
}

bool isDelimiterAllowed(char c)
{
    if (c == '\t')
        return true;
    // Makes bytes from 0x80 up compare as large numbers whatever the sign of char, so the upper
    // bound refuses parts of multi-byte UTF-8 characters.
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && c != '"' && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z')
        && !(c >= 'A' && c <= 'Z');
}

std::string delimiterWords(char delimiter)
{
    switch (delimiter) {
    case ',':
        return "comma";
    case ';':
        return "semicolon";
    case '\t':
        return "tab";
    case '|':
        return "pipe";
    default:
        // The std::string has to come first: adding a char to a bare literal would move its
        // pointer instead of appending.
        return std::string("\"") + delimiter + '"';
    }
}

// Splits a sample of up to five lines with each candidate and counts the fields of the first
// record. For "Date;Symbol;Price, net" the comma gives 2 and the semicolon 3, so the semicolon
// wins. On a tie the earlier candidate stays.
char detectDelimiter(std::string_view text, int skipLines)
{
    char best = ',';
    size_t bestFields = 1;
    for (char candidate : { ',', ';', '\t', '|' }) {
        // The first few records decide; splitting the whole file for each would be wasted.
        const size_t start = afterSkippedLines(text, skipLines);
        size_t end = start;
        for (int n = 0; n < 5 && end < text.size(); ++n) {
            const size_t next = text.find('\n', end);
            end = next == std::string_view::npos ? text.size() : next + 1;
        }
        const std::vector<CsvRecord> records = splitRecords(text.substr(start, end - start), candidate, 0);
        // Happens when no text is left after the skipped lines, or when the first record has a
        // quoted cell still open at the end of the sample.
        if (records.empty())
            continue;
        const size_t fields = records.front().fields.size();
        if (fields > bestFields) {
            best = candidate;
            bestFields = fields;
        }
    }
    return best;
}

// ---- dates

namespace {

// The three numbers in the order they are written; which is day, month or year is for the caller
// to decide. The digit counts are kept because the values lose them: "01" and "0001" are both 1.
struct DateParts {
    int first = 0, second = 0, third = 0;
    int firstDigits = 0, thirdDigits = 0;
    bool compact = false; // eight digits: year, month, day
};

// Cuts the cell down to its date. A "T" counts as the start of a time only from the ninth
// character on, so "20011130T1108" becomes "20011130", while a word such as "Total" is left whole
// and fails later.
std::string_view dateOnly(std::string_view text)
{
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    size_t end = t.find_first_of(" \t;,");
    if (end == std::string_view::npos) {
        // An ISO time: "2001-11-30T11:08:50".
        end = t.find('T');
        if (end == std::string_view::npos || end < 8)
            end = t.size();
    }
    return t.substr(0, end);
}

std::optional<DateParts> splitDate(std::string_view text)
{
    const std::string_view t = dateOnly(text);
    if (t.empty())
        return std::nullopt;
    DateParts parts;
    if (t.size() == 8 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        parts.compact = true;
        parts.first = std::stoi(std::string(t.substr(0, 4)));
        parts.second = std::stoi(std::string(t.substr(4, 2)));
        parts.third = std::stoi(std::string(t.substr(6, 2)));
        parts.firstDigits = 4;
        parts.thirdDigits = 2;
        return parts;
    }
    const size_t a = t.find_first_of("-/.");
    if (a == std::string_view::npos)
        return std::nullopt;
    const char separator = t[a];
    const size_t b = t.find(separator, a + 1);
    if (b == std::string_view::npos || t.find(separator, b + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view pieces[] = { t.substr(0, a), t.substr(a + 1, b - a - 1), t.substr(b + 1) };
    int values[3];
    for (int k = 0; k < 3; ++k) {
        const std::string_view p = pieces[k];
        // At most four digits per part, and nothing but digits, so std::stoi below can neither
        // throw nor overflow.
        if (p.empty() || p.size() > 4
            || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        values[k] = std::stoi(std::string(p));
    }
    parts.first = values[0];
    parts.second = values[1];
    parts.third = values[2];
    parts.firstDigits = int(pieces[0].size());
    parts.thirdDigits = int(pieces[2].size());
    return parts;
}

std::optional<int32_t> dayNumber(int year, int month, int day)
{
    if (year < 1970 || year > 2105)
        return std::nullopt;
    // QDate does the calendar check, leap years included: month 13 or 30 February gives nullopt.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return static_cast<int32_t>(dayOfDate(date));
}

int fullYear(int year, int digits)
{
    // The number of digits written decides, not the value: "01" becomes 2001, while "0001" stays
    // year 1 and is then refused by dayNumber.
    if (digits == 2)
        return year < 70 ? 2000 + year : 1900 + year;
    return year;
}

} // namespace

std::optional<int32_t> parseDateCell(std::string_view text, DateOrder order)
{
    const std::optional<DateParts> p = splitDate(text);
    if (!p)
        return std::nullopt;
    // Comes before the order is looked at, so eight digits read even under DateOrder::Auto.
    if (p->compact)
        return dayNumber(p->first, p->second, p->third);
    // Both day-month orders need the year in last place, with two or four digits. "2001/11/30"
    // fails here on its four-digit first part instead of being read with 2001 as a day.
    const bool yearLast = (p->thirdDigits == 2 || p->thirdDigits == 4) && p->firstDigits <= 2;
    switch (order) {
    case DateOrder::DayMonthYear:
        if (!yearLast)
            return std::nullopt;
        return dayNumber(fullYear(p->third, p->thirdDigits), p->second, p->first);
    case DateOrder::MonthDayYear:
        if (!yearLast)
            return std::nullopt;
        return dayNumber(fullYear(p->third, p->thirdDigits), p->first, p->second);
    case DateOrder::YearMonthDay:
        if (p->firstDigits != 4 || p->thirdDigits > 2)
            return std::nullopt;
        return dayNumber(p->first, p->second, p->third);
    case DateOrder::Auto:
        break;
    }
    return std::nullopt;
}

// Gathers evidence over the whole column. "11/30/2001" proves month first, since 30 cannot be a
// month; "05/06/2001" proves nothing and is ambiguous. Together they give MonthDayYear, because
// one proof settles the ambiguous cells too. Cells proving different orders give Auto.
DateOrder detectDateOrder(const std::vector<std::string_view>& cells)
{
    bool dayFirst = false, monthFirst = false, yearFirst = false, ambiguous = false;
    for (std::string_view cell : cells) {
        const std::optional<DateParts> p = splitDate(cell);
        // Text that is no date is passed over, so a stray word in the column does not block the
        // detection.
        if (!p || p->compact)
            continue;
        if (p->firstDigits == 4) {
            yearFirst = true;
        } else if (p->first > 12 && p->first <= 31 && p->second <= 12) {
            dayFirst = true;
        } else if (p->second > 12 && p->second <= 31 && p->first <= 12) {
            monthFirst = true;
        } else if (p->first != p->second) {
            ambiguous = true;
        }
    }
    const int proved = int(dayFirst) + int(monthFirst) + int(yearFirst);
    if (proved == 1)
        return dayFirst  ? DateOrder::DayMonthYear
            : monthFirst ? DateOrder::MonthDayYear
                         : DateOrder::YearMonthDay;
    if (proved == 0 && !ambiguous)
        return DateOrder::YearMonthDay; // nothing needs an order: any reads the same
    return DateOrder::Auto;
}

// ---- numbers

bool Decimal::isWhole() const
{
    // Whole means that the last `scale` digits are zeros: 1500 with scale 2 is 15.00 and whole,
    // 1505 is 15.05 and not.
    uint64_t d = digits;
    for (int k = 0; k < scale; ++k, d /= 10)
        if (d % 10 != 0)
            return false;
    return true;
}

std::string Decimal::plainText() const
{
    // Built by appending: the scale is never negative here, and GCC 12 misreads
    // std::string::insert into a self-overlapping copy (-Wrestrict).
    const std::string whole = std::to_string(digits);
    const size_t places = scale > 0 ? size_t(scale) : 0;
    // At least one digit before the point: "0.05", not ".05".
    const std::string padded
        = whole.size() <= places ? std::string(places - whole.size() + 1, '0') + whole : whole;
    std::string text;
    // Zero gets no minus sign, even when the cell was written as "-0.00".
    if (negative && digits != 0)
        text += '-';
    // Digits 5 with scale 2 are padded to "005", which splits into "0" and "05" and gives "0.05".
    text.append(padded, 0, padded.size() - places);
    if (places > 0) {
        text += '.';
        text.append(padded, padded.size() - places, places);
    }
    return text;
}

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test must come first, or the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Takes one currency sign or three-letter code off the front or the end.
bool stripCurrency(std::string& t)
{
    static const std::string_view signs[] = { "$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5" };
    for (std::string_view s : signs) {
        if (startsWith(t, s)) {
            t.erase(0, s.size());
            return true;
        }
        if (endsWith(t, s)) {
            t.erase(t.size() - s.size());
            return true;
        }
    }
    auto isCode = [](std::string_view c) {
        return c.size() == 3 && std::all_of(c.begin(), c.end(), [](char x) { return x >= 'A' && x <= 'Z'; });
    };
    // Three capital letters count as a code without being looked up in a list. The size test
    // leaves a cell holding nothing but a code untouched, and its letters are refused later.
    if (t.size() > 3 && isCode(std::string_view(t).substr(0, 3))) {
        t.erase(0, 3);
        return true;
    }
    if (t.size() > 3 && isCode(std::string_view(t).substr(t.size() - 3))) {
        t.erase(t.size() - 3);
        return true;
    }
    return false;
}

} // namespace

std::optional<Decimal> parseNumberCell(
    std::string_view text, char decimalSymbol, NumberDoubt* doubt, bool* empty)
{
    if (doubt)
        *doubt = NumberDoubt::None;
    std::string t = trimBlanks(text);
    if (empty)
        *empty = t.empty();
    if (t.empty())
        return std::nullopt;
    bool negative = false;
    // Parentheses count only as the outermost characters, and go before sign and currency:
    // "($5.00)" becomes -5.00.
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        negative = true;
        t = trimBlanks(std::string_view(t).substr(1, t.size() - 2));
    }
    // A sign and a currency in either order: "-$1,505.00", "$-1,505.00", "1.505,00 EUR".
    for (int pass = 0; pass < 2; ++pass) {
        if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
            negative = negative != (t.front() == '-');
            t = trimBlanks(std::string_view(t).substr(1));
        }
        // The blank between figure and currency has to go too: the "5 " left of "5 EUR" would be
        // taken for a number with an unfinished group and refused.
        if (stripCurrency(t))
            t = trimBlanks(t);
    }
    if (!t.empty() && t.back() == '-') {
        negative = !negative;
        t.pop_back();
    }
    const char grouping = decimalSymbol == ',' ? '.' : ',';
    Decimal value;
    value.negative = negative;
    int digitsSinceGroup = -1; // -1: no grouping seen yet
    int integerDigits = 0;
    bool grouped = false, inFraction = false, any = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const bool nbsp = c == '\xC2' && i + 1 < t.size() && t[i + 1] == '\xA0';
        if (c >= '0' && c <= '9') {
            // Tested before the digit is added, so digits * 10 + 9 still fits in 64 bits. Too long
            // a number is refused, not rounded; up to 13 decimals are accepted.
            if (value.digits > (UINT64_MAX - 9) / 10 || value.scale > 12)
                return std::nullopt;
            value.digits = value.digits * 10 + uint64_t(c - '0');
            any = true;
            if (inFraction)
                ++value.scale;
            else {
                ++integerDigits;
                if (digitsSinceGroup >= 0)
                    ++digitsSinceGroup;
            }
        } else if (c == decimalSymbol && !inFraction) {
            // The group before the decimal symbol must be complete: "1,50.25" is refused.
            if (grouped && digitsSinceGroup != 3)
                return std::nullopt;
            inFraction = true;
        } else if ((c == grouping || c == ' ' || c == '\'' || nbsp) && !inFraction) {
            // Groups of three digits, after one to three leading digits.
            if (integerDigits == 0 || (digitsSinceGroup >= 0 && digitsSinceGroup != 3)
                || (digitsSinceGroup < 0 && integerDigits > 3))
                return std::nullopt;
            grouped = true;
            digitsSinceGroup = 0;
            // The no-break space is two bytes in UTF-8; this steps over the second.
            if (nbsp)
                ++i;
        } else {
            return std::nullopt;
        }
    }
    // A number without decimals ends on its last group, so that group is checked here: "1,234"
    // passes and "1,23" does not. `any` refuses cells without a digit, such as "$" or "-".
    if (!any || (grouped && !inFraction && digitsSinceGroup != 3))
        return std::nullopt;
    // Grouping seen elsewhere in the cell settles which separator is which, so "1,234.567" raises
    // no doubt, while "1.000" and "0.125" do with a decimal point.
    if (doubt && !grouped && value.scale == 3 && integerDigits >= 1 && integerDigits <= 3)
        *doubt = NumberDoubt::ThreeDecimals;
    return value;
}

namespace {

// Whole cents given as sign and magnitude, within what the money rule lets a typed amount be.
std::optional<int64_t> typedCents(bool negative, unsigned __int128 cents)
{
    // Compared in 128 bits before narrowing, so a huge amount is refused instead of wrapping into
    // a plausible one.
    if (cents > static_cast<unsigned __int128>(kLargestTypedCents))
        return std::nullopt;
    const auto magnitude = static_cast<int64_t>(cents);
    return negative ? -magnitude : magnitude;
}

} // namespace

std::optional<int64_t> centsOf(const Decimal& value, const Decimal& multiplier)
{
    // The exact product with the money rule: only the first two decimals count, the rest is cut
    // off.
    unsigned __int128 product = static_cast<unsigned __int128>(value.digits) * multiplier.digits;
    int scale = value.scale + multiplier.scale;
    // For 1.2345 the product 12345 has scale 4 and is cut to 123, which is 123 cents. Nothing is
    // rounded up, and a negative value is cut toward zero because the sign is kept apart.
    while (scale > 2) {
        product /= 10;
        --scale;
    }
    // Keeps the scaling below within 128 bits: it multiplies by at most 100, as 5 with scale 0
    // becomes 500 cents.
    if (product > static_cast<unsigned __int128>(UINT64_MAX))
        return std::nullopt;
    for (; scale < 2; ++scale)
        product *= 10;
    return typedCents(value.negative != multiplier.negative, product);
}

std::optional<int64_t> centsOf(const Decimal& value)
{
    return centsOf(value, Decimal { false, 1, 0 });
}

std::optional<int64_t> centsOfQuotient(const Decimal& value, uint64_t divisor)
{
    if (divisor == 0)
        return std::nullopt;
    // value has `scale` decimals: cents = digits * 100 / 10^scale / divisor, cut off.
    unsigned __int128 numerator = static_cast<unsigned __int128>(value.digits) * 100;
    // The value's scale goes into the divisor so that there is a single division and a single cut.
    // 10.00 over 3 is 1000 * 100 / (3 * 100), or 333 cents.
    unsigned __int128 denominator = divisor;
    for (int k = 0; k < value.scale; ++k)
        denominator *= 10;
    const unsigned __int128 cents = numerator / denominator;
    return typedCents(value.negative, cents);
}
