#include "tools/market/market_sim.h"

#include "base/calendar_names.h"
#include "base/civil_date.h"
#include "base/text.h"
#include "market/quote_fields.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

    constexpr int kBuckets = 78; // five-minute steps of a 6.5-hour session
    constexpr double kReversion = 0.003; // pull of the walk towards the base price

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

    bool endsWith(const std::string& text, std::string_view suffix)
    {
        return text.size() > suffix.size()
            && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    // Johannesburg's session; not one of the listed markets (no status page of its own).
    const MarketClock& johannesburgMarket()
    {
        static const MarketClock clock { "za", "South Africa", "Africa/Johannesburg", 9 * 60, 17 * 60,
            "^J203.JO", "All Share" };
        return clock;
    }

    // The currency of an exchange, by its symbols' suffix, as sources name it: London quotes in
    // pence ("GBp") and Johannesburg in cents ("ZAc").
    std::string currencyForSymbol(const std::string& symbol)
    {
        static const std::pair<const char*, const char*> suffixes[]
            = { { ".L", "GBp" }, { ".JO", "ZAc" }, { ".PA", "EUR" }, { ".DE", "EUR" }, { ".MI", "EUR" },
                  { ".MC", "EUR" }, { ".TO", "CAD" }, { ".AX", "AUD" }, { ".SI", "SGD" }, { ".BA", "ARS" },
                  { ".SA", "BRL" }, { ".MX", "MXN" }, { ".BO", "INR" } };
        for (const auto& [suffix, currency] : suffixes)
            if (endsWith(symbol, suffix))
                return currency;
        return "USD";
    }

    // An index's points are counted in its market's currency.
    std::string currencyForMarket(const std::string& label)
    {
        static const std::pair<const char*, const char*> labels[] = { { "ar", "ARS" }, { "au", "AUD" },
            { "br", "BRL" }, { "ca", "CAD" }, { "fr", "EUR" }, { "de", "EUR" }, { "in", "INR" },
            { "it", "EUR" }, { "mx", "MXN" }, { "sg", "SGD" }, { "es", "EUR" }, { "uk", "GBP" } };
        for (const auto& [market, currency] : labels)
            if (label == market)
                return currency;
        return "USD";
    }

    // The market an instrument trades on, by its symbol's suffix.
    const MarketClock* marketForSymbol(const std::string& symbol)
    {
        if (endsWith(symbol, ".JO"))
            return &johannesburgMarket();
        struct Suffix {
            const char* suffix;
            const char* label;
        };
        static const Suffix suffixes[] = { { ".BA", "ar" }, { ".AX", "au" }, { ".SA", "br" }, { ".TO", "ca" },
            { ".PA", "fr" }, { ".DE", "de" }, { ".BO", "in" }, { ".MI", "it" }, { ".MX", "mx" },
            { ".SI", "sg" }, { ".MC", "es" }, { ".L", "uk" } };
        for (const Suffix& s : suffixes) {
            std::string_view sv(s.suffix);
            if (symbol.size() > sv.size() && symbol.compare(symbol.size() - sv.size(), sv.size(), sv) == 0)
                return marketForLabel(s.label);
        }
        return &usMarket();
    }

    struct Catalogue {
        std::vector<Instrument> list;

        void add(const std::string& symbol, const std::string& name, const std::string& exchange, Kind kind,
            const std::string& industry)
        {
            Instrument i;
            i.symbol = symbol;
            i.name = name;
            i.exchange = exchange;
            i.kind = kind;
            i.industry = industry;
            i.seed = hashText(symbol);
            uint64_t h = i.seed;
            auto next = [&h]() { return uniform01(h = mix(h + 0x9e3779b97f4a7c15ULL)); };
            switch (kind) {
            case Kind::Index:
                i.basePrice = 1000 + next() * 19000;
                i.volatility = 0.008 + next() * 0.006;
                i.avgVolume = 1e8 + next() * 3e9;
                break;
            case Kind::Fund:
                i.basePrice = 8 + next() * 80;
                i.volatility = 0.006 + next() * 0.008;
                i.dividendYield = next() * 3;
                break;
            case Kind::Etf:
                i.basePrice = 15 + next() * 300;
                i.volatility = 0.008 + next() * 0.01;
                i.avgVolume = 1e5 + next() * 2e7;
                i.dividendYield = next() * 3;
                break;
            case Kind::Future:
                i.basePrice = 50 + next() * 2000;
                i.volatility = 0.01 + next() * 0.015;
                i.avgVolume = 1e4 + next() * 5e5;
                break;
            case Kind::Currency:
                break; // the caller sets the rate's level
            case Kind::Stock:
                i.basePrice = 4 + std::pow(next(), 2) * 400;
                i.volatility = 0.01 + next() * 0.025;
                i.shares = 2e7 + std::pow(next(), 3) * 5e9;
                i.avgVolume = i.shares * (0.002 + next() * 0.01);
                i.peBase = next() < 0.15 ? 0 : 8 + next() * 32;
                i.dividendYield = next() < 0.4 ? 0 : 0.3 + next() * 4.5;
                break;
            }
            i.market = marketForSymbol(symbol);
            i.currency = currencyForSymbol(symbol);
            list.push_back(std::move(i));
        }

        // An instrument whose prices sit at another level than add() gives (pence, cents), or
        // that is quoted in another currency than its exchange's.
        void addScaled(const std::string& symbol, const std::string& name, const std::string& exchange,
            Kind kind, const std::string& industry, double priceScale, const char* currency = nullptr)
        {
            add(symbol, name, exchange, kind, industry);
            list.back().basePrice *= priceScale;
            if (currency)
                list.back().currency = currency;
        }
    };

    std::vector<Instrument> makeCatalogue()
    {
        Catalogue c;
        // Indexes (the index list of the maker's site names them too).
        c.add("^DJI", "Dow Jones Industrial Average", "DJI", Kind::Index, "Index");
        c.add("^IXIC", "NASDAQ Composite", "NASDAQ", Kind::Index, "Index");
        c.add("^GSPC", "S&P 500 INDEX,RTH", "SNP", Kind::Index, "Index");
        c.add("^RUT", "Russell 2000", "WCB", Kind::Index, "Index");
        c.add("^NYA", "NYSE Composite", "NYSE", Kind::Index, "Index");
        c.add("^N225", "Nikkei 225", "Osaka", Kind::Index, "Index");
        c.add("^HSI", "Hang Seng", "Hong Kong", Kind::Index, "Index");
        for (const MarketClock& m : allMarkets())
            if (!m.label.empty()) {
                c.add(m.indexSymbol, m.indexName + " Index", m.country, Kind::Index, "Index");
                c.list.back().currency = currencyForMarket(m.label);
            }

        // United States stocks: fixed names first (with "&", commas and apostrophes), then
        // generated ones.
        const struct {
            const char* symbol;
            const char* name;
            const char* exchange;
            const char* industry;
        } fixed[] = {
            { "HWF", "Harrow & Finch Inc.", "NYSE", "Retail" },
            { "PMS", "Peterson, Mills & Sons, Inc.", "NYSE", "Machinery" },
            { "OMR", "O'Malley's Restaurants Corp.", "NasdaqNM", "Restaurants" },
            { "DNB", "Dunmore's Bakeries, Inc.", "NasdaqNM", "Food" },
            { "JJH", "Jansen & Jansen Health", "NYSE", "Health care" },
            { "BRT", "Blue Ridge Trust", "NYSE", "Banking" },
            { "ACME", "Acme Widgets Corporation", "NYSE", "Machinery" },
            { "NWND", "Northwind Traders, Inc.", "NasdaqNM", "Wholesale" },
            { "CNTS", "Contoso Software Ltd.", "NasdaqNM", "Software" },
            { "FBRK", "Fabrikam Materials Co.", "NYSE", "Chemicals" },
            { "TLSP", "Tailspin Airlines Holdings", "NYSE", "Airlines" },
            { "WWI", "Wide World Importers", "AMEX", "Wholesale" },
            { "LITW", "Litware Systems, Inc.", "NasdaqNM", "Software" },
            { "ADVW", "Adventure Works Cycles", "NYSE", "Leisure" },
            { "PRSW", "Proseware & Co.", "NasdaqNM", "Software" },
            { "ALPN", "Alpine Ski House, Inc.", "AMEX", "Leisure" },
        };
        for (const auto& f : fixed)
            c.add(f.symbol, f.name, f.exchange, Kind::Stock, f.industry);

        const char* stems[] = { "Granite", "Harbor", "Cedar", "Summit", "Falcon", "Meridian", "Beacon",
            "Redwood", "Silverline", "Oakmont", "Pioneer", "Riverside", "Lakeshore", "Ironbridge",
            "Westfield", "Crescent", "Evergreen", "Keystone", "Northgate", "Bayview", "Highland", "Sterling",
            "Clearwater", "Stonehill", "Brightwater", "Copperfield", "Windham", "Marlowe", "Ashford",
            "Kingsley" };
        const struct {
            const char* suffix;
            const char* industry;
        } forms[] = { { "Energy Corp.", "Oil & gas" }, { "Bancorp", "Banking" },
            { "Pharmaceuticals, Inc.", "Drugs" }, { "Semiconductor", "Semiconductors" },
            { "Foods & Beverages", "Food" } };
        const char* usExchanges[] = { "NYSE", "NasdaqNM", "NYSE", "AMEX", "NasdaqNM" };
        int n = 0;
        for (const char* stem : stems) {
            for (const auto& form : forms) {
                std::string symbol = asciiUpper(std::string(stem).substr(0, 3));
                symbol += static_cast<char>('A' + (n % 26));
                c.add(symbol, std::string(stem) + " " + form.suffix, usExchanges[n % 5], Kind::Stock,
                    form.industry);
                ++n;
            }
        }

        // Stocks of the country markets, with the exchange suffixes of their symbols.
        const struct {
            const char* suffix;
            const char* exchange;
        } countries[] = { { ".L", "London" }, { ".PA", "Paris" }, { ".DE", "XETRA" }, { ".TO", "Toronto" },
            { ".AX", "ASX" }, { ".MI", "Milan" }, { ".MC", "Madrid" }, { ".SI", "Singapore" },
            { ".BA", "Buenos Aires" }, { ".SA", "Sao Paulo" }, { ".MX", "Mexico" }, { ".BO", "Bombay" } };
        const char* foreignStems[] = { "Albion", "Lumiere", "Rheinwerk", "Maple", "Kookaburra", "Duomo",
            "Sol", "Merlion", "Pampas", "Ipanema", "Azteca", "Ganges" };
        const char* foreignForms[] = { "Holdings", "Telecom", "Mining", "Insurance", "Retail Group",
            "Utilities", "Airways", "Bank" };
        for (size_t k = 0; k < std::size(countries); ++k) {
            for (size_t f = 0; f < std::size(foreignForms); ++f) {
                std::string symbol = asciiUpper(std::string(foreignStems[k]).substr(0, 2))
                    + asciiUpper(std::string(foreignForms[f]).substr(0, 1)) + countries[k].suffix;
                c.add(symbol, std::string(foreignStems[k]) + " " + foreignForms[f], countries[k].exchange,
                    Kind::Stock, foreignForms[f]);
            }
        }

        // Mutual funds, ETFs and futures.
        const char* fundStems[] = { "Granite", "Harbor", "Summit", "Meridian", "Beacon", "Pioneer",
            "Keystone", "Sterling", "Evergreen", "Highland" };
        const char* fundForms[]
            = { "Growth Fund Investor Class", "Total Bond Index Fund", "Balanced Fund; Class A" };
        for (size_t s = 0; s < std::size(fundStems); ++s)
            for (size_t f = 0; f < std::size(fundForms); ++f) {
                std::string symbol = asciiUpper(std::string(fundStems[s]).substr(0, 2))
                    + static_cast<char>('A' + f) + static_cast<char>('A' + s) + "X";
                c.add(symbol, std::string(fundStems[s]) + " " + fundForms[f], "Mutual Fund", Kind::Fund,
                    "Fund");
            }
        const char* etfForms[] = { "S&P 500 ETF", "Total Market ETF", "Gold Trust", "Emerging Markets ETF" };
        const char* etfStems[]
            = { "Summit", "Beacon", "Keystone", "Sterling", "Pioneer", "Crescent", "Redwood" };
        for (size_t s = 0; s < std::size(etfStems); ++s)
            for (size_t f = 0; f < std::size(etfForms); ++f) {
                std::string symbol = asciiUpper(std::string(etfStems[s]).substr(0, 1))
                    + static_cast<char>('A' + f) + static_cast<char>('K' + s);
                c.add(symbol, std::string(etfStems[s]) + " " + etfForms[f], "NYSEArca", Kind::Etf, "ETF");
            }
        const struct {
            const char* symbol;
            const char* name;
            const char* exchange;
        } futures[] = { { "ESH27.CME", "E-mini S&P 500, Mar 2027", "CME" },
            { "NQH27.CME", "E-mini NASDAQ 100, Mar 2027", "CME" },
            { "YMH27.CBT", "Mini Dow Jones, Mar 2027", "CBOT" },
            { "CLF27.NYM", "Crude Oil, Jan 2027", "NYMEX" }, { "GCG27.CMX", "Gold, Feb 2027", "COMEX" },
            { "SIH27.CMX", "Silver, Mar 2027", "COMEX" }, { "ZCH27.CBT", "Corn, Mar 2027", "CBOT" },
            { "ZWH27.CBT", "Wheat, Mar 2027", "CBOT" }, { "NGF27.NYM", "Natural Gas, Jan 2027", "NYMEX" },
            { "HGH27.CMX", "Copper, Mar 2027", "COMEX" } };
        for (const auto& f : futures)
            c.add(f.symbol, f.name, f.exchange, Kind::Future, "Futures");

        // Listings at the prices their exchanges quote: London in pence (and one London ETF in
        // pounds), Frankfurt in euros, Toronto in Canadian dollars, Johannesburg in cents.
        const struct {
            const char* symbol;
            const char* name;
            const char* exchange;
            Kind kind;
            const char* industry;
            double scale;
            const char* currency;
        } listings[] = {
            { "TBRG.L", "Thamesbridge Group plc", "London", Kind::Stock, "Banking", 8, nullptr },
            { "WSXP.L", "Wessex Power plc", "London", Kind::Stock, "Utilities", 5, nullptr },
            { "PNMN.L", "Pennine Minerals plc", "London", Kind::Stock, "Mining", 12, nullptr },
            { "CHLT.L", "Chiltern Telecom plc", "London", Kind::Stock, "Telecom", 3, nullptr },
            { "SUKG.L", "Summit UK Gilts UCITS ETF (GBP)", "London", Kind::Etf, "ETF", 0.5, "GBP" },
            { "NKRW.DE", "Neckarwerk AG", "Frankfurt", Kind::Stock, "Machinery", 1, nullptr },
            { "ELBC.DE", "Elbchemie AG", "Frankfurt", Kind::Stock, "Chemicals", 1, nullptr },
            { "OTTB.TO", "Ottawa Valley Bancorp", "Toronto", Kind::Stock, "Banking", 1, nullptr },
            { "ATHM.TO", "Athabasca Mining Ltd.", "Toronto", Kind::Stock, "Mining", 1, nullptr },
            { "HVLD.JO", "Highveld Holdings Ltd.", "Johannesburg", Kind::Stock, "Mining", 60, nullptr },
            { "KRBK.JO", "Karoo Bank Ltd.", "Johannesburg", Kind::Stock, "Banking", 40, nullptr },
        };
        for (const auto& l : listings)
            c.addScaled(l.symbol, l.name, l.exchange, l.kind, l.industry, l.scale, l.currency);

        // Exchange rate pairs, quoted in US dollars.
        for (const RatePair& pair : ratePairs()) {
            const std::string currency = pair.currency;
            c.add(currency + "USD=X", currency + "/USD", "CCY", Kind::Currency, "Currency");
            Instrument& rate = c.list.back();
            uint64_t h = rate.seed;
            rate.basePrice = pair.usdLevel * (0.97 + 0.06 * uniform01(h = mix(h)));
            rate.volatility = 0.003 + 0.004 * uniform01(mix(h));
            rate.currency = "USD";
            rate.decimals = pair.usdLevel < 0.1 ? 6 : 4;
        }
        return std::move(c.list);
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

    std::string formatDateMdy(int day)
    {
        int y = 0, m = 0, d = 0;
        civilFromDays(day, y, m, d);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d", m, d, y);
        return buffer;
    }

    std::string formatClock(int minute)
    {
        int h = (minute / 60) % 24;
        int m = minute % 60;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d:%02d%s", h % 12 == 0 ? 12 : h % 12, m, h < 12 ? "am" : "pm");
        return buffer;
    }

    std::string formatPercent(double value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%+.2f%%", value);
        return buffer;
    }

} // namespace

uint64_t mix(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

uint64_t hashText(const std::string& text)
{
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return mix(h);
}

double uniform01(uint64_t key)
{
    return static_cast<double>(mix(key) >> 11) * (1.0 / 9007199254740992.0);
}

double normal(uint64_t key)
{
    double u1 = std::max(uniform01(key), 1e-12);
    double u2 = uniform01(key ^ 0x5bd1e995ULL);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

std::string formatPrice(double value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string formatSigned(double value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%+.2f", value);
    return buffer;
}

std::string formatBig(double value)
{
    char buffer[48];
    if (value >= 1e9)
        std::snprintf(buffer, sizeof buffer, "%.2fB", value / 1e9);
    else if (value >= 1e6)
        std::snprintf(buffer, sizeof buffer, "%.2fM", value / 1e6);
    else
        std::snprintf(buffer, sizeof buffer, "%.2fK", value / 1e3);
    return buffer;
}

const std::vector<RatePair>& ratePairs()
{
    static const std::vector<RatePair> pairs
        = { { "EUR", 1.08 }, { "GBP", 1.27 }, { "CAD", 0.73 }, { "ZAR", 0.055 }, { "CHF", 1.12 },
              { "JPY", 0.0067 }, { "ILS", 0.27 }, { "AUD", 0.66 }, { "NZD", 0.60 }, { "SEK", 0.095 },
              { "NOK", 0.093 }, { "DKK", 0.145 }, { "SGD", 0.74 }, { "HKD", 0.128 }, { "CNY", 0.138 },
              { "INR", 0.012 }, { "BRL", 0.18 }, { "MXN", 0.055 }, { "ARS", 0.0011 } };
    return pairs;
}

const std::vector<MarketClock>& allMarkets()
{
    static const std::vector<MarketClock> markets = makeMarkets();
    return markets;
}

const MarketClock& usMarket()
{
    return allMarkets().front();
}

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
    using namespace std::chrono;
    const sys_days first { year { y } / month(static_cast<unsigned>(m)) / 1 };
    return static_cast<int>((first + days { d - 1 }).time_since_epoch().count());
}

void civilFromDays(int z, int& y, int& m, int& d)
{
    const CivilDate date = civilDateOfDay(z);
    y = static_cast<int>(date.year);
    m = static_cast<int>(date.month);
    d = static_cast<int>(date.day);
}

int weekday(int day)
{
    // 1970-01-01 was a Thursday.
    return ((day % 7) + 7 + 3) % 7;
}

bool isTradingDay(int day)
{
    return weekday(day) < 5;
}

LocalTime toLocal(const std::string& zone, int64_t utc)
{
    QTimeZone tz(QByteArray::fromStdString(zone));
    if (!tz.isValid())
        tz = QTimeZone::utc();
    QDateTime dt = QDateTime::fromSecsSinceEpoch(utc, tz);
    LocalTime t;
    t.day = static_cast<int>(dt.date().toJulianDay() - 2440588);
    t.minute = dt.time().hour() * 60 + dt.time().minute();
    t.second = dt.time().second();
    t.zoneAbbreviation = tz.abbreviation(dt).toStdString();
    return t;
}

int64_t toUtc(const std::string& zone, int day, int minute)
{
    QTimeZone tz(QByteArray::fromStdString(zone));
    if (!tz.isValid())
        tz = QTimeZone::utc();
    QDateTime dt(QDate::fromJulianDay(day + 2440588), QTime(minute / 60, minute % 60), tz);
    return dt.toSecsSinceEpoch();
}

Market::Market()
    : instruments_(makeCatalogue())
{
    for (size_t i = 0; i < instruments_.size(); ++i)
        bySymbol_.emplace(asciiUpper(instruments_[i].symbol), i);
}

const Instrument* Market::find(const std::string& symbol) const
{
    auto it = bySymbol_.find(asciiUpper(symbol));
    return it == bySymbol_.end() ? nullptr : &instruments_[it->second];
}

const std::vector<float>& Market::series(const Instrument& instrument, int upToDay)
{
    std::vector<float>& s = logCloses_[instrument.symbol];
    if (s.empty())
        s.push_back(static_cast<float>(std::log(instrument.basePrice)));
    const double base = std::log(instrument.basePrice);
    while (static_cast<int>(s.size()) <= upToDay) {
        int day = static_cast<int>(s.size());
        double previous = s.back();
        double next = previous;
        if (isTradingDay(day)) {
            double step = instrument.volatility * normal(instrument.seed ^ mix(static_cast<uint64_t>(day)));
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
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exp(static_cast<double>(series(instrument, day)[static_cast<size_t>(day)]));
}

void Market::dayPath(const Instrument& instrument, int day, double* path)
{
    double previous = closeOf(instrument, day - 1);
    double close = closeOf(instrument, day);
    uint64_t dayKey = instrument.seed ^ mix(static_cast<uint64_t>(day) * 7919);
    double open = previous * std::exp(0.3 * instrument.volatility * normal(dayKey));
    // A Brownian bridge from the open to the close, in five-minute steps.
    double walk[kBuckets + 1];
    walk[0] = 0;
    for (int k = 1; k <= kBuckets; ++k)
        walk[k] = walk[k - 1] + normal(dayKey ^ mix(static_cast<uint64_t>(k))) / std::sqrt(double(kBuckets));
    for (int k = 0; k <= kBuckets; ++k) {
        double t = double(k) / kBuckets;
        double bridge = walk[k] - t * walk[kBuckets];
        // A floor of a cent, or of a hundredth of the price for a rate below a cent.
        path[k] = std::max(std::min(0.01, previous * 0.01),
            open + (close - open) * t + 0.6 * instrument.volatility * previous * bridge);
    }
}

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
    for (int k = 1; k < kBuckets && double(k) / kBuckets < m.fraction; ++k) {
        m.low = std::min(m.low, path[k]);
        m.high = std::max(m.high, path[k]);
    }
    uint64_t key = instrument.seed ^ mix(static_cast<uint64_t>(m.day) * 104729);
    m.volume = std::floor(instrument.avgVolume * (0.5 + uniform01(key)) * m.fraction);
    return m;
}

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
    auto next = [&h]() { return uniform01(h = mix(h + 0x2545f4914f6cdd1dULL)); };
    double eps = i.peBase > 0 ? closeOf(i, m.day - 30) / i.peBase : 0;
    double epsThis = eps * (0.95 + next() * 0.2);
    double epsNext = epsThis * (0.9 + next() * 0.35);
    double dividend = i.dividendYield > 0 ? m.previousClose * i.dividendYield / 100 : 0;
    double sales = i.shares * m.previousClose / (0.5 + next() * 6);
    double marketCap = i.shares * m.last;

    std::string trend = "&nbsp;";
    for (int d = m.day - 8, count = 0; d <= m.day && count < 6; ++d) {
        if (!isTradingDay(d))
            continue;
        double a = closeOf(i, d - (weekday(d) == 0 ? 3 : 1));
        double b = d == m.day ? m.last : closeOf(i, d);
        trend += b > a * 1.001 ? "+" : (b < a * 0.999 ? "-" : "=");
        ++count;
    }
    trend += "&nbsp;";

    int y = 0, mo = 0, dd = 0;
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
