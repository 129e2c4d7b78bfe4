// Exchange rates for tests, by pair and day: a lookup takes the last day on or before the one
// asked for, as the store does.
#pragma once

#include "data/exchange_rates.h"

#include <iterator>
#include <map>
#include <string>
#include <utility>

class TableRateBook : public IRateBook {
public:
    void put(const std::string& base, const std::string& quote, int32_t day, double rate)
    {
        rates_[{ base, quote }][day] = rate;
    }
    std::optional<double> rate(std::string_view base, std::string_view quote, int32_t day) override
    {
        auto pair = rates_.find({ std::string(base), std::string(quote) });
        if (pair == rates_.end())
            return std::nullopt;
        auto after = pair->second.upper_bound(day);
        if (after == pair->second.begin())
            return std::nullopt;
        return std::prev(after)->second;
    }

private:
    std::map<std::pair<std::string, std::string>, std::map<int32_t, double>> rates_;
};
