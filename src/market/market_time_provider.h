// Market status: the market-time line of a quote-service page, split into time and status.
#pragma once

#include "market/web_resource_provider.h"

#include <string>

class MarketTimeProvider : public CWebResourceProvider {
public:
    using CWebResourceProvider::CWebResourceProvider;

    void buildUrl(std::string& url) override;
    void parse() override;

    // The page URL for `market`, with "%s" where the country label goes (none for the main site).
    virtual std::string pageUrlFormat(int market) const;
    // "uk", "au", ...; empty for the United States and unknown codes.
    virtual std::string countryLabel(int market) const;
    virtual void timeMarkers(int market, std::string& start, std::string& end) const;

    // True for the codes the options offer: 0, 1, 3, 4, 5, 9, 10, 12, 15, 18, 23, 24, 28.
    static bool isKnownMarket(int market);

    int market = 0;
    std::string marketTime;
    std::string marketStatus;
};
