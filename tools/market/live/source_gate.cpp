/*
 * Judges the answers of a source and decides whether that source may be asked again now.
 * judgeReply turns an answer into a Failure and failureText puts it into words; the caller reports
 * the outcome to a SourceGate through recordSuccess or recordFailure, and asks admit before the
 * next request. The gate's methods share the request times, the failure counters and the end of
 * the pause under one mutex, which is not recursive, so they must not call each other while
 * holding it.
 */
#include "tools/market/live/source_gate.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cctype>
#include <random>

namespace live {

namespace {

    bool looksLikeHtml(const UpstreamReply& r)
    {
        if (r.contentType.find("html") != std::string::npos)
            return true;
        // Catches a page that arrives under another content type: after white space, a body
        // starting with "<" is taken for markup.
        size_t start = r.body.find_first_not_of(" \t\r\n");
        return start != std::string::npos && r.body[start] == '<';
    }

    // Looks at the first character only; whether the body really parses is found out by the
    // parsers later.
    bool looksLikeJson(const std::string& body)
    {
        size_t start = body.find_first_not_of(" \t\r\n");
        return start != std::string::npos && (body[start] == '{' || body[start] == '[');
    }

} // namespace

// The first match wins, so the order carries meaning: transport problems come before the status,
// and particular statuses before the general range test.
Failure judgeReply(const UpstreamReply& r)
{
    // Named for what they are: each of these also leaves the answer incomplete.
    if (r.tooLarge)
        return Failure::TooLarge;
    if (r.redirectLoop)
        return Failure::RedirectLoop;
    if (!r.redirectRefused.empty())
        return Failure::RedirectRefused;
    if (!r.arrived)
        return r.timedOut ? Failure::TimedOut : Failure::NoConnection;
    if (r.status == 429)
        return Failure::RateLimited;
    if (r.status >= 500)
        return Failure::ServerError;
    if (r.status == 401)
        return Failure::Unauthorized;
    if (r.status == 403)
        return Failure::Blocked;
    // Must stand before the range test, which would make each 404 a BadAnswer. The parser then
    // reads the source's own message from the body.
    if (r.status == 404 && looksLikeJson(r.body))
        return Failure::None;
    if (r.status < 200 || r.status > 299)
        return Failure::BadAnswer;
    if (looksLikeHtml(r))
        return Failure::Blocked;
    return Failure::None;
}

std::string failureText(Failure failure, const UpstreamReply* reply)
{
    // A status of 0, or no reply at all, adds nothing, so the text does not claim an HTTP answer
    // that never came.
    const std::string status = reply && reply->status ? " (HTTP " + std::to_string(reply->status) + ")" : "";
    switch (failure) {
    case Failure::None:
        return "no failure";
    case Failure::NoConnection:
        return "no connection";
    case Failure::TimedOut:
        return "no answer in time";
    case Failure::RateLimited:
        return "rate-limited" + status;
    case Failure::Blocked:
        return reply && reply->status == 403 ? "blocked" + status : "blocked (an HTML page instead of data)";
    case Failure::ServerError:
        return "server error" + status;
    case Failure::Unauthorized:
        return "session refused" + status;
    case Failure::BadAnswer:
        return "unreadable answer" + status;
    case Failure::BudgetSpent:
        return "request budget spent, try again in a minute";
    case Failure::Paused:
        return "paused after failures, try again later";
    case Failure::TooLarge:
        return "answer over the size limit of "
            + std::to_string(QtUpstreamClient::kMaxBodyBytes / (1024 * 1024)) + " MB";
    case Failure::RedirectLoop:
        return "a redirect loop";
    case Failure::RedirectRefused:
        return "a redirect away from the source, not followed"
            + (reply && !reply->redirectRefused.empty() ? " (" + reply->redirectRefused.substr(0, 200) + ")"
                                                        : std::string());
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new Failure lacks its text.
    return "failed";
}

int retryAfterSeconds(const std::string& value, int64_t nowSeconds)
{
    if (value.empty())
        return -1;
    if (std::all_of(
            value.begin(), value.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // Eight digits or more are answered with one day, which also keeps stoi from throwing on a
        // number too large for int.
        if (value.size() > 7)
            return 86400;
        return std::stoi(value);
    }
    // An HTTP date: "Wed, 21 Oct 2015 07:28:00 GMT".
    QDateTime when = QLocale::c().toDateTime(
        QString::fromStdString(value), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!when.isValid())
        return -1;
    // The text was read as local time. This keeps the clock reading and only changes the zone it
    // belongs to, which makes it the GMT instant that the header means.
    when.setTimeZone(QTimeZone::utc());
    int64_t delta = when.toSecsSinceEpoch() - nowSeconds;
    // A date already past gives 0, not a negative number, since -1 stands for "no usable value"; a
    // far one is held to a day.
    return static_cast<int>(std::clamp<int64_t>(delta, 0, 86400));
}

SourceGate::SourceGate(
    std::string name, GatePolicy policy, std::function<int64_t()> clockMs, std::function<double()> jitter)
    : name_(std::move(name))
    , policy_(policy)
    , clockMs_(std::move(clockMs))
    , jitter_(std::move(jitter))
{
    if (!jitter_) {
        // The engine is held by a shared pointer, so copies of the function continue one random
        // sequence instead of each repeating it.
        auto engine = std::make_shared<std::mt19937>(std::random_device {}());
        jitter_ = [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); };
    }
}

// All or nothing: a batch is admitted whole or not at all, and a refusal takes nothing from the
// budget. The pause is tested first, so its reason is given even when the budget is spent too.
bool SourceGate::admit(int count, Failure& reason)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clockMs_();
    if (now < pausedUntil_) {
        reason = Failure::Paused;
        return false;
    }
    // After the pause of an open breaker, one trial goes through (half open); its outcome
    // closes the breaker or opens it again.
    while (!sent_.empty() && sent_.front() <= now - 60000)
        sent_.pop_front();
    // With a budget of 120 and 118 requests in the last 60 seconds, a count of 2 passes and a
    // count of 3 is refused.
    if (static_cast<int>(sent_.size()) + count > policy_.requestsPerMinute) {
        reason = Failure::BudgetSpent;
        return false;
    }
    for (int i = 0; i < count; ++i)
        sent_.push_back(now);
    reason = Failure::None;
    return true;
}

// Leaves a running pause as it is, so the late success of a request sent earlier does not cut it
// short.
void SourceGate::recordSuccess()
{
    std::lock_guard lock(mutex_);
    consecutiveFailures_ = 0;
    backoffSteps_ = 0;
    breakerOpen_ = false;
}

void SourceGate::recordFailure(Failure failure, int retryAfter, const std::string& text)
{
    std::lock_guard lock(mutex_);
    const int64_t now = clockMs_();
    lastFailure_ = text.empty() ? failureText(failure) : text;
    ++consecutiveFailures_;
    int64_t pause = 0;
    if (failure == Failure::RateLimited || failure == Failure::ServerError) {
        // A Retry-After of 0 is a real answer and adds no pause; only a negative value means that
        // none was given.
        if (retryAfter >= 0) {
            pause = static_cast<int64_t>(retryAfter) * 1000;
        } else {
            // Exponential with full jitter: base * 2^steps, scaled by a random factor in [0.5, 1).
            int64_t ceiling = std::min<int64_t>(
                policy_.backoffMaxMs, int64_t(policy_.backoffBaseMs) << std::min(backoffSteps_, 16));
            // With the default policy the first back-off lies between 1 and 2 seconds and the
            // fourth between 8 and 16; from the ninth on the ceiling is 300 seconds, as 2000 * 256
            // exceeds it. The shift is held to 16 to stay within 64 bits.
            pause = static_cast<int64_t>(ceiling * (0.5 + 0.5 * jitter_()));
        }
        ++backoffSteps_;
    }
    if (consecutiveFailures_ >= policy_.breakerThreshold) {
        breakerOpen_ = true;
        pause = std::max<int64_t>(pause, int64_t(policy_.breakerOpenSeconds) * 1000);
        // With a threshold of 5 the count goes back to 4, so one more failure reaches 5 again,
        // while a success starts from 0.
        consecutiveFailures_ = policy_.breakerThreshold - 1; // a failed trial opens it again
    }
    // A new failure can lengthen a pause but not shorten it, as when several requests under way
    // fail one after another.
    pausedUntil_ = std::max(pausedUntil_, now + pause);
}

std::string SourceGate::pauseText() const
{
    std::lock_guard lock(mutex_);
    const int64_t left = std::max<int64_t>(0, pausedUntil_ - clockMs_());
    const std::string base = lastFailure_.empty() ? failureText(Failure::Paused) : lastFailure_;
    // Rounded up, so 1200 ms left reads as 2 s and a pause still running does not read as 0 s.
    return base + "; not asked again for " + std::to_string((left + 999) / 1000) + " s";
}

int64_t SourceGate::pausedForMs() const
{
    std::lock_guard lock(mutex_);
    return std::max<int64_t>(0, pausedUntil_ - clockMs_());
}

} // namespace live
