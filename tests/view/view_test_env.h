// Fixed surroundings for view tests: New York time and an explicit number locale.
#pragma once

#include "view/textformat.h"

#include <QLocale>

#include <cstdint>
#include <cstdlib>
#include <ctime>

inline void useNewYorkTime()
{
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
}

inline const QLocale& englishLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

inline const QLocale& germanLocale()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

// Local midnight of a New York date, as the position editor stores dates.
inline int64_t newYorkDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    useNewYorkTime();
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}
