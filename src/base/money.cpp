#include "base/money.h"

#include "base/text.h"

#include <algorithm>
#include <cctype>

namespace {

// Two amounts go together when they are of one currency or one of them names none.
std::optional<std::string> commonCurrency(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty() || a == b)
        return a;
    return std::nullopt;
}

std::optional<Cents> withCurrency(int64_t value, const std::optional<std::string>& currency)
{
    if (!currency)
        return std::nullopt;
    return Cents(value, *currency);
}

} // namespace

std::optional<Cents> Cents::plus(const Cents& other) const
{
    int64_t sum = 0;
    if (__builtin_add_overflow(value_, other.value_, &sum))
        return std::nullopt;
    return withCurrency(sum, commonCurrency(currency_, other.currency_));
}

std::optional<Cents> Cents::minus(const Cents& other) const
{
    int64_t difference = 0;
    if (__builtin_sub_overflow(value_, other.value_, &difference))
        return std::nullopt;
    return withCurrency(difference, commonCurrency(currency_, other.currency_));
}

std::optional<Cents> Cents::times(int64_t factor) const
{
    int64_t product = 0;
    if (__builtin_mul_overflow(value_, factor, &product))
        return std::nullopt;
    return Cents(product, currency_);
}

std::optional<Cents> Cents::negated() const
{
    if (value_ == INT64_MIN)
        return std::nullopt;
    return Cents(-value_, currency_);
}

// ---- exact numbers

std::optional<Exact> Exact::fromWhole(int64_t whole)
{
    int64_t units = 0;
    if (__builtin_mul_overflow(whole, kOne, &units))
        return std::nullopt;
    return Exact(units);
}

std::optional<Exact> Exact::fromCents(const Cents& cents)
{
    int64_t units = 0;
    if (__builtin_mul_overflow(cents.value(), kOne / 100, &units))
        return std::nullopt;
    return Exact(units);
}

std::optional<Exact> Exact::parse(std::string_view text)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    // Read as a positive count first; INT64_MIN's magnitude is not needed for any real number.
    int64_t units = 0;
    int places = -1; // -1 before the point
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (places >= 0)
                return std::nullopt;
            places = 0;
            continue;
        }
        if (c < '0' || c > '9' || places >= kPlaces)
            return std::nullopt;
        anyDigit = true;
        if (places >= 0)
            ++places;
        if (__builtin_mul_overflow(units, 10, &units) || __builtin_add_overflow(units, c - '0', &units))
            return std::nullopt;
    }
    if (!anyDigit)
        return std::nullopt;
    for (int k = std::max(places, 0); k < kPlaces; ++k) {
        if (__builtin_mul_overflow(units, 10, &units))
            return std::nullopt;
    }
    return Exact(negative ? -units : units);
}

std::optional<Exact> Exact::plus(Exact other) const
{
    int64_t sum = 0;
    if (__builtin_add_overflow(units_, other.units_, &sum))
        return std::nullopt;
    return Exact(sum);
}

std::optional<Exact> Exact::minus(Exact other) const
{
    int64_t difference = 0;
    if (__builtin_sub_overflow(units_, other.units_, &difference))
        return std::nullopt;
    return Exact(difference);
}

std::optional<Exact> Exact::times(Exact other) const
{
    // Both factors carry eight places, so the exact product has sixteen; it is brought back to
    // eight in 128 bits, where it cannot overflow.
    const __int128 product = static_cast<__int128>(units_) * other.units_;
    const bool negative = product < 0;
    const unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(product) : product;
    const unsigned __int128 rounded = (magnitude + kOne / 2) / kOne;
    if (rounded > static_cast<unsigned __int128>(INT64_MAX))
        return std::nullopt;
    const auto units = static_cast<int64_t>(rounded);
    return Exact(negative ? -units : units);
}

Cents Exact::cutToCents() const
{
    return Cents(units_ / (kOne / 100));
}

Cents Exact::roundToCents() const
{
    constexpr int64_t perCent = kOne / 100;
    const int64_t whole = units_ / perCent;
    const int64_t rest = units_ % perCent; // has the sign of units_
    if (rest >= perCent / 2)
        return Cents(whole + 1);
    if (rest <= -perCent / 2)
        return Cents(whole - 1);
    return Cents(whole);
}

std::string Exact::text() const
{
    const uint64_t magnitude = units_ < 0 ? uint64_t(0) - uint64_t(units_) : uint64_t(units_);
    std::string fraction = std::to_string(magnitude % kOne);
    fraction.insert(0, size_t(kPlaces) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string result = units_ < 0 ? "-" : "";
    result += std::to_string(magnitude / kOne);
    if (!fraction.empty())
        result += "." + fraction;
    return result;
}

// ---- typed amounts

bool readMoney(std::string_view text, int64_t& cents)
{
    cents = 0;
    const std::string t = trimBlanks(text);
    // One decimal number: a minus only in front, digits with at most one point, at least one
    // digit. Read as digits, never through a double, so "20.33" is 2033 cents and not 2032.
    // The point is the separator whatever the user's locale (the text cannot hold another).
    size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (negative)
        ++i;
    int64_t value = 0;
    int fractionDigits = -1; // -1 before the point
    bool anyDigit = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.') {
            if (fractionDigits >= 0)
                return false;
            fractionDigits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            anyDigit = true;
            // Digits past the second decimal are cut off, but must still be digits.
            if (fractionDigits >= 2)
                continue;
            if (fractionDigits >= 0)
                ++fractionDigits;
            value = value * 10 + (c - '0');
            if (value > kLargestTypedCents * 100) // far out of range: stop before it can overflow
                return false;
        } else {
            return false;
        }
    }
    if (!anyDigit)
        return false;
    for (int k = std::max(fractionDigits, 0); k < 2; ++k)
        value *= 10;
    if (value > kLargestTypedCents)
        return false;
    cents = negative ? -value : value;
    return true;
}
