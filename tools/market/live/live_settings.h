// Where today's sources live and the user's keys for the keyed ones: section "Services" of the
// profile. Host names are settings so that tests can point them at a fake on this machine.
#pragma once

#include <string>

namespace live {

struct LiveSettings {
    std::string chartHost = "query1.finance.yahoo.com"; // v8 chart
    std::string quoteHost = "query1.finance.yahoo.com"; // v7 quote, crumb, v1 search
    std::string cookieHost = "fc.yahoo.com"; // hands out the session cookie
    std::string finnhubHost = "finnhub.io";
    std::string alphaVantageHost = "www.alphavantage.co";
    std::string twelveDataHost = "api.twelvedata.com";
    std::string finnhubKey, alphaVantageKey, twelveDataKey; // empty: the source is not used
    int timeoutMs = 10000; // per request
    // v8 requests at the same time: as many connections as a browser opens to one host (and as
    // many as Qt's network access opens to one host anyway).
    int inFlight = 6;
    std::string userAgent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                            "Chrome/131.0.0.0 Safari/537.36";

    // Keys: LiveChartHost, LiveQuoteHost, LiveCookieHost, FinnhubHost, AlphaVantageHost,
    // TwelveDataHost, FinnhubKey, AlphaVantageKey, TwelveDataKey, LiveTimeoutSeconds.
    static LiveSettings load(const std::string& profilePath);
};

} // namespace live
