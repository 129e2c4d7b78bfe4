/*
 * Turns a LiveQuote into one comma-separated text line, in two steps that share nothing but the
 * quote itself. completeQuote judges, drops and fills the numbers in place; oldQuoteLine then only
 * reads them, so a quote that skipped the first step would carry a source's zeros as if they were
 * prices. Names, symbols, exchanges and currencies pass through cleanName before they are put
 * between double quotes, and an absent value becomes N/A instead of zero. The small formatting
 * helpers are the single place where numbers, dates and times become text.
 */
#include "tools/market/live/live_quote.h"

#include "base/messages.h"
#include "base/text.h"
#include "data/currency.h"
#include "market/quote_fields.h"
#include "tools/market/quote_numbers.h"

#include <QDateTime>
#include <QTimeZone>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace live {

namespace {

    // Does no escaping: a double quote inside the text would end the value early, so source texts
    // must have been through cleanName, which turns double quotes into apostrophes.
    std::string quoted(const std::string& text)
    {
        return "\"" + text + "\"";
    }

    // Absence is the test here, not zero: a present 0 is formatted as a number. Values for which
    // zero means "none" must therefore have been reset before, which is completeQuote's work.
    std::string orNA(const std::optional<double>& v, std::string (*format)(double))
    {
        return v ? format(*v) : std::string("N/A");
    }

    std::string formatWhole(double value)
    {
        char buffer[48];
        // The floor makes halves go up, where "%.0f" alone rounds an exact half to the even
        // neighbour: 2.5 gives 3 here, and would give 2 without it.
        std::snprintf(buffer, sizeof buffer, "%.0f", std::floor(value + 0.5));
        return buffer;
    }

    // Reads the instant as UTC first and converts afterwards, so the machine's own time zone has
    // no influence. An empty or unknown zone name leaves the result in UTC instead of failing.
    QDateTime inZone(int64_t utc, const std::string& zone)
    {
        QDateTime t = QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc());
        QTimeZone tz(QByteArray::fromStdString(zone));
        return tz.isValid() ? t.toTimeZone(tz) : t;
    }

    // Needs both values; one missing side gives no result, so an absent price is not taken for
    // zero and turned into a huge change.
    std::optional<double> difference(const std::optional<double>& a, const std::optional<double>& b)
    {
        if (a && b)
            return *a - *b;
        return std::nullopt;
    }

    std::optional<double> percentOf(const std::optional<double>& part, const std::optional<double>& whole)
    {
        // The zero test keeps a division by zero from reaching the line as "inf" or "nan". For
        // example, part 2 of whole 50 gives 4, and a negative part gives a negative percentage.
        if (part && whole && *whole != 0)
            return *part / *whole * 100;
        return std::nullopt;
    }

} // namespace

