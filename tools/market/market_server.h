// The local finance service: answers the quote, chart and maker's-site requests on 127.0.0.1.
#pragma once

#include "tools/market/market_pages.h"
#include "tools/market/market_sim.h"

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

struct ServerConfig {
    // Host names (a port in them is ignored) that tell the services apart by the Host header.
    std::string quoteHost = "finance.localhost";
    std::string chartHost = "charts.localhost";
    std::string siteHost = "bourselle.localhost";
    Version version;
    // Seconds since 1970; empty means the real clock.
    std::function<int64_t()> clock;
};

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
};

// Answers one request (host header, path, raw query) without any network; the server and the
// tests share it.
class Router {
public:
    explicit Router(ServerConfig config);
    Response handle(const std::string& host, const std::string& path, const std::string& rawQuery);
    Market& market() { return market_; }
    int64_t now() const;

private:
    Response quotes(const std::multimap<std::string, std::string>& query, const std::string& rawQuery);
    Response history(const std::multimap<std::string, std::string>& query);
    Response lookup(const std::string& path, const std::multimap<std::string, std::string>& query);
    Response chart(const std::multimap<std::string, std::string>& query);
    Response quoteOrMarketPage(
        const MarketClock& clock, const std::multimap<std::string, std::string>& query);

    ServerConfig config_;
    Market market_;
};

// Percent-decoding ("+" stays "+"); false for a broken escape.
bool percentDecode(const std::string& text, std::string& out);
// The raw query as key/value pairs, values decoded; false for a broken escape.
bool parseQuery(const std::string& rawQuery, std::multimap<std::string, std::string>& out);

class MarketServer {
public:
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
    // Requests answered so far.
    int requestCount() const { return requests_.load(); }

private:
    Router router_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<int> requests_ { 0 };
};

} // namespace sim
