#include "tools/market/market_server.h"

#include "base/messages.h"
#include "market/service_key.h"
#include "tools/market/chart_image.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <vector>

#include <sys/socket.h>

namespace sim {

namespace {

    // The library serves each connection on one worker from accept to close, and a fixed pool
    // of a few workers lets a handful of idle connections hold up every other request. This
    // pool grows a worker whenever none is free (up to kMaxWorkers) and lets idle ones go, so
    // an idle connection costs a sleeping thread until its short time-out, not a request's wait.
    class GrowingPool : public httplib::TaskQueue {
    public:
        static constexpr size_t kMaxWorkers = 4096;
        static constexpr auto kIdleWorkerLife = std::chrono::seconds(10);

        ~GrowingPool() override { shutdown(); }

        void enqueue(std::function<void()> fn) override
        {
            std::unique_lock lock(mutex_);
            jobs_.push_back(std::move(fn));
            // Each idle worker takes one waiting job; a job beyond them gets a new worker.
            if (jobs_.size() <= idle_ || workers_.size() >= kMaxWorkers) {
                ready_.notify_one();
                return;
            }
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // No thread to be had now: the job waits for a worker that is already there.
                ready_.notify_one();
            }
        }

        void shutdown() override
        {
            std::vector<std::thread> workers;
            {
                std::lock_guard lock(mutex_);
                stopping_ = true;
                workers.swap(workers_);
                workers.insert(workers.end(), std::make_move_iterator(finished_.begin()),
                    std::make_move_iterator(finished_.end()));
                finished_.clear();
            }
            ready_.notify_all();
            for (std::thread& t : workers)
                if (t.joinable())
                    t.join();
        }

    private:
        void work()
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                ++idle_;
                const bool woken
                    = ready_.wait_for(lock, kIdleWorkerLife, [this] { return stopping_ || !jobs_.empty(); });
                --idle_;
                if (jobs_.empty()) {
                    if (stopping_ || !woken) {
                        retire();
                        return;
                    }
                    continue;
                }
                std::function<void()> job = std::move(jobs_.front());
                jobs_.pop_front();
                lock.unlock();
                job();
                lock.lock();
            }
        }

        // A worker that leaves moves its own thread object to the finished ones, which are
        // joined by the next worker that leaves, or at shutdown.
        void retire()
        {
            if (stopping_)
                return;
            const std::thread::id self = std::this_thread::get_id();
            for (auto it = workers_.begin(); it != workers_.end(); ++it) {
                if (it->get_id() == self) {
                    std::thread me = std::move(*it);
                    workers_.erase(it);
                    for (std::thread& t : finished_)
                        t.join();
                    finished_.clear();
                    finished_.push_back(std::move(me));
                    return;
                }
            }
        }

        std::mutex mutex_;
        std::condition_variable ready_;
        std::deque<std::function<void()>> jobs_;
        std::vector<std::thread> workers_;
        std::vector<std::thread> finished_;
        size_t idle_ = 0;
        bool stopping_ = false;
    };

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
    server_->new_task_queue = [] { return new GrowingPool; };
    // Our clients send a request as soon as they connect and reuse a connection at once or not
    // at all; a connection that stays silent longer is let go.
    server_->set_keep_alive_timeout(kIdleSeconds);
    server_->set_read_timeout(kIdleSeconds, 0);
    server_->set_write_timeout(5, 0);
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
        const std::string host = req.get_header_value("Host");
        if (!router_.admits(host, decodedPath, rawQuery, req.get_header_value(kServiceKeyHeader))) {
            ++refused_;
            res.status = 403;
            res.set_content(messageText(kMsgLiveServiceForbidden), "text/plain; charset=utf-8");
            return;
        }
        Response r;
        try {
            r = router_.handle(host, decodedPath, rawQuery);
        } catch (const std::exception&) {
            r = { 500, "text/plain; charset=us-ascii", "Internal error\n" };
        }
        res.status = r.status;
        res.set_content(r.body, r.contentType.c_str());
    });
    // The library's default also sets SO_REUSEPORT, which lets a second service (or any
    // other listener asking for a free port) share the port, and the kernel then splits the
    // connections between them. Only SO_REUSEADDR is kept, so a restart still binds at once.
    int listening = -1;
    server_->set_socket_options([&listening](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    if (port == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    if (port_ < 0) {
        server_.reset();
        return -1;
    }
    // The library listens with a queue of 5 waiting connections; in a burst of connections the
    // kernel drops the ones beyond it, and their clients try again only a second later.
    if (listening >= 0)
        ::listen(listening, SOMAXCONN);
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
