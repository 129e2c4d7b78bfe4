/*
 * Reads the JSON answers of the quote, chart and search sources into LiveQuote, ChartData and
 * SearchHit, and writes chart data out again as history tables. Each parser goes from parseObject
 * to the checks of the outer structure and then to the fields, and reports through a ParseStatus
 * whether the answer was unreadable, refused, without the symbol, or good. A missing field stays
 * absent instead of spoiling the answer. The quote parsers and quoteFromChart end with
 * completeQuote, so their known quotes are already judged; a chart's bars are not, and
 * implausibleHistory has to be asked about them.
 */
#include "tools/market/live/source_json.h"

#include "tools/market/range_table.h"

#include "base/day_date.h"
#include "base/text.h"
#include "data/currency.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace live {

namespace {

    // A number, or a text holding one (the keyed sources send numbers as texts).
    std::optional<double> number(const QJsonValue& v)
    {
        if (v.isDouble()) {
            double d = v.toDouble();
            // A number too large for a double can become infinite, so it is treated as absent
            // before any arithmetic sees it.
            return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
        }
        if (v.isString()) {
            QString s = v.toString().trimmed();
            // Lets a percentage sent as text through: "1.25%" is read as 1.25, not as 0.0125.
            if (s.endsWith(QLatin1Char('%')))
                s.chop(1);
            bool ok = false;
            double d = s.toDouble(&ok);
            if (ok && std::isfinite(d))
                return d;
        }
        // Null, a missing key, true or false, and nested values all end here as absent.
        return std::nullopt;
    }

    // The last trade as the source gave it: absent, or a value to judge (NaN for something that
    // is there but is not a number), so that a broken price is refused instead of read as "none".
    std::optional<double> lastTradeValue(const QJsonValue& v)
    {
        // Only these two count as "no price". Anything else is passed on as a value, so that
        // completeQuote can refuse it; number() would have hidden it as absent.
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (v.isDouble())
            return v.toDouble();
        bool ok = false;
        const double d = v.isString() ? v.toString().trimmed().toDouble(&ok) : 0;
        // An unreadable text, an object or a boolean leaves ok false and becomes NaN, which has a
        // value as far as the optional is concerned but cannot pass as a price.
        return ok ? d : std::nan("");
    }

    // A text of the answer; one that held bytes that are not UTF-8 (repaired below into U+FFFD)
    // counts as absent, so the next choice (the short name, the symbol) stands in for it.
    std::string text(const QJsonValue& v)
    {
        if (!v.isString())
            return {};
        const QString s = v.toString();
        return s.contains(QChar::ReplacementCharacter) ? std::string() : s.toStdString();
    }

    // Accepts only an object at the top; an array or a cut-off body fails. The output is written
    // on success alone, so callers may return at once on false.
    bool parseObject(const std::string& body, QJsonObject& out)
    {
        // The JSON reader refuses a whole document for one stray byte; the bytes that are not
        // UTF-8 only ever sit inside a text, so they are marked there and the rest is read.
        QByteArray bytes = QByteArray::fromStdString(body);
        // Decoding and encoding again replaces each bad sequence with U+FFFD, the mark that text()
        // looks for. The valid case skips this double conversion.
        if (!isValidUtf8(body))
            bytes = QString::fromUtf8(bytes).toUtf8();
        QJsonParseError error;
        QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return false;
        out = doc.object();
        return true;
    }

    const char* kV7 = "v7 quote";
    const char* kV8 = "v8 chart";

} // namespace

// Compares exactly, upper case included. The difference between the last two results matters:
// parseV7Quote skips an Unknown entry, while a type that is merely not listed here becomes Other
// and is kept.
InstrumentType instrumentTypeOf(const std::string& t)
{
    if (t == "EQUITY")
        return InstrumentType::Equity;
    if (t == "ETF")
        return InstrumentType::Etf;
    if (t == "MUTUALFUND")
        return InstrumentType::Fund;
    if (t == "INDEX")
        return InstrumentType::Index;
    if (t == "FUTURE")
        return InstrumentType::Future;
    if (t.empty() || t == "NONE")
        return InstrumentType::Unknown;
    return InstrumentType::Other;
}

