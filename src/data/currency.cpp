#include "data/currency.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The cents of a non-negative magnitude computed in floating point: a value within rounding
// error of a whole cent is that cent, anything else is cut toward zero. NaN gives 0; amounts
// beyond 64 bits of cents saturate instead of being undefined.
uint64_t snappedMagnitude(double cents)
{
    if (!(cents > 0))
        return 0;
    if (cents >= 18446744073709551615.0)
        return std::numeric_limits<uint64_t>::max();
    const double nearest = std::round(cents);
    // The rounding error of a product grows with its size: a few units in the last place of a
    // double (2.2e-16 relative), with a wide margin, but well below half a cent for any real
    // amount.
    const double tolerance = std::max(1e-6, cents * 1e-14);
    const double whole = std::fabs(cents - nearest) < tolerance ? nearest : std::trunc(cents);
    return whole >= 18446744073709551615.0 ? std::numeric_limits<uint64_t>::max()
                                           : static_cast<uint64_t>(whole);
}

// Magnitudes compared as (units, cents).
int compareMagnitude(const BVCurrency& a, const BVCurrency& b)
{
    if (a.units != b.units)
        return a.units > b.units ? 1 : -1;
    if (a.cents != b.cents)
        return a.cents > b.cents ? 1 : -1;
    return 0;
}

} // namespace

BVCurrency BVCurrency::fromDoubleCents(double cents)
{
    return fromMagnitude(snappedMagnitude(std::fabs(cents)), cents < 0);
}

void BVCurrency::setFromDouble(double x)
{
    *this = fromDoubleCents(x * 100.0);
    // The sign is taken before the cut, so -0.005 is a negative zero.
    negative = x < 0;
}

double BVCurrency::toDouble() const
{
    double v = static_cast<double>(units) + cents / 100.0;
    return negative ? -v : v;
}

void BVCurrency::add(const BVCurrency& other)
{
    if (negative == other.negative) {
        const uint32_t s = cents + other.cents;
        units = units + other.units + s / 100;
        cents = s % 100;
        return;
    }
    // Different signs: the smaller magnitude comes off the larger, whose sign the result takes.
    const int order = compareMagnitude(*this, other);
    if (order == 0) {
        *this = BVCurrency();
        return;
    }
    const BVCurrency& big = order > 0 ? *this : other;
    const BVCurrency& small = order > 0 ? other : *this;
    uint64_t u = big.units - small.units;
    uint32_t c = big.cents;
    if (c < small.cents) {
        c += 100;
        --u;
    }
    *this = BVCurrency(u, c - small.cents, big.negative);
}

void BVCurrency::subtract(const BVCurrency& other)
{
    // The sign is flipped, not just set: taking away a loss (a sale whose commission exceeds
    // its proceeds) adds to the result.
    BVCurrency negated(other);
    negated.negative = !other.negative;
    add(negated);
}

int64_t BVCurrency::totalCents() const
{
    if (auto exact = exactCents())
        return *exact;
    return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

std::optional<int64_t> BVCurrency::exactCents() const
{
    constexpr uint64_t kMost = uint64_t(std::numeric_limits<int64_t>::max());
    if (units > kMost / 100 || (units == kMost / 100 && cents > kMost % 100))
        return std::nullopt;
    const int64_t v = static_cast<int64_t>(units) * 100 + cents;
    return negative ? -v : v;
}

int BVCurrency::compare(const BVCurrency& other) const
{
    const bool aNegative = negative && !isZero();
    const bool bNegative = other.negative && !other.isZero();
    if (aNegative != bNegative)
        return aNegative ? -1 : 1;
    const int order = compareMagnitude(*this, other);
    return aNegative ? -order : order;
}

std::string BVCurrency::decimalText() const
{
    std::string text = std::to_string(units);
    text += '.';
    text += static_cast<char>('0' + cents / 10);
    text += static_cast<char>('0' + cents % 10);
    return negative ? "-" + text : text;
}

BVCurrency BVCurrency::percentOf(int32_t percent) const
{
    // 128 bits: the largest magnitude times 100 does not fit 64.
    const unsigned __int128 magnitude = static_cast<unsigned __int128>(units) * 100 + cents;
    const uint64_t p = percent < 0 ? uint64_t(0) - uint64_t(int64_t(percent)) : uint64_t(percent);
    const unsigned __int128 product = magnitude * p / 100;
    const uint64_t limit = std::numeric_limits<uint64_t>::max();
    const uint64_t result = product > limit ? limit : static_cast<uint64_t>(product);
    return fromMagnitude(result, negative != (percent < 0));
}

int64_t wholeCents(double cents)
{
    if (!(std::fabs(cents) < 1e15))
        return 0;
    const int64_t magnitude = static_cast<int64_t>(snappedMagnitude(std::fabs(cents)));
    return cents < 0 ? -magnitude : magnitude;
}
