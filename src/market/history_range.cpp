/*
 * Requests daily prices and corporate events for a span of days and reads the text answer into a
 * PriceRange. fetchRange stores the request in members and points result_ at the caller's range
 * while the inherited fetch runs, then turns the error state and HTTP status into a result. The
 * reading is all or nothing: one bad line empties the range, so a caller never gets part of a
 * table.
 */
#include "market/history_range.h"

#include "base/local_day.h"
#include "base/messages.h"
#include "market/live_service.h"
#include "market/quote_currency.h"
#include "market/range_request.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

bool readIsoDay(const std::string& text, int32_t& day)
{
    // The day is written only on success, so a failed read leaves the caller's value alone.
    const std::optional<int32_t> parsed = parseIsoDay(text);
    if (parsed)
        day = *parsed;
    return parsed.has_value();
}

bool readNumber(const std::string& text, double& out)
{
    if (text.empty() || text.size() > 40)
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The whole field must be used up, so 12.5x fails, and the finite check turns away nan and
    // inf, which strtod accepts.
    return end == text.c_str() + text.size() && std::isfinite(out);
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        out.push_back(field);
    // getline yields nothing after a final comma, so the empty last field is added by hand: "a,b,"
    // counts as three fields.
    if (!line.empty() && line.back() == ',')
        out.emplace_back();
    return out;
}

} // namespace

// Reads in three stages: price rows up to the events header, then event rows, then an optional
// currency line that ends the table. Clearing ok stops the loop.
bool parseHistoryRange(const std::string& text, PriceRange& out)
{
    out = PriceRange();
    std::istringstream in(text);
    std::string line;
    auto next = [&]() {
        if (!std::getline(in, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };
    if (!next() || line != kHistoryRangeHeader)
        return false;
    bool events = false;
    bool ok = true;
    std::string currency;
    while (ok && next()) {
        // This comes before the currency check, so blank lines may still follow the currency line.
        if (line.empty())
            continue;
        if (!currency.empty()) {
            ok = false; // nothing follows the currency line
            break;
        }
        if (events && line.rfind(kHistoryRangeCurrencyPrefix, 0) == 0) {
            currency = line.substr(std::string_view(kHistoryRangeCurrencyPrefix).size());
            ok = !currency.empty();
            continue;
        }
        if (!events && line == kHistoryRangeEventsHeader) {
            events = true;
            continue;
        }
        const std::vector<std::string> f = fields(line);
        if (!events) {
            PriceBar bar;
            // The field count is tested first because the indexing relies on it. Adjusted close
            // comes before volume here. Close must be above zero, while open and volume may be
            // zero.
            ok = f.size() == 7 && readIsoDay(f[0], bar.day) && readNumber(f[1], bar.open)
                && readNumber(f[2], bar.high) && readNumber(f[3], bar.low) && readNumber(f[4], bar.close)
                && readNumber(f[5], bar.adjClose) && readNumber(f[6], bar.volume) && bar.close > 0
                && bar.open >= 0 && bar.volume >= 0;
            if (ok)
                out.bars.push_back(bar);
            continue;
        }
        CorporateEvent event;
        ok = f.size() == 3 && readIsoDay(f[0], event.day);
        if (ok && f[1] == "Dividend") {
            ok = readNumber(f[2], event.amount) && event.amount > 0;
        } else if (ok && f[1] == "Split") {
            int to = 0, from = 0;
            char tail = 0;
            event.split = true;
            // The extra %c catches trailing text: 2:1 converts two items and passes as 2 to 1, but
            // 2:1x converts three and fails.
            ok = std::sscanf(f[2].c_str(), "%d:%d%c", &to, &from, &tail) == 2 && to > 0 && from > 0
                && to <= 1000000 && from <= 1000000;
            event.splitTo = to;
            event.splitFrom = from;
        } else {
            ok = false;
        }
        if (ok)
            out.events.push_back(event);
    }
    // A table cut off before its events line is not the whole answer.
    if (ok && events && !currency.empty())
        ok = applyRangeCurrency(out, currency);
    if (!ok || !events) {
        out = PriceRange();
        return false;
    }
    // Rows may arrive in any order. A stable sort keeps those of the same day in the order they
    // came.
    std::stable_sort(
        out.bars.begin(), out.bars.end(), [](const PriceBar& a, const PriceBar& b) { return a.day < b.day; });
    std::stable_sort(out.events.begin(), out.events.end(),
        [](const CorporateEvent& a, const CorporateEvent& b) { return a.day < b.day; });
    return true;
}

IHistorySource::Result HistoryRangeProvider::fetchRange(
    const std::string& symbol, int32_t fromDay, int32_t toDay, PriceRange& out, std::string& error)
{
    out = PriceRange();
    symbol_ = symbol;
    fromDay_ = fromDay;
    toDay_ = toDay;
    result_ = &out;
    fetch();
    // The pointer is valid only during the fetch, as the range belongs to the caller; parse gives
    // up when it is null.
    result_ = nullptr;
    if (!isError())
        return Result::Ok;
    // An unknown symbol's 404 is the service's answer; anything else is a failure to report.
    if (httpStatus() == 404 && liveFailureLine(content()).empty())
        return Result::UnknownSymbol;
    error = failureReasonOf(*this);
    if (error.empty())
        error = errorText();
    return Result::Failed;
}

void HistoryRangeProvider::buildUrl(std::string& url)
{
    url = serviceBaseUrl(settings().quoteHost) + kHistoryRangePath + "?s=" + encodeQueryValue(symbol_)
        + "&from=" + isoDayText(fromDay_) + "&to=" + isoDayText(toDay_) + "&" + kHistoryRangeCurrencyParameter
        + "=1";
}

void HistoryRangeProvider::parse()
{
    // The error is set first, so both a failure answer and a table that does not read leave it
    // standing.
    setError(messageText(kMsgErrorParsing));
    if (isFailureAnswer(*this) || !result_)
        return;
    if (parseHistoryRange(content(), *result_))
        clearError();
}
