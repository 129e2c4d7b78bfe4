/*
 * Turns a host, a path and a raw query into a response. handle parses the query, then chooses by
 * host: the maker's site first, then a country site, then every other name, and within each by
 * path. The endpoint methods check their parameters first and then answer from config_.live when
 * it is set, otherwise from the simulated market_. admits is a separate question about the key;
 * handle does not ask it, so that check has to come before handle is called.
 */
#include "tools/market/market_router.h"

#include "data/symbol_rule.h"
#include "market/quote_fields.h"
#include "market/range_request.h"
#include "market/service_key.h"
#include "tools/market/market_events.h"

#include <chrono>
#include <cstdlib>

namespace sim {

namespace {

    // Cuts the port and lowers the ASCII letters, so that "LocalHost:8080" and "localhost" compare
    // equal. Both sides of each host comparison go through here.
    std::string hostName(const std::string& host)
    {
        std::string name = host.substr(0, host.find(':'));
        for (char& c : name)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return name;
    }

    // Returns null for a missing key, which callers tell apart from a key with an empty value. The
    // pointer refers into `query` and is good only as long as that map lives.
    const std::string* value(const std::multimap<std::string, std::string>& query, const std::string& key)
    {
        auto it = query.find(key);
        return it == query.end() ? nullptr : &it->second;
    }

    bool readInt(const std::multimap<std::string, std::string>& query, const std::string& key, int& out,
        int low, int high)
    {
        const std::string* v = value(query, key);
        // Nine characters at most keep the number within an int: 999999999 is below 2147483647.
        if (!v || v->empty() || v->size() > 9)
            return false;
        char* end = nullptr;
        long n = std::strtol(v->c_str(), &end, 10);
        // Text left after the digits makes the whole value invalid, so "12x" is refused rather
        // than read as 12. `out` is written only on success, which lets a caller's default stand.
        if (*end != '\0' || n < low || n > high)
            return false;
        out = static_cast<int>(n);
        return true;
    }

    Response text(int status, const std::string& body)
    {
        return { status, "text/plain; charset=us-ascii", body };
    }

    Response html(const std::string& body)
    {
        // The character set has to agree with the kCharset that the pages are built with.
        return { 200, "text/html; charset=iso-8859-1", body };
    }

