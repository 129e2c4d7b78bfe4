/*
 * Derives simulated prices by calculation: an instrument's seed, its base values and a day number
 * fix each close, so the same question gets the same answer whatever was asked before. Daily
 * closes grow as a walk in logarithms, cached per symbol; the path within a day is then drawn
 * between two neighbouring closes. A moment is that path cut off at the time on the market's own
 * clock, and the daily rows and the quote line are built from moments and closes. The cache is the
 * state that calls change, and closeOf takes the lock for it. Changing a hash constant or a key
 * changes the whole price history.
 */
#include "tools/market/market_sim.h"

#include "base/calendar_names.h"
#include "base/civil_date.h"
#include "base/day_date.h"
#include "base/text.h"
#include "market/quote_fields.h"
#include "tools/market/quote_numbers.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

    // A path has one point more than steps, 79, which must agree with kPathPoints in the header.
    // Longer sessions use the same 78 steps, so a step in Paris (510 minutes) lasts about six and
    // a half minutes.
    constexpr int kBuckets = 78; // five-minute steps of a 6.5-hour session
    // Applied once per trading day to the distance in logarithms: a price 0.1 above its base is
    // pulled back by 0.0003 that day.
    constexpr double kReversion = 0.003; // pull of the walk towards the base price

    // The United States must stay first, since usMarket() takes the front entry. Hours are minutes
    // after local midnight, 9 * 60 + 30 being 570, and hold all year because the zone carries any
    // daylight saving.
    std::vector<MarketClock> makeMarkets()
    {
        return {
            { "", "U.S.", "America/New_York", 9 * 60 + 30, 16 * 60, "^DJI", "Dow" },
            { "ar", "Argentina", "America/Argentina/Buenos_Aires", 11 * 60, 17 * 60, "^MERV", "MerVal" },
            { "au", "Australia", "Australia/Sydney", 10 * 60, 16 * 60, "^AORD", "All Ords" },
            { "br", "Brazil", "America/Sao_Paulo", 10 * 60, 17 * 60, "^BVSP", "Bovespa" },
            { "ca", "Canada", "America/Toronto", 9 * 60 + 30, 16 * 60, "^GSPTSE", "TSX" },
            { "fr", "France", "Europe/Paris", 9 * 60, 17 * 60 + 30, "^FCHI", "CAC 40" },
            { "de", "Germany", "Europe/Berlin", 9 * 60, 17 * 60 + 30, "^GDAXI", "DAX" },
            { "in", "India", "Asia/Kolkata", 9 * 60 + 15, 15 * 60 + 30, "^BSESN", "Sensex" },
            { "it", "Italy", "Europe/Rome", 9 * 60, 17 * 60 + 30, "^FTMIB", "FTSE MIB" },
            { "mx", "Mexico", "America/Mexico_City", 8 * 60 + 30, 15 * 60, "^MXX", "IPC" },
            { "sg", "Singapore", "Asia/Singapore", 9 * 60, 17 * 60, "^STI", "STI" },
            { "es", "Spain", "Europe/Madrid", 9 * 60, 17 * 60 + 30, "^IBEX", "IBEX 35" },
            { "uk", "UK", "Europe/London", 8 * 60, 16 * 60 + 30, "^FTSE", "FTSE 100" },
        };
    }

    std::string quoted(const std::string& text)
    {
        return "\"" + text + "\"";
    }

    // Names go out with "&" as "&amp;", as the service delivered them; double quotes never
    // appear inside a quoted value.
    std::string csvName(std::string name)
    {
        std::string out;
        for (char ch : name) {
            if (ch == '&')
                out += "&amp;";
            else if (ch == '"')
                out += '\'';
            else
                out += ch;
        }
        return out;
    }

    // Month and day go out without leading zeros, month first.
    std::string formatDateMdy(int day)
    {
        int y = 0, m = 0, d = 0;
        civilFromDays(day, y, m, d);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d", m, d, y);
        return buffer;
    }

    // Hours 0 and 12 are both written as 12: minute 0 gives "12:00am", 570 gives "9:30am" and 780
    // gives "1:00pm". Minute 1440 wraps round to "12:00am".
    std::string formatClock(int minute)
    {
        int h = (minute / 60) % 24;
        int m = minute % 60;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d:%02d%s", h % 12 == 0 ? 12 : h % 12, m, h < 12 ? "am" : "pm");
        return buffer;
    }

    // Takes a value already in percent, not a fraction; the sign is written for gains too, and
    // zero comes out as "+0.00%".
    std::string formatPercent(double value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%+.2f%%", value);
        return buffer;
    }

} // namespace

