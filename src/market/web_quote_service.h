// The database's quote refresh over the web providers: market status, then quote batches.
#pragma once

#include "data/quote_service.h"
#include "market/http_transport.h"
#include "market/service_settings.h"

#include <string>

class WebQuoteService : public IQuoteService {
public:
    // `transport` is not owned; null means the providers' own Qt transport per download.
    explicit WebQuoteService(const ServiceSettings& settings, IHttpTransport* transport = nullptr);

    bool fetchMarketStatus(int32_t market, std::string& time, std::string& status) override;
    bool fetchQuotes(const std::vector<StockInfo*>& batch) override;
    std::string errorText() const override { return errorText_; }
    std::vector<RefusedQuote> refusedQuotes() const override { return refused_; }
    // Every quote fetched through this service whose currency value was no currency code (the
    // symbol and the value), over all batches.
    const std::vector<RefusedQuote>& unreadableCurrencies() const { return unreadableCurrencies_; }

private:
    ServiceSettings settings_;
    IHttpTransport* transport_; // not owned
    std::string errorText_;
    std::vector<RefusedQuote> refused_;
    std::vector<RefusedQuote> unreadableCurrencies_;
};
