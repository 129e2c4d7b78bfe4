// Chart images: the chart service URL for a set of symbols and options, and its download.
#pragma once

#include "data/stockinfo.h"
#include "market/http_transport.h"
#include "market/service_settings.h"

#include <string>
#include <vector>

struct ChartProviderParams {
    virtual ~ChartProviderParams() = default;
    int interval = 0; // 0 intraday .. 8 ten years
    bool sizeFlag = true;
    bool showMovingAvg50 = false;
    bool showMovingAvg200 = false;
    bool compareDJIA = false;
    bool compareNasdaq = false;
    bool compareSP500 = false;
    bool spareFlag = false;
};

class ChartProvider {
public:
    // `transport` is not owned; null means a fresh QtHttpTransport for every download.
    explicit ChartProvider(IHttpTransport* transport = nullptr);
    virtual ~ChartProvider() = default;

    // Downloads the chart of `symbols` (the first is charted, the others compared) into `path`.
    virtual bool downloadChart(const std::vector<const StockInfo*>& symbols,
        const ChartProviderParams& params, const std::string& path);
    virtual bool getChartUrl(
        const std::vector<const StockInfo*>& symbols, const ChartProviderParams& params, std::string& url)
        = 0;

    // The hosts the requests go to; until set, the built-in ones (no profile is read here: the
    // caller hands down the settings of its data folder).
    const ServiceSettings& settings() const { return settings_; }
    void setSettings(const ServiceSettings& settings) { settings_ = settings; }
    // Why the last download failed (the live service's line, the HTTP status or the network's
    // words); empty after a success or when nothing was asked.
    const std::string& failureReason() const { return failureReason_; }

private:
    IHttpTransport* transport_; // not owned
    ServiceSettings settings_;
    std::string failureReason_;
};

class BigChartsChartProvider : public ChartProvider {
public:
    using ChartProvider::ChartProvider;
    bool getChartUrl(const std::vector<const StockInfo*>& symbols, const ChartProviderParams& params,
        std::string& url) override;

    // The symbol as the chart service names it: an exchange suffix becomes a country prefix
    // ("VOD.L" -> "UK%3AVOD"); the rest is percent-encoded.
    static std::string applyExchangeSuffix(const std::string& symbol);
};
