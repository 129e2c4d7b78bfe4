// Symbol lookup: the lookup result pages for a search text, or the list of market indexes.
#pragma once

#include "data/stockinfo.h"
#include "market/web_resource_provider.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SymbolFinder : public CWebResourceProvider {
public:
    using CWebResourceProvider::CWebResourceProvider;

    enum Category { Stock = 0, MutualFund = 1, Etf = 2, Futures = 3, Index = 4 };
    using Results = std::vector<std::unique_ptr<StockInfo>>;
    // Told the progress after each page; may set cancelRequested.
    using ProgressSink = std::function<void(int percent)>;

    // Appends the results to `results` (owned by the caller). `progress` may be empty.
    void find(
        const std::string& text, int category, bool worldwide, Results& results, ProgressSink progress = {});

    void buildUrl(std::string& url) override;
    bool hasMorePages() override;
    void parse() override;

    // Parses `text` as one downloaded page of `category`, appending to `results`.
    void parsePage(std::string text, int pageCategory, Results& results)
    {
        category = pageCategory;
        results_ = &results;
        setContent(std::move(text));
        parse();
        results_ = nullptr;
    }

    // Pause before every page after the first, in milliseconds (events are dispatched).
    void setPageDelayMs(int ms) { pageDelayMs_ = ms; }

    int category = Stock;
    bool worldwide = false;
    bool cancelRequested = false;
    int progressPercent = 0;

    int nextOffset() const { return nextOffset_; }
    int resultsShown() const { return resultsShown_; }
    int totalResults() const { return totalResults_; }

    // A later page that fails to download is asked for again at most this often.
    static constexpr int kMaxPageRetries = 2;
    // No run reads more pages than this, whatever the pages claim.
    static constexpr int kMaxPages = 500;

private:
    void parseLookupPage();
    void parseIndexList();

    std::string searchText_;
    Results* results_ = nullptr; // not owned
    ProgressSink progress_;
    int nextOffset_ = 0;
    int resultsShown_ = 0;
    int totalResults_ = 0;
    int retries_ = 0;
    int pages_ = 0;
    bool stop_ = false;
    int pageDelayMs_ = 500;
};
