// Computed money: a magnitude in units and cents plus a separate sign.
#pragma once

#include "base/money.h"

#include <cstdint>
#include <optional>
#include <string>

// Cents computed in floating point as whole cents. A quote such as 149.98 is 14997.999... cents
// in binary: a value within rounding error of a whole cent counts as that cent, while a real
// fraction of a cent is still cut off (12.345 gives 1234). Values beyond any real amount give 0.
int64_t wholeCents(double cents);

// The largest price per share a record holds: 2^32 - 1 cents.
inline constexpr double kLargestPrice = 42949672.95;
// A price a source may give for a security: finite, above zero and within what a record holds.
// Anything else (a saturated 1e308, a negative or zero last trade) is a fault of the source.
inline bool isPlausiblePrice(double price)
{
    return price > 0 && price <= kLargestPrice;
}

// The most one position may come to, in cents (quantity times price, plus commission): 2^53, the
// last whole number a double holds exactly, so its value computed from a quote stays exact and
// totals of many positions stay far from the 64 bits their cents are added up in. A record whose
// amounts go beyond it (4,294,967,295 shares at 42,949,672.95) is refused where it enters.
inline constexpr uint64_t kLargestPositionCents = 9007199254740992;
// Whether `qty` shares at `priceCents` with `commissionCents` stay within kLargestPositionCents;
// the product of two 32-bit fields plus a third cannot wrap 64 bits.
inline bool fitsOnePosition(uint32_t qty, uint32_t priceCents, uint32_t commissionCents = 0)
{
    return uint64_t { qty } * priceCents + commissionCents <= kLargestPositionCents;
}

class BVCurrency {
public:
    BVCurrency() = default;
    BVCurrency(uint64_t wholeUnits, uint32_t hundredths, bool isNegative = false)
        : units(wholeUnits)
        , cents(hundredths)
        , negative(isNegative)
    {
    }
    virtual ~BVCurrency() = default;
    BVCurrency(const BVCurrency&) = default;
    BVCurrency& operator=(const BVCurrency&) = default;

    // A stored amount in cents (0 = not given) as a value.
    static BVCurrency fromCents(uint32_t amount) { return BVCurrency(amount / 100, amount % 100); }
    // A signed count of cents as a value.
    static BVCurrency fromTotalCents(int64_t amount)
    {
        const uint64_t magnitude = amount < 0 ? uint64_t(0) - uint64_t(amount) : uint64_t(amount);
        return fromMagnitude(magnitude, amount < 0);
    }
    // A count of cents given as magnitude and sign; every product of two stored 32-bit fields
    // fits the magnitude.
    static BVCurrency fromMagnitude(uint64_t centsMagnitude, bool isNegative)
    {
        return BVCurrency(centsMagnitude / 100, static_cast<uint32_t>(centsMagnitude % 100), isNegative);
    }
    static BVCurrency fromDouble(double x)
    {
        BVCurrency c;
        c.setFromDouble(x);
        return c;
    }
    // A count of cents computed in floating point (a quote price times a quantity), taken as
    // whole cents by the rule of wholeCents; the sign is kept apart.
    static BVCurrency fromDoubleCents(double cents);

    // Sets the value from a floating-point amount. An amount within rounding error of a whole
    // cent is that cent (1.15 gives 1.15, although its double lies just below); a real fraction
    // of a cent is cut off toward zero (2.675 is stored as 2.67499..., 12.345 x 3 gives 37.03).
    void setFromDouble(double x);
    double toDouble() const;
    // Adds exactly, in integers, whatever the signs. A sum of equal magnitudes with different
    // signs is zero, not negative.
    void add(const BVCurrency& other);
    // Adds a copy of `other` with its sign flipped.
    void subtract(const BVCurrency& other);
    // 1, 0 or -1 comparing the signed values (a negative zero equals zero).
    int compare(const BVCurrency& other) const;
    bool isZero() const { return units == 0 && cents == 0; }
    // The signed value in cents; exact below about 92 thousand billion units, beyond them the
    // nearest of INT64_MIN and INT64_MAX (never a wrapped number).
    int64_t totalCents() const;
    // The signed value in cents when it fits 64 bits; nothing beyond (an amount too large to be
    // converted or added up is left out and said so, never wrapped).
    std::optional<int64_t> exactCents() const;
    // The same as checked cents, where a computation takes the amount over.
    std::optional<Cents> checkedCents() const
    {
        const std::optional<int64_t> exact = exactCents();
        return exact ? std::optional(Cents(*exact)) : std::nullopt;
    }
    // The value written as printf's "%04.2f" would write it, but exactly: "1234.56", "-0.05",
    // "0.00" (a negative zero keeps its "-", as the floating-point form would).
    std::string decimalText() const;
    // The value times percent / 100, cut toward zero to a whole cent, in integers.
    BVCurrency percentOf(int32_t percent) const;

    uint64_t units = 0;
    uint32_t cents = 0;
    bool negative = false;
};
