// The local finance service: answers the quote, chart and maker's-site requests on 127.0.0.1.
#pragma once

#include "tools/market/market_router.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace sim {

class MarketServer {
public:
    // Seconds a connection may stay silent, before its request or between two requests.
    static constexpr int kIdleSeconds = 2;

    explicit MarketServer(ServerConfig config = {});
    ~MarketServer();
    MarketServer(const MarketServer&) = delete;
    MarketServer& operator=(const MarketServer&) = delete;

    // Listens on 127.0.0.1:`port` (0: any free port) in a thread of its own; returns the port,
    // or -1 when it could not listen.
    int start(int port);
    void stop();
    int port() const { return port_; }
    Router& router() { return router_; }
    // Requests answered so far, and of them refused for want of the access key.
    int requestCount() const { return requests_.load(); }
    int refusedCount() const { return refused_.load(); }

private:
    Router router_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<int> requests_ { 0 };
    std::atomic<int> refused_ { 0 };
};

} // namespace sim