// Adds to the vector without clearing it, and symbols without a price are left out, so callers
// have to match results by symbol and not by position. A Malformed found midway leaves the quotes
// read before it in the vector.
ParseStatus parseV7Quote(const std::string& body, std::vector<LiveQuote>& out)
{
    QJsonObject root;
    if (!parseObject(body, root))
        return ParseStatus::Malformed;
    // Tested before the expected key: a refusal is a well-formed document of another shape and
    // would otherwise be reported as Malformed.
    if (root.contains(QLatin1String("finance")))
        return ParseStatus::Refused; // {"finance":{"error":{"code":"Unauthorized",...}}}
    QJsonValue response = root.value(QLatin1String("quoteResponse"));
    if (!response.isObject() || !response.toObject().value(QLatin1String("result")).isArray())
        return ParseStatus::Malformed;
    const QJsonArray results = response.toObject().value(QLatin1String("result")).toArray();
    for (const QJsonValue& item : results) {
        if (!item.isObject())
            return ParseStatus::Malformed;
        const QJsonObject o = item.toObject();
        LiveQuote q;
        q.symbol = text(o.value(QLatin1String("symbol")));
        q.type = instrumentTypeOf(text(o.value(QLatin1String("quoteType"))));
        q.last = lastTradeValue(o.value(QLatin1String("regularMarketPrice")));
        // A price that is present but broken is NaN here and passes this test, so the quote comes
        // out known and refused instead of vanishing from the list.
        if (q.symbol.empty() || q.type == InstrumentType::Unknown || !q.last)
            continue; // delisted or unknown: no price to give
        q.known = true;
        q.source = kV7;
        q.name = text(o.value(QLatin1String("longName")));
        if (q.name.empty())
            q.name = text(o.value(QLatin1String("shortName")));
        q.exchange = text(o.value(QLatin1String("fullExchangeName")));
        if (q.exchange.empty())
            q.exchange = text(o.value(QLatin1String("exchange")));
        q.timeZone = text(o.value(QLatin1String("exchangeTimezoneName")));
        q.marketState = text(o.value(QLatin1String("marketState")));
        q.currency = text(o.value(QLatin1String("currency")));
        // A missing time becomes 0, which oldQuoteLine shows as N/A for both date and time.
        q.tradeTime = static_cast<int64_t>(number(o.value(QLatin1String("regularMarketTime"))).value_or(0));
        q.change = number(o.value(QLatin1String("regularMarketChange")));
        q.changePercent = number(o.value(QLatin1String("regularMarketChangePercent")));
        q.open = number(o.value(QLatin1String("regularMarketOpen")));
        q.previousClose = number(o.value(QLatin1String("regularMarketPreviousClose")));
        q.dayLow = number(o.value(QLatin1String("regularMarketDayLow")));
        q.dayHigh = number(o.value(QLatin1String("regularMarketDayHigh")));
        q.yearLow = number(o.value(QLatin1String("fiftyTwoWeekLow")));
        q.yearHigh = number(o.value(QLatin1String("fiftyTwoWeekHigh")));
        q.volume = number(o.value(QLatin1String("regularMarketVolume")));
        q.avgVolume = number(o.value(QLatin1String("averageDailyVolume3Month")));
        q.bid = number(o.value(QLatin1String("bid")));
        q.ask = number(o.value(QLatin1String("ask")));
        q.peRatio = number(o.value(QLatin1String("trailingPE")));
        q.marketCap = number(o.value(QLatin1String("marketCap")));
        q.dividendPerShare = number(o.value(QLatin1String("dividendRate")));
        q.dividendYield = number(o.value(QLatin1String("dividendYield")));
        q.movingAvg50 = number(o.value(QLatin1String("fiftyDayAverage")));
        q.movingAvg200 = number(o.value(QLatin1String("twoHundredDayAverage")));
        q.epsThisYear = number(o.value(QLatin1String("epsCurrentYear")));
        q.peThisYear = number(o.value(QLatin1String("priceEpsCurrentYear")));
        // Runs after all fields are set, since it compares them with one another, and before the
        // quote is moved into the vector.
        completeQuote(q);
        out.push_back(std::move(q));
    }
    return ParseStatus::Ok;
}

