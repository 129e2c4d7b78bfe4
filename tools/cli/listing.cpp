/*
 * Turns portfolio data into plain text for the command line, one tab-separated record per line.
 * The table printer passes the free texts through the blank-replacing helper and both times
 * through the UTC formatter, so a record keeps its five columns whatever the texts contain. The
 * helpers keep no state and work on their own copy of a string, so the caller's stays unchanged.
 */
#include "listing.h"

#include "base/civil_date.h"
#include "data/portfolio.h"

#include <cstdio>
#include <ostream>

std::string field(std::string s)
{
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

std::string withoutTrailingBlanks(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string isoTime(int64_t seconds)
{
    // As milliseconds the time must fit 64 bits, as everywhere else in the program.
    constexpr int64_t kLimit = INT64_MAX / 1000;
    if (seconds == 0 || seconds > kLimit || seconds < -kLimit)
        return {};
    constexpr int64_t kDay = 86400;
    int64_t days = seconds / kDay;
    int64_t rest = seconds % kDay;
    // Division rounds toward zero, so a time before 1970 is moved to the day it falls in: -1 gives
    // day 0 and rest -1, which become day -1 and rest 86399, printed as 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += kDay;
        --days;
    }
    const CivilDate date = civilDateOfDay(days);
    const unsigned month = date.month;
    const unsigned day = date.day;
    int64_t year = date.year;
    if (year <= 0)
        --year; // there is no year 0: the year before 1 is -1
    char text[64];
    std::snprintf(text, sizeof text, "%s%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", year < 0 ? "-" : "",
        static_cast<long long>(year < 0 ? -year : year), static_cast<long long>(month),
        static_cast<long long>(day), static_cast<long long>(rest / 3600),
        static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

void printPortfolioTable(std::ostream& out, const BVPortfolioItemList& list)
{
    out << "Id\tName\tComment\tCreated\tModified\n";
    for (int i = 0; i < list.count(); ++i) {
        auto* p = itemAt<BVPortfolioItem>(list, i);
        out << p->id << '\t' << field(p->name) << '\t' << field(p->comment) << '\t' << isoTime(p->create)
            << '\t' << isoTime(p->modified) << '\n';
    }
}
