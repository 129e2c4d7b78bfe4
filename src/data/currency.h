// Computed money: a magnitude in units and cents plus a separate sign.
#pragma once

#include <cstdint>

// Cents computed in floating point as whole cents. A quote such as 149.98 is 14997.999... cents
// in binary: a value within rounding error of a whole cent counts as that cent, while a real
// fraction of a cent is still cut off (12.345 gives 1234). Values beyond any real amount give 0.
int64_t wholeCents(double cents);

class BVCurrency {
public:
    BVCurrency() = default;
    BVCurrency(uint32_t wholeUnits, uint32_t hundredths, bool isNegative = false)
        : units(wholeUnits), cents(hundredths), negative(isNegative) {}
    virtual ~BVCurrency() = default;
    BVCurrency(const BVCurrency&) = default;
    BVCurrency& operator=(const BVCurrency&) = default;

    // A stored amount in cents (0 = not given) as a value.
    static BVCurrency fromCents(uint32_t amount) { return BVCurrency(amount / 100, amount % 100); }
    // A signed count of cents as a value.
    static BVCurrency fromTotalCents(int64_t amount)
    {
        const uint64_t magnitude = amount < 0 ? uint64_t(0) - uint64_t(amount) : uint64_t(amount);
        return BVCurrency(static_cast<uint32_t>(magnitude / 100), static_cast<uint32_t>(magnitude % 100), amount < 0);
    }
    static BVCurrency fromDouble(double x)
    {
        BVCurrency c;
        c.setFromDouble(x);
        return c;
    }

    // Truncating conversion: no rounding, so 1.15 gives 1 unit 14 cents.
    void setFromDouble(double x);
    double toDouble() const;
    void add(const BVCurrency& other);
    // Adds a copy of `other` with the sign set.
    void subtract(const BVCurrency& other);
    // 1, 0 or -1 comparing the signed values (a negative zero equals zero).
    int compare(const BVCurrency& other) const;
    bool isZero() const { return units == 0 && cents == 0; }
    // The signed value in cents.
    int64_t totalCents() const;

    uint32_t units = 0;
    uint32_t cents = 0;
    bool negative = false;
};
