// The documents of the simulated services, built from the simulated market.
#pragma once

#include "tools/market/market_sim.h"
#include "tools/market/page_parts.h"

#include <cstdint>
#include <string>

namespace sim {

struct Version {
    int major = 0;
    int minor = 15;
    int edit = 9;
};

// The historical-prices table; false (with nothing written) for an unknown symbol.
bool historyCsv(
    Market& market, const std::string& symbol, int fromDay, int toDay, int64_t now, std::string& out);

// A lookup page: `category` 0 stocks .. 3 futures, 20 rows from `offset`.
std::string lookupPage(
    Market& market, const std::string& text, int category, bool worldwide, int offset, int64_t now);
static constexpr int kLookupPageSize = 20;

// The market-time span of a market ("" the United States) at `now`.
std::string marketTimeSpan(Market& market, const MarketClock& clock, int64_t now);
// The home page or the Dow quote page of a country site or the main site.
std::string marketPage(Market& market, const MarketClock& clock, int64_t now, bool quotePage);
// The quote page of a symbol, for the browser.
std::string quotePage(Market& market, const std::string& symbol, int64_t now);

std::string indexListXml(const Market& market);
std::string versionXml(const Version& version);
std::string siteHomePage(const Version& version);

} // namespace sim
