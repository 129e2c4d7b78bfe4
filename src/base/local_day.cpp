/*
 * Converts between seconds, day numbers and ISO text, going through a calendar date in the
 * process's local time zone where seconds are involved and through dayOfCivilDate and
 * civilDateOfDay for the day count.
 */
#include "base/local_day.h"

#include "base/civil_date.h"

#include <chrono>
#include <cstdio>
#include <ctime>

// The day comes from the local date, not from dividing seconds, so a local day of 23 or 25 hours
// still counts as one.
int32_t localDayOf(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm local { };
    if (!localtime_r(&t, &local))
        return static_cast<int32_t>(seconds / 86400);
    return static_cast<int32_t>(dayOfCivilDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
}

int64_t localMidnightOf(int32_t day)
{
    const CivilDate date = civilDateOfDay(day);
    struct tm local { };
    local.tm_year = static_cast<int>(date.year) - 1900;
    local.tm_mon = static_cast<int>(date.month) - 1;
    local.tm_mday = static_cast<int>(date.day);
    // With -1, mktime works out itself whether summer time holds at that midnight.
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

std::string isoDayText(int32_t day)
{
    const CivilDate date = civilDateOfDay(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year), date.month, date.day);
    return text;
}

std::optional<int32_t> parseIsoDay(const std::string& text)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // Exactly three conversions must succeed; a fourth means that a character followed the day.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-'
        || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date { year { y }, month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d)) };
    // ok() turns down days the month lacks, such as 2026-02-30.
    if (!date.ok() || y < 1900)
        return std::nullopt;
    return static_cast<int32_t>(dayOfCivilDate(y, m, d));
}
