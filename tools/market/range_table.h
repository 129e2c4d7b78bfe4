// The answer of the service's own range request: a symbol's daily prices over a span of days
// with its dividends and splits, in one text. The simulated market and the live mode write it
// the same way; the program's reader is market/history_range.
#pragma once

#include <string>
#include <vector>

namespace sim {

struct RangeRow {
    int day = 0; // days since 1970-01-01
    double open = 0, high = 0, low = 0, close = 0, adjClose = 0, volume = 0;
};

struct RangeEvent {
    int day = 0;
    bool split = false;
    double amount = 0; // a dividend per share
    int splitTo = 1; // a split of splitFrom shares into splitTo ("2:1" is 2 for 1)
    int splitFrom = 1;
};

// "Date,Open,High,Low,Close,Adj Close,Volume", one line per day oldest first, then
// "Date,Event,Value" and one line per event ("2026-03-02,Split,2:1", "2026-02-13,Dividend,0.24"),
// then, when `currency` is given (the request asked for it), "Currency,GBp". Prices carry
// `decimals` decimals (a rate below a cent needs more than four).
std::string writeRangeTable(const std::vector<RangeRow>& rows, const std::vector<RangeEvent>& events,
    const std::string& currency = {}, int decimals = 4);

// "YYYY-MM-DD" as days since 1970-01-01; false for anything else.
bool readIsoDay(const std::string& text, int& day);

} // namespace sim
