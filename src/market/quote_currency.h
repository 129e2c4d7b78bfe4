// Prices in a currency's major unit as they arrive. Sources quote London in pence ("GBp"),
// Johannesburg in cents ("ZAc") and Tel Aviv in agorot ("ILA"); the program holds every amount
// in pounds, rand and shekels, so a quote's money values are divided before anything reads them.
#pragma once

#include "data/exchange_rates.h"
#include "data/history_source.h"
#include "data/stockinfo.h"

#include <string>
#include <string_view>

// A decimal text moved `places` digits to the right of its point, exactly, with every digit
// kept: ("243.08", 2) gives "2.4308", ("-5", 2) "-0.05", ("+1.25", 2) "+0.0125". Nothing for a
// text that is not a plain decimal (a sign, digits, at most one point).
std::optional<std::string> shiftDecimalText(std::string_view text, int places);

// What a quote's currency value said.
enum class QuoteCurrencyResult {
    Absent, // no value ("N/A", empty, an older service's line): currency unknown, nothing changed
    Set, // a currency: `quote.currency` holds its major code, minor-unit prices were divided
    Unreadable, // not a currency code: nothing changed, the caller reports it
};

// Reads the source's currency code for the quote just parsed: sets quote.currency to its major
// code and, for a minor unit, divides every per-share money value (last trade, change, open,
// previous close, bid, ask, the day range, year low and high, the 50- and 200-day averages and
// their changes, the year target, the dividend per share, the EPS estimates). Percents, ratios,
// volumes and the market capitalisation stay. A value that is not a plain number becomes "N/A"
// in a divided quote rather than stay a hundred times too large.
QuoteCurrencyResult applyQuoteCurrency(StockInfo& quote, std::string_view sourceCode);

// The same for a range answer in `sourceCode`: closes, opens, highs, lows and dividends in the
// major unit, range.currency set. False (range unchanged) for a code that is not a currency.
bool applyRangeCurrency(PriceRange& range, std::string_view sourceCode);