// Checks the outer structure first, then copies the meta block, the bars and the events. On a
// failure before the meta block is found, the output keeps what it held.
ParseStatus parseV8Chart(const std::string& body, ChartData& out)
{
    QJsonObject root;
    if (!parseObject(body, root))
        return ParseStatus::Malformed;
    QJsonValue chartValue = root.value(QLatin1String("chart"));
    if (!chartValue.isObject())
        return root.contains(QLatin1String("finance")) ? ParseStatus::Refused : ParseStatus::Malformed;
    const QJsonObject chart = chartValue.toObject();
    const QJsonValue error = chart.value(QLatin1String("error"));
    const QJsonValue result = chart.value(QLatin1String("result"));
    // An error object decides alone, whatever the result holds. Two codes mean that the symbol has
    // no chart; any other code counts as the source refusing.
    if (error.isObject()) {
        const std::string code = text(error.toObject().value(QLatin1String("code")));
        return code == "Not Found" || code == "Bad Request" ? ParseStatus::NotFound : ParseStatus::Refused;
    }
    // A null result without an error reads as "no such symbol", while a missing or differently
    // typed one means the document is not what was expected.
    if (!result.isArray())
        return result.isNull() ? ParseStatus::NotFound : ParseStatus::Malformed;
    const QJsonArray results = result.toArray();
    if (results.isEmpty())
        return ParseStatus::NotFound;
    if (!results.at(0).isObject())
        return ParseStatus::Malformed;
    const QJsonObject r = results.at(0).toObject();
    const QJsonValue metaValue = r.value(QLatin1String("meta"));
    if (!metaValue.isObject())
        return ParseStatus::Malformed;
    const QJsonObject meta = metaValue.toObject();
    // Starts from an empty chart, so bars and events of an earlier answer in the same object
    // cannot mix with the new ones.
    out = ChartData();
    out.symbol = text(meta.value(QLatin1String("symbol")));
    out.name = text(meta.value(QLatin1String("longName")));
    if (out.name.empty())
        out.name = text(meta.value(QLatin1String("shortName")));
    out.exchange = text(meta.value(QLatin1String("fullExchangeName")));
    if (out.exchange.empty())
        out.exchange = text(meta.value(QLatin1String("exchangeName")));
    out.timeZone = text(meta.value(QLatin1String("exchangeTimezoneName")));
    out.instrumentType = text(meta.value(QLatin1String("instrumentType")));
    out.currency = text(meta.value(QLatin1String("currency")));
    out.regularMarketTime
        = static_cast<int64_t>(number(meta.value(QLatin1String("regularMarketTime"))).value_or(0));
    out.price = lastTradeValue(meta.value(QLatin1String("regularMarketPrice")));
    out.dayHigh = number(meta.value(QLatin1String("regularMarketDayHigh")));
    out.dayLow = number(meta.value(QLatin1String("regularMarketDayLow")));
    out.volume = number(meta.value(QLatin1String("regularMarketVolume")));
    out.yearHigh = number(meta.value(QLatin1String("fiftyTwoWeekHigh")));
    out.yearLow = number(meta.value(QLatin1String("fiftyTwoWeekLow")));
    out.previousClose = number(meta.value(QLatin1String("previousClose")));
    // Each step of the chain yields an empty object when its key is missing, so no checks are
    // needed between them and both session times end as 0.
    const QJsonObject regular = meta.value(QLatin1String("currentTradingPeriod"))
                                    .toObject()
                                    .value(QLatin1String("regular"))
                                    .toObject();
    out.sessionStart = static_cast<int64_t>(number(regular.value(QLatin1String("start"))).value_or(0));
    out.sessionEnd = static_cast<int64_t>(number(regular.value(QLatin1String("end"))).value_or(0));

    // The timestamps and the price columns are parallel arrays joined by index. An absent array
    // reads as empty, and an index past its end gives an undefined value, so short or missing
    // columns need no length checks.
    const QJsonArray times = r.value(QLatin1String("timestamp")).toArray();
    const QJsonObject indicators = r.value(QLatin1String("indicators")).toObject();
    const QJsonObject quote = indicators.value(QLatin1String("quote")).toArray().at(0).toObject();
    const QJsonArray adj = indicators.value(QLatin1String("adjclose"))
                               .toArray()
                               .at(0)
                               .toObject()
                               .value(QLatin1String("adjclose"))
                               .toArray();
    const QJsonArray opens = quote.value(QLatin1String("open")).toArray();
    const QJsonArray highs = quote.value(QLatin1String("high")).toArray();
    const QJsonArray lows = quote.value(QLatin1String("low")).toArray();
    const QJsonArray closes = quote.value(QLatin1String("close")).toArray();
    const QJsonArray volumes = quote.value(QLatin1String("volume")).toArray();
    for (qsizetype i = 0; i < times.size(); ++i) {
        // A close column shorter than the timestamps gives no close for the rest, and those bars
        // are skipped like the gaps.
        auto t = number(times.at(i));
        auto close = number(closes.at(i));
        if (!t || !close)
            continue; // a bar without a close (a gap the source leaves as null)
        Bar b;
        b.time = static_cast<int64_t>(*t);
        b.close = *close;
        // A zero open, high or low is the source's "none" (older days of some symbols).
        auto orClose = [&](const QJsonValue& v) {
            // Falls back to the close of the same bar: with open 0 and close 12.5 the bar opens at
            // 12.5. Negative and unreadable values are replaced in the same way.
            const auto d = number(v);
            return d && *d > 0 ? *d : *close;
        };
        b.open = orClose(opens.at(i));
        b.high = orClose(highs.at(i));
        b.low = orClose(lows.at(i));
        b.volume = number(volumes.at(i)).value_or(0);
        // Without an adjusted close the plain close is used, as if no dividend or split had
        // followed.
        b.adjClose = number(adj.at(i)).value_or(*close);
        out.bars.push_back(b);
    }
    const QJsonObject events = r.value(QLatin1String("events")).toObject();
    // The events come as an object with one entry for each event; the keys are ignored and the
    // date inside the entry is used. The 1 and 1 of a dividend are a neutral ratio.
    for (const QJsonValue& v : events.value(QLatin1String("dividends")).toObject()) {
        const QJsonObject o = v.toObject();
        const auto t = number(o.value(QLatin1String("date")));
        const auto amount = number(o.value(QLatin1String("amount")));
        if (t && amount && std::isfinite(*amount) && *amount > 0)
            out.events.push_back({ static_cast<int64_t>(*t), false, *amount, 1, 1 });
    }
    // A split of 4 to 1 is kept as numerator 4 and denominator 1, while 1.5 to 1 and 1 to 1 are
    // passed over. The upper bound of a million also makes the casts to int exact.
    for (const QJsonValue& v : events.value(QLatin1String("splits")).toObject()) {
        const QJsonObject o = v.toObject();
        const auto t = number(o.value(QLatin1String("date")));
        const auto n = number(o.value(QLatin1String("numerator")));
        const auto d = number(o.value(QLatin1String("denominator")));
        // A ratio that is not of two whole numbers of shares is no split we can apply.
        if (t && n && d && *n >= 1 && *d >= 1 && *n <= 1e6 && *d <= 1e6 && *n == std::floor(*n)
            && *d == std::floor(*d) && *n != *d)
            out.events.push_back(
                { static_cast<int64_t>(*t), true, 0, static_cast<int>(*n), static_cast<int>(*d) });
    }
    // Dividends and splits were added one group after the other, so only this sort puts them into
    // one order by time.
    std::sort(out.events.begin(), out.events.end(),
        [](const ChartEvent& a, const ChartEvent& b) { return a.time < b.time; });
    // Either a price or one bar is enough for a useful chart; events alone are not.
    if (!out.price && out.bars.empty())
        return ParseStatus::NotFound;
    return ParseStatus::Ok;
}

