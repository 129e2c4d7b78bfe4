/*
 * Builds typed cell values and gives each its sign. Money takes the sign of its exact cents, the
 * number kinds take it after rounding to two decimals, and dates, texts and alerts keep 0 unless
 * withSign sets one.
 */
#include "view/cell_value.h"

#include "view/textformat.h"

#include <cmath>

namespace {

int8_t signOf(int64_t n)
{
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

} // namespace

CellValue CellValue::money(int64_t cents)
{
    CellValue v;
    v.kind = CellKind::Money;
    v.cents = cents;
    v.sign = signOf(cents);
    return v;
}

namespace {

CellValue numberValue(CellKind kind, double x)
{
    CellValue v;
    v.kind = kind;
    v.number = x;
    v.sign = signAtTwoDecimals(x);
    return v;
}

} // namespace

CellValue CellValue::quantity(double count)
{
    return numberValue(CellKind::Quantity, count);
}

CellValue CellValue::percent(double percent)
{
    return numberValue(CellKind::Percent, percent);
}

CellValue CellValue::figure(double number)
{
    return numberValue(CellKind::Number, number);
}

CellValue CellValue::date(int64_t time)
{
    CellValue v;
    v.kind = CellKind::Date;
    v.time = time;
    return v;
}

CellValue CellValue::text()
{
    CellValue v;
    v.kind = CellKind::Text;
    return v;
}

CellValue CellValue::alertOf(AlertKind kind)
{
    CellValue v;
    v.kind = CellKind::Alert;
    v.alert = kind;
    return v;
}

// Changes a copy and reduces any direction to -1, 0 or 1; the amount, and with it the sort order,
// stays the same.
CellValue CellValue::withSign(int direction) const
{
    CellValue v = *this;
    v.sign = static_cast<int8_t>(direction < 0 ? -1 : (direction > 0 ? 1 : 0));
    return v;
}

double CellValue::sortNumber() const
{
    switch (kind) {
    case CellKind::Money:
        return double(cents) / 100;
    case CellKind::Quantity:
    case CellKind::Percent:
    case CellKind::Number:
        // NaN compares false with everything and would upset a sort, so it counts as 0.
        return std::isnan(number) ? 0.0 : number;
    case CellKind::Date:
        return sortableDate(time);
    default:
        return 0.0;
    }
}

int8_t signAtTwoDecimals(double x)
{
    // Only NaN differs from itself.
    if (!(x == x))
        return 0;
    // -0.001 becomes -0.1 and rounds to zero, giving 0; -0.006 becomes -0.6 and rounds to -1.
    const double hundredths = std::round(x * 100);
    return hundredths < 0 ? -1 : (hundredths > 0 ? 1 : 0);
}
