// Politeness towards one source: a request budget per minute, back-off after 429 and 5xx
// (Retry-After honoured, otherwise exponential with jitter), and a circuit breaker that stops
// asking a source that keeps failing. Also the judgement of an answer: a 200 that is an HTML
// page is a failure, not data.
#pragma once

#include "tools/market/live/upstream.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace live {

enum class Failure {
    None,
    NoConnection,
    TimedOut,
    RateLimited, // 429
    Blocked, // 403, or an HTML page (a challenge or error page) where data was expected
    ServerError, // 5xx
    Unauthorized, // 401
    BadAnswer, // another status, or a body that is not the expected document
    BudgetSpent, // our own budget for the source is used up
    Paused, // the breaker is open or a back-off is running
    TooLarge, // the answer grew past the size limit
    RedirectLoop, // redirected more often than a source ever is
    RedirectRefused, // redirected to another host, or away from https
};

// The failure an answer stands for; None for a usable answer (2xx with a non-HTML body, or a
// 404 whose body is JSON: the source's own "no such symbol").
Failure judgeReply(const UpstreamReply& reply);
// "rate-limited (HTTP 429)", "blocked (an HTML page instead of data)", "no connection", ...
std::string failureText(Failure failure, const UpstreamReply* reply = nullptr);
// Seconds from a Retry-After value (delta seconds or an HTTP date); -1 when absent or unreadable.
int retryAfterSeconds(const std::string& value, int64_t nowSeconds);

struct GatePolicy {
    int requestsPerMinute = 120;
    int breakerThreshold = 5; // consecutive failures that open the breaker
    int breakerOpenSeconds = 120;
    int backoffBaseMs = 2000;
    int backoffMaxMs = 300000;
};

class SourceGate {
public:
    // `clockMs` gives milliseconds of a monotonic or wall clock; `jitter` a value in [0, 1).
    SourceGate(std::string name, GatePolicy policy, std::function<int64_t()> clockMs,
        std::function<double()> jitter = {});

    const std::string& name() const { return name_; }
    // Takes `count` requests from the budget when the source may be asked now; otherwise false
    // and the reason.
    bool admit(int count, Failure& reason);
    void recordSuccess();
    // `text` says what went wrong ("rate-limited (HTTP 429)"); empty: the failure's own text.
    void recordFailure(Failure failure, int retryAfterSeconds = -1, const std::string& text = {});
    // Why the source is not asked now: the last failure and how long the pause lasts.
    std::string pauseText() const;
    // Milliseconds until the source may be asked again (0 when it may be asked now).
    int64_t pausedForMs() const;

private:
    std::string name_;
    GatePolicy policy_;
    std::function<int64_t()> clockMs_;
    std::function<double()> jitter_;
    mutable std::mutex mutex_;
    std::deque<int64_t> sent_; // times of the requests of the last minute
    int consecutiveFailures_ = 0;
    int backoffSteps_ = 0;
    int64_t pausedUntil_ = 0;
    bool breakerOpen_ = false;
    std::string lastFailure_;
};

} // namespace live
