// What one connection, and one other user of the machine, may hold of the local finance
// service: the user behind a loopback connection, the limits per user and the deadline for a
// request head. Every wait is bounded generously as a hang guard; outcomes are checked, never
// how long anything took.
#include "base/file_handle.h"
#include "tools/market/market_server.h"
#include "tools/market/peer_user.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(const char* address, int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

// A connection to `port` from the loopback address `from` (the whole of 127/8 is this machine).
File connectFrom(const char* from, int port)
{
    File fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in source = loopback(from, 0);
    const sockaddr_in target = loopback("127.0.0.1", port);
    if (!fd.isOpen() || ::bind(fd.fd(), reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0
        || ::connect(fd.fd(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0)
        return File();
    return fd;
}

// A listener on 127.0.0.1 and the server side of one connection to it.
struct Listener {
    Listener()
        : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in a = loopback("127.0.0.1", 0);
        socklen_t length = sizeof a;
        if (::bind(fd.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 && ::listen(fd.fd(), 8) == 0
            && ::getsockname(fd.fd(), reinterpret_cast<sockaddr*>(&a), &length) == 0)
            port = ntohs(a.sin_port);
    }
    File accept() const { return File(::accept4(fd.fd(), nullptr, nullptr, SOCK_CLOEXEC)); }
    File fd;
    int port = -1;
};

TEST(PeerUser, ALoopbackConnectionNamesTheUserOfItsOtherEnd)
{
    Listener listener;
    ASSERT_GT(listener.port, 0);
    File client = connectFrom("127.0.0.1", listener.port);
    ASSERT_TRUE(client.isOpen());
    File served = listener.accept();
    ASSERT_TRUE(served.isOpen());
    EXPECT_EQ(static_cast<long>(::geteuid()), loopbackPeerUser(served.fd()));
    EXPECT_EQ(-1, loopbackPeerUser(listener.fd.fd())) << "a listening socket has no other end";
    EXPECT_EQ(-1, loopbackPeerUser(-1));

    // Another user's connection, where this test may become one (as root).
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's connection needs root to make";
    constexpr uid_t kOther = 65534;
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls from here: connect as the other user, say so, wait.
        if (::setgid(kOther) != 0 || ::setuid(kOther) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(listener.port));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0)
            ::_exit(4);
        char c = 'c';
        (void)::write(ready[1], &c, 1);
        char byte = 0;
        (void)::read(fd, &byte, 1); // until the other end closes
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(1, ::read(ready[0], &c, 1));
    ::close(ready[0]);
    File other = listener.accept();
    ASSERT_TRUE(other.isOpen());
    EXPECT_EQ(static_cast<long>(kOther), loopbackPeerUser(other.fd()));
    other.close();
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// Connections that send their request a line at a time, as a client of another user may:
// "GET / HTTP/1.1" and then one header line a second, for ever. Each one ends when the service
// closes it (or answers it, which it must not).
class SlowClients {
public:
    SlowClients(const char* from, int port, int count)
    {
        for (int i = 0; i < count; ++i) {
            File fd = connectFrom(from, port);
            if (!fd.isOpen())
                break;
            static constexpr char kLine[] = "GET / HTTP/1.1\r\nHost: bourselle.localhost\r\n";
            (void)::send(fd.fd(), kLine, sizeof kLine - 1, MSG_NOSIGNAL);
            clients_.push_back({ std::move(fd) });
        }
        dripper_ = std::thread([this] { drip(); });
    }
    ~SlowClients()
    {
        stop_ = true;
        dripper_.join();
    }
    int opened() const { return static_cast<int>(clients_.size()); }
    // Waits (bounded) until the service has ended every connection; their number.
    int waitUntilAllEnded(int seconds)
    {
        for (int i = 0; i < seconds * 10 && ended_ < opened(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return ended_.load();
    }
    int answered() const { return answered_.load(); }
    int linesSent() const { return lines_.load(); }

private:
    struct Client {
        File fd;
        bool ended = false;
    };
    void drip()
    {
        for (int second = 0; !stop_; ++second) {
            for (Client& c : clients_) {
                if (c.ended)
                    continue;
                char reply[512];
                const ssize_t n = ::recv(c.fd.fd(), reply, sizeof reply, MSG_DONTWAIT);
                if (n > 0 && std::string(reply, static_cast<size_t>(n)).find(" 200 ") != std::string::npos)
                    ++answered_;
                if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    // An answer (503) or the end: either way the service let it go.
                    c.ended = true;
                    ++ended_;
                    c.fd.close();
                    continue;
                }
                const std::string line = "X-Line: " + std::to_string(second) + "\r\n";
                (void)::send(c.fd.fd(), line.data(), line.size(), MSG_NOSIGNAL);
                ++lines_;
            }
            for (int i = 0; i < 10 && !stop_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::vector<Client> clients_;
    std::thread dripper_;
    std::atomic<bool> stop_ { false };
    std::atomic<int> ended_ { 0 };
    std::atomic<int> answered_ { 0 };
    std::atomic<int> lines_ { 0 };
};

// The service's own user asks for the version document; the status (0: no answer at all).
int ownersRequest(int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(60, 0);
    client.set_read_timeout(60, 0);
    const httplib::Result result
        = client.Get("/bourselle/bvVersion.xml", { { "Host", "bourselle.localhost" } });
    return result ? result->status : 0;
}

// Another local user opened more slow connections than the service has workers and sent their
// heads a line a second: every worker was held and the owner's request was never answered. The
// limits are made small here (64 workers, 300 slow connections) where the service has 4,096
// workers and the report had 4,200 connections; the shape is the same.
TEST(ConnectionLimits, SlowConnectionsOfAnotherUserNeverStarveTheOwner)
{
    constexpr int kSlow = 300;
    struct rlimit limit { };
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &limit));
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 2 * kSlow + 256) {
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 2 * kSlow + 256)
            GTEST_SKIP() << "descriptor limit " << limit.rlim_max;
        limit.rlim_cur = 2 * kSlow + 256;
        ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &limit));
    }
    sim::ConnectionLimits limits;
    limits.workers = 64;
    limits.perUser = 16;
    limits.otherUsers = 32;
    // Connections from 127.0.0.2 stand for another user's; the rest are asked of the kernel.
    constexpr long kOtherUser = 4242;
    limits.peerUser = [](int sock) {
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        if (::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &length) == 0
            && peer.sin_addr.s_addr == htonl(0x7f000002))
            return kOtherUser;
        return loopbackPeerUser(sock);
    };
    sim::MarketServer server({}, limits);
    const int port = server.start(0);
    ASSERT_GT(port, 0);

    SlowClients slow("127.0.0.2", port, kSlow);
    ASSERT_EQ(kSlow, slow.opened());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(200, ownersRequest(port)) << "request " << i;

    // Every slow connection is let go: refused at once beyond the user's share, or cut off when
    // its head is not complete in time; none is answered.
    EXPECT_EQ(kSlow, slow.waitUntilAllEnded(120));
    EXPECT_EQ(0, slow.answered());
    EXPECT_EQ(kSlow, server.refusedConnectionCount() + server.lateHeadCount());
    EXPECT_LE(server.lateHeadCount(), limits.perUser);
    EXPECT_LT(0, server.lateHeadCount());
    EXPECT_EQ(200, ownersRequest(port));
}

