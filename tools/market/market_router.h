// The request answering of the local finance service, without any network: the server and
// the tests share it.
#pragma once

#include "tools/market/market_pages.h"
#include "tools/market/market_sim.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct ChartRequest {
    std::string symbol; // the charted instrument
    std::vector<std::string> compare; // compared instruments (symbols)
    int time = 8; // span code: 1 intraday, 3 week, 4 month ... 13 ten years
    int size = 1; // 1 large, 2 small
    bool movingAvg50 = false;
    bool movingAvg200 = false;
};

// One line of a chart: a label and its points, oldest first.
struct ChartSeries {
    enum class Line { Price, MovingAverage50, MovingAverage200 };
    std::string label;
    std::vector<double> values;
    // When each point was, on the market's own clock: seconds since 1970 counted as if that
    // clock were UTC, so that dates and hours read straight off them. Empty: no time axis.
    std::vector<int64_t> times;
    Line line = Line::Price;
};

// What one chart image shows.
struct ChartPicture {
    std::vector<ChartSeries> series; // the charted security first; its times label the axis
    bool relative = false; // each line as its change in percent from its first point
    int size = 1; // 1 large, 2 small
    std::vector<std::string> notes; // lines under the chart
};

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
};

// The quote service's and chart service's answers from somewhere else than the simulated
// market: the live mode answers them from today's public sources. The maker's site (index list,
// version document, home page) always stays local.
class QuoteServiceAnswers {
public:
    virtual ~QuoteServiceAnswers() = default;
    // `withCurrency`: the lines carry the currency as their 43rd value (the request's tags ask
    // for it); else the old request's 42 values.
    virtual Response quotes(const std::vector<std::string>& symbols, bool withCurrency) = 0;
    // Days since 1970-01-01, inclusive. `refresh`: not from a cache, and the cached copy replaced.
    virtual Response history(const std::string& symbol, int fromDay, int toDay, bool refresh) = 0;
    // The service's own range request: daily prices with dividends and splits, days from..to.
    // `withCurrency`: the answer ends with its currency line.
    virtual Response historyRange(const std::string& symbol, int fromDay, int toDay, bool withCurrency)
    {
        (void)symbol, (void)fromDay, (void)toDay, (void)withCurrency;
        return { 404, "text/plain; charset=us-ascii", "Not found\n" };
    }
    virtual Response marketPage(const MarketClock& clock, bool quotePage) = 0;
    virtual Response quotePage(const std::string& symbol) = 0;
    virtual Response lookup(const std::string& text, int category, bool worldwide, int offset) = 0;
    virtual Response chart(const ChartRequest& request) = 0;
};

struct ServerConfig {
    // Host names (a port in them is ignored) that tell the services apart by the Host header.
    std::string quoteHost = "finance.localhost";
    std::string chartHost = "charts.localhost";
    std::string siteHost = "bourselle.localhost";
    Version version;
    // Seconds since 1970; empty means the real clock.
    std::function<int64_t()> clock;
    // Draws a chart as PNG bytes; false for a request it cannot draw. Empty: charts are
    // answered 404 (the server puts the QPainter one in).
    std::function<bool(Market&, const ChartRequest&, int64_t, std::string&)> chartRenderer;
    // When set, the quote and chart requests are answered by it instead of the simulation.
    std::shared_ptr<QuoteServiceAnswers> live;
    // When set, only requests carrying this key are answered (see Router::admits), and the
    // service's identity page proves that it knows the key and serves `servedFolder`.
    std::string accessKey;
    std::string servedFolder;
};

class Router {
public:
    explicit Router(ServerConfig config);
    Response handle(const std::string& host, const std::string& path, const std::string& rawQuery);
    // Whether a request with `presentedKey` (empty: none) may be answered. Without an access key
    // every request is. With one, a request that carries it, and the requests that reach no public
    // source and spend no budget: the service's identity page, and the pages a browser is sent to
    // (the maker's home page, a quote page that links on to the public one).
    bool admits(const std::string& host, const std::string& path, const std::string& rawQuery,
        const std::string& presentedKey) const;
    Market& market() { return market_; }
    int64_t now() const;

private:
    Response quotes(const std::multimap<std::string, std::string>& query, const std::string& rawQuery);
    Response history(const std::multimap<std::string, std::string>& query);
    Response historyRange(const std::multimap<std::string, std::string>& query);
    Response lookup(const std::string& path, const std::multimap<std::string, std::string>& query);
    Response chart(const std::multimap<std::string, std::string>& query);
    Response quoteOrMarketPage(
        const MarketClock& clock, const std::multimap<std::string, std::string>& query);

    ServerConfig config_;
    Market market_;
};

// Percent-decoding ("+" stays "+"); false for a broken escape.
bool percentDecode(const std::string& text, std::string& out);
// The raw query as key/value pairs, values decoded; false for a broken escape.
bool parseQuery(const std::string& rawQuery, std::multimap<std::string, std::string>& out);

} // namespace sim