// The day depends on the exchange, not on UTC: 01:00 UTC on 14 February is still 13 February in
// New York. An unknown zone falls back to the UTC day.
QDate exchangeDate(const ChartData& chart, int64_t utc)
{
    QDateTime t = QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc());
    QTimeZone zone(QByteArray::fromStdString(chart.timeZone));
    return (zone.isValid() ? t.toTimeZone(zone) : t).date();
}

// Keeps the symbol the caller asked for, not the one in the chart. The result is unknown, with
// only symbol and source set, when there is neither a price nor a bar.
LiveQuote quoteFromChart(const ChartData& c, const std::string& symbol)
{
    LiveQuote q;
    q.symbol = symbol;
    q.source = kV8;
    q.last = c.price;
    // Only an absent price is replaced by the last close. A NaN price has a value, stays, and is
    // refused by completeQuote.
    if (!q.last && !c.bars.empty())
        q.last = c.bars.back().close;
    q.known = q.last.has_value();
    if (!q.known)
        return q;
    q.type = instrumentTypeOf(c.instrumentType);
    q.name = c.name;
    q.exchange = c.exchange;
    q.timeZone = c.timeZone;
    q.currency = c.currency;
    q.tradeTime = c.regularMarketTime;
    q.dayHigh = c.dayHigh;
    q.dayLow = c.dayLow;
    q.volume = c.volume;
    q.yearHigh = c.yearHigh;
    q.yearLow = c.yearLow;
    q.previousClose = c.previousClose;
    if (!c.bars.empty()) {
        // The meta's chartPreviousClose is the close before the requested range, not
        // yesterday's: yesterday's close is the bar before the day of the last trade.
        const QDate tradeDay
            = exchangeDate(c, c.regularMarketTime ? c.regularMarketTime : c.bars.back().time);
        size_t last = c.bars.size() - 1;
        // Assumes daily bars, oldest first. If the last bar is of the trade day, say Friday, it
        // gives the open, and Thursday's bar gives the previous close. If the last bar is still
        // Thursday's, its close is the previous close and the open stays absent.
        if (exchangeDate(c, c.bars[last].time) == tradeDay) {
            q.open = c.bars[last].open;
            // With a single bar there is no day before it, and the value from the meta block
            // stays.
            if (last > 0)
                q.previousClose = c.bars[last - 1].close;
        } else {
            q.previousClose = c.bars[last].close;
        }
        double sum = 0;
        for (const Bar& b : c.bars)
            sum += b.volume;
        // The mean counts each bar, those without volume included. A sum of 0 leaves the average
        // absent, as for symbols that have no volume at all.
        if (sum > 0)
            q.avgVolume = sum / static_cast<double>(c.bars.size());
        // Fewer than 50 closes give no average, because a mean of a shorter span would pass for
        // the 50-day one. With 60 bars, those at index 10 to 59 are used.
        if (c.bars.size() >= 50) {
            double closes = 0;
            for (size_t k = c.bars.size() - 50; k < c.bars.size(); ++k)
                closes += c.bars[k].close;
            q.movingAvg50 = closes / 50;
        }
    }
    completeQuote(q);
    return q;
}

