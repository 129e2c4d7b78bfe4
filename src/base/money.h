// Money as the program computes it: whole cents that refuse to wrap, exact prices and
// quantities, and the rule that reads a typed amount. The database keeps its own fixed record
// fields; they are turned into these types where a computation starts and back where a record
// is written. No Qt here: the data layer's headers include this, and the command line's front
// program loads no Qt (the locale's forms are in money_locale.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An amount of whole minor units (cents), with its currency where it has one (an ISO code such
// as "EUR"; empty when the amount's currency is the one of everything around it). Every
// operation that could leave 64 bits, or mixes two currencies, gives nothing instead of a
// wrapped or meaningless number.
class Cents {
public:
    constexpr Cents() = default;
    constexpr explicit Cents(int64_t value)
        : value_(value)
    {
    }
    Cents(int64_t value, std::string_view currency)
        : value_(value)
        , currency_(currency)
    {
    }

    constexpr int64_t value() const { return value_; }
    const std::string& currency() const { return currency_; }
    constexpr bool isZero() const { return value_ == 0; }
    constexpr bool isNegative() const { return value_ < 0; }

    // The checked operations. Two amounts go together when their currencies are equal or one of
    // them has none (the result keeps the one that is named).
    std::optional<Cents> plus(const Cents& other) const;
    std::optional<Cents> minus(const Cents& other) const;
    std::optional<Cents> times(int64_t factor) const;
    std::optional<Cents> negated() const;

    // Amounts are ordered by their value; comparing amounts of two currencies is a mistake the
    // caller avoids (the currency is not part of the order).
    // (Written out: Qt's moc cannot read <compare>, and headers of dialogs include this one.)
    friend constexpr bool operator==(const Cents& a, const Cents& b) { return a.value_ == b.value_; }
    friend constexpr bool operator!=(const Cents& a, const Cents& b) { return a.value_ != b.value_; }
    friend constexpr bool operator<(const Cents& a, const Cents& b) { return a.value_ < b.value_; }
    friend constexpr bool operator<=(const Cents& a, const Cents& b) { return a.value_ <= b.value_; }
    friend constexpr bool operator>(const Cents& a, const Cents& b) { return a.value_ > b.value_; }
    friend constexpr bool operator>=(const Cents& a, const Cents& b) { return a.value_ >= b.value_; }

private:
    int64_t value_ = 0;
    std::string currency_;
};

// An exact decimal number with eight places (a price per share, a number of shares, a price
// times a fraction of a share): the count of hundred-millionths in 64 bits, so up to about
// 92 billion. Sums and products that leave that range give nothing.
class Exact {
public:
    static constexpr int kPlaces = 8;
    static constexpr int64_t kOne = 100'000'000;

    constexpr Exact() = default;
    static constexpr Exact fromUnits(int64_t units) { return Exact(units); }
    // A whole number (shares, units of a currency); nothing beyond the range.
    static std::optional<Exact> fromWhole(int64_t whole);
    static std::optional<Exact> fromCents(const Cents& cents);
    // The plain written form: an optional "-", digits, an optional point and digits ("12.5",
    // "-0.00000001"). More than eight places, or any other text, gives nothing: an exact
    // number is never cut.
    static std::optional<Exact> parse(std::string_view text);

    constexpr int64_t units() const { return units_; }
    std::optional<Exact> plus(Exact other) const;
    std::optional<Exact> minus(Exact other) const;
    // The product, rounded to eight places half away from zero.
    std::optional<Exact> times(Exact other) const;
    // Whole cents cut toward zero, as the money rule cuts a typed amount ("12.349" is 1234).
    Cents cutToCents() const;
    // Whole cents rounded half away from zero ("12.345" is 1235).
    Cents roundToCents() const;
    // "12.5", "-0.00000001", "3": the shortest exact form.
    std::string text() const;

    friend constexpr bool operator==(Exact a, Exact b) { return a.units_ == b.units_; }
    friend constexpr bool operator!=(Exact a, Exact b) { return a.units_ != b.units_; }
    friend constexpr bool operator<(Exact a, Exact b) { return a.units_ < b.units_; }

private:
    constexpr explicit Exact(int64_t units)
        : units_(units)
    {
    }
    int64_t units_ = 0;
};

// ---- typed amounts

// The most an amount field holds: 2^32 - 1 cents, what a stored amount can be.
inline constexpr int64_t kLargestTypedCents = 0xFFFFFFFFLL;

// The money rule of every amount field: the trimmed text is one decimal number (digits with at
// most one point, a minus only in front); value = the number x 100 read from its digits, with
// digits past the second decimal cut off ("12.345" gives 1234, "-1.5" gives -150, "20.33" gives
// 2033). Anything else ("", "1-2", "5.5.5", "1,000") is invalid, and so are amounts that do not
// fit a stored amount (beyond 42,949,672.95).
bool readMoney(std::string_view text, int64_t& cents);
