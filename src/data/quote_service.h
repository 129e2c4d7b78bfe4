// What the database needs from the market-data side to refresh its quote cache. The data
// layer stays free of network code; the real service lives with the web providers.
#pragma once

#include "data/stockinfo.h"

#include <cstdint>
#include <string>
#include <vector>

// A symbol whose delivered quote was not taken, and why ("implausible price 1e+308").
struct RefusedQuote {
    std::string symbol;
    std::string reason;
};

class IQuoteService {
public:
    virtual ~IQuoteService() = default;
    // Market time and status of a market code; false (with errorText()) on failure.
    virtual bool fetchMarketStatus(int32_t market, std::string& time, std::string& status) = 0;
    // Fills every record of the batch (at most 200, each with its symbol set); false on failure.
    virtual bool fetchQuotes(const std::vector<StockInfo*>& batch) = 0;
    virtual std::string errorText() const = 0;
    // The symbols of the last successful fetchQuotes whose quotes were refused; their records
    // were left as they were before the fetch.
    virtual std::vector<RefusedQuote> refusedQuotes() const { return {}; }
};
