#include "data/currency.h"

#include <algorithm>
#include <cmath>

void BVCurrency::setFromDouble(double x)
{
    negative = x < 0;
    double y = std::fabs(x) * 100.0;
    double u = std::trunc(y / 100.0);
    units = static_cast<uint32_t>(u);
    cents = static_cast<uint32_t>(std::trunc(y - u * 100.0));
}

double BVCurrency::toDouble() const
{
    double v = units + cents / 100.0;
    return negative ? -v : v;
}

void BVCurrency::add(const BVCurrency& other)
{
    if (negative == other.negative) {
        uint32_t s = cents + other.cents;
        units = units + other.units + s / 100;
        cents = s % 100;
        return;
    }
    double d = (toDouble() * 100.0 + other.toDouble() * 100.0) / 100.0;
    setFromDouble(std::fabs(d));
    negative = d < 0;
}

void BVCurrency::subtract(const BVCurrency& other)
{
    BVCurrency negated(other);
    negated.negative = true;
    add(negated);
}

int64_t BVCurrency::totalCents() const
{
    int64_t v = static_cast<int64_t>(units) * 100 + cents;
    return negative ? -v : v;
}

int BVCurrency::compare(const BVCurrency& other) const
{
    int64_t a = totalCents();
    int64_t b = other.totalCents();
    return a > b ? 1 : (a < b ? -1 : 0);
}

int64_t wholeCents(double cents)
{
    if (!(std::fabs(cents) < 1e15))
        return 0;
    const double nearest = std::round(cents);
    // The rounding error of a product grows with its size.
    const double tolerance = std::max(1e-6, std::fabs(cents) * 1e-12);
    return static_cast<int64_t>(std::fabs(cents - nearest) < tolerance ? nearest : std::trunc(cents));
}
