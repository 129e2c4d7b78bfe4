#include "tools/market/live/live_quote.h"

#include "base/messages.h"
#include "base/text.h"
#include "data/currency.h"

#include <QDateTime>
#include <QTimeZone>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace live {

namespace {

    std::string quoted(const std::string& text)
    {
        return "\"" + text + "\"";
    }

    std::string orNA(const std::optional<double>& v, std::string (*format)(double))
    {
        return v ? format(*v) : std::string("N/A");
    }

    std::string formatWhole(double value)
    {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%.0f", std::floor(value + 0.5));
        return buffer;
    }

    QDateTime inZone(int64_t utc, const std::string& zone)
    {
        QDateTime t = QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc());
        QTimeZone tz(QByteArray::fromStdString(zone));
        return tz.isValid() ? t.toTimeZone(tz) : t;
    }

    std::optional<double> difference(const std::optional<double>& a, const std::optional<double>& b)
    {
        if (a && b)
            return *a - *b;
        return std::nullopt;
    }

    std::optional<double> percentOf(const std::optional<double>& part, const std::optional<double>& whole)
    {
        if (part && whole && *whole != 0)
            return *part / *whole * 100;
        return std::nullopt;
    }

} // namespace

const std::vector<FieldMapping>& fieldMappings()
{
    // The order is the order of the values on the old quote line.
    static const std::vector<FieldMapping> table = {
        { "s", "symbol", "the requested symbol" },
        { "n", "name", "longName, else shortName (v7 quote, v8 chart meta); keyed sources: N/A" },
        { "x", "exchange", "fullExchangeName, else exchange code; \"N/A\" for an unknown symbol" },
        { "j1", "marketCap", "v7 marketCap with a T/B/M/K suffix" },
        { "j3", "marketCapRealtime", "N/A" },
        { "r5", "pegRatio", "N/A" },
        { "r", "peRatio", "v7 trailingPE" },
        { "p5", "priceSalesRatio", "N/A" },
        { "d", "dividendPerShare", "v7 dividendRate" },
        { "y", "dividendYield", "v7 dividendYield (percent)" },
        { "r1", "dividendPayDate", "N/A" },
        { "a2", "avgDailyVolume", "v7 averageDailyVolume3Month; v8: mean volume of the 3-month bars" },
        { "j", "yearLow", "fiftyTwoWeekLow (v7, v8 meta)" },
        { "k", "yearHigh", "fiftyTwoWeekHigh (v7, v8 meta)" },
        { "m3", "movingAvg50", "v7 fiftyDayAverage; v8: mean of the last 50 daily closes" },
        { "m7", "movingAvg50Change", "last trade - 50-day average" },
        { "m8", "movingAvg50ChangePct", "that change in percent" },
        { "m4", "movingAvg200", "v7 twoHundredDayAverage" },
        { "m5", "movingAvg200Change", "last trade - 200-day average" },
        { "m6", "movingAvg200ChangePct", "that change in percent" },
        { "t8", "yearTargetPrice", "N/A" },
        { "r6", "peEstimateThisYear", "v7 priceEpsCurrentYear" },
        { "r7", "peEstimateNextYear", "N/A" },
        { "e9", "epsEstimateNextQuarter", "N/A" },
        { "e8", "epsEstimateNextYear", "N/A" },
        { "e7", "epsEstimateThisYear", "v7 epsCurrentYear" },
        { "p", "previousClose", "v7 regularMarketPreviousClose; v8: the close before the last bar's day" },
        { "d1", "lastTradeDate", "regularMarketTime as m/d/yyyy in the exchange's zone" },
        { "t7", "tickerTrend", "N/A" },
        { "v", "volume", "regularMarketVolume; an index's 0 becomes N/A" },
        { "o", "open", "v7 regularMarketOpen; v8: open of the last bar of the day" },
        { "b3", "bid", "v7 bid; 0 becomes N/A; v8 has none" },
        { "b2", "ask", "v7 ask; 0 becomes N/A; v8 has none" },
        { "s7", "shortRatio", "N/A" },
        { "l1", "lastTrade", "regularMarketPrice" },
        { "t1", "lastTradeTime", "regularMarketTime as \"4:00pm\" in the exchange's zone" },
        { "c", "change, changePercent", "regularMarketChange \" - \" regularMarketChangePercent%" },
        { "m", "dayRange", "regularMarketDayLow \" - \" regularMarketDayHigh; zeros become N/A" },
        { "g", "(day's low)", "regularMarketDayLow" },
        { "h", "(day's high)", "regularMarketDayHigh" },
        { "f6", "floatShares", "N/A" },
        { "n", "(name again)", "as n" },
    };
    return table;
}

