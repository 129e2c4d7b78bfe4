// Quotes for the database's Update without a network: every symbol trades at 12.34 on NYSE,
// unless `prices` gives its last trade and change or `unknown` names it. It records the batches it was asked
// for, and can fail the market status or one batch, or run code in the middle of a fetch.
#pragma once

#include "base/messages.h"
#include "data/quote_service.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class FakeQuoteService : public IQuoteService {
public:
    bool fetchMarketStatus(int32_t market, std::string& time, std::string& status) override
    {
        marketAsked = market;
        if (!marketOk)
            return false;
        time = marketTime;
        status = "closed";
        return true;
    }
    bool fetchQuotes(const std::vector<StockInfo*>& batch) override
    {
        std::vector<std::string> symbols;
        for (StockInfo* info : batch)
            symbols.push_back(info->symbol);
        batches.push_back(symbols);
        if (duringFetch)
            duringFetch();
        if (int(batches.size()) == failOnBatch)
            return false;
        for (StockInfo* info : batch) {
            if (unknown.count(info->symbol)) {
                // As the service answers a symbol it does not know: every value "N/A".
                info->name = info->symbol;
                info->exchange = info->lastTrade = info->change = info->changePercent = "N/A";
                continue;
            }
            info->exchange = "NYSE";
            if (const auto it = prices.find(info->symbol); it != prices.end()) {
                info->lastTrade = it->second.first;
                info->change = it->second.second;
            } else {
                info->lastTrade = "12.34";
            }
        }
        return true;
    }
    std::string errorText() const override { return messageText(kMsgErrorFetching); }

    std::map<std::string, std::pair<std::string, std::string>> prices; // symbol -> (last trade, change)
    std::set<std::string> unknown; // symbols answered as unknown
    bool marketOk = true;
    std::string marketTime = "4:00pm";
    int failOnBatch = 0; // 1-based; 0 never
    int32_t marketAsked = -1;
    std::vector<std::vector<std::string>> batches;
    std::function<void()> duringFetch;
};
