/*
 * Computes investment returns from dated cash flows and daily values. The money-weighted rate is
 * the yearly rate at which the discounted flows sum to zero, sought by Newton steps and, if these
 * fail, by bisection. The time-weighted return chains daily growth factors instead, and the
 * remaining functions group days into runs and scale a period's return to one year. Rates are
 * fractions, so 0.1 means 10%.
 */
#include "data/returns.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLowestRate = -0.99;
constexpr double kHighestRate = 10.0;
constexpr double kTolerance = 1e-10;

struct NetPresentValue {
    double value = 0;
    double derivative = 0;
};

NetPresentValue presentValue(std::span<const DatedFlow> flows, int32_t firstDay, double rate)
{
    NetPresentValue result;
    const double base = 1.0 + rate;
    for (const DatedFlow& flow : flows) {
        const double years = (flow.day - firstDay) / 365.0;
        const double discounted = static_cast<double>(flow.cents) * std::pow(base, -years);
        result.value += discounted;
        // The derivative of c * base^-years by the rate is -years * c * base^-years / base, so the
        // discounted amount is reused.
        result.derivative -= years * discounted / base;
    }
    return result;
}

} // namespace

std::optional<double> internalRateOfReturn(std::span<const DatedFlow> flows)
{
    if (flows.empty())
        return std::nullopt;
    // Negative cents are money paid in, positive cents money taken out; without both signs the sum
    // cannot reach zero.
    const bool anyIn
        = std::any_of(flows.begin(), flows.end(), [](const DatedFlow& f) { return f.cents < 0; });
    const bool anyOut
        = std::any_of(flows.begin(), flows.end(), [](const DatedFlow& f) { return f.cents > 0; });
    if (!anyIn || !anyOut)
        return std::nullopt;
    const auto [first, last] = std::minmax_element(
        flows.begin(), flows.end(), [](const DatedFlow& a, const DatedFlow& b) { return a.day < b.day; });
    if (first->day == last->day)
        return std::nullopt;
    const int32_t firstDay = first->day;

    // Paying in 10000 and getting 11000 back 365 days later gives a value of about 0 here, so the
    // first step already returns about 0.1.
    double rate = 0.1;
    for (int i = 0; i < 100; ++i) {
        const NetPresentValue npv = presentValue(flows, firstDay, rate);
        if (npv.derivative == 0 || !std::isfinite(npv.value) || !std::isfinite(npv.derivative))
            break;
        const double next = rate - npv.value / npv.derivative;
        if (!std::isfinite(next) || next <= kLowestRate || next > kHighestRate)
            break;
        if (std::fabs(next - rate) < kTolerance)
            return next;
        rate = next;
    }

    // Newton wandered off: bisect, which converges whenever the interval brackets a root.
    double low = kLowestRate;
    double high = kHighestRate;
    double lowValue = presentValue(flows, firstDay, low).value;
    const double highValue = presentValue(flows, firstDay, high).value;
    // Equal signs at both ends bracket no root, so there is no result.
    if (!std::isfinite(lowValue) || !std::isfinite(highValue) || (lowValue > 0) == (highValue > 0))
        return std::nullopt;
    for (int i = 0; i < 200 && high - low > kTolerance; ++i) {
        const double middle = (low + high) / 2;
        const double middleValue = presentValue(flows, firstDay, middle).value;
        // Keeps the half whose ends differ in sign; about 37 halvings shrink the range below the
        // tolerance.
        if ((middleValue > 0) == (lowValue > 0)) {
            low = middle;
            lowValue = middleValue;
        } else {
            high = middle;
        }
    }
    return (low + high) / 2;
}

double timeWeightedReturn(std::span<const DailyValue> series, std::vector<int32_t>* unchained)
{
    double growth = 1.0;
    int64_t previousValue = 0; // before the first day the portfolio holds nothing
    for (const DailyValue& today : series) {
        const double start = static_cast<double>(previousValue) + static_cast<double>(today.inflowCents);
        const double end = static_cast<double>(today.valueCents) + static_cast<double>(today.outflowCents);
        // Set before the skip below, so the day after a skipped one still starts from this day's
        // value.
        previousValue = today.valueCents;
        if (start <= 0 || end < 0) {
            if (unchained)
                unchained->push_back(today.day);
            continue;
        }
        // Inflows count from the start of the day and outflows at its end: 10000 paid in and worth
        // 10100 gives 1.01.
        growth *= end / start;
    }
    return growth - 1.0;
}

// Expects ascending days: 3, 4, 5, 9 become the runs 3-5 and 9-9.
std::vector<DayRun> dayRuns(std::span<const int32_t> days)
{
    std::vector<DayRun> runs;
    for (const int32_t day : days) {
        if (!runs.empty() && runs.back().last + 1 == day)
            runs.back().last = day;
        else
            runs.push_back({ day, day });
    }
    return runs;
}

std::optional<double> annualisedReturn(double periodReturn, int32_t days)
{
    if (days < 365 || periodReturn <= -1.0)
        return std::nullopt;
    // A return of 0.21 over 730 days gives 1.21^0.5 - 1 = 0.1.
    return std::pow(1.0 + periodReturn, 365.0 / days) - 1.0;
}
