// The proleptic Gregorian date of a day number (days since 1970-01-01), for any 64-bit day, and
// the day number of a date.
// std::chrono's years end at 32,767 while our times reach 292 million years; the calendar
// repeats every 400 years (146,097 days), so the day is placed within its cycle and whole
// cycles go back onto the year. Header only: the Qt-free listing uses it too.
#pragma once

#include <chrono>
#include <cstdint>

struct CivilDate {
    int64_t year; // astronomical: 0 is the year before 1
    unsigned month; // 1 to 12
    unsigned day; // 1 to 31
};

inline CivilDate civilDateOfDay(int64_t days)
{
    constexpr int64_t kDaysPer400Years = 146097;
    int64_t cycles = days / kDaysPer400Years;
    int64_t inCycle = days % kDaysPer400Years;
    if (inCycle < 0) {
        inCycle += kDaysPer400Years;
        --cycles;
    }
    const std::chrono::year_month_day date { std::chrono::sys_days { std::chrono::days { inCycle } } };
    return { static_cast<int>(date.year()) + cycles * 400, static_cast<unsigned>(date.month()),
        static_cast<unsigned>(date.day()) };
}

// The day number of a proleptic Gregorian date (month 1 to 12); a day of the month past its end
// counts on into the next month ("February 31" is March 2 or 3).
inline int64_t dayOfCivilDate(int64_t year, int month, int day)
{
    constexpr int64_t kDaysPer400Years = 146097;
    int64_t cycles = year / 400;
    int64_t inCycle = year % 400;
    if (inCycle < 0) {
        inCycle += 400;
        --cycles;
    }
    const std::chrono::sys_days first { std::chrono::year { static_cast<int>(inCycle) }
        / std::chrono::month { static_cast<unsigned>(month) } / 1 };
    return first.time_since_epoch().count() + (day - 1) + cycles * kDaysPer400Years;
}
