#include "market/web_quote_service.h"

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
    // A new provider for every batch: each request starts from a clean state.
    StockInfoProvider provider(transport_);
    provider.setSettings(settings_);
    provider.getQuotes(batch);
    if (provider.isError()) {
        errorText_ = errorOf(provider);
        return false;
    }
    errorText_.clear();
    return true;
}
