#include "tools/market/market_server.h"

#include "tools/market/chart_image.h"

#include <httplib.h>

#include <chrono>

#include <sys/socket.h>

namespace sim {

namespace {

    ServerConfig withCharts(ServerConfig config)
    {
        if (!config.chartRenderer)
            config.chartRenderer = drawChart;
        return config;
    }

} // namespace

MarketServer::MarketServer(ServerConfig config)
    : router_(withCharts(std::move(config)))
{
}

MarketServer::~MarketServer()
{
    stop();
}

int MarketServer::start(int port)
{
    if (server_)
        return port_;
    server_ = std::make_unique<httplib::Server>();
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        ++requests_;
        std::string target = req.target;
        size_t q = target.find('?');
        std::string path = target.substr(0, q);
        std::string rawQuery = q == std::string::npos ? std::string() : target.substr(q + 1);
        std::string decodedPath;
        if (!percentDecode(path, decodedPath)) {
            res.status = 400;
            res.set_content("Bad request: malformed path\n", "text/plain");
            return;
        }
        Response r;
        try {
            r = router_.handle(req.get_header_value("Host"), decodedPath, rawQuery);
        } catch (const std::exception&) {
            r = { 500, "text/plain; charset=us-ascii", "Internal error\n" };
        }
        res.status = r.status;
        res.set_content(r.body, r.contentType.c_str());
    });
    // The library's default also sets SO_REUSEPORT, which lets a second service (or any
    // other listener asking for a free port) share the port, and the kernel then splits the
    // connections between them. Only SO_REUSEADDR is kept, so a restart still binds at once.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (port == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    if (port_ < 0) {
        server_.reset();
        return -1;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only ends a server whose accept loop runs; wait for it.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void MarketServer::stop()
{
    if (!server_)
        return;
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    server_.reset();
}

} // namespace sim
