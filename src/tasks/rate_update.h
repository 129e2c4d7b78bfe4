// Exchange rates fetched into the companion store: the rate fetcher's answers kept as
// (currency, "USD", day, rate) rows, one transaction per currency.
#pragma once

#include "data/currency_failure.h"

#include <cstdint>
#include <string>
#include <vector>

class IHistorySource;
class IHttpTransport;
class Store;
struct ServiceSettings;

// How many days back the Update asks rates for: today's rate, and the last one before a
// weekend or a holiday.
constexpr int32_t kUpdateRateDays = 10;

struct RateUpdateResult {
    int storedRates = 0;
    std::vector<std::string> currencies; // those whose rates were stored, in the order asked
    std::vector<CurrencyFailure> failures; // fetch or store, with the reason
    std::vector<CurrencyFailure> refused; // days whose rate was implausible, not stored
};

// Fetches the US-dollar rates of `currencies` (each asked once; US dollars and repeats left
// out, minor units asked in their major currency) over fromDay..toDay and stores them. A
// currency that fails leaves the store as it was for that currency and is named with its
// reason; the others are still fetched and stored.
//
// With `replace`, the rates held of each currency had over fromDay..toDay are taken out before
// the new ones go in, in the same transaction: a range spoiled by a bad answer is put right even
// on the days the new answer leaves out.
RateUpdateResult fetchAndStoreRates(Store& store, IHistorySource& source,
    const std::vector<std::string>& currencies, int32_t fromDay, int32_t toDay, bool replace = false);

// The same through the finance service of `settings`. `transport` may be null (a Qt transport
// per download).
RateUpdateResult fetchAndStoreRates(Store& store, const ServiceSettings& settings, IHttpTransport* transport,
    const std::vector<std::string>& currencies, int32_t fromDay, int32_t toDay);
