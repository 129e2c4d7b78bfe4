#include "market/rate_fetch.h"

#include "base/civil_date.h"
#include "base/messages.h"
#include "data/exchange_rates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string isoDay(int32_t day)
{
    const CivilDate date = civilDateOfDay(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year), date.month, date.day);
    return text;
}

} // namespace

std::string usdPairSymbol(std::string_view currency)
{
    return std::string(currency) + "USD=X";
}

std::vector<std::string> ratesToAsk(
    const std::vector<std::string>& currencies, std::vector<CurrencyFailure>& failures)
{
    std::vector<std::string> out;
    for (const std::string& given : currencies) {
        const std::optional<CurrencyUnit> unit = majorUnitOf(given);
        if (!unit) {
            const bool named = std::any_of(failures.begin(), failures.end(),
                [&](const CurrencyFailure& f) { return f.currency == given; });
            if (!named)
                failures.push_back({ given, formatMessage(kMsgRateNotCurrency, given.substr(0, 40)) });
            continue;
        }
        if (unit->code == "USD" || std::find(out.begin(), out.end(), unit->code) != out.end())
            continue;
        out.push_back(unit->code);
    }
    return out;
}

RateFetchResult fetchUsdRates(
    IHistorySource& source, const std::vector<std::string>& currencies, int32_t fromDay, int32_t toDay)
{
    RateFetchResult result;
    for (const std::string& currency : ratesToAsk(currencies, result.failures)) {
        const std::string pair = usdPairSymbol(currency);
        PriceRange range;
        std::string error;
        switch (source.fetchRange(pair, fromDay, toDay, range, error)) {
        case IHistorySource::Result::UnknownSymbol:
            result.failures.push_back({ currency, formatMessage(kMsgRateNoSuchPair, pair) });
            continue;
        case IHistorySource::Result::Failed:
            result.failures.push_back({ currency, pair + ": " + error });
            continue;
        case IHistorySource::Result::Ok:
            break;
        }
        // A pair priced in anything but dollars is not the rate asked for.
        if (!range.currency.empty() && range.currency != "USD") {
            result.failures.push_back(
                { currency, formatMessage(kMsgRateWrongCurrency, pair, range.currency) });
            continue;
        }
        CurrencyRates rates;
        rates.currency = currency;
        for (const PriceBar& bar : range.bars)
            if (bar.day >= fromDay && bar.day <= toDay && std::isfinite(bar.close) && bar.close > 0)
                rates.days.emplace_back(bar.day, bar.close);
        if (rates.days.empty()) {
            result.failures.push_back(
                { currency, formatMessage(kMsgRateNoDays, pair, isoDay(fromDay), isoDay(toDay)) });
            continue;
        }
        result.rates.push_back(std::move(rates));
    }
    return result;
}
