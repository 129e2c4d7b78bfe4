// The local finance service started inside a window test on 127.0.0.1, at a fixed market time,
// and service settings that point every provider at it.
#pragma once

#include "market/service_settings.h"
#include "tools/market/market_server.h"

#include <memory>
#include <string>

class LocalFinanceService {
public:
    // Monday 14 December 2026, 15:30 UTC: markets open.
    static constexpr int64_t kMonday1030 = 1797262200;

    explicit LocalFinanceService(int64_t now = kMonday1030)
        : now_(now)
    {
        sim::ServerConfig config;
        config.clock = [this] { return now_; };
        server_ = std::make_unique<sim::MarketServer>(config);
        port_ = server_->start(0);
        const std::string p = ":" + std::to_string(port_);
        settings_.quoteHost = "finance.localhost" + p;
        settings_.chartHost = "charts.localhost" + p;
        settings_.siteHost = "bourselle.localhost" + p;
        settings_.timeoutMs = 10000;
    }
    ~LocalFinanceService() { server_->stop(); }

    bool isRunning() const { return port_ > 0; }
    const ServiceSettings& settings() const { return settings_; }
    sim::MarketServer& server() { return *server_; }
    // Settings naming a port on this machine where nothing listens.
    static ServiceSettings deadSettings()
    {
        ServiceSettings s;
        s.quoteHost = "finance.localhost:9";
        s.chartHost = "charts.localhost:9";
        s.siteHost = "bourselle.localhost:9";
        s.timeoutMs = 3000;
        return s;
    }

private:
    int64_t now_;
    std::unique_ptr<sim::MarketServer> server_;
    int port_ = -1;
    ServiceSettings settings_;
};
