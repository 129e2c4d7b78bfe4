#include "base/day_date.h"

namespace {

// Qt counts dates as Julian days; 1970-01-01 is Julian day 2,440,588.
constexpr int64_t kJulianDayOf1970 = 2440588;

} // namespace

QDate dateOfDay(int64_t day)
{
    return QDate::fromJulianDay(day + kJulianDayOf1970);
}

int64_t dayOfDate(const QDate& date)
{
    return date.toJulianDay() - kJulianDayOf1970;
}