std::string formatPrice(double value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, std::fabs(value) < 1 && value != 0 ? "%.4f" : "%.2f", value);
    return buffer;
}

std::string formatSigned(double value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, std::fabs(value) < 0.01 && value != 0 ? "%+.4f" : "%+.2f", value);
    return buffer;
}

std::string formatPercentSigned(double value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%+.2f%%", value);
    return buffer;
}

std::string formatBigNumber(double value)
{
    char buffer[48];
    if (value >= 1e12)
        std::snprintf(buffer, sizeof buffer, "%.2fT", value / 1e12);
    else if (value >= 1e9)
        std::snprintf(buffer, sizeof buffer, "%.2fB", value / 1e9);
    else if (value >= 1e6)
        std::snprintf(buffer, sizeof buffer, "%.2fM", value / 1e6);
    else
        std::snprintf(buffer, sizeof buffer, "%.2fK", value / 1e3);
    return buffer;
}

std::string formatClockTime(int64_t utc, const std::string& zone)
{
    QTime t = inZone(utc, zone).time();
    int h = t.hour();
    char buffer[16];
    std::snprintf(
        buffer, sizeof buffer, "%d:%02d%s", h % 12 == 0 ? 12 : h % 12, t.minute(), h < 12 ? "am" : "pm");
    return buffer;
}

std::string formatUsDate(int64_t utc, const std::string& zone)
{
    QDate d = inZone(utc, zone).date();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d", d.month(), d.day(), d.year());
    return buffer;
}

std::string cleanName(const std::string& name)
{
    // The quote parser reads a quoted value up to the next double quote and strips markup, then
    // looks for the same text again at the end of the line: both must survive unchanged.
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '<') {
            // A tag goes whole; a "<" that no ">" closes is dropped alone, as the program's
            // own markup removal does.
            const size_t end = name.find('>', i + 1);
            if (end != std::string::npos)
                i = end;
            continue;
        }
        if (c == '"')
            out += '\'';
        else if (c == '>')
            continue;
        else if (u < 0x20 || u == 0x7f)
            out += ' ';
        else
            out += c;
    }
    // The parser decodes these entities (any case) and removes the accented ones: decoded here,
    // the name reads back as it was written.
    static const std::pair<const char*, const char*> entities[] = { { "&amp;", "&" }, { "&nbsp;", " " },
        { "&aring;", "" }, { "&auml;", "" }, { "&eacute;", "" }, { "&iacute;", "" }, { "&igrave;", "" },
        { "&ograve;", "" }, { "&ouml;", "" }, { "&szlig;", "" } };
    for (bool changed = true; changed;) {
        changed = false;
        const std::string lowered = asciiLower(out);
        for (const auto& [entity, plain] : entities) {
            size_t at = lowered.find(entity);
            if (at != std::string::npos) {
                out.replace(at, std::strlen(entity), plain);
                changed = true;
                break;
            }
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == ','))
        out.pop_back();
    size_t start = out.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : out.substr(start);
}

bool isValidLiveSymbol(const std::string& symbol)
{
    if (symbol.empty() || symbol.size() > 24)
        return false;
    bool letterOrDigit = false;
    for (char c : symbol) {
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        letterOrDigit = letterOrDigit || alnum;
        if (!alnum && c != '.' && c != '-' && c != '^' && c != '=' && c != '_' && c != '&')
            return false;
    }
    return letterOrDigit;
}

void completeQuote(LiveQuote& q)
{
    if (q.last && !isPlausiblePrice(*q.last)) {
        char value[48];
        std::snprintf(value, sizeof value, "%g", *q.last);
        q.refused = formatMessage(kMsgPriceImplausible, std::string(value));
        q.last.reset();
    }
    auto priceOnly = [](std::optional<double>& v) {
        if (v && !isPlausiblePrice(*v))
            v.reset();
    };
    for (auto* v : { &q.open, &q.previousClose, &q.dayLow, &q.dayHigh, &q.yearLow, &q.yearHigh, &q.bid,
             &q.ask, &q.movingAvg50, &q.movingAvg200 })
        priceOnly(*v);
    auto positiveOnly = [](std::optional<double>& v) {
        if (v && !(*v > 0))
            v.reset();
    };
    for (auto* v : { &q.marketCap, &q.peRatio })
        positiveOnly(*v);
    if (q.volume && *q.volume < 0)
        q.volume.reset();
    if (q.type == InstrumentType::Index || q.type == InstrumentType::Fund) {
        // An index has no bid, ask or traded volume; the sources send zeros.
        q.bid.reset();
        q.ask.reset();
        if (q.volume && *q.volume == 0)
            q.volume.reset();
        if (q.avgVolume && *q.avgVolume == 0)
            q.avgVolume.reset();
    }
    if (!q.change)
        q.change = difference(q.last, q.previousClose);
    if (!q.changePercent)
        q.changePercent = percentOf(q.change, q.previousClose);
}

