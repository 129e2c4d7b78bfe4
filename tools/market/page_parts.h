// Pieces of the old pages that the simulated and the live services write alike: the page frame,
// the market-time span's date and status texts, and the frame of a lookup result page.
#pragma once

#include "tools/market/market_sim.h"

#include <string>

namespace sim {

std::string htmlEscape(const std::string& text);

// A whole page; `title` is escaped here, `body` is markup.
std::string pageShell(const std::string& title, const std::string& body, const char* charset);

// "2 hrs 5 mins", "45 mins".
std::string durationText(int minutes);
// The date and time at the start of the market-time span: "Mon, Jan  6, 2025, 9:30AM EST".
std::string marketTimeText(const LocalTime& local);
// The index's move of the day after the status, green when rising and red when falling.
std::string indexMoveText(const std::string& indexName, double percent);
// The home page's title ("Finance", "UK Finance") and its heading with the market-time span.
std::string marketPageTitle(const MarketClock& clock);
std::string marketPageHeading(const std::string& title, const std::string& span);

// Lookup pages: the opening of the page, the body for no results (`textHtml` already escaped),
// the table's head, the start of a row (`row` counts from 0 on the page) and the end of the page
// with its pagination.
std::string lookupPageStart();
std::string lookupNoResults(bool worldwide, const std::string& textHtml);
std::string lookupTableHead();
std::string lookupRowStart(int row);
std::string lookupPageEnd(int offset, int end, int total);

} // namespace sim