// Walks the bars from the end, so the rows come out newest first, and of two neighbouring bars on
// one day the later one in the chart is kept. Both end dates are included.
std::string historyCsvFromChart(const ChartData& c, const QDate& from, const QDate& to)
{
    std::string rows;
    QDate previous;
    for (auto it = c.bars.rbegin(); it != c.bars.rend(); ++it) {
        QDate d = exchangeDate(c, it->time);
        if (d < from || d > to || d == previous)
            continue; // outside the months asked for, or a second bar of one day
        // Starts out as an invalid date, which equals no valid day, so the first bar in range is
        // not mistaken for a repeat.
        previous = d;
        char line[256];
        std::snprintf(line, sizeof line, "%04d-%02d-%02d,%.2f,%.2f,%.2f,%.2f,%.0f,%.2f\n", d.year(),
            d.month(), d.day(), it->open, it->high, it->low, it->close, it->volume, it->adjClose);
        rows += line;
    }
    // No rows give an empty text and not a lone header, so the caller can tell "nothing in this
    // span" by testing for empty.
    if (rows.empty())
        return {};
    return "Date,Open,High,Low,Close,Volume,Adj Close\n" + rows;
}

// Works on days in the exchange's zone, like historyCsvFromChart, but keeps the order of the chart
// and adds dividends and splits. Of two neighbouring bars on one day, the first one stays here.
std::string rangeTableFromChart(const ChartData& c, const QDate& from, const QDate& to, bool withCurrency)
{
    const auto dayOf = [&](int64_t utc) { return static_cast<int>(dayOfDate(exchangeDate(c, utc))); };
    std::vector<sim::RangeRow> rows;
    for (const Bar& b : c.bars) {
        const QDate d = exchangeDate(c, b.time);
        // A bar is compared with the row added last and no other, which finds repeats because bars
        // of one day stand next to each other.
        if (d < from || d > to || (!rows.empty() && rows.back().day == dayOf(b.time)))
            continue; // outside the days asked for, or a second bar of one day
        rows.push_back({ dayOf(b.time), b.open, b.high, b.low, b.close, b.adjClose, b.volume });
    }
    std::vector<sim::RangeEvent> events;
    for (const ChartEvent& e : c.events) {
        const QDate d = exchangeDate(c, e.time);
        if (d < from || d > to)
            continue;
        sim::RangeEvent out;
        out.day = dayOf(e.time);
        out.split = e.split;
        out.amount = e.amount;
        // For a chart event of 4 to 1 this gives splitTo 4 and splitFrom 1: four shares in place
        // of one.
        out.splitTo = e.numerator;
        out.splitFrom = e.denominator;
        events.push_back(out);
    }
    // Exchange rates can be far below 1, where four decimals leave few digits: 0.00012345 would
    // shrink to 0.0001.
    const int decimals = c.instrumentType == "CURRENCY" ? 8 : 4;
    // A source that names no currency gets no line: the reader then takes it as unknown.
    return sim::writeRangeTable(rows, events, withCurrency ? c.currency : std::string(), decimals);
}