std::string unknownQuoteLine(const std::string& symbol)
{
    const std::string name = cleanName(symbol);
    std::string s = quoted(name) + "," + quoted(name) + ",\"N/A\"";
    for (int i = 0; i < 7; ++i)
        s += ",N/A";
    s += ",\"N/A\""; // r1
    for (int i = 0; i < 16; ++i)
        s += ",N/A";
    s += ",\"N/A\",\"N/A\""; // d1 t7
    for (int i = 0; i < 6; ++i)
        s += ",N/A";
    s += ",\"N/A\",\"N/A - N/A\",\"N/A - N/A\""; // t1 c m
    s += ",N/A,N/A,N/A," + quoted(name);
    return s;
}

std::string oldQuoteLine(const LiveQuote& q)
{
    if (!q.known)
        return unknownQuoteLine(q.symbol);
    std::string name = cleanName(q.name);
    if (name.empty())
        name = cleanName(q.symbol);
    const std::string exchange = q.exchange.empty() ? std::string("N/A") : cleanName(q.exchange);
    const auto ma50Change = difference(q.last, q.movingAvg50);
    const auto ma200Change = difference(q.last, q.movingAvg200);
    const bool haveTime = q.tradeTime > 0;
    std::string change = "N/A - N/A";
    if (q.change || q.changePercent)
        change = orNA(q.change, formatSigned) + " - " + orNA(q.changePercent, formatPercentSigned);
    std::string range = "N/A - N/A";
    if (q.dayLow && q.dayHigh)
        range = formatPrice(*q.dayLow) + " - " + formatPrice(*q.dayHigh);

    std::vector<std::string> v;
    v.reserve(42);
    v.push_back(quoted(cleanName(q.symbol))); // s
    v.push_back(quoted(name)); // n
    v.push_back(quoted(exchange)); // x
    v.push_back(orNA(q.marketCap, formatBigNumber)); // j1
    v.push_back("N/A"); // j3
    v.push_back("N/A"); // r5
    v.push_back(orNA(q.peRatio, formatPrice)); // r
    v.push_back("N/A"); // p5
    v.push_back(orNA(q.dividendPerShare, formatPrice)); // d
    v.push_back(orNA(q.dividendYield, formatPrice)); // y
    v.push_back("\"N/A\""); // r1
    v.push_back(orNA(q.avgVolume, formatWhole)); // a2
    v.push_back(orNA(q.yearLow, formatPrice)); // j
    v.push_back(orNA(q.yearHigh, formatPrice)); // k
    v.push_back(orNA(q.movingAvg50, formatPrice)); // m3
    v.push_back(orNA(ma50Change, formatSigned)); // m7
    v.push_back(orNA(percentOf(ma50Change, q.movingAvg50), formatPercentSigned)); // m8
    v.push_back(orNA(q.movingAvg200, formatPrice)); // m4
    v.push_back(orNA(ma200Change, formatSigned)); // m5
    v.push_back(orNA(percentOf(ma200Change, q.movingAvg200), formatPercentSigned)); // m6
    v.push_back("N/A"); // t8
    v.push_back(orNA(q.peThisYear, formatPrice)); // r6
    v.push_back("N/A"); // r7
    v.push_back("N/A"); // e9
    v.push_back("N/A"); // e8
    v.push_back(orNA(q.epsThisYear, formatPrice)); // e7
    v.push_back(orNA(q.previousClose, formatPrice)); // p
    v.push_back(quoted(haveTime ? formatUsDate(q.tradeTime, q.timeZone) : "N/A")); // d1
    v.push_back("\"N/A\""); // t7
    v.push_back(orNA(q.volume, formatWhole)); // v
    v.push_back(orNA(q.open, formatPrice)); // o
    v.push_back(orNA(q.bid, formatPrice)); // b3
    v.push_back(orNA(q.ask, formatPrice)); // b2
    v.push_back("N/A"); // s7
    v.push_back(orNA(q.last, formatPrice)); // l1
    v.push_back(quoted(haveTime ? formatClockTime(q.tradeTime, q.timeZone) : "N/A")); // t1
    v.push_back(quoted(change)); // c
    v.push_back(quoted(range)); // m
    v.push_back(orNA(q.dayLow, formatPrice)); // g
    v.push_back(orNA(q.dayHigh, formatPrice)); // h
    v.push_back("N/A"); // f6
    v.push_back(quoted(name)); // n
    std::string line;
    for (size_t k = 0; k < v.size(); ++k) {
        if (k)
            line += ',';
        line += v[k];
    }
    return line;
}

} // namespace live