// The texts are matched to kQuoteFields by position alone. A field inserted there needs its text
// at the same place here, or the later rows describe the wrong value; a text missing at the end
// would leave a null pointer in the last row.
const std::vector<FieldMapping>& fieldMappings()
{
    // Where each value of the quote line comes from today, in the order of kQuoteFields.
    static const char* const from[kQuoteFieldCount] = {
        "the requested symbol", // s
        "longName, else shortName (v7 quote, v8 chart meta); keyed sources: N/A", // n
        "fullExchangeName, else exchange code; \"N/A\" for an unknown symbol", // x
        "v7 marketCap with a T/B/M/K suffix", // j1
        "N/A", // j3
        "N/A", // r5
        "v7 trailingPE", // r
        "N/A", // p5
        "v7 dividendRate", // d
        "v7 dividendYield (percent)", // y
        "N/A", // r1
        "v7 averageDailyVolume3Month; v8: mean volume of the 3-month bars", // a2
        "fiftyTwoWeekLow (v7, v8 meta)", // j
        "fiftyTwoWeekHigh (v7, v8 meta)", // k
        "v7 fiftyDayAverage; v8: mean of the last 50 daily closes", // m3
        "last trade - 50-day average", // m7
        "that change in percent", // m8
        "v7 twoHundredDayAverage", // m4
        "last trade - 200-day average", // m5
        "that change in percent", // m6
        "N/A", // t8
        "v7 priceEpsCurrentYear", // r6
        "N/A", // r7
        "N/A", // e9
        "N/A", // e8
        "v7 epsCurrentYear", // e7
        "v7 regularMarketPreviousClose; v8: the close before the last bar's day", // p
        "regularMarketTime as m/d/yyyy in the exchange's zone", // d1
        "N/A", // t7
        "regularMarketVolume; an index's 0 becomes N/A", // v
        "v7 regularMarketOpen; v8: open of the last bar of the day", // o
        "v7 bid; 0 becomes N/A; v8 has none", // b3
        "v7 ask; 0 becomes N/A; v8 has none", // b2
        "N/A", // s7
        "regularMarketPrice", // l1
        "regularMarketTime as \"4:00pm\" in the exchange's zone", // t1
        "regularMarketChange \" - \" regularMarketChangePercent%", // c
        "regularMarketDayLow \" - \" regularMarketDayHigh; zeros become N/A", // m
        "regularMarketDayLow", // g
        "regularMarketDayHigh", // h
        "N/A", // f6
        "as n", // n
        "currency (v7 quote, v8 chart meta), as the source writes it: \"GBp\" is pence", // c4
    };
    // Built once, on the first call, and shared by later callers through the returned reference.
    // The rows hold plain pointers, here to string literals, which live as long as the program.
    static const std::vector<FieldMapping> table = [] {
        std::vector<FieldMapping> rows;
        for (size_t k = 0; k < kQuoteFieldCount; ++k)
            rows.push_back({ kQuoteFields[k].tag, kQuoteFields[k].name, from[k] });
        return rows;
    }();
    return table;
}

namespace {

    // Pence shares and moves under a cent keep their digits; trillions are written as such.
    constexpr QuoteNumberForm kLiveForm { true, true };

} // namespace

// Uses the same number form as formatSigned and formatBigNumber, so that a price and its change
// follow the same rules for small amounts. Change the form in kLiveForm, not in one of the three.
std::string formatPrice(double value)
{
    return quotePriceText(value, kLiveForm);
}

std::string formatSigned(double value)
{
    return quoteChangeText(value, kLiveForm);
}

std::string formatPercentSigned(double value)
{
    return quotePercentChangeText(value);
}

std::string formatBigNumber(double value)
{
    return quoteBigNumberText(value, kLiveForm);
}

// Converts to a 12-hour clock without leading zero on the hour: 0:05 becomes "12:05am", 12:30
// becomes "12:30pm" and 16:00 becomes "4:00pm".
std::string formatClockTime(int64_t utc, const std::string& zone)
{
    QTime t = inZone(utc, zone).time();
    int h = t.hour();
    char buffer[16];
    // Hours 0 and 12 both leave a remainder of 0 and must show as 12; the am or pm is chosen from
    // the full 24-hour value, which still tells them apart.
    std::snprintf(
        buffer, sizeof buffer, "%d:%02d%s", h % 12 == 0 ? 12 : h % 12, t.minute(), h < 12 ? "am" : "pm");
    return buffer;
}

// The date is taken after the move into the zone, so a trade late in the evening in New York keeps
// its local day although UTC is already on the next one.
std::string formatUsDate(int64_t utc, const std::string& zone)
{
    QDate d = inZone(utc, zone).date();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d", d.month(), d.day(), d.year());
    return buffer;
}

