/*
 * Checks the conversion between dates and day numbers counted from 1970-01-01, which is day 0.
 * Each ordinary date goes both ways, through QDate and through the plain civil functions, so the
 * two sets must agree. A second table covers input that QDate is not asked about.
 */
#include "base/civil_date.h"
#include "base/day_date.h"

#include <gtest/gtest.h>

TEST(DayDateTest, DayNumbersOfDatesBothWays)
{
    struct Case {
        const char* name;
        int year, month, day;
        int64_t dayNumber;
    };
    const Case cases[] = {
        { "the first day", 1970, 1, 1, 0 },
        { "the day before", 1969, 12, 31, -1 },
        { "a leap day", 2000, 2, 29, 11016 },
        { "a weekday of 2026", 2026, 3, 2, 20514 },
        { "the earliest day typed", 1900, 1, 1, -25567 },
        { "the last four-digit year", 9999, 12, 31, 2932896 },
        { "year 1", 1, 1, 1, -719162 },
    };
    for (const Case& c : cases) {
        const QDate date(c.year, c.month, c.day);
        EXPECT_EQ(dayOfDate(date), c.dayNumber) << c.name;
        EXPECT_EQ(dateOfDay(c.dayNumber), date) << c.name;
        EXPECT_EQ(dayOfCivilDate(c.year, c.month, c.day), c.dayNumber) << c.name;
        const CivilDate civil = civilDateOfDay(c.dayNumber);
        EXPECT_EQ(civil.year, c.year) << c.name;
        EXPECT_EQ(civil.month, static_cast<unsigned>(c.month)) << c.name;
        EXPECT_EQ(civil.day, static_cast<unsigned>(c.day)) << c.name;
    }
}

TEST(DayDateTest, CivilDayCountsOnPastTheMonthsEndAndBeyondFourDigitYears)
{
    struct Case {
        const char* name;
        int64_t year;
        int month, day;
        int64_t dayNumber;
    };
    // A day past the month's end counts on from the first: February 31, 2001 is 30 days after
    // February 1, hence March 3. The calendar repeats after 146097 days, so 2400-01-01 is 10957 +
    // 146097 = 157054, and the year -400 row lies as far before year 0.
    const Case cases[] = {
        { "February 31 of a common year", 2001, 2, 31, 11384 }, // 2001-03-03
        { "February 31 of a leap year", 2000, 2, 31, 11018 }, // 2000-03-02
        { "December 32", 2024, 12, 32, 20089 }, // 2025-01-01
        { "year 0 (a leap year)", 0, 1, 1, -719528 },
        { "400 years before year 0", -400, 1, 1, -865625 },
        { "400 years after 2000", 2400, 1, 1, 157054 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(dayOfCivilDate(c.year, c.month, c.day), c.dayNumber) << c.name;
}
