#include "tools/market/peer_user.h"

#include "base/file_handle.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The other end's socket, seen from its own side: its address and port are "local" there.
// -1 when the kernel cannot be asked or has no such socket.
long userFromSocketTable(const sockaddr_in& here, const sockaddr_in& there)
{
    File netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!netlink.isOpen())
        return -1;
    // The kernel always answers (the socket or an error); the time-out only guards the wait.
    timeval guard { 1, 0 };
    ::setsockopt(netlink.fd(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = there.sin_port;
    message.request.id.idiag_dport = here.sin_port;
    message.request.id.idiag_src[0] = there.sin_addr.s_addr;
    message.request.id.idiag_dst[0] = here.sin_addr.s_addr;
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink.fd(), &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel),
            sizeof kernel)
        != static_cast<ssize_t>(sizeof message))
        return -1;
    alignas(nlmsghdr) char answer[8192];
    const ssize_t got = ::recv(netlink.fd(), answer, sizeof answer, 0);
    if (got <= 0)
        return -1;
    int left = static_cast<int>(got);
    for (auto* h = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
        // An error answer ("no such socket", or no TCP module behind the interface) is no user.
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            return -1;
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        if (found->id.idiag_sport != there.sin_port || found->id.idiag_src[0] != there.sin_addr.s_addr)
            return -1;
        return static_cast<long>(found->idiag_uid);
    }
    return -1;
}

// The same from /proc/net/tcp, where an address is the raw 32-bit value in hex and a port is in
// host order: "0100007F:B9A4".
long userFromProcTable(const sockaddr_in& here, const sockaddr_in& there)
{
    auto text = [](const sockaddr_in& a) {
        char out[16];
        std::snprintf(out, sizeof out, "%08X:%04X", static_cast<unsigned>(a.sin_addr.s_addr),
            static_cast<unsigned>(ntohs(a.sin_port)));
        return std::string(out);
    };
    const std::string local = text(there);
    const std::string remote = text(here);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, localAddress, remoteAddress, state, queues, timer, retransmits;
        long uid = -1;
        if (!(fields >> slot >> localAddress >> remoteAddress >> state >> queues >> timer >> retransmits
                >> uid))
            continue;
        if (localAddress == local && remoteAddress == remote)
            return uid;
    }
    return -1;
}

} // namespace

long loopbackPeerUser(int socket)
{
    sockaddr_in here {};
    sockaddr_in there {};
    socklen_t length = sizeof here;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&here), &length) != 0 || here.sin_family != AF_INET)
        return -1;
    length = sizeof there;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&there), &length) != 0
        || there.sin_family != AF_INET)
        return -1;
    // The table is read whole only when the kernel could not name the one socket: where it
    // cannot be asked (no NETLINK_SOCK_DIAG, or no TCP module behind it, which also answers "no
    // such socket"), or when the other end has just closed.
    const long user = userFromSocketTable(here, there);
    return user >= 0 ? user : userFromProcTable(here, there);
}
