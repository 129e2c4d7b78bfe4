/*
 * Turns daily rows and events into one comma-separated text, and parses dates of the same form.
 * The sections follow a fixed order, prices, events, then currency, and rows and events stay in
 * the order given, without sorting.
 */
#include "tools/market/range_table.h"

#include "market/range_request.h"
#include "tools/market/market_sim.h"

#include <cstdio>

namespace sim {

namespace {

    std::string isoDate(int day)
    {
        int y = 0, m = 0, d = 0;
        civilFromDays(day, y, m, d);
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
        return text;
    }

} // namespace

std::string writeRangeTable(const std::vector<RangeRow>& rows, const std::vector<RangeEvent>& events,
    const std::string& currency, int decimals)
{
    std::string out = std::string(kHistoryRangeHeader) + "\n";
    char line[512];
    const int d = decimals;
    for (const RangeRow& r : rows) {
        // Each %.*f takes its precision from the argument before it, hence the repeated d; volume
        // is rounded to a whole number.
        std::snprintf(line, sizeof line, "%s,%.*f,%.*f,%.*f,%.*f,%.*f,%.0f\n", isoDate(r.day).c_str(), d,
            r.open, d, r.high, d, r.low, d, r.close, d, r.adjClose, r.volume);
        out += line;
    }
    out += std::string(kHistoryRangeEventsHeader) + "\n";
    for (const RangeEvent& e : events) {
        if (e.split)
            std::snprintf(
                line, sizeof line, "%s,Split,%d:%d\n", isoDate(e.day).c_str(), e.splitTo, e.splitFrom);
        else
            std::snprintf(line, sizeof line, "%s,Dividend,%.6g\n", isoDate(e.day).c_str(), e.amount);
        out += line;
    }
    if (!currency.empty())
        out += std::string(kHistoryRangeCurrencyPrefix) + currency + "\n";
    return out;
}

bool readIsoDay(const std::string& text, int& day)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // %c must find nothing left to read, so exactly three conversions means the text ended with
    // the day.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
        return false;
    if (y < 1900 || y > 2200 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    // day is set before the round trip is checked, so it can be changed even when the result is
    // false.
    day = daysFromCivil(y, m, d);
    int cy = 0, cm = 0, cd = 0;
    civilFromDays(day, cy, cm, cd);
    return cy == y && cm == m && cd == d; // no 31 February
}

} // namespace sim
