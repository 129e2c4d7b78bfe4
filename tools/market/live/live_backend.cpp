/*
 * Answers requests for quotes, histories, charts, lookups and pages from live web sources, in the
 * same sim::Response form the simulated market uses. Quotes go through resolveQuotes, which tries
 * the cache, the batch quote source, the chart source and then the keyed sources, each for what is
 * still open. Histories and charts come from the chart source alone, and histories of days long
 * over are kept in a JSON file. mutex_ guards the caches and is released while a source is asked,
 * so a slow answer does not block cached ones, though two callers may fetch the same thing.
 */
#include "tools/market/live/live_backend.h"

#include "base/day_date.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/safe_save.h"
#include "market/range_request.h"
#include "market/stock_info_provider.h"
#include "tools/market/live/live_pages.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <set>

namespace live {

namespace {

    // Changes ASCII letters only and leaves other bytes alone. The result serves as the key of the
    // caches and maps, so "ibm" and "IBM" share one entry.
    std::string upperText(std::string s)
    {
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return s;
    }

    int64_t midnightUtc(const QDate& d)
    {
        return QDateTime(d, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    }

    // rfind at position 0 is a prefix test, so longer states that begin with PRE or POST count as
    // open too.
    bool isOpenState(const std::string& state)
    {
        return state == "REGULAR" || state.rfind("PRE", 0) == 0 || state.rfind("POST", 0) == 0;
    }

    // What the v8 chart query of a chart span is, how many calendar days it shows, and whether
    // it is drawn from intraday bars.
    struct ChartSpan {
        int time;
        const char* query;
        int days;
        bool daily; // moving averages can be drawn
    };
    // A query may return more than its span shows: code 10 asks for five years and shows 1096
    // days. chart() cuts off the surplus by its `since` time.
    const ChartSpan kSpans[] = {
        { 1, "range=1d&interval=5m", 1, false },
        { 3, "range=5d&interval=15m", 7, false },
        { 4, "range=1mo&interval=1d", 31, true },
        { 6, "range=3mo&interval=1d", 92, true },
        { 7, "range=6mo&interval=1d", 183, true },
        { 8, "range=1y&interval=1d", 365, true },
        { 10, "range=5y&interval=1wk", 1096, false },
        { 12, "range=5y&interval=1wk", 1826, false },
        { 13, "range=10y&interval=1mo", 3652, false },
    };

    // A bar's time on the exchange's clock, as the chart's time axis reads it (see ChartSeries).
    int64_t exchangeClock(const QTimeZone& zone, int64_t utc)
    {
        // A zone name that Qt does not know leaves the times in UTC instead of dropping the bars.
        if (!zone.isValid())
            return utc;
        // The offset is looked up for the bar's own time, so bars on either side of a clock change
        // are each shifted correctly. With an offset of -18000 seconds, 14:30 UTC becomes 09:30.
        return utc + zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc()));
    }

    sim::ChartSeries closesSince(const ChartData& c, const std::string& label, int64_t since)
    {
        const QTimeZone zone(QByteArray::fromStdString(c.timeZone));
        sim::ChartSeries out { label, {}, {}, sim::ChartSeries::Line::Price };
        for (const Bar& b : c.bars)
            if (b.time >= since) {
                out.values.push_back(b.close);
                out.times.push_back(exchangeClock(zone, b.time));
            }
        return out;
    }

    // Walks through the bars before `since` as well, without drawing them, so that the window is
    // filled by the time the first point is due. `length` should be 50 or 200, as other values are
    // labelled as the 200-day average.
    sim::ChartSeries movingAverageSince(const ChartData& c, int64_t since, size_t length)
    {
        const QTimeZone zone(QByteArray::fromStdString(c.timeZone));
        sim::ChartSeries out { length == 50 ? "50-day MA" : "200-day MA", {}, {},
            length == 50 ? sim::ChartSeries::Line::MovingAverage50
                         : sim::ChartSeries::Line::MovingAverage200 };
        double sum = 0;
        for (size_t i = 0; i < c.bars.size(); ++i) {
            sum += c.bars[i].close;
            // Keeps `sum` at the last `length` closes without adding them up anew: with a length
            // of 50, bar 50 comes in and bar 0 goes out. The first full window, and so the first
            // possible point, is at i = 49.
            if (i >= length)
                sum -= c.bars[i - length].close;
            if (c.bars[i].time >= since && i + 1 >= length) {
                out.values.push_back(sum / static_cast<double>(length));
                out.times.push_back(exchangeClock(zone, c.bars[i].time));
            }
        }
        return out;
    }

