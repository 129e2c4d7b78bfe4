/*
 * Converts the money values of a parsed quote or price range from a minor unit, such as pence, to
 * the major one. Both entry points ask majorUnitOf() about the source's code before they touch an
 * amount. Quote values are text, so their decimal point is moved without rounding, while range
 * values are doubles and are multiplied by a factor. Neither remembers having run: a second call
 * with the same minor code would divide the amounts again.
 */
#include "market/quote_currency.h"

#include <cmath>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAbsent(std::string_view text)
{
    return text.empty() || text == "N/A";
}

// A money value in the major unit: absent stays absent, a plain number is shifted, anything
// else is no longer a figure we can vouch for.
void shiftMoney(std::string& text, int places)
{
    if (isAbsent(text))
        return;
    if (auto shifted = shiftDecimalText(text, places))
        text = *shifted;
    else
        text = "N/A";
}

// "240.10 - 245.00": both ends shifted; a range with an absent end keeps its words.
void shiftRange(std::string& text, int places)
{
    if (isAbsent(text))
        return;
    // The spaces in " - " tell the separator from a minus sign, so "-1.00 - 2.00" splits in the
    // right place. With two places, "240.10 - 245.00" becomes "2.4010 - 2.4500".
    const size_t dash = text.find(" - ");
    if (dash == std::string::npos) {
        shiftMoney(text, places);
        return;
    }
    std::string low = text.substr(0, dash);
    std::string high = text.substr(dash + 3);
    shiftMoney(low, places);
    shiftMoney(high, places);
    text = low + " - " + high;
}

} // namespace

std::optional<std::string> shiftDecimalText(std::string_view text, int places)
{
    if (places < 0 || text.empty())
        return std::nullopt;
    std::string sign;
    if (text.front() == '+' || text.front() == '-') {
        sign = std::string(1, text.front());
        text.remove_prefix(1);
    }
    std::string whole;
    std::string fraction;
    bool point = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (isDigit(c)) {
            (point ? fraction : whole) += c;
        } else {
            return std::nullopt;
        }
    }
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    // With nothing to move, the text goes back as written, so "5" does not turn into "5.".
    if (places == 0)
        return sign + std::string(text);
    // Enough leading zeros that the point can move left over every place.
    while (whole.size() <= static_cast<size_t>(places))
        whole.insert(whole.begin(), '0');
    // For ("-5", 2) the padding has made `whole` "005", which splits into "0" and "05" and gives
    // "-0.05".
    std::string newWhole = whole.substr(0, whole.size() - static_cast<size_t>(places));
    const std::string newFraction = whole.substr(newWhole.size()) + fraction;
    // Surplus zeros in front are dropped, but one digit stays before the point: "00243" moved two
    // places gives "2.43".
    while (newWhole.size() > 1 && newWhole.front() == '0')
        newWhole.erase(newWhole.begin());
    return sign + newWhole + "." + newFraction;
}

QuoteCurrencyResult applyQuoteCurrency(StockInfo& quote, std::string_view sourceCode)
{
    if (isAbsent(sourceCode))
        return QuoteCurrencyResult::Absent;
    const std::optional<CurrencyUnit> unit = majorUnitOf(sourceCode);
    if (!unit)
        return QuoteCurrencyResult::Unreadable;
    const int places = unit->minorDigits;
    quote.currency = unit->code;
    if (places == 0)
        return QuoteCurrencyResult::Set;
    std::string StockInfo::*const money[] = { &StockInfo::lastTrade, &StockInfo::change, &StockInfo::open,
        &StockInfo::previousClose, &StockInfo::bid, &StockInfo::ask, &StockInfo::yearLow,
        &StockInfo::yearHigh, &StockInfo::movingAvg50, &StockInfo::movingAvg50Change,
        &StockInfo::movingAvg200, &StockInfo::movingAvg200Change, &StockInfo::yearTargetPrice,
        &StockInfo::dividendPerShare, &StockInfo::epsEstimateNextQuarter, &StockInfo::epsEstimateNextYear,
        &StockInfo::epsEstimateThisYear };
    for (auto member : money)
        shiftMoney(quote.*member, places);
    // Handled apart from the list above because it holds two numbers in one text.
    shiftRange(quote.dayRange, places);
    return QuoteCurrencyResult::Set;
}

bool applyRangeCurrency(PriceRange& range, std::string_view sourceCode)
{
    const std::optional<CurrencyUnit> unit = majorUnitOf(sourceCode);
    if (!unit)
        return false;
    range.currency = unit->code;
    if (unit->minorDigits == 0)
        return true;
    const double factor = unit->toMajor();
    for (PriceBar& bar : range.bars) {
        bar.open *= factor;
        bar.high *= factor;
        bar.low *= factor;
        bar.close *= factor;
        bar.adjClose *= factor;
    }
    // A split's amount is a ratio of shares, not money, so it is not scaled.
    for (CorporateEvent& event : range.events)
        if (!event.split)
            event.amount *= factor;
    return true;
}
