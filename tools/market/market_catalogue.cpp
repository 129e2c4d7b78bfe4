// The simulated market's catalogue: its instruments with their names, exchanges, currencies and
// price levels, and the exchange rate pairs it quotes.
#include "tools/market/market_sim.h"

#include "base/text.h"

#include <cmath>
#include <string_view>

namespace sim {

namespace {

    // The text must be longer than the suffix, so a bare ".L" does not count as a London symbol.
    // The size test also keeps the subtraction below from wrapping round on short texts.
    bool endsWith(const std::string& text, std::string_view suffix)
    {
        return text.size() > suffix.size()
            && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    // Johannesburg's session; not one of the listed markets (no status page of its own).
    const MarketClock& johannesburgMarket()
    {
        // Static because instruments keep a pointer to it in their market field.
        static const MarketClock clock { "za", "South Africa", "Africa/Johannesburg", 9 * 60, 17 * 60,
            "^J203.JO", "All Share" };
        return clock;
    }

    // The currency of an exchange, by its symbols' suffix, as sources name it: London quotes in
    // pence ("GBp") and Johannesburg in cents ("ZAc").
    std::string currencyForSymbol(const std::string& symbol)
    {
        // Each suffix starts with its single dot, so at most one can match and the order is free.
        // A new exchange needs an entry here and in marketForSymbol(), or its stocks get the right
        // currency with the US session, or the reverse.
        static const std::pair<const char*, const char*> suffixes[]
            = { { ".L", "GBp" }, { ".JO", "ZAc" }, { ".PA", "EUR" }, { ".DE", "EUR" }, { ".MI", "EUR" },
                  { ".MC", "EUR" }, { ".TO", "CAD" }, { ".AX", "AUD" }, { ".SI", "SGD" }, { ".BA", "ARS" },
                  { ".SA", "BRL" }, { ".MX", "MXN" }, { ".BO", "INR" } };
        for (const auto& [suffix, currency] : suffixes)
            if (endsWith(symbol, suffix))
                return currency;
        // Also reached by symbols with an unlisted ending, such as "CLF27.NYM" or "EURUSD=X".
        return "USD";
    }

    // An index's points are counted in its market's currency.
    std::string currencyForMarket(const std::string& label)
    {
        // "uk" gives "GBP", unlike the "GBp" of London stocks: index points are counted in pounds,
        // share prices in pence.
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
        // Handled before the table because the table leads to marketForLabel(), and this market is
        // not among the labelled ones.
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

    // Collects the instruments in the order they are added. Callers adjust a new entry through
    // list.back() straight after add(), before another add() makes a different entry the last one.
    // Symbols are not checked for duplicates, so whoever extends the lists must keep them
    // distinct.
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
            // Derived from the symbol alone, so renaming an instrument or moving it in the lists
            // leaves its figures alone, while changing its symbol changes them all.
            i.seed = hashText(symbol);
            uint64_t h = i.seed;
            // Each call moves h on, so the order of the draws is part of the result: a draw
            // inserted in the middle of a case shifts every figure after it in that case.
            auto next = [&h]() { return uniform01(h = mix(h + 0x9e3779b97f4a7c15ULL)); };
            switch (kind) {
            case Kind::Index:
                // A draw of 0.5 gives a level of 10,500 points.
                i.basePrice = 1000 + next() * 19000;
                i.volatility = 0.008 + next() * 0.006;
                i.avgVolume = 1e8 + next() * 3e9;
                break;
            case Kind::Fund:
                // Funds get no average volume here; the field keeps its default.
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
                // Squaring the draw makes low prices commoner than high ones: 0.5 gives 4 + 0.25 *
                // 400 = 104, where a plain draw would give 204.
                i.basePrice = 4 + std::pow(next(), 2) * 400;
                i.volatility = 0.01 + next() * 0.025;
                // The cube favours small companies even more: a draw of 0.5 gives 2e7 + 0.125 *
                // 5e9 = 645 million shares. The volume below is a share of this count, 0.2 to 1.2
                // percent, so the count has to be set first.
                i.shares = 2e7 + std::pow(next(), 3) * 5e9;
                i.avgVolume = i.shares * (0.002 + next() * 0.01);
                // About 15 percent of stocks get 0, the others 8 to 40. The second draw is taken
                // just in the latter case, so the dividend below uses the second or the third draw
                // from here, depending on the branch.
                i.peBase = next() < 0.15 ? 0 : 8 + next() * 32;
                i.dividendYield = next() < 0.4 ? 0 : 0.3 + next() * 4.5;
                break;
            }
            // Both come from the symbol's suffix, not from the exchange argument, which is stored
            // merely as a name.
            i.market = marketForSymbol(symbol);
            i.currency = currencyForSymbol(symbol);
            list.push_back(std::move(i));
        }

        // An instrument whose prices sit at another level than add() gives (pence, cents), or
        // that is quoted in another currency than its exchange's.
        void addScaled(const std::string& symbol, const std::string& name, const std::string& exchange,
            Kind kind, const std::string& industry, double priceScale, const char* currency = nullptr)
        {
            // The scale multiplies the price drawn as usual: 104 with a scale of 8 becomes 832, in
            // pence for a ".L" stock. Volatility, volume and yield stay as add() set them.
            add(symbol, name, exchange, kind, industry);
            list.back().basePrice *= priceScale;
            // Null keeps the currency found by suffix; SUKG.L passes "GBP" to replace the "GBp"
            // its ".L" would give.
            if (currency)
                list.back().currency = currency;
        }
    };

} // namespace

// Each level is the price of one unit in US dollars: 1.08 for a euro, 0.0067 for a yen.
// makeCatalogue() turns every entry into one instrument, so a currency added here appears in the
// catalogue as well.
const std::vector<RatePair>& ratePairs()
{
    static const std::vector<RatePair> pairs
        = { { "EUR", 1.08 }, { "GBP", 1.27 }, { "CAD", 0.73 }, { "ZAR", 0.055 }, { "CHF", 1.12 },
              { "JPY", 0.0067 }, { "ILS", 0.27 }, { "AUD", 0.66 }, { "NZD", 0.60 }, { "SEK", 0.095 },
              { "NOK", 0.093 }, { "DKK", 0.145 }, { "SGD", 0.74 }, { "HKD", 0.128 }, { "CNY", 0.138 },
              { "INR", 0.012 }, { "BRL", 0.18 }, { "MXN", 0.055 }, { "ARS", 0.0011 } };
    return pairs;
}

// Builds a new list on every call, group by group, with the figures drawn from the symbols. A
// symbol's suffix decides its session and, unless overridden, its currency, so new entries need a
// suffix the tables above know or they are treated as US ones.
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
            // The currency is replaced after add() because that goes by the symbol's suffix, which
            // an index symbol may lack or which may stand for pence.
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

