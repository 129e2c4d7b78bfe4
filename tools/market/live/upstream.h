// Requests to today's public sources: many GETs at once with a bounded number in flight, a
// time-out on each, and the answer's status, headers and body handed back whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace live {

struct UpstreamRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct UpstreamReply {
    bool arrived = false; // an HTTP answer came back complete
    bool timedOut = false; // nothing, or not all, within the time-out
    bool tooLarge = false; // broken off at the size limit
    bool redirectLoop = false; // more redirects than a source ever sends
    std::string redirectRefused; // the target of a redirect not followed (another host, not https)
    int status = 0;
    std::string body;
    std::string contentType;
    std::string retryAfter; // the Retry-After header as sent
    std::vector<std::string> setCookies; // "name=value" of every Set-Cookie
};

class IUpstreamClient {
public:
    virtual ~IUpstreamClient() = default;
    // Answers in request order; at most `inFlight` requests run at the same time.
    virtual std::vector<UpstreamReply> getAll(
        const std::vector<UpstreamRequest>& requests, int inFlight, int timeoutMs)
        = 0;
    // Requests sent so far.
    int requestCount() const { return requests_.load(); }

protected:
    std::atomic<int> requests_ { 0 };
};

// Over QtNetwork, in the calling thread (each call has its own network access manager and event
// loop, so any thread may call). https for every host but this machine's.
class QtUpstreamClient : public IUpstreamClient {
public:
    QtUpstreamClient();
    std::vector<UpstreamReply> getAll(
        const std::vector<UpstreamRequest>& requests, int inFlight, int timeoutMs) override;

    // A body larger than this is broken off: no answer of these sources comes near it.
    static constexpr int64_t kMaxBodyBytes = 16 * 1024 * 1024;
    // Redirects followed for one request; one more is a loop.
    static constexpr int kMaxRedirects = 3;
};

// Whether a redirect from `from` to `to` may be followed: to the same host (and port) over
// https, or, for a host on this machine (the tests' fakes), to the same host, port and scheme.
// A source's answers never move elsewhere; following one would hand the request's cookies and
// keys to whoever sent the redirect.
bool isAllowedRedirect(const std::string& from, const std::string& to);

// "https://" + host, or "http://" for a host on this machine (the tests' fakes).
std::string upstreamBaseUrl(const std::string& host);
// Percent-encodes a query value ("^" and "=" of index and currency symbols too).
std::string encodeUpstreamValue(const std::string& text);

} // namespace live
