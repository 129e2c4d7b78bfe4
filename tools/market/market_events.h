// The simulated market's dividends and splits, and its answer to the range request.
//
// Like today's sources, the closes the simulation gives are already adjusted for every split
// up to now (a close before a 2:1 split is half of what was paid that day); they are not
// adjusted for dividends. The adjusted close takes the dividends paid since out as well.
#pragma once

#include "tools/market/market_sim.h"
#include "tools/market/range_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The splits of the catalogue: ACME 2:1 on 2026-03-02 and DNB 1:10 on 2025-06-16.
struct ListedSplit {
    const char* symbol;
    int year, month, day;
    int splitTo, splitFrom;
};
const std::vector<ListedSplit>& listedSplits();

// The instrument's dividends (stocks with a yield, quarterly) and splits with a day from..to,
// in day order. Dividends are per share on today's split basis, as the sources give them.
std::vector<RangeEvent> corporateEvents(Market& market, const Instrument& instrument, int fromDay, int toDay);

// The range answer for the days from..to that have passed at `now`; false for an unknown symbol.
// `withCurrency`: the currency line closes the answer.
bool historyRangeTable(Market& market, const std::string& symbol, int fromDay, int toDay, int64_t now,
    std::string& out, bool withCurrency = false);

} // namespace sim