    // The raw value of `key` in the query, still encoded (the quote symbols are split on "+"
    // before decoding).
    bool rawValue(const std::string& rawQuery, const std::string& key, std::string& out)
    {
        size_t start = 0;
        // The test includes the end position, so an empty last pair is looked at too. The first
        // pair with the key wins, and the key is compared without decoding it.
        while (start <= rawQuery.size()) {
            size_t end = rawQuery.find('&', start);
            if (end == std::string::npos)
                end = rawQuery.size();
            std::string pair = rawQuery.substr(start, end - start);
            size_t eq = pair.find('=');
            if (pair.substr(0, eq) == key) {
                // A key without "=" counts as present with an empty value, the same reading as in
                // parseQuery.
                out = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
                return true;
            }
            start = end + 1;
        }
        return false;
    }

} // namespace

// Only "%" sequences are decoded; a "+" stays a plus and does not become a blank, which chart
// relies on when it splits its lists. On failure `out` may hold the part decoded so far.
bool percentDecode(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // Both digits must exist: in "ab%41" the "%" is at 2 and 2 + 2 is below the size of 5,
        // whereas "ab%4" is refused.
        if (i + 2 >= text.size())
            return false;
        auto hex = [](char h) {
            if (h >= '0' && h <= '9')
                return h - '0';
            if (h >= 'a' && h <= 'f')
                return h - 'a' + 10;
            if (h >= 'A' && h <= 'F')
                return h - 'A' + 10;
            return -1;
        };
        int hi = hex(text[i + 1]);
        int lo = hex(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        // "%5E" gives 5 * 16 + 14 = 94, the caret that starts an index symbol. The two digits are
        // then skipped here and the "%" itself by the loop.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Empty pairs, as in "a=1&&b=2", are skipped, and a repeated key keeps all its values in the
// multimap. One malformed sequence fails the whole query; pairs read before it are already in
// `out`, so a caller must not use the map after false.
bool parseQuery(const std::string& rawQuery, std::multimap<std::string, std::string>& out)
{
    size_t start = 0;
    while (start < rawQuery.size()) {
        size_t end = rawQuery.find('&', start);
        if (end == std::string::npos)
            end = rawQuery.size();
        std::string pair = rawQuery.substr(start, end - start);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            std::string key;
            std::string decoded;
            if (!percentDecode(pair.substr(0, eq), key))
                return false;
            if (!percentDecode(eq == std::string::npos ? "" : pair.substr(eq + 1), decoded))
                return false;
            out.emplace(key, decoded);
        }
        start = end + 1;
    }
    return true;
}

Router::Router(ServerConfig config)
    : config_(std::move(config))
{
}

int64_t Router::now() const
{
    // A configured clock replaces the system time, which fixes the moment for which the simulated
    // answers are built. Either way the value counts seconds, as the pages divide it by 86400 to
    // get a day.
    if (config_.clock)
        return config_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool Router::admits(const std::string& host, const std::string& path, const std::string& rawQuery,
    const std::string& presentedKey) const
{
    // With no access key configured every request is admitted. With one, a request that does not
    // present it gets only the few paths below, and a query that cannot be parsed is refused.
    if (config_.accessKey.empty() || sameSecret(presentedKey, config_.accessKey))
        return true;
    std::multimap<std::string, std::string> query;
    if (!parseQuery(rawQuery, query))
        return false;
    if (hostName(host) == hostName(config_.siteHost))
        return path == "/bourselle/service" || path == "/" || path == "/index.html";
    // "/q" with "d=v1" is the market page, which asks the sources for the index.
    return path == "/q" && !value(query, "d");
}

Response Router::handle(const std::string& host, const std::string& path, const std::string& rawQuery)
{
    std::multimap<std::string, std::string> query;
    // Parsing comes before any routing, so a malformed query is a 400 even on a path that takes no
    // parameters.
    if (!parseQuery(rawQuery, query))
        return text(400, "Bad request: malformed query\n");
    const std::string name = hostName(host);
    const std::string quoteName = hostName(config_.quoteHost);

    // The maker's site.
    if (name == hostName(config_.siteHost)) {
        if (path == "/" || path == "/index.html")
            return html(siteHomePage(config_.version));
        if (path == "/bourselle/data/index.xml")
            return { 200, "text/xml", indexListXml(market_) };
        if (path == "/bourselle/bvVersion.xml")
            return { 200, "text/xml", versionXml(config_.version) };
        if (path == "/bourselle/service") {
            std::string body = config_.live ? "bourselle-market live\n" : "bourselle-market simulated\n";
            // The starter's challenge: answering it shows the key is known and the data folder
            // is the starter's, which a squatter on the port cannot fake.
            const std::string* challenge = value(query, "challenge");
            // The proof line is added only when a key is configured and the challenge passes
            // isServiceToken. Otherwise the answer is just the line naming the mode, still with
            // status 200.
            if (!config_.accessKey.empty() && challenge && isServiceToken(*challenge))
                body
                    += "proof " + serviceKeyProof(config_.accessKey, *challenge, config_.servedFolder) + "\n";
            return text(200, body);
        }
        return text(404, "Not found\n");
    }
    // A country site: "label." + the quote host.
    if (name.size() > quoteName.size() + 1
        && name.compare(name.size() - quoteName.size(), quoteName.size(), quoteName) == 0
        && name[name.size() - quoteName.size() - 1] == '.') {
        // The label is what stands before the dot: a name of 9 characters and a quote host of 6
        // leave 9 - 6 - 1 = 2. The test above wants at least one character there, so the bare
        // quote host goes on to the general paths below.
        std::string label = name.substr(0, name.size() - quoteName.size() - 1);
        const MarketClock* clock = marketForLabel(label);
        if (!clock || label.empty())
            return text(404, "Unknown site\n");
        if (path == "/")
            return config_.live ? config_.live->marketPage(*clock, false)
                                : html(marketPage(market_, *clock, now(), false));
        if (path == "/q")
            return quoteOrMarketPage(*clock, query);
        // A country site has only "/" and "/q"; it does not fall through to the paths below.
        return text(404, "Not found\n");
    }
    // The quote service, the chart service, and any other name (a bare address) reach every
    // endpoint by its path.
    if (path == "/d/quotes.csv")
        return quotes(query, rawQuery);
    if (path == "/table.csv")
        return history(query);
    if (path == kHistoryRangePath)
        return historyRange(query);
    // Only the prefix is tested here; lookup itself refuses a word it does not know.
    if (path.rfind("/lookup/", 0) == 0)
        return lookup(path, query);
    if (path == "/kaavio.Webhost/charts/big.chart")
        return chart(query);
    if (path == "/q")
        return quoteOrMarketPage(usMarket(), query);
    if (path == "/")
        return config_.live ? config_.live->marketPage(usMarket(), false)
                            : html(marketPage(market_, usMarket(), now(), false));
    if (path == "/bourselle/data/index.xml")
        return { 200, "text/xml", indexListXml(market_) };
    if (path == "/bourselle/bvVersion.xml")
        return { 200, "text/xml", versionXml(config_.version) };
    return text(404, "Not found\n");
}

Response Router::quotes(const std::multimap<std::string, std::string>& query, const std::string& rawQuery)
{
    std::string symbols;
    const std::string* tags = value(query, "f");
    // `s` must be present but may be empty, which gives an answer without lines rather than an
    // error.
    if (!rawValue(rawQuery, "s", symbols) || !tags)
        return text(400, "Bad request: s and f are required\n");
    // Today's tags, or the old request's without the currency (answered with the old lines).
    const bool withCurrency = *tags == kQuoteFieldTags;
    if (!withCurrency && *tags != kOldQuoteFieldTags)
        return text(400, "Bad request: unsupported field tags\n");
    const size_t fields = withCurrency ? kQuoteFieldCount : kOldQuoteFieldCount;
    // The live source takes no moment, so the clock is read only for the simulated lines.
    int64_t t = config_.live ? 0 : now();
    std::string body;
    std::vector<std::string> list;
    size_t start = 0;
    int count = 0;
    // Each piece between plus signs counts, even an empty one, so "A++B" is three symbols and the
    // simulated answer has three lines in the request's order. Splitting before decoding lets an
    // encoded plus stay inside a symbol: "A%2BB+C" gives "A+B" and "C".
    while (start <= symbols.size() && !symbols.empty()) {
        size_t end = symbols.find('+', start);
        if (end == std::string::npos)
            end = symbols.size();
        std::string symbol;
        if (!percentDecode(symbols.substr(start, end - start), symbol))
            return text(400, "Bad request: malformed symbol\n");
        // The thousandth symbol is still taken. One more refuses the whole request, and the lines
        // built so far are dropped.
        if (++count > 1000)
            return text(400, "Bad request: too many symbols\n");
        if (config_.live) {
            // The live source answers a symbol it could never price with the unknown-symbol
            // line itself, so one bad symbol does not cost the batch its quotes.
            list.push_back(symbol);
        } else {
            // A symbol no exchange could list (too long, a blank, a control character, broken
            // UTF-8) is unknown like any other, so the rest of the batch still gets its quotes.
            // Its text is not echoed: it could break the line.
            body += (isValidSymbol(symbol) ? market_.quoteLine(symbol, t, fields)
                                           : Market::unknownQuoteLine("N/A", fields))
                + "\r\n";
        }
        start = end + 1;
    }
    if (config_.live)
        return config_.live->quotes(list, withCurrency);
    return { 200, "application/octet-stream", body };
}

Response Router::history(const std::multimap<std::string, std::string>& query)
{
    const std::string* symbol = value(query, "s");
    int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    // The months `a` and `d` count from 0, the days and years are plain. The value a=0, b=15,
    // c=2024 means 15 January 2024, hence the + 1 when the day numbers are made.
    if (!symbol || !readInt(query, "a", a, 0, 11) || !readInt(query, "b", b, 1, 31)
        || !readInt(query, "c", c, 1900, 2200) || !readInt(query, "d", d, 0, 11)
        || !readInt(query, "e", e, 1, 31) || !readInt(query, "f", f, 1900, 2200))
        return text(400, "Bad request: s and a to f are required\n");
    // A missing `g` means daily rows; any value but "d" is refused.
    const std::string* g = value(query, "g");
    if (g && *g != "d")
        return text(400, "Bad request: only daily rows\n");
    int from = daysFromCivil(c, a + 1, b);
    int to = daysFromCivil(f, d + 1, e);
    // Only the live source looks at `refresh`; simulated rows are computed anew on each request.
    const std::string* refresh = value(query, "refresh");
    if (config_.live)
        return config_.live->history(*symbol, from, to, refresh && *refresh == "1");
    std::string body;
    if (!historyCsv(market_, *symbol, from, to, now(), body))
        return { 404, "text/html; charset=iso-8859-1",
            "<html><head><title>Not found</title></head><body><p>No prices for this "
            "symbol.</p></body></html>\n" };
    return { 200, "text/csv", body };
}

Response Router::historyRange(const std::multimap<std::string, std::string>& query)
{
    const std::string* symbol = value(query, "s");
    const std::string* fromText = value(query, "from");
    const std::string* toText = value(query, "to");
    int from = 0, to = 0;
    // The dates are read as part of the test, and `to < from` comes last because it needs both.
    // Equal dates are allowed and ask for one day.
    if (!symbol || !fromText || !toText || !readIsoDay(*fromText, from) || !readIsoDay(*toText, to)
        || to < from)
        return text(400, "Bad request: s, from and to (YYYY-MM-DD, from not after to) are required\n");
    // A symbol that could not exist gets the same 404 as an unknown one, and is turned away before
    // the live source is asked.
    if (!isValidSymbol(*symbol))
        return text(404, "No prices for this symbol.\n");
    const std::string* currency = value(query, kHistoryRangeCurrencyParameter);
    const bool withCurrency = currency && *currency == "1";
    if (config_.live)
        return config_.live->historyRange(*symbol, from, to, withCurrency);
    std::string body;
    if (!historyRangeTable(market_, *symbol, from, to, now(), body, withCurrency))
        return text(404, "No prices for this symbol.\n");
    return { 200, kHistoryRangeContentType, body };
}

Response Router::lookup(const std::string& path, const std::multimap<std::string, std::string>& query)
{
    static const std::pair<const char*, int> words[] = { { "/lookup/stocks", 0 }, { "/lookup/funds", 1 },
        { "/lookup/etfs", 2 }, { "/lookup/futures", 3 } };
    // Stays -1 unless the path equals one of the words exactly. The codes are the categories that
    // kindOfCategory understands, so the two lists must change together.
    int category = -1;
    for (const auto& [word, code] : words)
        if (path == word)
            category = code;
    const std::string* search = value(query, "s");
    const std::string* market = value(query, "m");
    if (category < 0 || !search || search->size() > 200)
        return text(400, "Bad request: unknown category or no search text\n");
    int offset = 0;
    // A missing `b` starts at the first row, while a `b` that cannot be read is an error rather
    // than a silent 0.
    if (value(query, "b") && !readInt(query, "b", offset, 0, 1000000))
        return text(400, "Bad request: b\n");
    // Only the exact text "ALL" widens the search; a missing `m` or any other value keeps it to
    // the United States exchanges.
    bool worldwide = market && *market == "ALL";
    if (config_.live)
        return config_.live->lookup(*search, category, worldwide, offset);
    return html(lookupPage(market_, *search, category, worldwide, offset, now()));
}

Response Router::chart(const std::multimap<std::string, std::string>& query)
{
    const std::string* symb = value(query, "symb");
    if (!symb || symb->empty())
        return text(400, "Bad request: symb is required\n");
    // "UK:VOD" and friends name the exchange by a country code in front.
    auto toSymbol = [this](std::string s) {
        static const std::pair<const char*, const char*> countries[]
            = { { "AU", ".AX" }, { "CA", ".TO" }, { "FR", ".PA" }, { "DE", ".DE" }, { "HK", ".HK" },
                  { "NL", ".AS" }, { "NZ", ".NZ" }, { "NO", ".OL" }, { "IT", ".MI" }, { "ES", ".MC" },
                  { "SE", ".ST" }, { "CH", ".SW" }, { "UK", ".L" } };
        // "UK:VOD" splits into "UK" and "VOD" and becomes "VOD.L". A code that is not in the table
        // is dropped, so "XX:ABC" becomes "ABC".
        size_t colon = s.find(':');
        if (colon != std::string::npos) {
            std::string code = s.substr(0, colon);
            std::string rest = s.substr(colon + 1);
            for (const auto& [c, suffix] : countries)
                if (code == c)
                    return rest + suffix;
            return rest;
        }
        if (s == "DJIA")
            return std::string("^DJI");
        if (s == "NASDAQ")
            return std::string("^IXIC");
        if (s == "SP500")
            return std::string("^GSPC");
        // The name is tried as given first, so a listed symbol wins over an index of the same
        // name. The caret is added only when the market knows the longer form. This consults the
        // simulated market in live mode too.
        if (!market_.find(s) && market_.find("^" + s))
            return "^" + s;
        return s;
    };
    ChartRequest request;
    request.symbol = toSymbol(*symb);
    // Both parameters fill the same list, `comp` first, and share the limit of eight. Symbols
    // beyond it, and empty pieces, are left out without an error.
    for (const char* key : { "comp", "compidx" }) {
        if (const std::string* list = value(query, key)) {
            size_t start = 0;
            while (start < list->size()) {
                size_t end = list->find('+', start);
                if (end == std::string::npos)
                    end = list->size();
                if (end > start && request.compare.size() < 8)
                    request.compare.push_back(toSymbol(list->substr(start, end - start)));
                start = end + 1;
            }
        }
    }
    // The optional numbers share one pattern: the default stays when the key is absent, and a
    // value that is present but unreadable or out of range is a 400.
    int size = 1;
    if (value(query, "size") && !readInt(query, "size", size, 1, 2))
        return text(400, "Bad request: size\n");
    request.size = size;
    int time = 8;
    if (value(query, "time") && !readInt(query, "time", time, 1, 20))
        return text(400, "Bad request: time\n");
    request.time = time;
    int ma = 0;
    int maval = 0;
    if (value(query, "ma") && !readInt(query, "ma", ma, 0, 9))
        return text(400, "Bad request: ma\n");
    if (value(query, "maval") && !readInt(query, "maval", maval, 1, 1000))
        return text(400, "Bad request: maval\n");
    // A value of 4 asks for both averages. A value of 1 takes the length from `maval`: 50 or 200
    // sets that one, and any other length, such as 30, sets neither.
    if (ma == 4) {
        request.movingAvg50 = true;
        request.movingAvg200 = true;
    } else if (ma == 1) {
        request.movingAvg50 = maval == 50;
        request.movingAvg200 = maval == 200;
    }
    if (config_.live)
        return config_.live->chart(request);
    // Only the main symbol is checked here, not those to compare with. An unknown symbol is a 404
    // whether or not a renderer is set.
    if (!market_.find(request.symbol))
        return text(404, "Unknown symbol\n");
    std::string png;
    if (!config_.chartRenderer)
        return text(404, "Charts are not drawn here\n");
    // False from the renderer is taken to mean a time span it does not know, and `png` is then not
    // sent.
    if (!config_.chartRenderer(market_, request, now(), png))
        return text(400, "Bad request: unknown time span\n");
    return { 200, "image/png", png };
}

Response Router::quoteOrMarketPage(
    const MarketClock& clock, const std::multimap<std::string, std::string>& query)
{
    const std::string* symbol = value(query, "s");
    // `s` is required for both pages, although the market page never reads it.
    if (!symbol || symbol->empty() || symbol->size() > 64)
        return text(400, "Bad request: s is required\n");
    const std::string* d = value(query, "d");
    // "v1" chooses the market page for the given clock. Any other `d`, or none, gives the quote
    // page, which takes its clock from the instrument and not from the country site.
    if (d && *d == "v1")
        return config_.live ? config_.live->marketPage(clock, true)
                            : html(marketPage(market_, clock, now(), true));
    return config_.live ? config_.live->quotePage(*symbol) : html(quotePage(market_, *symbol, now()));
}

} // namespace sim
