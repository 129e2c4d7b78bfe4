// What the history loader needs from the market-data side: a symbol's daily prices with its
// dividends and splits over a span of days. The loader stays free of network code; the web
// provider implements it, tests fake it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One trading day; prices in units of the instrument's currency. `close` is adjusted for every
// split up to the day of the answer, as the sources give it, never for dividends.
struct PriceBar {
    int32_t day = 0; // days since 1970-01-01
    double open = 0, high = 0, low = 0, close = 0, adjClose = 0, volume = 0;
};

struct CorporateEvent {
    int32_t day = 0; // the ex-date of a dividend, the day a split takes effect
    bool split = false;
    double amount = 0; // a dividend per share, on the same basis as the closes
    int32_t splitTo = 1; // a split of splitFrom shares into splitTo ("2:1": 2 for 1)
    int32_t splitFrom = 1;
};

struct PriceRange {
    std::vector<PriceBar> bars; // in day order
    std::vector<CorporateEvent> events; // in day order
    // The major currency code the prices and dividends are in ("GBP" once pence were divided);
    // empty when the answer did not say.
    std::string currency;
};

class IHistorySource {
public:
    enum class Result { Ok, UnknownSymbol, Failed };
    virtual ~IHistorySource() = default;
    // The days from..to (both included) of `symbol`; Failed with the reason in `error`.
    virtual Result fetchRange(
        const std::string& symbol, int32_t fromDay, int32_t toDay, PriceRange& out, std::string& error)
        = 0;
};
