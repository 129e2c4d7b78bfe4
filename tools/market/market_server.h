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

// What one connection may hold of the service. Every open connection holds a worker thread,
// so whoever can open connections could hold them all; the key holder's own requests come from
// the service's own user, which these limits never turn away.
struct ConnectionLimits {
    // Workers at most, one per open connection.
    size_t workers = 4096;
    // Connections at once from one other user of this machine, and from all of them together;
    // more are refused as they come (answered 503 and closed).
    int perUser = 16;
    int otherUsers = 256;
    // Seconds from a connection's start, or from its previous answer, to the complete head of
    // its next request: a client that sends it a line at a time is let go then.
    int headSeconds = 5;
    // The user owning the other end of a connection (-1: cannot be told, which counts as another
    // user). Empty: the kernel's socket table is asked (loopbackPeerUser).
    std::function<long(int socket)> peerUser;
};

class MarketServer {
public:
    // Seconds a connection may stay silent, before its request or between two requests.
    static constexpr int kIdleSeconds = 2;
    // Bytes a request (its line, its header lines and any body) may have: a GET of the program
    // is a few hundred.
    static constexpr size_t kMaxRequestBytes = 64 * 1024;

    explicit MarketServer(ServerConfig config = {}, ConnectionLimits limits = {});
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
    // Connections let in so far; turned away by the limits; and let go for a request head that
    // did not come in time.
    int admittedConnectionCount() const { return admittedConnections_.load(); }
    int refusedConnectionCount() const { return refusedConnections_.load(); }
    int lateHeadCount() const { return lateHeads_.load(); }

private:
    Router router_;
    ConnectionLimits limits_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<int> requests_ { 0 };
    std::atomic<int> refused_ { 0 };
    std::atomic<int> admittedConnections_ { 0 };
    std::atomic<int> refusedConnections_ { 0 };
    std::atomic<int> lateHeads_ { 0 };
};

} // namespace sim
