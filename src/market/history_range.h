// The program's side of the service's range request (market/range_request.h): daily prices
// with dividends and splits of one symbol over a span of days, in one request.
#pragma once

#include "data/history_source.h"
#include "market/web_resource_provider.h"

#include <cstdint>
#include <string>

// Reads a range answer; false (with `out` emptied) for anything that is not one: a wrong
// header, a row that does not read, a price that is not a finite number above zero, a currency
// line that names no currency. With a currency line, out.currency is its major code and prices
// and dividends of a minor unit (pence, cents) are divided into it; without one (an older
// service) the currency is left empty and the prices as they came.
bool parseHistoryRange(const std::string& text, PriceRange& out);

class HistoryRangeProvider : public CWebResourceProvider, public IHistorySource {
public:
    using CWebResourceProvider::CWebResourceProvider;

    Result fetchRange(const std::string& symbol, int32_t fromDay, int32_t toDay, PriceRange& out,
        std::string& error) override;

    void buildUrl(std::string& url) override;
    void parse() override;

private:
    std::string symbol_;
    int32_t fromDay_ = 0;
    int32_t toDay_ = 0;
    PriceRange* result_ = nullptr; // not owned
};
