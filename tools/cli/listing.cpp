#include "listing.h"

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
    if (rest < 0) {
        rest += kDay;
        --days;
    }
    // The proleptic Gregorian calendar from the day number (days since 1970-01-01 shifted to
    // start on 0000-03-01, so that leap days fall at the end of a year).
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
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
