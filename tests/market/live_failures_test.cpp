// The live mode when today's sources fail: a table of misbehaviours of the fake upstream, each
// ending in the right outcome without a hang and with the stored quotes untouched; and the
// politeness rules (budget, Retry-After, back-off with jitter, breaker) on their own.
#include "live_fixture.h"
#include "market/web_quote_service.h"
#include "tools/market/live/source_gate.h"

#include <gtest/gtest.h>

namespace {

using Hook = FakeUpstream::Hook;

// Answers every request to a path starting with one of `prefixes` with the status and body.
Hook answerWith(std::vector<std::string> prefixes, int status, std::string type, std::string body,
    std::string retryAfter = {}, int sleepMs = 0)
{
    // Captures by copy, because the hook is called long after the arguments of this function are
    // gone.
    return [=](const httplib::Request& req, httplib::Response& res) {
        bool match = false;
        for (const std::string& p : prefixes)
            match = match || req.path.rfind(p, 0) == 0;
        // Returning false passes the request on to the fake's usual answers. A case that breaks
        // only "/v7/" thus still gets good v8 charts.
        if (!match)
            return false;
        // Sleeps before anything is sent, so the client sees a connection that was accepted but
        // stays silent, and its time-out has to end the wait.
        if (sleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        res.status = status;
        if (!retryAfter.empty())
            res.set_header("Retry-After", retryAfter);
        res.set_content(body, type.c_str());
        return true;
    };
}

// Redirects every request to a path starting with one of `prefixes` to where `target` says.
Hook redirectTo(std::vector<std::string> prefixes, std::function<std::string(const httplib::Request&)> target)
{
    // The target is worked out for each request, which lets one case send a path back to itself
    // and another send every path to a fixed address.
    return [=](const httplib::Request& req, httplib::Response& res) {
        for (const std::string& p : prefixes)
            if (req.path.rfind(p, 0) == 0) {
                res.set_redirect(target(req), 302);
                return true;
            }
        return false;
    };
}

struct FailureCase {
    const char* name;
    Hook hook;
    std::vector<std::string> symbols;
    bool updates; // the Update succeeds
    // Compared as a prefix only, because the service may add more after it, such as how long the
    // source will not be asked again.
    const char* error; // the start of the error text when it does not
};

TEST_F(LiveService, FailuresOfTheSources)
{
    // A prefix short enough to match the v1, v7 and v8 paths alike, so these cases leave no
    // working way round.
    const std::string yahoo = "/v";
    const FailureCase cases[] = {
        { "401 crumb, then v8 alone",
            answerWith({ "/v7/" }, 401, "application/json",
                FakeUpstream::sample("yahoo-v7-quote-401-invalid-crumb.json")),
            { "AAPL" }, true, "" },
        { "429 with Retry-After", answerWith({ yahoo }, 429, "text/plain", "Too Many Requests", "120"),
            { "AAPL" }, false, "Live market data unavailable: Yahoo v8 chart: rate-limited (HTTP 429)" },
        { "stall past the time-out", answerWith({ yahoo }, 200, "application/json", "{}", "", 2500),
            { "AAPL" }, false, "Live market data unavailable: Yahoo v8 chart: no answer in time" },
        { "HTML challenge page with status 200",
            answerWith({ "/" }, 200, "text/html",
                "<!DOCTYPE html><html><body><p>Please verify you are a human</p></body></html>"),
            { "AAPL" }, false,
            "Live market data unavailable: Yahoo v8 chart: blocked (an HTML page instead of data)" },
        { "truncated JSON",
            answerWith({ "/v7/", "/v8/" }, 200, "application/json", R"({"chart":{"result":[{"meta":{"sym)"),
            { "AAPL" }, false, "Live market data unavailable: Yahoo v8 chart: unreadable answer (HTTP 200)" },
        { "503 without Retry-After", answerWith({ yahoo }, 503, "text/plain", "Service Unavailable"),
            { "AAPL" }, false, "Live market data unavailable: Yahoo v8 chart: server error (HTTP 503)" },
        { "answer over the size limit",
            answerWith({ yahoo }, 200, "application/json",
                "{\"pad\":\"" + std::string(live::QtUpstreamClient::kMaxBodyBytes + 1024, 'x') + "\"}"),
            { "AAPL" }, false,
            "Live market data unavailable: Yahoo v8 chart: answer over the size limit of 16 MB" },
        { "redirect loop", redirectTo({ yahoo }, [](const httplib::Request& req) { return req.path; }),
            { "AAPL" }, false, "Live market data unavailable: Yahoo v8 chart: a redirect loop" },
        { "redirect to another host",
            redirectTo(
                { yahoo }, [](const httplib::Request&) { return std::string("http://localhost:9/x"); }),
            { "AAPL" }, false,
            "Live market data unavailable: Yahoo v8 chart: a redirect away from the source, not followed "
            "(http://localhost:9/x)" },
        { "empty result: unknown symbols",
            answerWith(
                { "/v7/" }, 200, "application/json", R"({"quoteResponse":{"result":[],"error":null}})"),
            { "NOSUCH", "ALSONOT" }, true, "" },
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service for each case: no cache, no back-off, no cool-down from the last one.
        startService(backend->settings());
        upstream.setHook(c.hook);
        upstream.resetCounts();
        Portfolio p(c.symbols);
        WebQuoteService service(settings);
        // Returns 0 when the quotes were updated and 1 when the update failed.
        const int result = p.db.updateQuotes(p.conn, service);
        if (!c.updates) {
            EXPECT_EQ(1, result);
            EXPECT_EQ(0u, service.errorText().rfind(c.error, 0)) << service.errorText();
            // Compares the whole database file byte for byte with its state before the update, so
            // a write to any table would show, not just one to the quotes.
            EXPECT_EQ(p.before, readFileBytes(p.db.path())) << "stored quotes untouched";
            // A failed update must not tell listeners of a change, and the market time keeps the
            // value it had before.
            EXPECT_TRUE(p.listener.events.empty());
            std::string time;
            p.db.getMarketTime(p.conn, time);
            EXPECT_EQ("old time", time);
            continue;
        }
        ASSERT_EQ(0, result) << service.errorText();
        const BVStockHoldingItem& first = p.position(0);
        // Two cases succeed: AAPL, where v8 stands in for the refused v7, and the unknown symbols,
        // where v7 answers with an empty list.
        if (c.symbols[0] == "AAPL") {
            EXPECT_EQ("244.87", first.quote->lastTrade) << "from v8";
            EXPECT_EQ("N/A", first.quote->bid) << "v8 has no bid";
            // The first crumb opens the session and the second replaces it after the 401. A third
            // would mean that the service keeps on trying against a source that refuses it.
            EXPECT_EQ(2, upstream.requestsTo("/v1/test/getcrumb")) << "one fresh crumb after the first 401";
        } else {
            // An unknown symbol is no failure of the source: the update succeeds and the fields of
            // the quote read N/A.
            EXPECT_EQ("N/A", first.quote->exchange);
            EXPECT_EQ("N/A", first.quote->lastTrade);
        }
    }
    upstream.setHook({});
}

TEST_F(LiveService, RefusedSessionRestsV7AndRetryAfterIsHonoured)
{
    upstream.setHook(answerWith({ "/v7/" }, 401, "application/json", "{}"));
    Portfolio p({ "AAPL" });
    WebQuoteService service(settings);
    ASSERT_EQ(0, p.db.updateQuotes(p.conn, service)) << service.errorText();
    // Noted after the first update, which did ask v7, so that any later request to it shows as a
    // higher count.
    const int v7 = upstream.requestsTo("/v7/");
    // Steps just past the time for which a quote is kept while the market is closed. Otherwise the
    // second update could be answered from the cache, and an unchanged v7 count would prove
    // nothing.
    now += live::LiveBackend::kClosedQuoteSeconds + 1;
    ASSERT_EQ(0, p.db.updateQuotes(p.conn, service)) << service.errorText();
    EXPECT_EQ(v7, upstream.requestsTo("/v7/")) << "v7 rests during its cool-down";
    EXPECT_LT(2, upstream.requestsTo("/v8/"));

    // Rate-limited with Retry-After: nobody is asked until the time has passed.
    upstream.setHook(answerWith({ "/v" }, 429, "text/plain", "slow down", "120"));
    now += live::LiveBackend::kClosedQuoteSeconds + 1;
    EXPECT_EQ(1, p.db.updateQuotes(p.conn, service));
    // From here on the source would answer normally, so a further failure can only come from the
    // service's own pause.
    upstream.setHook({});
    const int asked = upstream.requestCount();
    // Half of the 120 seconds has passed, which is why the message below names 60 s as the rest.
    now += 60;
    EXPECT_EQ(1, p.db.updateQuotes(p.conn, service));
    EXPECT_EQ(
        "Live market data unavailable: Yahoo v8 chart: rate-limited (HTTP 429); not asked again for 60 s",
        service.errorText());
    EXPECT_EQ(asked, upstream.requestCount());
    // 60 and 61 seconds make 121, one past the Retry-After of 120, and the update works again.
    now += 61;
    EXPECT_EQ(0, p.db.updateQuotes(p.conn, service)) << service.errorText();
}

// ---------------------------------------------------------------- politeness on its own

struct GateClock {
    // The gate reads this value through a lambda that refers to it, so a test moves time by adding
    // to it and never has to sleep. The clock must be declared before its gate and outlive it.
    int64_t ms = 1000000;
};

TEST(SourceGate, BudgetPerMinute)
{
    GateClock clock;
    // The threshold of 100 keeps the breaker out of this test, so a refusal here can only come
    // from the budget.
    live::SourceGate gate(
        "test",
        { .requestsPerMinute = 5,
            .breakerThreshold = 100,
            .breakerOpenSeconds = 60,
            .backoffBaseMs = 1000,
            .backoffMaxMs = 60000 },
        [&] { return clock.ms; }, [] { return 0.0; });
    live::Failure why = live::Failure::None;
    EXPECT_TRUE(gate.admit(4, why));
    // Four of five are used, so two more do not fit. The group is refused as a whole and uses up
    // nothing: the single request after it still gets the fifth place.
    EXPECT_FALSE(gate.admit(2, why));
    EXPECT_EQ(live::Failure::BudgetSpent, why);
    EXPECT_TRUE(gate.admit(1, why));
    clock.ms += 60001;
    EXPECT_TRUE(gate.admit(5, why)) << "the budget refills after a minute";
}

TEST(SourceGate, BackOffAndBreaker)
{
    GateClock clock;
    // The gate's random source reads this variable by reference, so a value set later in the test
    // applies from the next failure on.
    double jitter = 0.0;
    live::SourceGate gate(
        "test",
        { .requestsPerMinute = 1000,
            .breakerThreshold = 3,
            .breakerOpenSeconds = 120,
            .backoffBaseMs = 1000,
            .backoffMaxMs = 8000 },
        [&] { return clock.ms; }, [&] { return jitter; });
    live::Failure why = live::Failure::None;
    struct Step {
        live::Failure failure;
        // In seconds; -1 stands for an answer without a Retry-After, the same value that
        // retryAfterSeconds gives for an empty header.
        int retryAfter;
        int64_t pausedMs;
    };
    // Exponential with jitter in [0.5, 1) of the ceiling: 1 s, 2 s, then the breaker opens.
    const Step steps[] = {
        { live::Failure::ServerError, -1, 500 },
        { live::Failure::RateLimited, 7, 7000 },
    };
    for (const Step& s : steps) {
        gate.recordFailure(s.failure, s.retryAfter);
        EXPECT_EQ(s.pausedMs, gate.pausedForMs());
        EXPECT_FALSE(gate.admit(1, why));
        EXPECT_EQ(live::Failure::Paused, why);
        // Moves on by exactly the pause, so the gate must open at the end of it and not a
        // millisecond later.
        clock.ms += s.pausedMs;
        // Being admitted does not count as a success. The run of failures goes on, which makes the
        // next one the third.
        EXPECT_TRUE(gate.admit(1, why));
    }
    jitter = 0.99;
    gate.recordFailure(live::Failure::Blocked);
    // The breaker's pause is its full 120 s, with no jitter and well above the back-off maximum of
    // 8000 ms.
    EXPECT_EQ(120000, gate.pausedForMs()) << "third failure in a row opens the breaker";
    clock.ms += 120000;
    EXPECT_TRUE(gate.admit(1, why)) << "half open: one trial";
    // After a trial one failure is enough to open the breaker again; it does not take three new
    // ones.
    gate.recordFailure(live::Failure::NoConnection);
    EXPECT_EQ(120000, gate.pausedForMs()) << "a failed trial opens it again";
    clock.ms += 120000;
    gate.recordSuccess();
    gate.recordFailure(live::Failure::ServerError);
    // The back-off starts again at the ceiling of 1000 ms, and jitter 0.99 gives 1000 * (0.5 +
    // 0.99 / 2) = 995.
    EXPECT_EQ(995, gate.pausedForMs()) << "a success resets the breaker and the back-off";
}

TEST(SourceGate, JudgingAnswers)
{
    struct Case {
        const char* name;
        live::UpstreamReply reply;
        live::Failure failure;
    };
    // Builds a reply that did arrive. The time-out and the refused connection below start from a
    // default reply instead.
    auto reply = [](int status, const char* type, const char* body) {
        live::UpstreamReply r;
        r.arrived = true;
        r.status = status;
        r.contentType = type;
        r.body = body;
        return r;
    };
    live::UpstreamReply stalled;
    stalled.timedOut = true;
    // The status is judged before the page: HTML with 502 is a server error and with 404 a bad
    // answer, while with 200 it means blocked. The body counts too, as a page can come under a
    // JSON type and after white space. A 404 with JSON is a proper answer about an unknown symbol,
    // so it must not count against the source.
    const Case cases[] = {
        { "JSON", reply(200, "application/json", "{}"), live::Failure::None },
        { "HTML page with 200", reply(200, "text/html", "<html></html>"), live::Failure::Blocked },
        { "HTML body under a JSON type", reply(200, "application/json", "\n <!DOCTYPE html>"),
            live::Failure::Blocked },
        { "429", reply(429, "text/plain", "Too Many Requests"), live::Failure::RateLimited },
        { "502", reply(502, "text/html", "<html>"), live::Failure::ServerError },
        { "401", reply(401, "application/json", "{}"), live::Failure::Unauthorized },
        { "403", reply(403, "text/html", "<html>"), live::Failure::Blocked },
        { "404 with JSON: no such symbol", reply(404, "application/json", "{\"chart\":{}}"),
            live::Failure::None },
        { "404 page", reply(404, "text/html", "<html>"), live::Failure::BadAnswer },
        { "time-out", stalled, live::Failure::TimedOut },
        { "refused", live::UpstreamReply(), live::Failure::NoConnection },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.failure, live::judgeReply(c.reply)) << c.name;

    EXPECT_EQ(120, live::retryAfterSeconds("120", 0));
    EXPECT_EQ(-1, live::retryAfterSeconds("", 0));
    EXPECT_EQ(-1, live::retryAfterSeconds("soon", 0));
    // The date form is turned into the seconds left from the given time, here the 30 seconds after
    // 22:00:00.
    EXPECT_EQ(30, live::retryAfterSeconds("Fri, 14 Feb 2025 22:00:30 GMT", kFridayEvening));
    // A date already past gives 0 and not a negative number, which could be mistaken for the -1 of
    // a missing or unreadable header.
    EXPECT_EQ(0, live::retryAfterSeconds("Fri, 14 Feb 2025 21:00:00 GMT", kFridayEvening)) << "a past date";
}

// A redirect is followed only where the request was going: a source never sends its answers
// elsewhere, and following one would hand the request's cookie or key to another host.
TEST(Upstream, RedirectsStayWithTheSource)
{
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    // Scheme, host and port must all agree. The host is compared without regard to case, and port
    // 443 written out equals the https default. A host name inside the query does not count, and
    // localhost is not taken for 127.0.0.1.
    const Case cases[] = {
        { "https://query1.finance.yahoo.com/v8/a", "https://query1.finance.yahoo.com/v8/b", true },
        { "https://query1.finance.yahoo.com/v8/a", "https://QUERY1.finance.yahoo.com:443/b", true },
        { "https://query1.finance.yahoo.com/v8/a", "http://query1.finance.yahoo.com/v8/b", false },
        { "https://query1.finance.yahoo.com/v8/a", "https://query2.finance.yahoo.com/v8/a", false },
        { "https://query1.finance.yahoo.com/v8/a", "https://query1.finance.yahoo.com:8443/v8/a", false },
        { "https://query1.finance.yahoo.com/v8/a", "https://evil.example/?u=query1.finance.yahoo.com",
            false },
        { "http://127.0.0.1:4000/a", "http://127.0.0.1:4000/b", true },
        { "http://127.0.0.1:4000/a", "http://127.0.0.1:4001/b", false },
        { "http://127.0.0.1:4000/a", "http://localhost:4000/b", false },
        { "http://127.0.0.1:4000/a", "https://127.0.0.1:4000/b", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, live::isAllowedRedirect(c.from, c.to)) << c.from << " -> " << c.to;
}

TEST(Upstream, RedirectsLoopsAndOversizedAnswersAreNamed)
{
    // Two servers on different ports, so a redirect from one to the other leaves the source
    // although both run on this machine.
    FakeUpstream source;
    FakeUpstream elsewhere;
    // /ping and /pong send the client back to a place it has already asked. /chain grows by one
    // letter each time and never repeats, so only the limit on the number of redirects can end it.
    source.setHook([&](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/here")
            res.set_redirect("/v1/finance/search?q=AAPL", 302);
        else if (req.path == "/away")
            res.set_redirect("http://" + elsewhere.host() + "/v1/finance/search?q=AAPL", 302);
        else if (req.path == "/ping")
            res.set_redirect("/pong", 302);
        else if (req.path == "/pong")
            res.set_redirect("/ping", 302);
        else if (req.path.rfind("/chain", 0) == 0)
            res.set_redirect(req.path + "x", 302);
        else if (req.path == "/huge")
            res.set_content(std::string(live::QtUpstreamClient::kMaxBodyBytes + 1, 'x'), "application/json");
        else
            return false;
        return true;
    });
    live::QtUpstreamClient client;
    std::vector<live::UpstreamRequest> requests;
    // The replies are read by index below, so this order must match those checks.
    for (const char* path : { "/here", "/away", "/ping", "/huge", "/chain" })
        requests.push_back({ "http://" + source.host() + path, {} });
    const std::vector<live::UpstreamReply> replies = client.getAll(requests, 2, 5000);
    // A redirect within the same host is followed, and the reply is that of the final place, with
    // status 200 and not 302.
    EXPECT_EQ(live::Failure::None, live::judgeReply(replies[0]));
    EXPECT_EQ(200, replies[0].status);
    EXPECT_EQ(live::Failure::RedirectRefused, live::judgeReply(replies[1]));
    EXPECT_EQ(0, elsewhere.requestCount()) << "the other host is never asked";
    EXPECT_EQ(live::Failure::RedirectLoop, live::judgeReply(replies[2]))
        << replies[2].status << " " << replies[2].arrived << " " << replies[2].body.size();
    // The prefix "/p" covers both /ping and /pong, each asked once.
    EXPECT_EQ(2, source.requestsTo("/p")) << "a place already asked is not asked again";
    // The body is a single byte over the limit, so the edge itself is tested.
    EXPECT_EQ(live::Failure::TooLarge, live::judgeReply(replies[3]))
        << replies[3].status << " " << replies[3].arrived << " " << replies[3].body.size();
    // /chain, /chainx, /chainxx, /chainxxx: the fourth redirect is one too many.
    EXPECT_EQ(live::Failure::RedirectLoop, live::judgeReply(replies[4])) << replies[4].status;
    // The prefix also matches the longer paths, so the count is the first request plus one for
    // each redirect that was followed.
    EXPECT_EQ(live::QtUpstreamClient::kMaxRedirects + 1, source.requestsTo("/chain"));
}

} // namespace
