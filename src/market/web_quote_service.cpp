#include "market/web_quote_service.h"

#include "base/messages.h"
#include "base/text.h"
#include "data/currency.h"
#include "data/holdings.h"

#include "market/live_service.h"
#include "market/market_time_provider.h"
#include "market/stock_info_provider.h"

namespace {

// The live service names the failing source and the reason in its answer; that says more than
// the parser's "Error parsing content".
std::string errorOf(const CWebResourceProvider& provider)
{
    std::string line = liveFailureLine(provider.content());
    if (!line.empty())
        return line;
    const std::string& reason = provider.failureReason();
    return reason.empty() ? provider.errorText() : provider.errorText() + ": " + reason;
}

} // namespace

WebQuoteService::WebQuoteService(const ServiceSettings& settings, IHttpTransport* transport)
    : settings_(settings)
    , transport_(transport)
{
}

bool WebQuoteService::fetchMarketStatus(int32_t market, std::string& time, std::string& status)
{
    MarketTimeProvider provider(transport_);
    provider.setSettings(settings_);
    provider.market = market;
    provider.fetch();
    if (provider.isError()) {
        errorText_ = errorOf(provider);
        return false;
    }
    time = provider.marketTime;
    status = provider.marketStatus;
    errorText_.clear();
    return true;
}

bool WebQuoteService::fetchQuotes(const std::vector<StockInfo*>& batch)
{
    refused_.clear();
    // The records as they were: a refused quote puts its record back.
    std::vector<StockInfo> before;
    before.reserve(batch.size());
    for (const StockInfo* info : batch)
        before.push_back(info ? *info : StockInfo());
    // A new provider for every batch: each request starts from a clean state.
    StockInfoProvider provider(transport_);
    provider.setSettings(settings_);
    provider.getQuotes(batch);
    if (provider.isError()) {
        errorText_ = errorOf(provider);
        return false;
    }
    errorText_.clear();
    for (const RefusedQuote& unreadable : provider.unreadableCurrencies())
        unreadableCurrencies_.push_back(unreadable);
    const std::vector<RefusedQuote> refusals = refusedQuotesOf(provider.content());
    for (size_t i = 0; i < batch.size(); ++i) {
        StockInfo* info = batch[i];
        if (!info)
            continue;
        std::string reason;
        for (const RefusedQuote& r : refusals)
            if (asciiEqualsNoCase(r.symbol, info->symbol))
                reason = r.reason;
        // Whatever the service: a price no record can hold is no price of this security.
        if (reason.empty() && !info->lastTrade.empty() && info->lastTrade != "N/A"
            && readDecimalNumber(info->lastTrade) > kLargestPrice)
            reason = formatMessage(kMsgPriceImplausible, info->lastTrade.substr(0, 40));
        if (reason.empty())
            continue;
        *info = before[i];
        refused_.push_back({ info->symbol, reason });
    }
    return true;
}