// The deadline holds for everyone, the owner's own connections too: a head that comes a line a
// second is cut off, however many lines there would be.
TEST(ConnectionLimits, ARequestHeadSentALineASecondIsCutOff)
{
    sim::MarketServer server;
    const int port = server.start(0);
    ASSERT_GT(port, 0);
    SlowClients slow("127.0.0.1", port, 1);
    ASSERT_EQ(1, slow.opened());
    EXPECT_EQ(1, slow.waitUntilAllEnded(120));
    EXPECT_EQ(0, slow.answered());
    EXPECT_EQ(1, server.lateHeadCount());
    EXPECT_EQ(0, server.refusedConnectionCount());
    EXPECT_LT(slow.linesSent(), 60);
}

// Beyond its share another user's connections are refused as they come, each user counted
// apart, and the service's own user never.
TEST(ConnectionLimits, EachOtherUserHasItsShareAndTheOwnerNoLimit)
{
    sim::ConnectionLimits limits;
    limits.perUser = 3;
    limits.otherUsers = 5;
    limits.headSeconds = 600; // the held connections stay until the test closes them
    limits.peerUser = [](int sock) {
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        if (::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            return -1L;
        const uint32_t address = ntohl(peer.sin_addr.s_addr);
        return address == 0x7f000001 ? static_cast<long>(::geteuid())
                                     : static_cast<long>(address & 0xff) + 5000;
    };
    sim::MarketServer server({}, limits);
    const int port = server.start(0);
    ASSERT_GT(port, 0);
    struct Case {
        const char* from;
        int opened;
        int refused; // the connections among them the service refuses
    } cases[] = {
        { "127.0.0.2", 4, 1 }, // its share is 3
        { "127.0.0.3", 4, 2 }, // 2 left of the 5 for all other users
        { "127.0.0.1", 20, 0 }, // the owner
    };
    std::vector<File> held;
    for (const Case& c : cases) {
        int refused = 0;
        for (int i = 0; i < c.opened; ++i) {
            const int before = server.admittedConnectionCount() + server.refusedConnectionCount();
            const int refusedBefore = server.refusedConnectionCount();
            File fd = connectFrom(c.from, port);
            ASSERT_TRUE(fd.isOpen()) << c.from;
            // A line of a request, so that an admitted connection waits for the rest of it.
            static constexpr char kLine[] = "GET / HTTP/1.1\r\n";
            ASSERT_EQ(static_cast<ssize_t>(sizeof kLine - 1),
                ::send(fd.fd(), kLine, sizeof kLine - 1, MSG_NOSIGNAL));
            for (int wait = 0;
                 wait < 600 && server.admittedConnectionCount() + server.refusedConnectionCount() == before;
                 ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (server.refusedConnectionCount() > refusedBefore) {
                ++refused;
                timeval guard { 60, 0 };
                ::setsockopt(fd.fd(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
                char reply[256];
                const ssize_t n = ::recv(fd.fd(), reply, sizeof reply, 0);
                EXPECT_EQ("HTTP/1.1 503 Service Unavailable",
                    std::string(reply, static_cast<size_t>(std::max<ssize_t>(n, 0))).substr(0, 32))
                    << c.from;
            }
            held.push_back(std::move(fd));
        }
        EXPECT_EQ(c.refused, refused) << c.from;
    }
    EXPECT_EQ(3, server.refusedConnectionCount());
    EXPECT_EQ(200, ownersRequest(port));
}

} // namespace