    const char* stems[] = { "Granite", "Harbor", "Cedar", "Summit", "Falcon", "Meridian", "Beacon", "Redwood",
        "Silverline", "Oakmont", "Pioneer", "Riverside", "Lakeshore", "Ironbridge", "Westfield", "Crescent",
        "Evergreen", "Keystone", "Northgate", "Bayview", "Highland", "Sterling", "Clearwater", "Stonehill",
        "Brightwater", "Copperfield", "Windham", "Marlowe", "Ashford", "Kingsley" };
    const struct {
        const char* suffix;
        const char* industry;
    } forms[]
        = { { "Energy Corp.", "Oil & gas" }, { "Bancorp", "Banking" }, { "Pharmaceuticals, Inc.", "Drugs" },
              { "Semiconductor", "Semiconductors" }, { "Foods & Beverages", "Food" } };
    const char* usExchanges[] = { "NYSE", "NasdaqNM", "NYSE", "AMEX", "NasdaqNM" };
    int n = 0;
    for (const char* stem : stems) {
        for (const auto& form : forms) {
            // Three letters of the stem and one that runs on through the alphabet: Granite's five
            // are GRAA to GRAE, and Meridian, starting at n = 25, gets MERZ and then MERA. The
            // stems must differ in their first three letters to keep the symbols apart.
            std::string symbol = asciiUpper(std::string(stem).substr(0, 3));
            symbol += static_cast<char>('A' + (n % 26));
            // With five forms and five exchanges, n % 5 ties the exchange to the form: every
            // "Energy Corp." is on NYSE and every "Bancorp" on NasdaqNM.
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
    const char* foreignStems[] = { "Albion", "Lumiere", "Rheinwerk", "Maple", "Kookaburra", "Duomo", "Sol",
        "Merlion", "Pampas", "Ipanema", "Azteca", "Ganges" };
    const char* foreignForms[]
        = { "Holdings", "Telecom", "Mining", "Insurance", "Retail Group", "Utilities", "Airways", "Bank" };
    // foreignStems runs parallel to countries, so a new country needs a stem at the same position,
    // or the index runs past the array. Albion with "Holdings" becomes ALH.L; the forms need
    // different first letters, since that letter alone separates one stem's stocks.
    for (size_t k = 0; k < std::size(countries); ++k) {
        for (size_t f = 0; f < std::size(foreignForms); ++f) {
            std::string symbol = asciiUpper(std::string(foreignStems[k]).substr(0, 2))
                + asciiUpper(std::string(foreignForms[f]).substr(0, 1)) + countries[k].suffix;
            c.add(symbol, std::string(foreignStems[k]) + " " + foreignForms[f], countries[k].exchange,
                Kind::Stock, foreignForms[f]);
        }
    }

    // Mutual funds, ETFs and futures.
    const char* fundStems[] = { "Granite", "Harbor", "Summit", "Meridian", "Beacon", "Pioneer", "Keystone",
        "Sterling", "Evergreen", "Highland" };
    const char* fundForms[]
        = { "Growth Fund Investor Class", "Total Bond Index Fund", "Balanced Fund; Class A" };
    for (size_t s = 0; s < std::size(fundStems); ++s)
        for (size_t f = 0; f < std::size(fundForms); ++f) {
            // The third letter stands for the form and the fourth for the stem: GRAAX is Granite's
            // growth fund, STCHX Sterling's balanced one (f = 2, s = 7).
            std::string symbol = asciiUpper(std::string(fundStems[s]).substr(0, 2))
                + static_cast<char>('A' + f) + static_cast<char>('A' + s) + "X";
            c.add(symbol, std::string(fundStems[s]) + " " + fundForms[f], "Mutual Fund", Kind::Fund, "Fund");
        }
    const char* etfForms[] = { "S&P 500 ETF", "Total Market ETF", "Gold Trust", "Emerging Markets ETF" };
    const char* etfStems[] = { "Summit", "Beacon", "Keystone", "Sterling", "Pioneer", "Crescent", "Redwood" };
    for (size_t s = 0; s < std::size(etfStems); ++s)
        for (size_t f = 0; f < std::size(etfForms); ++f) {
            // One letter of the stem is not enough to tell Summit from Sterling; the last letter,
            // counted from K by stem, does it: SAK and SAN for their S&P 500 ETFs.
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
        { "YMH27.CBT", "Mini Dow Jones, Mar 2027", "CBOT" }, { "CLF27.NYM", "Crude Oil, Jan 2027", "NYMEX" },
        { "GCG27.CMX", "Gold, Feb 2027", "COMEX" }, { "SIH27.CMX", "Silver, Mar 2027", "COMEX" },
        { "ZCH27.CBT", "Corn, Mar 2027", "CBOT" }, { "ZWH27.CBT", "Wheat, Mar 2027", "CBOT" },
        { "NGF27.NYM", "Natural Gas, Jan 2027", "NYMEX" }, { "HGH27.CMX", "Copper, Mar 2027", "COMEX" } };
    // These endings are in neither suffix table, so futures are quoted in US dollars on the US
    // session. Their price levels are drawn from the symbol and bear no relation to the goods
    // named.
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
        // Multiplies the drawn price: a stock drawn at 104 with a scale of 60 is quoted at 6,240,
        // which in Johannesburg's cents is 62.40 rand.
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
        // This reference holds until the next add(), which may move the list's storage.
        Instrument& rate = c.list.back();
        uint64_t h = rate.seed;
        // Sets the rate within about 3 percent of its usual level: a draw of 0 puts the euro at
        // 1.0476, one of 0.5 at 1.08. h is stored back so that the volatility below gets a
        // different draw.
        rate.basePrice = pair.usdLevel * (0.97 + 0.06 * uniform01(h = mix(h)));
        rate.volatility = 0.003 + 0.004 * uniform01(mix(h));
        rate.currency = "USD";
        // Small rates need more digits: a 0.3 percent move of the yen at 0.0067 is about 0.00002
        // and would vanish in four decimals. The test uses the fixed level, not the drawn price,
        // so a pair near the limit, such as SEK at 0.095, does not depend on its draw.
        rate.decimals = pair.usdLevel < 0.1 ? 6 : 4;
    }
    // The list is a member of c, so without the move it would be copied on return.
    return std::move(c.list);
}

} // namespace sim
