// The old pages built from live data: the market-time span, the lookup result pages and the
// quote page for the browser.
#pragma once

#include "tools/market/live/live_quote.h"
#include "tools/market/live/source_json.h"
#include "tools/market/market_sim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace live {

// The market page holding "<span id="yfs_market_time">time - status</span>". Open or closed
// comes from the index quote's market state when the source gave one, else from the market's
// session hours; the index's move of the day is marked green or red.
std::string marketPageHtml(const sim::MarketClock& clock, int64_t now, const LiveQuote* index);

// Whether a search hit belongs to a lookup category (0 stocks, 1 funds, 2 ETFs, 3 futures) and,
// unless worldwide, to a United States exchange.
bool matchesLookup(const SearchHit& hit, int category, bool worldwide);
// One lookup page of 20 rows from `offset`, or the no-results page.
std::string lookupPageHtml(
    const std::vector<SearchHit>& hits, const std::string& text, int category, bool worldwide, int offset);
constexpr int kLookupPageSize = 20;

// A page that sends the browser on to the symbol's page at the source.
std::string quotePageHtml(const std::string& symbol);

} // namespace live
