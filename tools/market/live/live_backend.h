// The live mode of the local finance service: answers the program's old request forms (quote
// lines, history tables, market pages, lookup pages, chart images) from today's public sources,
// with a cache, a budget, back-off and a breaker per source.
#pragma once

#include "market/live_service.h"
#include "tools/market/live/live_settings.h"
#include "tools/market/live/sources.h"
#include "tools/market/market_router.h"

#include <QDate>
#include <QJsonObject>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace live {

class LiveBackend : public sim::QuoteServiceAnswers {
public:
    using ChartRenderer = std::function<bool(const sim::ChartPicture& picture, std::string& png)>;

    // `client` is not owned and must outlive the backend; `clock` gives UTC seconds (empty: the
    // real clock); `cacheFolder` holds the history cache file (empty: no file).
    LiveBackend(LiveSettings settings, IUpstreamClient& client, std::function<int64_t()> clock = {},
        std::string cacheFolder = {}, ChartRenderer renderer = {});

    sim::Response quotes(const std::vector<std::string>& symbols, bool withCurrency) override;
    sim::Response history(const std::string& symbol, int fromDay, int toDay, bool refresh) override;
    sim::Response historyRange(const std::string& symbol, int fromDay, int toDay, bool withCurrency) override;
    sim::Response marketPage(const sim::MarketClock& clock, bool quotePage) override;
    sim::Response quotePage(const std::string& symbol) override;
    sim::Response lookup(const std::string& text, int category, bool worldwide, int offset) override;
    sim::Response chart(const sim::ChartRequest& request) override;

    // How long quotes stay fresh: while the market is open, and while it is closed.
    static constexpr int kOpenQuoteSeconds = 60;
    static constexpr int kClosedQuoteSeconds = 600;
    static constexpr int kUnknownSeconds = 600;
    static constexpr int kSearchSeconds = 600;
    // The first line of every failure answer; the program shows the line as the reason.
    static constexpr const char* kFailurePrefix = kLiveFailurePrefix;
    static constexpr const char* kHistoryCacheFile = "LiveHistory.cache";

    const LiveSettings& settings() const { return settings_; }

private:
    struct CachedQuote {
        LiveQuote quote;
        int64_t expires = 0;
    };
    struct CachedSearch {
        std::vector<SearchHit> hits;
        int64_t expires = 0;
    };

    int64_t now() const;
    // Quotes of every symbol (known or not), from the cache or the sources; false with the
    // reason when a symbol could not be had from any source. Symbols whose answers were wrong
    // about them are left out of `out` and named with the reason in `refused`.
    bool resolveQuotes(const std::vector<std::string>& symbols, std::map<std::string, LiveQuote>& out,
        std::string& reason, std::map<std::string, std::string>* refused = nullptr);
    // The chart of one symbol (retried with "^" in front when the source does not know it).
    Outcome chartOf(const std::string& symbol, const std::string& query, ChartData& out);
    bool historyFromCache(const std::string& key, const QDate& from, const QDate& to, std::string& csv);
    void historyToCache(const std::string& key, const std::string& csv);
    // Reads the history cache file once; the caller holds mutex_.
    void loadHistoryCache();
    static sim::Response failure(const std::string& reason);

    LiveSettings settings_;
    IUpstreamClient& client_;
    std::function<int64_t()> clock_;
    std::string cacheFolder_;
    ChartRenderer renderer_;
    SourceContext context_;
    SourceGate chartGate_, quoteGate_, searchGate_, finnhubGate_, alphaVantageGate_, twelveDataGate_;
    YahooChartSource chartSource_;
    YahooQuoteSource quoteSource_;
    YahooSearchSource searchSource_;
    std::vector<KeyedQuoteSource> keyed_;

    std::mutex mutex_; // guards the caches below
    std::map<std::string, CachedQuote> quoteCache_; // by upper-case symbol
    std::map<std::string, CachedSearch> searchCache_;
    bool historyLoaded_ = false;
    QJsonObject history_;
};

} // namespace live
