// A quote as today's sources deliver it, and its translation into the old quote line of 42
// comma-separated values (43 with our currency value) that the program's quote parser reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace live {

enum class InstrumentType { Unknown, Equity, Etf, Fund, Index, Future, Other };

struct LiveQuote {
    std::string symbol;
    bool known = false; // false: no source knows the symbol (the unknown-symbol line)
    std::string source; // which source answered, for error texts and tests
    // Why this quote must not be stored ("implausible price -5"); empty when it may. A source
    // that gives a last trade that is not finite, not above zero or beyond what a record holds
    // is wrong about the symbol, and the stored quote is better than its word.
    std::string refused;
    InstrumentType type = InstrumentType::Unknown;
    std::string name;
    std::string exchange;
    std::string timeZone; // IANA name of the exchange's zone
    std::string marketState; // "REGULAR", "PRE", "POST", "CLOSED", ... when known
    std::string currency; // as the source names it ("USD", "GBp"); empty when it says none
    int64_t tradeTime = 0; // UTC seconds of the last trade
    std::optional<double> last, change, changePercent, open, previousClose, dayLow, dayHigh, yearLow,
        yearHigh, volume, avgVolume, bid, ask, peRatio, marketCap, dividendPerShare, dividendYield,
        movingAvg50, movingAvg200, epsThisYear, peThisYear;
};

// Judges the last trade (see `refused`), fills change and change percent from last and previous
// close where the source left them out, and drops what a source means as "no price": zero (or
// implausible) opens, ranges and averages, and an index's or fund's zero bid, ask and volume.
void completeQuote(LiveQuote& quote);

// The old quote line (no line end) for a known or unknown symbol: all 43 values, or the old
// request's 42 (no currency).
std::string oldQuoteLine(const LiveQuote& quote, size_t count = 43);
// The line for a symbol no source knows: the symbol as its name and "N/A" everywhere else.
std::string unknownQuoteLine(const std::string& symbol, size_t count = 43);

// Symbols sent upstream: 1 to 24 characters of letters, digits and ".-^=_&", at least one of
// them a letter or digit (".." would be a path step); anything else is answered with the
// unknown-symbol line without asking anyone.
bool isValidLiveSymbol(const std::string& symbol);

// One row of the field table: the old tag, the StockInfo field it fills, and where the value
// comes from today. Kept in one place so the README can print the same table.
struct FieldMapping {
    const char* tag;
    const char* field;
    const char* from;
};
const std::vector<FieldMapping>& fieldMappings();

// Text helpers shared by the page writers.
std::string formatPrice(double value);
std::string formatSigned(double value);
std::string formatPercentSigned(double value);
std::string formatBigNumber(double value); // "3.67T", "40.23B", "654.17M", "12.30K"
// "4:00pm", and "2/14/2025", of `utc` in the zone (UTC when the zone is unknown).
std::string formatClockTime(int64_t utc, const std::string& zone);
std::string formatUsDate(int64_t utc, const std::string& zone);
// A name as a quoted value can carry it: no double quote, no markup (a tag goes with its text,
// as a browser would show it), no line break.
std::string cleanName(const std::string& name);

} // namespace live