// Returns the text for the first bad value, in the order of the bars, and an empty text when none
// is found. Bars outside the span are not judged, so a broken one there does not spoil the days
// asked for.
std::string implausibleHistory(const ChartData& c, const QDate& from, const QDate& to)
{
    for (const Bar& b : c.bars) {
        const QDate d = exchangeDate(c, b.time);
        if (d < from || d > to)
            continue;
        const std::pair<const char*, double> prices[] = { { "open", b.open }, { "high", b.high },
            { "low", b.low }, { "close", b.close }, { "adjusted close", b.adjClose } };
        char text[128];
        for (const auto& [name, value] : prices) {
            if (!isPlausiblePrice(value)) {
                std::snprintf(text, sizeof text, "implausible %s %g on %04d-%02d-%02d", name, value, d.year(),
                    d.month(), d.day());
                return text;
            }
        }
        // The first test is negated so that NaN fails it; the second one catches infinity. A
        // volume of 0 passes.
        if (!(b.volume >= 0) || !std::isfinite(b.volume)) {
            std::snprintf(text, sizeof text, "implausible volume %g on %04d-%02d-%02d", b.volume, d.year(),
                d.month(), d.day());
            return text;
        }
    }
    return {};
}

// Checks a finished table as text, in the layout that historyCsvFromChart writes. One bad row
// rejects the whole table. It does not look at the order of the rows or at repeated days.
bool isPlausibleHistoryTable(const std::string& csv, const QDate& from, const QDate& to)
{
    static const std::string header = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the header has to match to the letter, line end included.
    if (csv.rfind(header, 0) != 0)
        return false;
    const QStringList lines = QString::fromStdString(csv.substr(header.size())).split(QLatin1Char('\n'));
    int rows = 0;
    // The line end after the last row leaves an empty piece behind the split, which is why empty
    // lines are skipped and not counted as broken rows.
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char(','));
        if (f.size() != 7)
            return false;
        const QDate d = QDate::fromString(f[0], Qt::ISODate);
        if (!d.isValid() || d < from || d > to)
            return false;
        for (int i = 1; i < 7; ++i) {
            bool ok = false;
            const double v = f[i].toDouble(&ok);
            // Column 5 is the volume, which may be 0; the five other numbers are prices and must
            // pass the stricter price test.
            const bool volume = i == 5;
            if (!ok || !(volume ? v >= 0 && std::isfinite(v) : isPlausiblePrice(v)))
                return false;
        }
        ++rows;
    }
    // A header without rows is not a usable history.
    return rows > 0;
}