    // What each source tolerates. The chart source is asked once per symbol, so it gets the largest
    // budget and a few more failures in a row before its breaker opens; the keyed sources' free
    // plans allow a handful of requests a minute, so they back off in minutes, not seconds.
    constexpr GatePolicy kChartPolicy { .requestsPerMinute = 600,
        .breakerThreshold = 8,
        .breakerOpenSeconds = 120,
        .backoffBaseMs = 2000,
        .backoffMaxMs = 300000 };
    constexpr GatePolicy kQuotePolicy { .requestsPerMinute = 60,
        .breakerThreshold = 5,
        .breakerOpenSeconds = 300,
        .backoffBaseMs = 2000,
        .backoffMaxMs = 300000 };
    constexpr GatePolicy kSearchPolicy { .requestsPerMinute = 60,
        .breakerThreshold = 5,
        .breakerOpenSeconds = 120,
        .backoffBaseMs = 2000,
        .backoffMaxMs = 300000 };
    constexpr GatePolicy kFinnhubPolicy { .requestsPerMinute = 60,
        .breakerThreshold = 5,
        .breakerOpenSeconds = 120,
        .backoffBaseMs = 5000,
        .backoffMaxMs = 300000 };
    constexpr GatePolicy kAlphaVantagePolicy { .requestsPerMinute = 5,
        .breakerThreshold = 3,
        .breakerOpenSeconds = 600,
        .backoffBaseMs = 60000,
        .backoffMaxMs = 3600000 };
    constexpr GatePolicy kTwelveDataPolicy { .requestsPerMinute = 8,
        .breakerThreshold = 3,
        .breakerOpenSeconds = 300,
        .backoffBaseMs = 60000,
        .backoffMaxMs = 600000 };

} // namespace

// `client` is kept by address and must outlive the backend. context_ points into this object and
// its clock captures `this`, so the backend must stay where it was built. The gates and sources
// are built from context_, which therefore has to be initialised before them; the clock counts
// seconds, and the gates take milliseconds.
LiveBackend::LiveBackend(LiveSettings settings, IUpstreamClient& client, std::function<int64_t()> clock,
    std::string cacheFolder, ChartRenderer renderer)
    : settings_(std::move(settings))
    , client_(client)
    , clock_(std::move(clock))
    , cacheFolder_(std::move(cacheFolder))
    , renderer_(std::move(renderer))
    , context_ { &client_, &settings_, [this] { return now() * 1000; } }
    , chartGate_(YahooChartSource::kName, kChartPolicy, context_.clockMs)
    , quoteGate_(YahooQuoteSource::kName, kQuotePolicy, context_.clockMs)
    , searchGate_(YahooSearchSource::kName, kSearchPolicy, context_.clockMs)
    , finnhubGate_("Finnhub", kFinnhubPolicy, context_.clockMs)
    , alphaVantageGate_("Alpha Vantage", kAlphaVantagePolicy, context_.clockMs)
    , twelveDataGate_("Twelve Data", kTwelveDataPolicy, context_.clockMs)
    , chartSource_(context_, chartGate_)
    , quoteSource_(context_, quoteGate_)
    , searchSource_(context_, searchGate_)
{
    // The order is the order of preference: resolveQuotes takes the first configured source that
    // gives a usable answer.
    keyed_.emplace_back(KeyedQuoteSource::Kind::Finnhub, context_, finnhubGate_);
    keyed_.emplace_back(KeyedQuoteSource::Kind::AlphaVantage, context_, alphaVantageGate_);
    keyed_.emplace_back(KeyedQuoteSource::Kind::TwelveData, context_, twelveDataGate_);
}

