// Exchange rates from the finance service: for each currency the daily rate in US dollars, one
// range request per currency ("EURUSD=X" over the days asked). Rates between two other
// currencies are crossed through the dollar when read (crossRate), so nothing else is asked.
#pragma once

#include "data/currency_failure.h"
#include "data/history_source.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The pair symbol that gives US dollars for one unit of `currency`: "EURUSD=X".
std::string usdPairSymbol(std::string_view currency);

// The daily rates of one currency: US dollars for one unit, on the days the service gave.
struct CurrencyRates {
    std::string currency;
    std::vector<std::pair<int32_t, double>> days; // (days since 1970-01-01, rate), in day order
};

struct RateFetchResult {
    std::vector<CurrencyRates> rates; // one entry per currency that was had, in the order asked
    std::vector<CurrencyFailure> failures; // in the order asked
    // The days whose rate was refused as implausible, one entry each (the day and the value in
    // the reason); the other days of the currency are still had.
    std::vector<CurrencyFailure> refused;
};

// The rates of a pair's answer that can be believed, in day order: finite, above zero, within
// the band any currency has been worth in dollars (a ten-millionth to ten thousand), and within
// a factor of four of the median of up to five neighbouring days on either side (the largest
// devaluations in a day are about a factor of two). Each refused day is named in `refused`
// with its reason.
std::vector<std::pair<int32_t, double>> plausibleRates(std::string_view currency, std::string_view pair,
    const std::vector<std::pair<int32_t, double>>& days, std::vector<CurrencyFailure>& refused);

// The currencies to ask for: each code in its major unit ("GBp" asks for GBP), each once, US
// dollars left out (a dollar is a dollar). A code that is no currency (not three letters) is a
// failure named with the text given. Order kept.
std::vector<std::string> ratesToAsk(
    const std::vector<std::string>& currencies, std::vector<CurrencyFailure>& failures);

// Asks `source` once per currency of ratesToAsk(currencies) for its pair over fromDay..toDay
// (both included). A pair the service does not know, an answer without a day, an answer in
// another currency than the dollar or a failed request is a failure of that currency alone,
// with its reason; the other currencies are still asked. Implausible days are left out
// (plausibleRates) and named; a currency left without a day is a failure.
RateFetchResult fetchUsdRates(
    IHistorySource& source, const std::vector<std::string>& currencies, int32_t fromDay, int32_t toDay);
