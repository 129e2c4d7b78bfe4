/*
 * Writes numbers, cents, dates and durations as text and reads plain decimals back into cents.
 * Amounts in a locale's form pass through formatLocaleNumber, which takes a text such as "-1234.5"
 * and rounds on its digits, so no binary fraction can shift a cent. Grouping and decimal point
 * follow the locale, while digits stay 0-9 and the minus stays "-", so that the texts can be read
 * back. The one shared state is the locale override behind viewLocale.
 */
#include "view/textformat.h"

#include "base/calendar_names.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

// Plain ASCII ranges: unlike std::isdigit this ignores the C locale and is defined for negative
// char values, as in UTF-8 bytes.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<std::tm> toLocalTime(int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm {};
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    return tm;
}

// Groups the digits of a non-negative integer text the way the locale does.
std::string groupDigits(const std::string& digits, const QLocale& locale)
{
    if (digits.size() <= 18) {
        qulonglong n = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The locale's grouping, but digits 0-9: native digits would make every cell
        // unreadable as a number (sorting, alerts, colours all read the texts back).
        QString text = locale.toString(n);
        const QString zero = locale.zeroDigit();
        if (zero.size() == 1 && zero[0] != QLatin1Char('0')) {
            // The ten digits follow each other from the locale's zero: with a zero at U+0660,
            // U+0663 becomes "3".
            const char16_t first = zero[0].unicode();
            for (QChar& c : text)
                if (c.unicode() >= first && c.unicode() <= first + 9)
                    c = QChar(u'0' + (c.unicode() - first));
        }
        return text.toStdString();
    }
    // Beyond 64 bits: groups of three with the locale's separator.
    const std::string separator = locale.numberOptions().testFlag(QLocale::OmitGroupSeparator)
        ? ""
        : locale.groupSeparator().toStdString();
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

std::optional<QLocale>& localeOverride()
{
    static std::optional<QLocale> value;
    return value;
}

} // namespace

// Builds a new string, so callers may assign the result to the very string that text views.
std::string prefixed(std::string_view prefix, std::string_view text)
{
    std::string out;
    out.reserve(prefix.size() + text.size());
    out.append(prefix);
    out.append(text);
    return out;
}

// Checks characters, not a number: letters pass anywhere, so "1.5B" is accepted, while a comma, a
// "%" or a sign after the first character is not.
bool isNumericText(std::string_view text)
{
    const std::string t = trimBlanks(text);
    if (t.empty())
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (isLetter(c) || isDigit(c) || c == '.')
            continue;
        if (i == 0 && (c == '+' || c == '-'))
            continue;
        return false;
    }
    return true;
}

std::string formatLocaleNumber(std::string_view decimal, const QLocale& locale)
{
    size_t i = 0;
    bool negative = false;
    if (i < decimal.size() && decimal[i] == '-') {
        negative = true;
        ++i;
    }
    std::string whole, fraction;
    while (i < decimal.size() && isDigit(decimal[i]))
        whole += decimal[i++];
    if (i < decimal.size() && decimal[i] == '.') {
        ++i;
        while (i < decimal.size() && isDigit(decimal[i]))
            fraction += decimal[i++];
    }
    // Anything left over, such as a "+", a blank or a letter, gives an empty text. Either side of
    // the point may be missing: ".5" comes out as 0.50.
    if (i != decimal.size() || (whole.empty() && fraction.empty()))
        return {};

    // Two fraction digits, rounding half away from zero on the decimal digits.
    const bool roundUp = fraction.size() > 2 && fraction[2] >= '5';
    fraction.resize(2, '0');
    size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? "0" : whole.substr(first);
    // The carry runs through the point: "9.996" has the digits 999, which turn to 000, gain a
    // leading 1 and split into 10 and 00.
    if (roundUp) {
        std::string digits = whole + fraction;
        int k = static_cast<int>(digits.size()) - 1;
        while (k >= 0 && digits[k] == '9')
            digits[k--] = '0';
        if (k < 0)
            digits = prefixed("1", digits);
        else
            ++digits[k];
        whole = digits.substr(0, digits.size() - 2);
        fraction = digits.substr(digits.size() - 2);
    }
    std::string out = groupDigits(whole, locale) + locale.decimalPoint().toStdString() + fraction;
    // A plain "-" rather than the locale's sign (some use U+2212): the colour and alert rules
    // and the sort values look for "-".
    if (negative)
        out = prefixed("-", out);
    return out;
}

bool isPlainDecimal(std::string_view decimal)
{
    size_t i = decimal.empty() || decimal[0] != '-' ? 0 : 1;
    size_t digits = 0;
    for (; i < decimal.size() && isDigit(decimal[i]); ++i)
        ++digits;
    if (i < decimal.size() && decimal[i] == '.')
        for (++i; i < decimal.size() && isDigit(decimal[i]); ++i)
            ++digits;
    return i == decimal.size() && digits > 0;
}