int64_t LiveBackend::now() const
{
    // A clock that was passed in replaces the system's, for cache expiry and gates alike. Both
    // count seconds since 1970.
    if (clock_)
        return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Status 503 keeps a source that could not answer apart from the 404 of an unknown symbol.
sim::Response LiveBackend::failure(const std::string& reason)
{
    return { 503, "text/plain; charset=utf-8", std::string(kFailurePrefix) + reason + "\n" };
}

// Fills `out`, keyed by the upper-case symbol. Returns false with a reason when a symbol got no
// answer from any source; nothing fetched is then cached, but `out` may already hold quotes from
// the cache. Refused symbols do not make the call fail: they are left out of `out` and reported
// through `refusedOut`.
bool LiveBackend::resolveQuotes(const std::vector<std::string>& symbols,
    std::map<std::string, LiveQuote>& out, std::string& reason,
    std::map<std::string, std::string>* refusedOut)
{
    const int64_t t = now();
    std::vector<std::string> missing;
    {
        std::lock_guard lock(mutex_);
        std::set<std::string> seen;
        for (const std::string& s : symbols) {
            const std::string key = upperText(s);
            // Symbols that repeat or differ only in case are asked for once.
            if (!seen.insert(key).second)
                continue;
            // A malformed symbol is answered as unknown at once and never reaches a source.
            if (!isValidLiveSymbol(s)) {
                LiveQuote unknown;
                unknown.symbol = s;
                out[key] = unknown;
                continue;
            }
            auto it = quoteCache_.find(key);
            // An entry that expires at exactly `t` is already fetched again.
            if (it != quoteCache_.end() && it->second.expires > t)
                out[key] = it->second.quote;
            else
                missing.push_back(s);
        }
    }
    if (missing.empty())
        return true;

    std::map<std::string, LiveQuote> fresh;
    std::map<std::string, std::string> failed; // symbol key -> reason
    // Symbols whose answer was wrong about them (an implausible price, another symbol's chart):
    // not stored, not cached, the stored quote stays. Another source may still price them.
    std::map<std::string, std::string> refused;
    // v7 first when a session can be had: one request for the whole batch, with bid, ask, P/E
    // and the market state.
    if (!quoteSource_.coolingDown()) {
        std::vector<LiveQuote> got;
        // A failed batch is not recorded as a failure: its symbols stay out of `fresh` and all go
        // on to the chart source.
        if (quoteSource_.quotes(missing, got).status == Outcome::Ok)
            for (LiveQuote& q : got) {
                // The key has to be taken before `q` is moved into the map.
                const std::string key = upperText(q.symbol);
                if (!q.refused.empty())
                    refused[key] = std::string(YahooQuoteSource::kName) + ": " + q.refused;
                else
                    fresh[key] = std::move(q);
            }
    }
    // v8 for the rest: also the judge of symbols v7 does not know (unknown or delisted).
    std::vector<std::string> rest;
    // This takes in the symbols that v7 refused as well as those it left out, so a good chart can
    // still price them.
    for (const std::string& s : missing)
        if (!fresh.count(upperText(s)))
            rest.push_back(s);
    if (!rest.empty()) {
        std::vector<ChartData> charts;
        // outcomes[i] and charts[i] belong to rest[i]; the loop below relies on the three keeping
        // the same order.
        std::vector<Outcome> outcomes = chartSource_.charts(rest, "range=3mo&interval=1d", charts);
        for (size_t i = 0; i < rest.size(); ++i) {
            const std::string key = upperText(rest[i]);
            if (outcomes[i].status == Outcome::Failed) {
                failed[key] = outcomes[i].reason;
                continue;
            }
            if (outcomes[i].status == Outcome::Refused) {
                refused[key] = outcomes[i].reason;
                continue;
            }
            LiveQuote q;
            q.symbol = rest[i];
            if (outcomes[i].status == Outcome::Ok) {
                q = quoteFromChart(charts[i], rest[i]);
                const ChartData& c = charts[i];
                // The session includes its start but not its end, so at exactly sessionEnd the
                // state is CLOSED. Without session times the state stays as quoteFromChart left
                // it.
                if (c.sessionEnd > 0)
                    q.marketState = t >= c.sessionStart && t < c.sessionEnd ? "REGULAR" : "CLOSED";
                if (!q.refused.empty()) {
                    refused[key] = std::string(YahooChartSource::kName) + ": " + q.refused;
                    continue;
                }
            } else if (refused.count(key)) {
                continue; // v7 knew the symbol and priced it wrongly: not an unknown symbol
            }
            // The chart has settled the symbol, so an earlier refusal by v7 no longer counts; left
            // in, it would be reported beside a good price.
            refused.erase(key);
            fresh[key] = std::move(q);
        }
    }
    // The keyed sources stand in for symbols Yahoo could not answer, or answered wrongly, when
    // the user gave keys.
    for (auto* pending : { &failed, &refused }) {
        for (auto it = pending->begin(); it != pending->end();) {
            bool answered = false;
            for (KeyedQuoteSource& source : keyed_) {
                if (!source.configured())
                    continue;
                LiveQuote q;
                // The map's key is in upper case; the loop finds the caller's own spelling for the
                // request.
                std::string symbol = it->first;
                for (const std::string& s : rest)
                    if (upperText(s) == it->first)
                        symbol = s;
                Outcome o = source.quote(symbol, q);
                if (o.status == Outcome::Failed || !q.refused.empty())
                    continue;
                q.symbol = symbol;
                fresh[it->first] = q; // NotFound leaves q unknown
                answered = true;
                break;
            }
            // erase returns the entry after the removed one, so both branches move on by exactly
            // one.
            it = answered ? pending->erase(it) : std::next(it);
        }
    }
    // One symbol without an answer fails the whole call. If it were passed over, quotes() would
    // write the line of an unknown symbol for it. With several failures, the reason is that of the
    // first key in sorted order.
    if (!failed.empty()) {
        reason = failed.begin()->second;
        return false;
    }
    if (refusedOut)
        *refusedOut = refused;
    std::lock_guard lock(mutex_);
    for (auto& [key, q] : fresh) {
        // An empty market state is treated as open, so a quote whose session is not known is kept
        // for the open-market time.
        int ttl = !q.known
            ? kUnknownSeconds
            : (isOpenState(q.marketState) || q.marketState.empty() ? kOpenQuoteSeconds : kClosedQuoteSeconds);
        quoteCache_[key] = { q, t + ttl };
        out[key] = q;
    }
    return true;
}

sim::Response LiveBackend::quotes(const std::vector<std::string>& symbols, bool withCurrency)
{
    const size_t count = withCurrency ? kQuoteFieldCount : kOldQuoteFieldCount;
    std::map<std::string, LiveQuote> resolved;
    std::map<std::string, std::string> refused;
    std::string reason;
    if (!resolveQuotes(symbols, resolved, reason, &refused))
        return failure(reason);
    std::string body;
    std::string refusals;
    std::set<std::string> named;
    // Writes one line for each symbol asked for, repeats included and in the same order.
    for (const std::string& s : symbols) {
        const std::string key = upperText(s);
        auto it = resolved.find(key);
        // A symbol missing from the result was refused and gets the line of an empty quote.
        LiveQuote q = it == resolved.end() ? LiveQuote() : it->second;
        q.symbol = s; // the line carries the symbol as it was asked for
        // A refused symbol keeps its place in the lines (the reader goes by position); the
        // lines after the last quote tell the program not to take it.
        body += oldQuoteLine(q, count) + "\r\n";
        auto r = refused.find(key);
        // insert succeeds once per key, so a symbol asked for twice, even as "ibm" and "IBM", is
        // named in one refusal line.
        if (r != refused.end() && named.insert(key).second)
            refusals += std::string(kRefusedQuotePrefix) + s + ": " + r->second + "\r\n";
    }
    return { 200, "application/octet-stream", body + refusals };
}

// `out` is written only when the outcome is Ok. A single symbol is asked for, so front() is its
// outcome.
Outcome LiveBackend::chartOf(const std::string& symbol, const std::string& query, ChartData& out)
{
    std::vector<ChartData> charts;
    Outcome o = chartSource_.charts({ symbol }, query, charts).front();
    if (o.status == Outcome::NotFound && !symbol.empty() && symbol[0] != '^') {
        // The chart request form drops the "^" of index symbols.
        Outcome index = chartSource_.charts({ "^" + symbol }, query, charts).front();
        // The second request has refilled `charts`. `o` can turn Ok here only together with that
        // answer, so the chart moved out below belongs to the outcome returned.
        if (index.status != Outcome::NotFound)
            o = index;
    }
    if (o.status == Outcome::Ok)
        out = std::move(charts.front());
    return o;
}

sim::Response LiveBackend::history(const std::string& symbol, int fromDay, int toDay, bool refresh)
{
    if (!isValidLiveSymbol(symbol) || toDay < fromDay)
        return { 404, "text/html; charset=utf-8",
            "<html><body><p>No prices for this symbol.</p></body></html>\n" };
    const QDate from = dateOfDay(fromDay);
    const QDate to = dateOfDay(toDay);
    const std::string key = upperText(symbol) + "|" + std::to_string(fromDay) + "|" + std::to_string(toDay);
    // Months that are over do not change: they come from the cache file once fetched, unless the
    // caller asks for them afresh (an entry it does not trust).
    const bool past = midnightUtc(to.addDays(2)) <= now();
    std::string csv;
    if (past && !refresh && historyFromCache(key, from, to, csv))
        return { 200, "text/csv", csv };
    // The request reaches a day further on either side, because exchange days do not line up with
    // UTC days: for 1 to 31 March it runs from the last midnight of February to midnight on 2
    // April. "%7C" is the escaped "|" between the event names.
    const std::string query = "period1=" + std::to_string(midnightUtc(from.addDays(-1)))
        + "&period2=" + std::to_string(midnightUtc(to.addDays(2)))
        + "&interval=1d&events=div%7Csplit&includeAdjustedClose=true";
    std::vector<ChartData> charts;
    Outcome o = chartSource_.charts({ symbol }, query, charts).front();
    if (o.status == Outcome::Failed || o.status == Outcome::Refused)
        return failure(o.reason);
    if (o.status == Outcome::NotFound)
        return { 404, "text/html; charset=utf-8",
            "<html><body><p>No prices for this symbol.</p></body></html>\n" };
    // A wrong answer is refused before it is shown or kept: kept, it would stay for ever.
    const std::string wrong = implausibleHistory(charts.front(), from, to);
    if (!wrong.empty())
        return failure(std::string(YahooChartSource::kName) + ": " + wrong);
    csv = historyCsvFromChart(charts.front(), from, to);
    // A table without rows is answered as a bare header and not cached, so the next call asks
    // again. A filled one must pass the same test that historyFromCache applies on reading, or it
    // would be stored and then turned down each time.
    if (csv.empty())
        csv = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    else if (past && isPlausibleHistoryTable(csv, from, to))
        historyToCache(key, csv);
    return { 200, "text/csv", csv };
}

// Works like history(), but returns one table in the range format, with the currency if asked. The
// "range|" and "rangec|" prefixes keep its two forms apart from each other and from the entries of
// history() in the shared cache.
sim::Response LiveBackend::historyRange(const std::string& symbol, int fromDay, int toDay, bool withCurrency)
{
    if (!isValidLiveSymbol(symbol) || toDay < fromDay)
        return { 404, "text/plain; charset=us-ascii", "No prices for this symbol.\n" };
    const QDate from = dateOfDay(fromDay);
    const QDate to = dateOfDay(toDay);
    // A range that is over does not change: kept with the history months (same bound, same
    // file), it is not asked again.
    const std::string key = (withCurrency ? "rangec|" : "range|") + upperText(symbol) + "|"
        + std::to_string(fromDay) + "|" + std::to_string(toDay);
    const bool past = midnightUtc(to.addDays(2)) <= now();
    if (past) {
        // The lock ends with this block, before the network request, and historyToCache takes it
        // again for itself.
        std::lock_guard lock(mutex_);
        loadHistoryCache();
        const QJsonValue v = history_.value(QString::fromStdString(key));
        if (v.isString())
            return { 200, kHistoryRangeContentType, v.toString().toStdString() };
    }
    // One request for the whole range: the days from..to with their dividends and splits.
    const std::string query = "period1=" + std::to_string(midnightUtc(from.addDays(-1)))
        + "&period2=" + std::to_string(midnightUtc(to.addDays(2))) + "&interval=1d&events=div,split";
    std::vector<ChartData> charts;
    Outcome o = chartSource_.charts({ symbol }, query, charts).front();
    if (o.status == Outcome::Failed || o.status == Outcome::Refused)
        return failure(o.reason);
    if (o.status == Outcome::NotFound)
        return { 404, "text/plain; charset=us-ascii", "No prices for this symbol.\n" };
    const std::string wrong = implausibleHistory(charts.front(), from, to);
    if (!wrong.empty())
        return failure(std::string(YahooChartSource::kName) + ": " + wrong);
    const std::string table = rangeTableFromChart(charts.front(), from, to, withCurrency);
    if (past)
        historyToCache(key, table);
    return { 200, kHistoryRangeContentType, table };
}

// The caller must hold mutex_. Without a cache folder nothing is read, and the entries live in
// memory only.
void LiveBackend::loadHistoryCache()
{
    if (historyLoaded_ || cacheFolder_.empty())
        return;
    // Set before the file is opened, so that a missing or unreadable file is tried once and not at
    // every request.
    historyLoaded_ = true;
    QFile file(QString::fromStdString(joinPath(cacheFolder_, kHistoryCacheFile)));
    // A file of 64 MiB or more is not read, and the cache then starts out empty.
    if (file.open(QIODevice::ReadOnly) && file.size() < 64 * 1024 * 1024) {
        QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (doc.isObject())
            history_ = doc.object();
    }
}

bool LiveBackend::historyFromCache(
    const std::string& key, const QDate& from, const QDate& to, std::string& csv)
{
    std::lock_guard lock(mutex_);
    loadHistoryCache();
    QJsonValue v = history_.value(QString::fromStdString(key));
    // A key that is not there yields an undefined value, which is no string either, so a miss and
    // a damaged entry end the same way.
    if (!v.isString())
        return false;
    csv = v.toString().toStdString();
    // An entry kept before answers were checked, or changed on disk, is asked for again.
    return isPlausibleHistoryTable(csv, from, to);
}

void LiveBackend::historyToCache(const std::string& key, const std::string& csv)
{
    std::lock_guard lock(mutex_);
    const QString name = QString::fromStdString(key);
    // A bounded cache: beyond this many months nothing more is added, but an entry is replaced.
    if (history_.size() >= 5000 && !history_.contains(name))
        return;
    // The whole object is written out again for each new entry, still under the lock, so two
    // threads cannot write the file at the same time.
    history_.insert(name, QString::fromStdString(csv));
    if (cacheFolder_.empty())
        return;
    // Losing the cache costs only requests; a failed write is not the caller's failure.
    (void)saveFileSafely(joinPath(cacheFolder_, kHistoryCacheFile),
        QJsonDocument(history_).toJson(QJsonDocument::Compact).toStdString());
}

sim::Response LiveBackend::marketPage(const sim::MarketClock& clock, bool quotePage)
{
    const std::string index = quotePage ? std::string("^DJI") : clock.indexSymbol;
    std::map<std::string, LiveQuote> resolved;
    std::string reason;
    if (!resolveQuotes({ index }, resolved, reason))
        return failure(reason);
    // If the index was refused it is missing from the map, and operator[] adds an empty quote.
    // That counts as not known, so the page is built with a null quote instead of failing.
    const LiveQuote& q = resolved[upperText(index)];
    return { 200, "text/html; charset=utf-8", marketPageHtml(clock, now(), q.known ? &q : nullptr) };
}

sim::Response LiveBackend::quotePage(const std::string& symbol)
{
    return { 200, "text/html; charset=utf-8", quotePageHtml(symbol) };
}

// The cache holds the hits before filtering, keyed by the text alone. Another category, region or
// page of the same search is therefore served without a new request until the entry expires.
sim::Response LiveBackend::lookup(const std::string& text, int category, bool worldwide, int offset)
{
    const int64_t t = now();
    const std::string key = upperText(text);
    std::vector<SearchHit> hits;
    bool cached = false;
    {
        std::lock_guard lock(mutex_);
        auto it = searchCache_.find(key);
        if (it != searchCache_.end() && it->second.expires > t) {
            hits = it->second.hits;
            cached = true;
        }
    }
    if (!cached) {
        Outcome o = searchSource_.search(text, hits);
        if (o.status == Outcome::Failed)
            return failure(o.reason);
        std::lock_guard lock(mutex_);
        // Keeps the cache small by dropping it whole: it grows to 201 entries, and the next new
        // search starts it over.
        if (searchCache_.size() > 200)
            searchCache_.clear();
        searchCache_[key] = { hits, t + kSearchSeconds };
    }
    std::vector<SearchHit> matching;
    for (const SearchHit& h : hits)
        if (matchesLookup(h, category, worldwide))
            matching.push_back(h);
    return { 200, "text/html; charset=utf-8", lookupPageHtml(matching, text, category, worldwide, offset) };
}

sim::Response LiveBackend::chart(const sim::ChartRequest& request)
{
    const ChartSpan* span = nullptr;
    for (const ChartSpan& s : kSpans)
        if (s.time == request.time)
            span = &s;
    if (!span)
        return { 400, "text/plain", "Bad request: unknown time span\n" };
    if (!renderer_)
        return { 404, "text/plain", "Charts are not drawn here\n" };
    // The symbols go into the request's path: only those of the quote symbol rule are sent.
    if (!isValidLiveSymbol(request.symbol))
        return { 404, "text/plain", "Unknown symbol\n" };
    const bool averagesAsked = request.movingAvg50 || request.movingAvg200;
    // Averages need daily bars and a price scale, so a comparison, which is drawn in percent,
    // rules them out. When they were asked for but cannot be drawn, the picture gets a note
    // instead.
    const bool averages = span->daily && request.compare.empty() && averagesAsked;
    // Moving averages need 200 trading days before the first point.
    const std::string query = averages ? "range=2y&interval=1d" : span->query;
    ChartData main;
    Outcome o = chartOf(request.symbol, query, main);
    if (o.status == Outcome::Failed || o.status == Outcome::Refused)
        return failure(o.reason);
    if (o.status == Outcome::NotFound || main.bars.empty())
        return { 404, "text/plain", "Unknown symbol\n" };
    // The span is counted back from the last bar and not from now, so a security that has not
    // traded lately still fills its chart.
    const int64_t last = main.bars.back().time;
    // Spans of up to 7 days keep all the bars, as their query returns no more than is shown. The
    // one-month span starts 31 * 86400 seconds before the last bar, even when two years were
    // fetched for the averages.
    const int64_t since = span->days <= 7 ? 0 : last - int64_t(span->days) * 86400;
    sim::ChartPicture picture;
    picture.relative = !request.compare.empty();
    picture.size = request.size;
    picture.series.push_back(closesSince(main, main.symbol.empty() ? request.symbol : main.symbol, since));
    // A malformed or unknown compared symbol is passed over, but a failed or refused answer fails
    // the whole chart, so a line does not go missing without a word.
    for (const std::string& other : request.compare) {
        if (!isValidLiveSymbol(other))
            continue;
        ChartData c;
        // With a comparison `averages` is false, so the main chart used this same query and the
        // lines have the same bar interval.
        Outcome co = chartOf(other, span->query, c);
        if (co.status == Outcome::Failed || co.status == Outcome::Refused)
            return failure(co.reason);
        if (co.status == Outcome::Ok && !c.bars.empty())
            picture.series.push_back(closesSince(c, c.symbol.empty() ? other : c.symbol, since));
    }
    // The averages are computed from all the bars in `main` and not from the shortened price line;
    // otherwise the first 199 shown days would have no 200-day value.
    if (averages) {
        if (request.movingAvg50)
            picture.series.push_back(movingAverageSince(main, since, 50));
        if (request.movingAvg200)
            picture.series.push_back(movingAverageSince(main, since, 200));
    } else if (averagesAsked) {
        picture.notes.push_back(
            messageText(picture.relative ? kMsgChartAveragesCompared : kMsgChartAveragesInterval));
    }
    std::string png;
    if (!renderer_(picture, png))
        return { 500, "text/plain", "The chart could not be drawn\n" };
    return { 200, "image/png", png };
}

} // namespace live