// The SplitMix64 step. Each operation can be undone in 64 bits, so two different keys never give
// the same result; the unsigned arithmetic is meant to wrap.
uint64_t mix(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Folds in one byte at a time, by xor and then multiplication, so the order of the characters
// counts. Reading them as unsigned keeps the result the same where plain char is signed.
uint64_t hashText(const std::string& text)
{
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return mix(h);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result can be
// 0 but never 1.
double uniform01(uint64_t key)
{
    return static_cast<double>(mix(key) >> 11) * (1.0 / 9007199254740992.0);
}

// Box-Muller: two uniform numbers from one key make one normally distributed number. The floor of
// 1e-12 keeps the logarithm finite and limits the result to about 7.4 either way.
double normal(uint64_t key)
{
    double u1 = std::max(uniform01(key), 1e-12);
    double u2 = uniform01(key ^ 0x5bd1e995ULL);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

std::string formatPrice(double value)
{
    return quotePriceText(value, {});
}

std::string formatSigned(double value)
{
    return quoteChangeText(value, {});
}

std::string formatBig(double value)
{
    return quoteBigNumberText(value, {});
}

// Built once, on first use, and constant afterwards, so pointers to its entries, such as those
// marketForLabel returns, stay valid while the program runs.
const std::vector<MarketClock>& allMarkets()
{
    static const std::vector<MarketClock> markets = makeMarkets();
    return markets;
}

const MarketClock& usMarket()
{
    return allMarkets().front();
}

// The comparison is exact: "uk" is found and "UK" is not, while an empty label finds the United
// States.
const MarketClock* marketForLabel(const std::string& label)
{
    for (const MarketClock& m : allMarkets())
        if (m.label == label)
            return &m;
    return nullptr;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar). A day of the
// month past its end counts on into the next month, as the history requests' "day 31" does.
int daysFromCivil(int y, int m, int d)
{
    return static_cast<int>(dayOfCivilDate(y, m, d));
}

void civilFromDays(int z, int& y, int& m, int& d)
{
    const CivilDate date = civilDateOfDay(z);
    y = static_cast<int>(date.year);
    m = static_cast<int>(date.month);
    d = static_cast<int>(date.day);
}

// In C++ the remainder of a negative day is negative, hence the added 7: day -1 gives -1 + 7 + 3 =
// 9, and 9 % 7 = 2, a Wednesday.
int weekday(int day)
{
    // 1970-01-01 was a Thursday.
    return ((day % 7) + 7 + 3) % 7;
}

// Monday to Friday count as trading days for every market alike; there is no calendar of public
// holidays.
bool isTradingDay(int day)
{
    return weekday(day) < 5;
}

// An unknown zone name falls back to UTC. The abbreviation is asked for at this very time, so New
// York gives EST in winter and EDT in summer.
LocalTime toLocal(const std::string& zone, int64_t utc)
{
    QTimeZone tz(QByteArray::fromStdString(zone));
    if (!tz.isValid())
        tz = QTimeZone::utc();
    QDateTime dt = QDateTime::fromSecsSinceEpoch(utc, tz);
    LocalTime t;
    t.day = static_cast<int>(dayOfDate(dt.date()));
    t.minute = dt.time().hour() * 60 + dt.time().minute();
    t.second = dt.time().second();
    t.zoneAbbreviation = tz.abbreviation(dt).toStdString();
    return t;
}

// The minute must lie within the day, 0 to 1439, for QTime to accept it. The zone's offset on that
// day is applied: 9:30 in New York is 14:30 UTC in winter and 13:30 in summer.
int64_t toUtc(const std::string& zone, int day, int minute)
{
    QTimeZone tz(QByteArray::fromStdString(zone));
    if (!tz.isValid())
        tz = QTimeZone::utc();
    QDateTime dt(dateOfDay(day), QTime(minute / 60, minute % 60), tz);
    return dt.toSecsSinceEpoch();
}

Market::Market()
    : instruments_(makeCatalogue())
{
    // Symbols are indexed in upper case, as find() looks them up. Should two differ only in case,
    // emplace keeps the first.
    for (size_t i = 0; i < instruments_.size(); ++i)
        bySymbol_.emplace(asciiUpper(instruments_[i].symbol), i);
}

const Instrument* Market::find(const std::string& symbol) const
{
    auto it = bySymbol_.find(asciiUpper(symbol));
    return it == bySymbol_.end() ? nullptr : &instruments_[it->second];
}

// Returns the logarithms of the closes, indexed by days since 1970 with the base price at day 0,
// after extending them to the day asked for. The caller must hold mutex_ for as long as it uses
// the reference, because another call may grow the vector and move its contents. upToDay must not
// be negative.
const std::vector<float>& Market::series(const Instrument& instrument, int upToDay)
{
    std::vector<float>& s = logCloses_[instrument.symbol];
    if (s.empty())
        s.push_back(static_cast<float>(std::log(instrument.basePrice)));
    const double base = std::log(instrument.basePrice);
    while (static_cast<int>(s.size()) <= upToDay) {
        int day = static_cast<int>(s.size());
        // Read back from the stored float, so a series grown in several calls equals one grown in
        // a single call.
        double previous = s.back();
        double next = previous;
        // On a weekend the previous value is stored again, which keeps the index equal to the day
        // number.
        if (isTradingDay(day)) {
            double step = instrument.volatility * normal(instrument.seed ^ mix(static_cast<uint64_t>(day)));
            // The random step, the pull towards the base and a small upward drift. Pull and drift
            // balance where 0.003 times the distance is 0.0002, at about 0.067 in logarithms or 7%
            // above the base price.
            next = previous + step - kReversion * (previous - base) + 0.0002;
        }
        s.push_back(static_cast<float>(next));
    }
    return s;
}

double Market::closeOf(const Instrument& instrument, int day)
{
    if (day < 0)
        day = 0;
    // The lock covers the read as well as the growth of the series. The mutex is not recursive, so
    // this must not be called with it already held.
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exp(static_cast<double>(series(instrument, day)[static_cast<size_t>(day)]));
}

// Fills kPathPoints values, for which the caller provides the room. On a Monday the close of day -
// 1 is Sunday's, which repeats Friday's.
void Market::dayPath(const Instrument& instrument, int day, double* path)
{
    double previous = closeOf(instrument, day - 1);
    double close = closeOf(instrument, day);
    // The factor gives the opening gap and the walk other random numbers than the daily step in
    // series(), whose key mixes the plain day.
    uint64_t dayKey = instrument.seed ^ mix(static_cast<uint64_t>(day) * 7919);
    double open = previous * std::exp(0.3 * instrument.volatility * normal(dayKey));
    // A Brownian bridge from the open to the close, in five-minute steps.
    double walk[kBuckets + 1];
    walk[0] = 0;
    for (int k = 1; k <= kBuckets; ++k)
        walk[k] = walk[k - 1] + normal(dayKey ^ mix(static_cast<uint64_t>(k))) / std::sqrt(double(kBuckets));
    for (int k = 0; k <= kBuckets; ++k) {
        double t = double(k) / kBuckets;
        // Taking off the share t of the walk's final value makes the bridge 0 at both ends, so the
        // path starts at the open and finishes at the close whatever the walk did between.
        double bridge = walk[k] - t * walk[kBuckets];
        // A floor of a cent, or of a hundredth of the price for a rate below a cent.
        path[k] = std::max(std::min(0.01, previous * 0.01),
            open + (close - open) * t + 0.6 * instrument.volatility * previous * bridge);
    }
}

// Builds the whole path for one price; for several prices of one day, call dayPath once and then
// priceOnPath, as momentAt does.
double Market::intradayPrice(const Instrument& instrument, int day, double fraction)
{
    double path[kBuckets + 1];
    dayPath(instrument, day, path);
    return priceOnPath(path, fraction);
}

double Market::priceOnPath(const double* path, double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    double position = fraction * kBuckets;
    // At fraction 1 the position is 78, but k stops at 77 and within becomes 1, which gives
    // path[78] without reading past the end.
    int k = std::min(static_cast<int>(position), kBuckets - 1);
    double within = position - k;
    return path[k] + (path[k + 1] - path[k]) * within;
}

DayPrices Market::dayOf(const Instrument& instrument, int day)
{
    double path[kBuckets + 1];
    dayPath(instrument, day, path);
    DayPrices p;
    p.day = day;
    p.open = path[0];
    p.close = path[kBuckets];
    p.high = *std::max_element(path, path + kBuckets + 1);
    p.low = *std::min_element(path, path + kBuckets + 1);
    // The same key as in momentAt, so a finished session has the same volume in both. It lies
    // between half and one and a half times the average.
    uint64_t key = instrument.seed ^ mix(static_cast<uint64_t>(day) * 104729);
    p.volume = std::floor(instrument.avgVolume * (0.5 + uniform01(key)));
    return p;
}

Moment Market::momentAt(const Instrument& instrument, int64_t utc)
{
    const MarketClock& clock = instrument.market ? *instrument.market : usMarket();
    LocalTime local = toLocal(clock.zone, utc);
    Moment m;
    int minute = local.minute;
    int day = local.day;
    // Before the opening, or on a weekend, the moment is the end of the last trading day: Monday
    // at 9:00 in New York gives Friday with fraction 1. At 12:45 on a trading day, 195 of 390
    // minutes make 0.5.
    if (isTradingDay(day) && minute >= clock.openMinute) {
        m.day = day;
        int length = clock.closeMinute - clock.openMinute;
        double elapsed = (minute - clock.openMinute) + local.second / 60.0;
        m.fraction = std::min(1.0, elapsed / length);
    } else {
        do
            --day;
        while (!isTradingDay(day));
        m.day = day;
        m.fraction = 1;
    }
    // The small addition keeps rounding in the fraction from cutting a whole minute down to the
    // one before.
    int tradeMinute
        = clock.openMinute + static_cast<int>(m.fraction * (clock.closeMinute - clock.openMinute) + 1e-9);
    m.tradeTime = toUtc(clock.zone, m.day, tradeMinute);
    int previousDay = m.day - 1;
    while (!isTradingDay(previousDay))
        --previousDay;
    m.previousClose = closeOf(instrument, previousDay);
    double path[kBuckets + 1];
    dayPath(instrument, m.day, path);
    m.open = path[0];
    m.last = priceOnPath(path, m.fraction);
    m.low = std::min(m.open, m.last);
    m.high = std::max(m.open, m.last);
    // Only marks already passed count, so the range never shows a later price. At fraction 0.5
    // these are marks 1 to 38; the open and the last price are already in.
    for (int k = 1; k < kBuckets && double(k) / kBuckets < m.fraction; ++k) {
        m.low = std::min(m.low, path[k]);
        m.high = std::max(m.high, path[k]);
    }
    uint64_t key = instrument.seed ^ mix(static_cast<uint64_t>(m.day) * 104729);
    m.volume = std::floor(instrument.avgVolume * (0.5 + uniform01(key)) * m.fraction);
    return m;
}

// The range is cut to day 0 at one end and the current session at the other, and is empty if
// nothing remains. A session still running gets its row from the moment, with the last price as
// its close.
std::vector<DayPrices> Market::dailyPrices(const Instrument& instrument, int fromDay, int toDay, int64_t now)
{
    std::vector<DayPrices> rows;
    Moment current = momentAt(instrument, now);
    int last = std::min(toDay, current.day);
    for (int day = std::max(fromDay, 0); day <= last; ++day) {
        if (!isTradingDay(day))
            continue;
        if (day == current.day && current.fraction < 1) {
            DayPrices p;
            p.day = day;
            p.open = current.open;
            p.high = current.high;
            p.low = current.low;
            p.close = current.last;
            p.volume = current.volume;
            rows.push_back(p);
        } else {
            rows.push_back(dayOf(instrument, day));
        }
    }
    return rows;
}

// Counts back from `day` itself over trading days. If the series begins too soon, the average is
// of the days there are; for a negative day it is 0.
double Market::movingAverage(const Instrument& instrument, int day, int tradingDays)
{
    double sum = 0;
    int count = 0;
    for (int d = day; count < tradingDays && d >= 0; --d) {
        if (!isTradingDay(d))
            continue;
        sum += closeOf(instrument, d);
        ++count;
    }
    return count ? sum / count : 0;
}

std::string Market::unknownQuoteLine(const std::string& symbol, size_t count)
{
    return unknownQuoteLineFor(symbol, count);
}

std::string Market::quoteLine(const std::string& symbol, int64_t now, size_t count)
{
    const Instrument* in = find(symbol);
    if (!in)
        return unknownQuoteLine(symbol, count);
    const Instrument& i = *in;
    Moment m = momentAt(i, now);
    const MarketClock& clock = i.market ? *i.market : usMarket();
    const bool index = i.kind == Kind::Index;
    const bool company = i.kind == Kind::Stock;
    auto orNA = [](bool have, const std::string& text) { return have ? text : std::string("N/A"); };

    double change = m.last - m.previousClose;
    double changePct = m.previousClose > 0 ? change / m.previousClose * 100 : 0;
    double yearLow = std::min(m.low, m.last);
    double yearHigh = std::max(m.high, m.last);
    // Earlier days enter the year's range by their closes; only the current day adds its high and
    // low.
    for (int d = m.day - 364; d < m.day; ++d) {
        if (!isTradingDay(d))
            continue;
        double c = closeOf(i, d);
        yearLow = std::min(yearLow, c);
        yearHigh = std::max(yearHigh, c);
    }
    double ma50 = movingAverage(i, m.day - 1, 50);
    double ma200 = movingAverage(i, m.day - 1, 200);
    uint64_t h = i.seed;
    // Each call moves the sequence on, so the order of the calls below decides which figure gets
    // which number. Adding or moving one changes those after it. orNA gets its text ready made, so
    // a draw inside it happens even when "N/A" is chosen.
    auto next = [&h]() { return uniform01(h = mix(h + 0x2545f4914f6cdd1dULL)); };
    // Earnings come from the close 30 days back, so the ratio moves with the price: with peBase 20
    // and a close of 100 they are 5, and a last price of 110 gives 22.
    double eps = i.peBase > 0 ? closeOf(i, m.day - 30) / i.peBase : 0;
    double epsThis = eps * (0.95 + next() * 0.2);
    double epsNext = epsThis * (0.9 + next() * 0.35);
    double dividend = i.dividendYield > 0 ? m.previousClose * i.dividendYield / 100 : 0;
    double sales = i.shares * m.previousClose / (0.5 + next() * 6);
    double marketCap = i.shares * m.last;

    std::string trend = "&nbsp;";
    for (int d = m.day - 8, shown = 0; d <= m.day && shown < 6; ++d) {
        if (!isTradingDay(d))
            continue;
        // Monday is compared with Friday, three days back. A move within 0.1% counts as unchanged:
        // from 100 to 100.05 gives "=", to 100.2 "+".
        double a = closeOf(i, d - (weekday(d) == 0 ? 3 : 1));
        double b = d == m.day ? m.last : closeOf(i, d);
        trend += b > a * 1.001 ? "+" : (b < a * 0.999 ? "-" : "=");
        ++shown;
    }
    trend += "&nbsp;";

    int y = 0, mo = 0, dd = 0;
    // The day lies 45 to 84 days after the trading day, since next() stays below 1.
    civilFromDays(m.day + 45 + static_cast<int>(next() * 40), y, mo, dd);
    char payDate[16];
    std::snprintf(payDate, sizeof payDate, "%s %d", kMonthAbbreviations[mo - 1], dd);

    LocalTime tradeLocal = toLocal(clock.zone, m.tradeTime);
    // A rate's spread is a fraction of it; a share's at least a cent.
    double spread = i.kind == Kind::Currency ? m.last * 0.0002 : std::max(0.01, m.last * 0.0004);
    auto price = [&i](double value) {
        if (i.decimals == 2)
            return formatPrice(value);
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%.*f", i.decimals, value);
        return std::string(buffer);
    };
    // A negative value brings its own minus sign, so only the plus is added, for zero too.
    auto signedPrice = [&i, &price](double value) {
        return i.decimals == 2 ? formatSigned(value) : (value < 0 ? "" : "+") + price(value);
    };
    QuoteLine line;
    line.set(QuoteField::Symbol, quoted(i.symbol));
    line.set(QuoteField::Name, quoted(csvName(i.name)));
    line.set(QuoteField::Exchange, quoted(i.exchange));
    line.set(QuoteField::MarketCap, orNA(company, formatBig(marketCap)));
    line.set(QuoteField::MarketCapRealtime, orNA(company, formatBig(marketCap)));
    line.set(QuoteField::PegRatio, orNA(eps > 0, formatPrice(i.peBase / 12 * (0.6 + next()))));
    line.set(QuoteField::PeRatio, orNA(eps > 0, formatPrice(m.last / eps)));
    line.set(QuoteField::PriceSalesRatio, orNA(company, formatPrice(marketCap / sales)));
    line.set(QuoteField::DividendPerShare, orNA(dividend > 0, formatPrice(dividend)));
    line.set(QuoteField::DividendYield, orNA(dividend > 0, formatPrice(i.dividendYield)));
    line.set(QuoteField::DividendPayDate, quoted(dividend > 0 ? payDate : "N/A"));
    // Cutting the last three characters drops the point and two decimals of a whole number, which
    // relies on formatPrice writing exactly two.
    line.set(QuoteField::AvgDailyVolume,
        orNA(!index || i.avgVolume > 0,
            formatPrice(std::floor(i.avgVolume)).substr(0, formatPrice(std::floor(i.avgVolume)).size() - 3)));
    line.set(QuoteField::YearLow, price(yearLow) + "01"); // (more digits than kept)
    line.set(QuoteField::YearHigh, price(yearHigh));
    line.set(QuoteField::MovingAvg50, price(ma50) + "3");
    line.set(QuoteField::MovingAvg50Change, signedPrice(m.last - ma50));
    line.set(QuoteField::MovingAvg50ChangePct, formatPercent(ma50 > 0 ? (m.last - ma50) / ma50 * 100 : 0));
    line.set(QuoteField::MovingAvg200, price(ma200));
    line.set(QuoteField::MovingAvg200Change, signedPrice(m.last - ma200));
    line.set(
        QuoteField::MovingAvg200ChangePct, formatPercent(ma200 > 0 ? (m.last - ma200) / ma200 * 100 : 0));
    line.set(
        QuoteField::YearTargetPrice, orNA(company, formatPrice(m.previousClose * (0.95 + next() * 0.3))));
    line.set(QuoteField::PeEstimateThisYear, orNA(eps > 0, formatPrice(m.last / epsThis)));
    line.set(QuoteField::PeEstimateNextYear, orNA(eps > 0, formatPrice(m.last / epsNext)));
    line.set(QuoteField::EpsEstimateNextQuarter, orNA(eps > 0, formatPrice(epsNext / 4)));
    line.set(QuoteField::EpsEstimateNextYear, orNA(eps > 0, formatPrice(epsNext)));
    line.set(QuoteField::EpsEstimateThisYear, orNA(eps > 0, formatPrice(epsThis)));
    line.set(QuoteField::PreviousClose, price(m.previousClose));
    line.set(QuoteField::LastTradeDate, quoted(formatDateMdy(m.day)));
    line.set(QuoteField::TickerTrend, quoted(trend));
    line.set(QuoteField::Volume,
        i.kind == Kind::Fund ? "0" : formatPrice(m.volume).substr(0, formatPrice(m.volume).size() - 3));
    line.set(QuoteField::Open, price(m.open));
    line.set(QuoteField::Bid, orNA(!index && i.kind != Kind::Fund, price(m.last - spread)));
    line.set(QuoteField::Ask, orNA(!index && i.kind != Kind::Fund, price(m.last + spread)));
    line.set(QuoteField::ShortRatio, orNA(company, formatPrice(0.5 + next() * 6)));
    line.set(QuoteField::LastTrade, price(m.last));
    line.set(QuoteField::LastTradeTime, quoted(formatClock(tradeLocal.minute)));
    // The " - " separates the two values and is not a minus sign; each carries its own sign.
    line.set(QuoteField::Change, quoted(signedPrice(change) + " - " + formatPercent(changePct)));
    line.set(QuoteField::DayRange, quoted(price(m.low) + " - " + price(m.high)));
    line.set(QuoteField::DayLow, price(m.low));
    line.set(QuoteField::DayHigh, price(m.high));
    line.set(QuoteField::FloatShares,
        orNA(company,
            formatPrice(std::floor(i.shares * 0.8))
                .substr(0, formatPrice(std::floor(i.shares * 0.8)).size() - 3)));
    line.set(QuoteField::NameAgain, quoted(csvName(i.name)));
    line.set(QuoteField::Currency, quoted(i.currency));
    return line.text(count);
}

} // namespace sim
