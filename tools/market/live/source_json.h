// Readers of today's JSON answers: v7 quote, v8 chart, v1 search and the keyed quote sources.
// Pure functions over the body text, so the translation is tested and fuzzed without a network.
#pragma once

#include "tools/market/live/live_quote.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace live {

enum class ParseStatus {
    Ok, // data read
    NotFound, // a well-formed answer saying the source has no such symbol
    Malformed, // not the document this source sends (truncated, HTML, another shape)
    Refused, // a well-formed refusal: rate limit or missing key, told in the body
};

// v7 quote: one LiveQuote per result that carries a price; results without one (a delisted
// symbol answers with quoteType "NONE") are left out, as are symbols the answer does not name.
ParseStatus parseV7Quote(const std::string& body, std::vector<LiveQuote>& out);

struct Bar {
    int64_t time = 0; // UTC seconds of the session's start
    double open = 0, high = 0, low = 0, close = 0, adjClose = 0, volume = 0;
};

// A dividend (amount per share) or a split (numerator new shares for denominator old) of a
// v8 chart answer with events=div,split.
struct ChartEvent {
    int64_t time = 0; // UTC seconds of the session's start
    bool split = false;
    double amount = 0;
    int numerator = 1, denominator = 1;
};

struct ChartData {
    std::string symbol, name, exchange, timeZone, instrumentType;
    std::string currency; // meta.currency, as the source writes it ("GBp")
    int64_t regularMarketTime = 0;
    int64_t sessionStart = 0, sessionEnd = 0; // today's regular session, when given
    std::optional<double> price, dayHigh, dayLow, volume, yearHigh, yearLow, previousClose;
    std::vector<Bar> bars; // oldest first; bars without a close are dropped
    std::vector<ChartEvent> events; // in time order; events that do not read are dropped
};

// v8 chart.
ParseStatus parseV8Chart(const std::string& body, ChartData& out);
InstrumentType instrumentTypeOf(const std::string& quoteType);
// The quote a v8 chart answer gives (best with range=3mo&interval=1d): price, day range,
// volume and 52-week range from the meta; open and previous close from the last two days' bars;
// average volume and 50-day average from the bars.
LiveQuote quoteFromChart(const ChartData& chart, const std::string& symbol);
// The day of `utc` in the chart's exchange zone.
QDate exchangeDate(const ChartData& chart, int64_t utc);
// The old history table for the days from..to (inclusive), newest first; empty when no bar falls
// in the span.
std::string historyCsvFromChart(const ChartData& chart, const QDate& from, const QDate& to);
// What is wrong with the chart's bars of the days from..to ("implausible close -5 on
// 2020-08-31"): a price that is not finite, not above zero or beyond what a record holds, a
// volume below zero. Empty when nothing is.
std::string implausibleHistory(const ChartData& chart, const QDate& from, const QDate& to);
// The range answer (market/range_request.h) for the days from..to: the bars' prices with the
// close as the source gives it (adjusted for splits), and the events of those days.
// `withCurrency`: the currency line closes it. A rate pair's prices carry eight decimals.
std::string rangeTableFromChart(
    const ChartData& chart, const QDate& from, const QDate& to, bool withCurrency = false);
// Whether a history table (as historyCsvFromChart writes it) holds at least one row, every row
// dated from..to, with prices above zero and within what a record holds.
bool isPlausibleHistoryTable(const std::string& csv, const QDate& from, const QDate& to);

struct SearchHit {
    std::string symbol, name, exchange, exchangeCode, quoteType;
};
// At most kMaxSearchHits hits, in the answer's order: as many as the request asks for, so a
// runaway answer costs neither memory nor pages.
ParseStatus parseV1Search(const std::string& body, std::vector<SearchHit>& out);
inline constexpr size_t kMaxSearchHits = 100;

// The keyed sources' quote answers (one symbol each).
ParseStatus parseFinnhubQuote(const std::string& body, LiveQuote& quote);
ParseStatus parseAlphaVantageQuote(const std::string& body, LiveQuote& quote);
ParseStatus parseTwelveDataQuote(const std::string& body, LiveQuote& quote);

} // namespace live
