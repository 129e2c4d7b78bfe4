#include "tools/market/market_server.h"

#include "base/messages.h"
#include "market/service_key.h"
#include "tools/market/chart_image.h"
#include "tools/market/peer_user.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

    // The library serves each connection on one worker from accept to close, and a fixed pool
    // of a few workers lets a handful of idle connections hold up every other request. This
    // pool grows a worker whenever none is free (up to kMaxWorkers) and lets idle ones go, so
    // an idle connection costs a sleeping thread until its short time-out, not a request's wait.
    class GrowingPool : public httplib::TaskQueue {
    public:
        static constexpr auto kIdleWorkerLife = std::chrono::seconds(10);

        explicit GrowingPool(size_t maxWorkers)
            : maxWorkers_(maxWorkers)
        {
        }
        ~GrowingPool() override { shutdown(); }

        void enqueue(std::function<void()> fn) override
        {
            std::unique_lock lock(mutex_);
            jobs_.push_back(std::move(fn));
            // Each idle worker takes one waiting job; a job beyond them gets a new worker.
            if (jobs_.size() <= idle_ || workers_.size() >= maxWorkers_) {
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

        const size_t maxWorkers_;
        std::mutex mutex_;
        std::condition_variable ready_;
        std::deque<std::function<void()>> jobs_;
        std::vector<std::thread> workers_;
        std::vector<std::thread> finished_;
        size_t idle_ = 0;
        bool stopping_ = false;
    };

    using Clock = std::chrono::steady_clock;

    // One connection's socket as the library reads and writes it, with limits the library's own
    // stream lacks: there a read waits its time-out afresh for every piece, so a client that
    // sends a line a second holds its connection (and a worker) for ever. Here each request has
    // a deadline for all of its bytes, and a size limit; each answer a deadline for its writing.
    class LimitedStream : public httplib::Stream {
    public:
        LimitedStream(socket_t sock, const std::atomic<socket_t>& listening, std::chrono::seconds writeTime)
            : sock_(sock)
            , listening_(listening)
            , writeTime_(writeTime)
        {
        }

        // Waits up to `until` for the first byte of a request; false when none came, the client
        // closed or the service stops.
        bool waitForRequest(Clock::time_point until) const { return buffered() || waitFor(POLLIN, until); }
        // The request now read must be complete by `deadline`.
        void beginRequest(Clock::time_point deadline)
        {
            readDeadline_ = deadline;
            readBytes_ = 0;
            writeDeadline_.reset();
            late_ = false;
        }
        // Whether the request's deadline passed while it was read.
        bool late() const { return late_; }

        bool is_readable() const override { return buffered() || waitFor(POLLIN, readDeadline_); }
        bool is_writable() const override
        {
            return waitFor(POLLOUT, writeDeadline_ ? *writeDeadline_ : Clock::now() + writeTime_);
        }
        ssize_t read(char* ptr, size_t size) override
        {
            while (!buffered()) {
                if (readBytes_ >= MarketServer::kMaxRequestBytes)
                    return -1;
                if (!waitFor(POLLIN, readDeadline_)) {
                    late_ = Clock::now() >= readDeadline_;
                    return -1;
                }
                const ssize_t n = ::recv(sock_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
                if (n == 0)
                    return 0;
                if (n < 0) {
                    if (errno == EAGAIN || errno == EINTR)
                        continue;
                    return -1;
                }
                begin_ = 0;
                end_ = static_cast<size_t>(n);
                readBytes_ += end_;
            }
            const size_t n = std::min(size, end_ - begin_);
            std::memcpy(ptr, buffer_.data() + begin_, n);
            begin_ += n;
            return static_cast<ssize_t>(n);
        }
        ssize_t write(const char* ptr, size_t size) override
        {
            if (!writeDeadline_)
                writeDeadline_ = Clock::now() + writeTime_;
            for (;;) {
                if (!waitFor(POLLOUT, *writeDeadline_))
                    return -1;
                const ssize_t n = ::send(sock_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n >= 0 || (errno != EAGAIN && errno != EINTR))
                    return n;
            }
        }
        void get_remote_ip_and_port(std::string& ip, int& port) const override
        {
            address(::getpeername, ip, port);
        }
        void get_local_ip_and_port(std::string& ip, int& port) const override
        {
            address(::getsockname, ip, port);
        }
        socket_t socket() const override { return sock_; }

    private:
        bool buffered() const { return begin_ < end_; }
        // Polls in short steps, so that a stopping service lets its connections go at once.
        bool waitFor(short events, Clock::time_point until) const
        {
            for (;;) {
                if (listening_ == INVALID_SOCKET)
                    return false;
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
                if (left.count() <= 0)
                    return false;
                pollfd p { sock_, events, 0 };
                const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
                if (ready > 0)
                    return true; // also on an error or a hang-up, which the read or write then reports
                if (ready < 0 && errno != EINTR)
                    return false;
            }
        }
        void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const
        {
            sockaddr_in a {};
            socklen_t length = sizeof a;
            char text[INET_ADDRSTRLEN] = {};
            if (get(sock_, reinterpret_cast<sockaddr*>(&a), &length) == 0 && a.sin_family == AF_INET
                && ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text)) {
                ip = text;
                port = ntohs(a.sin_port);
            }
        }

        const socket_t sock_;
        const std::atomic<socket_t>& listening_;
        const std::chrono::seconds writeTime_;
        std::array<char, 4096> buffer_ {};
        size_t begin_ = 0;
        size_t end_ = 0;
        size_t readBytes_ = 0;
        Clock::time_point readDeadline_ {};
        std::optional<Clock::time_point> writeDeadline_;
        bool late_ = false;
    };

    // The library's server with each connection served through a LimitedStream, and admitted
    // only within the limits of its peer's user.
    class LimitedServer : public httplib::Server {
    public:
        LimitedServer(const ConnectionLimits& limits, std::atomic<int>& admitted, std::atomic<int>& refused,
            std::atomic<int>& late)
            : limits_(limits)
            , owner_(static_cast<long>(::geteuid()))
            , admitted_(admitted)
            , refused_(refused)
            , late_(late)
        {
        }

    private:
        // Called by the library on a worker for each accepted connection; ends by closing it.
        bool process_and_close_socket(socket_t sock) override
        {
            const long user = limits_.peerUser ? limits_.peerUser(sock) : loopbackPeerUser(sock);
            bool served = false;
            if (enter(user)) {
                ++admitted_;
                served = serve(sock);
                leave(user);
            } else {
                ++refused_;
                static constexpr char kBusy[] = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\n"
                                                "Content-Length: 0\r\n\r\n";
                (void)::send(sock, kBusy, sizeof kBusy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            }
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
            return served;
        }

        // The library's keep-alive loop, with a deadline for each request.
        bool serve(socket_t sock)
        {
            LimitedStream stream(sock, svr_sock_, std::chrono::seconds(write_timeout_sec_));
            bool ok = false;
            for (size_t left = keep_alive_max_count_; left > 0; --left) {
                const Clock::time_point start = Clock::now();
                if (!stream.waitForRequest(start + std::chrono::seconds(keep_alive_timeout_sec_)))
                    break;
                stream.beginRequest(start + std::chrono::seconds(limits_.headSeconds));
                bool closed = false;
                ok = process_request(stream, left == 1 || svr_sock_ == INVALID_SOCKET, closed, nullptr);
                if (stream.late())
                    ++late_;
                if (!ok || closed)
                    break;
            }
            return ok;
        }

        // The service's own user is always let in; another user (or one that cannot be told)
        // within the limits.
        bool enter(long user)
        {
            if (user == owner_ && user >= 0)
                return true;
            std::lock_guard lock(mutex_);
            int& mine = others_[user];
            if (mine >= limits_.perUser || allOthers_ >= limits_.otherUsers) {
                if (mine == 0)
                    others_.erase(user);
                return false;
            }
            ++mine;
            ++allOthers_;
            return true;
        }
        void leave(long user)
        {
            if (user == owner_ && user >= 0)
                return;
            std::lock_guard lock(mutex_);
            if (--others_[user] == 0)
                others_.erase(user);
            --allOthers_;
        }

        const ConnectionLimits limits_;
        const long owner_;
        std::atomic<int>& admitted_;
        std::atomic<int>& refused_;
        std::atomic<int>& late_;
        std::mutex mutex_;
        std::map<long, int> others_;
        int allOthers_ = 0;
    };

    ServerConfig withCharts(ServerConfig config)
    {
        if (!config.chartRenderer)
            config.chartRenderer = drawChart;
        return config;
    }

} // namespace

MarketServer::MarketServer(ServerConfig config, ConnectionLimits limits)
    : router_(withCharts(std::move(config)))
    , limits_(std::move(limits))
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
    server_ = std::make_unique<LimitedServer>(limits_, admittedConnections_, refusedConnections_, lateHeads_);
    server_->new_task_queue = [workers = limits_.workers] { return new GrowingPool(workers); };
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