std::optional<int64_t> decimalCents(std::string_view decimal)
{
    if (!isPlainDecimal(decimal))
        return std::nullopt;
    const bool negative = decimal[0] == '-';
    size_t i = negative ? 1 : 0;
    constexpr int64_t kLimit = 1000000000000000; // 10^15 cents
    int64_t cents = 0;
    for (; i < decimal.size() && decimal[i] != '.'; ++i) {
        cents = cents * 10 + (decimal[i] - '0');
        // Stopping at each digit keeps the number small enough that neither the next step nor the
        // later times 100 can overflow. The limit is tested again once the number is in cents.
        if (cents >= kLimit)
            return std::nullopt;
    }
    // Only the third fraction digit decides the rounding: "12.345" gives 34 and a round-up, so
    // 1235, and "-12.345" gives -1235.
    int fraction = 0, seen = 0;
    bool roundUp = false;
    if (i < decimal.size())
        for (++i; i < decimal.size(); ++i, ++seen) {
            if (seen < 2)
                fraction = fraction * 10 + (decimal[i] - '0');
            else if (seen == 2)
                roundUp = decimal[i] >= '5';
        }
    if (seen == 1)
        fraction *= 10;
    cents = cents * 100 + fraction + (roundUp ? 1 : 0);
    if (cents >= kLimit)
        return std::nullopt;
    return negative ? -cents : cents;
}

std::string formatLocaleInteger(int64_t value, const QLocale& locale)
{
    std::string text = formatLocaleNumber(std::to_string(value), locale);
    const QString chars = QString::fromStdString(text);
    // The point and two zeros are the last three characters. They are dropped as characters, since
    // the locale's point may take several bytes.
    if (chars.size() >= 4)
        text = dropLastChars(text, 3);
    return text;
}

std::string formatMoneyCents(uint32_t cents, const QLocale& locale)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%u.%02u", cents / 100, cents % 100);
    return formatLocaleNumber(buffer, locale);
}

std::string formatLocaleCents(int64_t cents, const QLocale& locale)
{
    return formatLocaleNumber(formatSignedCents(cents), locale);
}

std::string formatSignedCents(int64_t cents)
{
    char buffer[48];
    const int64_t magnitude = cents < 0 ? -cents : cents;
    std::snprintf(buffer, sizeof buffer, "%lld.%02lld", static_cast<long long>(cents / 100),
        static_cast<long long>(magnitude % 100));
    std::string text = buffer;
    // Division drops the sign of amounts under one unit: -5 becomes "0.05" and needs its minus put
    // back, while -1234 is already "-12.34".
    if (cents < 0 && text[0] != '-')
        text = prefixed("-", text);
    return text;
}

std::string withSign(std::string text, double number)
{
    if (number > 0)
        text = prefixed("+", text);
    else if (number < 0 && (text.empty() || text[0] != '-'))
        text = prefixed("-", text);
    return text;
}

std::string formatDate(int64_t time)
{
    const auto tm = toLocalTime(time);
    // The month indexes the name table, so it is checked first; an unusable time gives an empty
    // text.
    if (!tm || tm->tm_mon < 0 || tm->tm_mon > 11)
        return {};
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d-%s-%04d", tm->tm_mday, kMonthAbbreviations[tm->tm_mon],
        tm->tm_year + 1900);
    return buffer;
}

std::string formatDuration(int64_t seconds)
{
    std::string text;
    if (seconds == 0)
        return text;
    // Years count 365 days and months 31, an approximation: 400 days are 1 year and 35 days, shown
    // as "1 yr, 1 mon" with the last 4 days dropped. Under a day nothing is shown.
    const int64_t days = seconds / 86400;
    const int64_t years = days / 365;
    const int64_t months = (days % 365) / 31;
    const int64_t weeks = ((days % 365) % 31) / 7;
    const int64_t rest = ((days % 365) % 31) % 7;
    if (years > 0) {
        text = years == 1 ? "1 yr" : std::to_string(years) + " yrs";
        if (months > 0)
            text += ", ";
    }
    if (months > 0)
        text += months == 1 ? "1 mon" : std::to_string(months) + " mos";
    if (years != 0 || months != 0)
        return text;
    if (weeks > 0)
        return weeks == 1 ? "1 wk" : std::to_string(weeks) + " wks";
    if (rest == 1)
        text = "1 day";
    else if (rest > 1)
        text = std::to_string(rest) + " days";
    return text;
}

double sortableDate(int64_t time)
{
    const auto tm = toLocalTime(time);
    if (!tm)
        return 0.0;
    // Packs local time as yyyymmddhhmmss: 5 March 2024, 14:07:09 becomes 20240305140709. Fourteen
    // digits are exact in a double, so no second is lost.
    return (((((tm->tm_year + 1900.0) * 100 + tm->tm_mon + 1) * 100 + tm->tm_mday) * 100 + tm->tm_hour) * 100
               + tm->tm_min)
        * 100
        + tm->tm_sec;
}

std::string formatFixed(double value, int precision, int width)
{
    if (!std::isfinite(value)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%f", value);
        return buffer;
    }
    char buffer[400];
    // to_chars writes a point whatever the C locale is. The buffer holds even the largest double,
    // with 309 digits before the point, at ordinary precisions.
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    std::string text(buffer, result.ptr);
    if (static_cast<int>(text.size()) < width) {
        // Zeros go in after the minus: "-1.5" at width 6 becomes "-001.5".
        const size_t at = text[0] == '-' ? 1 : 0;
        text.insert(at, width - text.size(), '0');
    }
    return text;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return text;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Steps past the inserted text; when to contains from, searching it again would never end.
        at += to.size();
    }
    return text;
}

std::string dropLastChars(std::string text, int count)
{
    for (int n = 0; n < count && !text.empty(); ++n) {
        size_t end = text.size() - 1;
        // Step back over UTF-8 continuation bytes to the start of the last character.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.erase(end);
    }
    return text;
}

QLocale viewLocale()
{
    // The system locale is asked anew on each call, but only while no override is set.
    return localeOverride() ? *localeOverride() : QLocale::system();
}

void setViewLocale(const QLocale& locale)
{
    localeOverride() = locale;
}
void resetViewLocale()
{
    localeOverride().reset();
}
