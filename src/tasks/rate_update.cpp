/*
 * Fetches US-dollar rates for a list of currencies and stores them currency by currency,
 * collecting fetch failures, refused days and store failures in one result. The overload that
 * takes settings only builds the history source and passes it on.
 */
#include "tasks/rate_update.h"

#include "base/messages.h"
#include "market/history_range.h"
#include "market/rate_fetch.h"
#include "store/store.h"

RateUpdateResult fetchAndStoreRates(Store& store, IHistorySource& source,
    const std::vector<std::string>& currencies, int32_t fromDay, int32_t toDay, bool replace)
{
    RateUpdateResult result;
    RateFetchResult fetched = fetchUsdRates(source, currencies, fromDay, toDay);
    result.failures = std::move(fetched.failures);
    result.refused = std::move(fetched.refused);
    for (const CurrencyRates& rates : fetched.rates) {
        std::vector<StoredRate> rows;
        rows.reserve(rates.days.size());
        for (const auto& [day, rate] : rates.days)
            rows.push_back({ rates.currency, "USD", day, rate });
        const StoreStatus status = replace
            ? store.replaceExchangeRates(rates.currency, "USD", DayRange { fromDay, toDay }, rows)
            : store.putExchangeRates(rows);
        // A store failure joins the fetch failures and skips this currency only, so `currencies`
        // and `storedRates` cover just what was written.
        if (!status.ok()) {
            result.failures.push_back({ rates.currency, formatMessage(kMsgRateStoreFailed, status.reason) });
            continue;
        }
        result.storedRates += static_cast<int>(rows.size());
        result.currencies.push_back(rates.currency);
    }
    return result;
}

RateUpdateResult fetchAndStoreRates(Store& store, const ServiceSettings& settings, IHttpTransport* transport,
    const std::vector<std::string>& currencies, int32_t fromDay, int32_t toDay)
{
    HistoryRangeProvider provider(transport);
    provider.setSettings(settings);
    // `replace` stays at its default, false, so this path goes through putExchangeRates and clears
    // no range first.
    return fetchAndStoreRates(store, provider, currencies, fromDay, toDay);
}