// Adds hits to the vector in the order of the source. An entry that is no object reads as an empty
// one, has no symbol and is skipped.
ParseStatus parseV1Search(const std::string& body, std::vector<SearchHit>& out)
{
    QJsonObject root;
    if (!parseObject(body, root))
        return ParseStatus::Malformed;
    if (!root.value(QLatin1String("quotes")).isArray())
        return root.contains(QLatin1String("finance")) ? ParseStatus::Refused : ParseStatus::Malformed;
    for (const QJsonValue& v : root.value(QLatin1String("quotes")).toArray()) {
        // The limit counts what the vector already held, so a caller that collects several
        // searches in one vector gets a common limit.
        if (out.size() >= kMaxSearchHits)
            break;
        const QJsonObject o = v.toObject();
        SearchHit h;
        h.symbol = text(o.value(QLatin1String("symbol")));
        if (h.symbol.empty())
            continue; // news and other entries that are not securities
        h.name = text(o.value(QLatin1String("longname")));
        if (h.name.empty())
            h.name = text(o.value(QLatin1String("shortname")));
        h.exchange = text(o.value(QLatin1String("exchDisp")));
        h.exchangeCode = text(o.value(QLatin1String("exchange")));
        // The display name is preferred, and the short code stands in when it is missing; the code
        // itself is kept in its own field as well.
        if (h.exchange.empty())
            h.exchange = h.exchangeCode;
        h.quoteType = text(o.value(QLatin1String("quoteType")));
        out.push_back(std::move(h));
    }
    return ParseStatus::Ok;
}

// Sets neither symbol, name nor type, so the symbol has to come from the caller, and the rules of
// completeQuote for indexes apply only if the caller gave a type.
ParseStatus parseFinnhubQuote(const std::string& body, LiveQuote& q)
{
    QJsonObject o;
    if (!parseObject(body, o))
        return ParseStatus::Malformed;
    if (o.contains(QLatin1String("error")))
        return ParseStatus::Refused;
    if (!o.contains(QLatin1String("c")))
        return ParseStatus::Malformed;
    // Zero is tested here, before completeQuote, because there it would be refused as an
    // implausible price instead of being reported as a symbol not found. A NaN is not equal to
    // zero and goes on to be refused.
    q.last = lastTradeValue(o.value(QLatin1String("c")));
    // An unknown symbol comes back as all zeros.
    if (!q.last || *q.last == 0)
        return ParseStatus::NotFound;
    q.known = true;
    q.source = "Finnhub";
    q.change = number(o.value(QLatin1String("d")));
    q.changePercent = number(o.value(QLatin1String("dp")));
    q.dayHigh = number(o.value(QLatin1String("h")));
    q.dayLow = number(o.value(QLatin1String("l")));
    q.open = number(o.value(QLatin1String("o")));
    q.previousClose = number(o.value(QLatin1String("pc")));
    q.tradeTime = static_cast<int64_t>(number(o.value(QLatin1String("t"))).value_or(0));
    q.timeZone = "America/New_York"; // the free tier knows US symbols only
    completeQuote(q);
    return ParseStatus::Ok;
}

