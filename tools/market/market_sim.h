// A deterministic simulated market: a catalogue of instruments whose prices follow a seeded
// random walk per trading day, with intraday moves by the clock of each market.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace sim {

// Currency: an exchange rate pair such as "EURUSD=X" (US dollars for one euro).
enum class Kind { Stock, Fund, Etf, Future, Index, Currency };

// A market with its clock: time zone, session hours and the main index shown in its status.
struct MarketClock {
    std::string label; // "" for the United States, "uk", "au", ...
    std::string country; // "U.S.", "UK", ...
    std::string zone; // IANA zone name
    int openMinute; // minutes after local midnight
    int closeMinute;
    std::string indexSymbol;
    std::string indexName;
};

const MarketClock& usMarket();
// The clock of a country label; null when unknown.
const MarketClock* marketForLabel(const std::string& label);
const std::vector<MarketClock>& allMarkets();

struct Instrument {
    std::string symbol;
    std::string name;
    std::string exchange;
    Kind kind = Kind::Stock;
    std::string industry;
    double basePrice = 10;
    double volatility = 0.02; // daily
    double shares = 0; // shares outstanding (0: none)
    double avgVolume = 0;
    double peBase = 0; // 0: no earnings
    double dividendYield = 0; // percent
    const MarketClock* market = nullptr;
    uint64_t seed = 0;
    // The currency its prices are quoted in, as sources name it: "GBp" for London's pence,
    // "ZAc" for Johannesburg's cents.
    std::string currency = "USD";
    // Decimals of its prices on the quote line (a rate pair needs more than a share).
    int decimals = 2;
};

// One trading moment of an instrument.
struct Moment {
    int day = 0; // days since 1970-01-01 (market's local calendar)
    double fraction = 1; // of the session elapsed
    int64_t tradeTime = 0; // UTC seconds of the last trade
    double last = 0, open = 0, low = 0, high = 0, previousClose = 0;
    double volume = 0;
};

struct DayPrices {
    int day = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
};

struct LocalTime {
    int day = 0; // days since 1970-01-01 in the zone
    int minute = 0; // minutes after local midnight
    int second = 0;
    std::string zoneAbbreviation;
};

LocalTime toLocal(const std::string& zone, int64_t utc);
int64_t toUtc(const std::string& zone, int day, int minute);
// 0 Monday .. 6 Sunday.
int weekday(int day);
bool isTradingDay(int day);
void civilFromDays(int day, int& year, int& month, int& dayOfMonth);
int daysFromCivil(int year, int month, int dayOfMonth);

class Market {
public:
    Market();

    const std::vector<Instrument>& instruments() const { return instruments_; }
    // Case-insensitive; null for an unknown symbol.
    const Instrument* find(const std::string& symbol) const;

    // The last close of `day` (weekends and holidays repeat the previous trading day).
    double closeOf(const Instrument& instrument, int day);
    // Where the instrument stands at `utc`.
    Moment momentAt(const Instrument& instrument, int64_t utc);
    // Intraday price at a fraction of the session of `day`.
    double intradayPrice(const Instrument& instrument, int day, double fraction);
    // The prices of the session of `day` at its 79 five-minute marks (open .. close).
    static constexpr int kPathPoints = 79;
    void dayPath(const Instrument& instrument, int day, double* path);
    static double priceOnPath(const double* path, double fraction);
    // The daily rows of the trading days from..to (inclusive), oldest first, up to `now`.
    std::vector<DayPrices> dailyPrices(const Instrument& instrument, int fromDay, int toDay, int64_t now);
    double movingAverage(const Instrument& instrument, int day, int tradingDays);

    // The comma-separated values of the quote line of `symbol` (known or not): all 43, or the
    // old request's 42 (no currency) when `count` says so.
    std::string quoteLine(const std::string& symbol, int64_t now, size_t count = 43);
    // The line the service gives a symbol it does not know: `symbol` as name, "N/A" elsewhere.
    static std::string unknownQuoteLine(const std::string& symbol, size_t count = 43);

private:
    const std::vector<float>& series(const Instrument& instrument, int upToDay);
    DayPrices dayOf(const Instrument& instrument, int day);

    std::vector<Instrument> instruments_;
    std::unordered_map<std::string, size_t> bySymbol_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::vector<float>> logCloses_; // guarded by mutex_
};

// Helpers shared by the page writers.
uint64_t mix(uint64_t x);
uint64_t hashText(const std::string& text);
double uniform01(uint64_t key);
double normal(uint64_t key);
std::string formatPrice(double value);
std::string formatSigned(double value);
std::string formatBig(double value); // "40.23B", "654.17M", "12.30K"
// The exchange rate pairs the market serves: "CUSD=X" for every currency C of the list, and
// the US dollars one unit of C is worth around today.
struct RatePair {
    const char* currency;
    double usdLevel;
};
const std::vector<RatePair>& ratePairs();
// Every instrument of the market, in a fixed order (market_catalogue.cpp).
std::vector<Instrument> makeCatalogue();

} // namespace sim