// Works in three passes whose order matters: markup and control characters first, then entities,
// then the trimming of the ends. Trimming comes last because a decoded "&nbsp;" can leave a space
// there. The result may be empty, and callers choose their own replacement for that.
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
            // Moves to the closing ">", and the loop's own step then goes past it. For "A<b>B"
            // this leaves "AB".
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
    // Each replacement changes the positions, so the lower-case copy is made anew and the search
    // starts over. Decoding can also uncover another entity: "&amp;nbsp;" becomes "&nbsp;" and
    // then a space. The loop ends because each replacement is shorter than the entity it replaces.
    for (bool changed = true; changed;) {
        changed = false;
        const std::string lowered = asciiLower(out);
        for (const auto& [entity, plain] : entities) {
            size_t at = lowered.find(entity);
            if (at != std::string::npos) {
                // The position was found in the lower-case copy but is applied to the original,
                // which keeps the case of the rest of the name. This works only while lowering
                // leaves the length unchanged.
                out.replace(at, std::strlen(entity), plain);
                changed = true;
                break;
            }
        }
    }
    // Removes spaces and commas in any mixture, so "Acme Inc, ," ends as "Acme Inc".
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
        // Plain ASCII ranges are compared instead of calling isalnum, so the answer does not
        // depend on the locale and bytes of UTF-8 letters are refused.
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        letterOrDigit = letterOrDigit || alnum;
        if (!alnum && c != '.' && c != '-' && c != '^' && c != '=' && c != '_' && c != '&')
            return false;
    }
    return letterOrDigit;
}

// The order of the steps is part of the result. Prices are judged before change is derived from
// them, so a refused last trade or a dropped previous close cannot produce a change, and the
// percentage comes last because it uses the change. Values the source gave for these two are kept.
void completeQuote(LiveQuote& q)
{
    // The text of the refused value is made before the reset, because the number is gone
    // afterwards. An absent last trade is not refused; it simply stays absent.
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
    // Written as "not above zero" so that a NaN is dropped too, since each comparison with it is
    // false.
    auto positiveOnly = [](std::optional<double>& v) {
        if (v && !(*v > 0))
            v.reset();
    };
    for (auto* v : { &q.marketCap, &q.peRatio })
        positiveOnly(*v);
    // Only a negative volume goes here; zero is a real answer for a share that has not traded
    // today.
    if (q.volume && *q.volume < 0)
        q.volume.reset();
    // Bid and ask are dropped whatever they hold, while volume and average volume go only when
    // exactly zero, so an index for which a source does report volume keeps it.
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
    // With last 102 and previous close 100, the step above gives a change of 2 and this one gives
    // 2 percent. Without a previous close the percentage stays absent, even if the source gave a
    // change.
    if (!q.changePercent)
        q.changePercent = percentOf(q.change, q.previousClose);
}

std::string unknownQuoteLine(const std::string& symbol, size_t count)
{
    return unknownQuoteLineFor(cleanName(symbol), count);
}

