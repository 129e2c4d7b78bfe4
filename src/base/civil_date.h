// The proleptic Gregorian date of a day number (days since 1970-01-01), for any 64-bit day.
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