// Sets no trade time or zone; with the defaults in the caller's quote, date and time are written
// as N/A.
ParseStatus parseAlphaVantageQuote(const std::string& body, LiveQuote& q)
{
    QJsonObject o;
    if (!parseObject(body, o))
        return ParseStatus::Malformed;
    // These keys carry a message in place of data. They are tested first, because such an answer
    // lacks the quote object and would otherwise count as Malformed.
    if (o.contains(QLatin1String("Note")) || o.contains(QLatin1String("Information"))
        || o.contains(QLatin1String("Error Message")))
        return ParseStatus::Refused;
    if (!o.value(QLatin1String("Global Quote")).isObject())
        return ParseStatus::Malformed;
    const QJsonObject g = o.value(QLatin1String("Global Quote")).toObject();
    // An empty quote object is this source's way of saying that it does not know the symbol, so it
    // is kept apart from a missing object.
    if (g.isEmpty())
        return ParseStatus::NotFound;
    q.last = lastTradeValue(g.value(QLatin1String("05. price")));
    if (!q.last)
        return ParseStatus::Malformed;
    q.known = true;
    q.source = "Alpha Vantage";
    q.open = number(g.value(QLatin1String("02. open")));
    q.dayHigh = number(g.value(QLatin1String("03. high")));
    q.dayLow = number(g.value(QLatin1String("04. low")));
    q.volume = number(g.value(QLatin1String("06. volume")));
    q.previousClose = number(g.value(QLatin1String("08. previous close")));
    q.change = number(g.value(QLatin1String("09. change")));
    // Arrives as text with a percent sign, which number() removes.
    q.changePercent = number(g.value(QLatin1String("10. change percent")));
    completeQuote(q);
    return ParseStatus::Ok;
}

// Errors are told by a field in the body, so that field is read before any price. The symbol is
// left to the caller, as in the other keyed sources.
ParseStatus parseTwelveDataQuote(const std::string& body, LiveQuote& q)
{
    QJsonObject o;
    if (!parseObject(body, o))
        return ParseStatus::Malformed;
    if (text(o.value(QLatin1String("status"))) == "error") {
        int code = static_cast<int>(number(o.value(QLatin1String("code"))).value_or(0));
        // Codes 400 and 404 are taken as an unknown symbol. A missing or unreadable code became 0
        // above and counts as a refusal.
        return code == 400 || code == 404 ? ParseStatus::NotFound : ParseStatus::Refused;
    }
    q.last = lastTradeValue(o.value(QLatin1String("close")));
    if (!q.last)
        return ParseStatus::Malformed;
    q.known = true;
    q.source = "Twelve Data";
    q.name = text(o.value(QLatin1String("name")));
    q.exchange = text(o.value(QLatin1String("exchange")));
    q.open = number(o.value(QLatin1String("open")));
    q.dayHigh = number(o.value(QLatin1String("high")));
    q.dayLow = number(o.value(QLatin1String("low")));
    q.volume = number(o.value(QLatin1String("volume")));
    q.avgVolume = number(o.value(QLatin1String("average_volume")));
    q.previousClose = number(o.value(QLatin1String("previous_close")));
    q.change = number(o.value(QLatin1String("change")));
    q.changePercent = number(o.value(QLatin1String("percent_change")));
    q.tradeTime = static_cast<int64_t>(number(o.value(QLatin1String("timestamp"))).value_or(0));
    // When the nested object is missing it reads as empty, and both yearly values stay absent.
    const QJsonObject year = o.value(QLatin1String("fifty_two_week")).toObject();
    q.yearLow = number(year.value(QLatin1String("low")));
    q.yearHigh = number(year.value(QLatin1String("high")));
    completeQuote(q);
    return ParseStatus::Ok;
}

} // namespace live
