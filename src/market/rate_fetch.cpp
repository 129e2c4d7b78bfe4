/*
 * Collects daily US dollar rates for a list of currencies and weeds out values too odd to use.
 * ratesToAsk() reduces the codes to distinct major units, fetchUsdRates() asks the source for one
 * pair after another, and plausibleRates() filters the days of each answer. Trouble with one
 * currency is recorded and the loop goes on, so a caller has to look at `failures` and `refused`
 * as well as `rates`.
 */
#include "market/rate_fetch.h"

#include "base/local_day.h"
#include "base/messages.h"
#include "data/exchange_rates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Six significant digits keep very small rates readable: 0.0000234567 becomes "2.34567e-05".
std::string rateText(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", rate);
    return text;
}

// Dollars per unit: the weakest currencies (a rial, a dong) are worth a few hundred-thousandths of
// a dollar, the strongest (a dinar) a few dollars.
constexpr double kLowestUsdRate = 1e-7;
constexpr double kHighestUsdRate = 1e4;
constexpr double kNeighbourFactor = 4.0;
constexpr size_t kNeighbours = 5;

} // namespace

// Works in two passes. The band check comes first, so an absurd value never enters a neighbour's
// median. The second pass finds neighbours by position, so `days` must arrive in day order.
std::vector<std::pair<int32_t, double>> plausibleRates(std::string_view currency, std::string_view pair,
    const std::vector<std::pair<int32_t, double>>& days, std::vector<CurrencyFailure>& refused)
{
    std::vector<std::pair<int32_t, double>> inBand;
    for (const auto& [day, rate] : days) {
        if (std::isfinite(rate) && rate >= kLowestUsdRate && rate <= kHighestUsdRate)
            inBand.emplace_back(day, rate);
        else
            refused.push_back({ std::string(currency),
                formatMessage(kMsgRateImplausible, std::string(pair), isoDayText(day), rateText(rate)) });
    }
    std::vector<std::pair<int32_t, double>> out;
    for (size_t i = 0; i < inBand.size(); ++i) {
        std::vector<double> around;
        // Takes up to five entries on each side, without the day itself. The test on `i` keeps the
        // unsigned subtraction from wrapping below zero. A day refused in this pass still counts
        // as a neighbour of the others, so the result does not depend on which is judged first.
        for (size_t k = i > kNeighbours ? i - kNeighbours : 0;
             k < std::min(inBand.size(), i + kNeighbours + 1); ++k)
            if (k != i)
                around.push_back(inBand[k].second);
        const double rate = inBand[i].second;
        // A lone day has nothing to be compared with and is kept. Of just two days more than a
        // factor of four apart, both are refused.
        if (!around.empty()) {
            std::sort(around.begin(), around.end());
            // An even count takes the geometric mean of the two middle values, which suits a test
            // by factors: 1 and 4 give 2, and rates from 0.5 to 8 then pass.
            const size_t half = around.size() / 2;
            const double median
                = around.size() % 2 != 0 ? around[half] : std::sqrt(around[half - 1] * around[half]);
            if (rate > median * kNeighbourFactor || rate < median / kNeighbourFactor) {
                refused.push_back({ std::string(currency),
                    formatMessage(kMsgRateOutOfStep, std::string(pair), isoDayText(inBand[i].first),
                        rateText(rate), rateText(median)) });
                continue;
            }
        }
        out.push_back(inBand[i]);
    }
    return out;
}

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
            // A bad code given twice is reported once. The failure holds its whole text, the
            // message at most 40 characters of it.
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
        // `continue` moves on to the next currency, while `break` leaves just the switch and goes
        // on to the bars.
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
        std::vector<std::pair<int32_t, double>> answered;
        for (const PriceBar& bar : range.bars)
            if (bar.day >= fromDay && bar.day <= toDay)
                answered.emplace_back(bar.day, bar.close);
        // plausibleRates() relies on day order, so the days are sorted here whatever order the
        // source used.
        std::sort(answered.begin(), answered.end());
        // A rate as implausible as a refused quote would poison every figure converted with it.
        rates.days = plausibleRates(currency, pair, answered, result.refused);
        // Reached when no bar fell within the days asked, and also when every day was refused; the
        // refusals then stay listed beside this failure.
        if (rates.days.empty()) {
            result.failures.push_back(
                { currency, formatMessage(kMsgRateNoDays, pair, isoDayText(fromDay), isoDayText(toDay)) });
            continue;
        }
        result.rates.push_back(std::move(rates));
    }
    return result;
}