// Reads the quote without changing it, and expects completeQuote to have run. An unknown quote
// goes to unknownQuoteLine, so its other fields are not looked at.
std::string oldQuoteLine(const LiveQuote& q, size_t count)
{
    if (!q.known)
        return unknownQuoteLine(q.symbol, count);
    std::string name = cleanName(q.name);
    // A name can be empty from the start or become empty through cleaning, for instance when it
    // was nothing but a tag; the symbol then stands in.
    if (name.empty())
        name = cleanName(q.symbol);
    const std::string exchange = q.exchange.empty() ? std::string("N/A") : cleanName(q.exchange);
    const auto ma50Change = difference(q.last, q.movingAvg50);
    const auto ma200Change = difference(q.last, q.movingAvg200);
    // Zero is the default of tradeTime and what the parsers store for a missing time; without this
    // test it would be written as a day in 1970.
    const bool haveTime = q.tradeTime > 0;
    std::string change = "N/A - N/A";
    // One known half is enough: the other half then reads N/A beside it.
    if (q.change || q.changePercent)
        change = orNA(q.change, formatSigned) + " - " + orNA(q.changePercent, formatPercentSigned);
    std::string range = "N/A - N/A";
    // Unlike the change, the range needs both ends; with one of them missing both halves read N/A.
    if (q.dayLow && q.dayHigh)
        range = formatPrice(*q.dayLow) + " - " + formatPrice(*q.dayHigh);

    QuoteLine line;
    line.set(QuoteField::Symbol, quoted(cleanName(q.symbol)));
    line.set(QuoteField::Name, quoted(name));
    line.set(QuoteField::Exchange, quoted(exchange));
    line.set(QuoteField::MarketCap, orNA(q.marketCap, formatBigNumber));
    line.set(QuoteField::MarketCapRealtime, "N/A");
    line.set(QuoteField::PegRatio, "N/A");
    line.set(QuoteField::PeRatio, orNA(q.peRatio, formatPrice));
    line.set(QuoteField::PriceSalesRatio, "N/A");
    line.set(QuoteField::DividendPerShare, orNA(q.dividendPerShare, formatPrice));
    line.set(QuoteField::DividendYield, orNA(q.dividendYield, formatPrice));
    line.set(QuoteField::DividendPayDate, "\"N/A\"");
    line.set(QuoteField::AvgDailyVolume, orNA(q.avgVolume, formatWhole));
    line.set(QuoteField::YearLow, orNA(q.yearLow, formatPrice));
    line.set(QuoteField::YearHigh, orNA(q.yearHigh, formatPrice));
    line.set(QuoteField::MovingAvg50, orNA(q.movingAvg50, formatPrice));
    line.set(QuoteField::MovingAvg50Change, orNA(ma50Change, formatSigned));
    line.set(
        QuoteField::MovingAvg50ChangePct, orNA(percentOf(ma50Change, q.movingAvg50), formatPercentSigned));
    line.set(QuoteField::MovingAvg200, orNA(q.movingAvg200, formatPrice));
    line.set(QuoteField::MovingAvg200Change, orNA(ma200Change, formatSigned));
    line.set(
        QuoteField::MovingAvg200ChangePct, orNA(percentOf(ma200Change, q.movingAvg200), formatPercentSigned));
    line.set(QuoteField::YearTargetPrice, "N/A");
    line.set(QuoteField::PeEstimateThisYear, orNA(q.peThisYear, formatPrice));
    line.set(QuoteField::PeEstimateNextYear, "N/A");
    line.set(QuoteField::EpsEstimateNextQuarter, "N/A");
    line.set(QuoteField::EpsEstimateNextYear, "N/A");
    line.set(QuoteField::EpsEstimateThisYear, orNA(q.epsThisYear, formatPrice));
    line.set(QuoteField::PreviousClose, orNA(q.previousClose, formatPrice));
    line.set(QuoteField::LastTradeDate, quoted(haveTime ? formatUsDate(q.tradeTime, q.timeZone) : "N/A"));
    line.set(QuoteField::TickerTrend, "\"N/A\"");
    line.set(QuoteField::Volume, orNA(q.volume, formatWhole));
    line.set(QuoteField::Open, orNA(q.open, formatPrice));
    line.set(QuoteField::Bid, orNA(q.bid, formatPrice));
    line.set(QuoteField::Ask, orNA(q.ask, formatPrice));
    line.set(QuoteField::ShortRatio, "N/A");
    line.set(QuoteField::LastTrade, orNA(q.last, formatPrice));
    line.set(QuoteField::LastTradeTime, quoted(haveTime ? formatClockTime(q.tradeTime, q.timeZone) : "N/A"));
    line.set(QuoteField::Change, quoted(change));
    line.set(QuoteField::DayRange, quoted(range));
    line.set(QuoteField::DayLow, orNA(q.dayLow, formatPrice));
    line.set(QuoteField::DayHigh, orNA(q.dayHigh, formatPrice));
    line.set(QuoteField::FloatShares, "N/A");
    // Uses the same variable as the first name field, since the two texts have to match exactly.
    line.set(QuoteField::NameAgain, quoted(name));
    // A currency code is letters only; anything else a source wrote there is passed on cleaned,
    // for the program to name as unreadable.
    const std::string currency = cleanName(q.currency);
    // Cut to 12 bytes after the cleaning, so that a wrong text from a source cannot swell the
    // line.
    line.set(QuoteField::Currency, quoted(currency.empty() ? std::string("N/A") : currency.substr(0, 12)));
    return line.text(count);
}

} // namespace live
