// A fake of today's public sources on 127.0.0.1, on its own threads: it serves the recorded
// answers of ../shared/live-samples/ (v7 quote batches merged from the per-symbol recordings,
// v8 charts, v1 search, the cookie and the crumb) plus small fixtures, and can be told to
// misbehave per request.
#pragma once

#include <httplib.h>

#include <QFile>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Answers HTTP requests on a loopback port from a thread of its own, so a test can point a client
// at it and block while it waits. One catch-all GET handler counts the request, waits if told to,
// offers it to the test's hook and then chooses an answer by path. Access follows a chain: the
// root page sets a cookie, the cookie earns the crumb, and the crumb opens the quotes. Tests steer
// it through the hook, the delay, the crumb and their own charts while it runs.
class FakeUpstream {
public:
    // Returns true when it answered the request itself.
    using Hook = std::function<bool(const httplib::Request&, httplib::Response&)>;

    FakeUpstream()
    {
        // The handler is in place and the port known before the thread starts. The constructor
        // returns only once the server runs, so a test may ask for the port or destroy the object
        // at once.
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeUpstream()
    {
        // stop() makes listen_after_bind return, which ends the thread; without the join,
        // destroying a thread that is still joinable would terminate the program.
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    static std::string sample(const std::string& name)
    {
        // A missing recording gives an empty string, not an error. The callers build on this:
        // samplesPresent tests for it, a chart turns into a 404 and a quote batch leaves the
        // symbol out.
        QFile file(QString::fromStdString(std::string(BOURSELLE_LIVE_SAMPLES_DIR) + "/" + name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().toStdString();
    }
    static bool samplesPresent() { return !sample("yahoo-v7-quote-QQQ-etf.json").empty(); }

    int requestCount() const { return requests_.load(); }
    int requestsTo(const std::string& pathPart) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        // Matches any part of the path. The query string is not part of it, so symbols or a crumb
        // passed as parameters cannot be counted this way.
        for (const std::string& p : paths_)
            n += p.find(pathPart) != std::string::npos;
        return n;
    }
    void resetCounts()
    {
        std::lock_guard lock(mutex_);
        paths_.clear();
        requests_ = 0;
    }

    void setHook(Hook hook)
    {
        // Takes effect with the next request that copies the hook; one already past that point
        // finishes with the old hook.
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }
    // Every answer waits this long first.
    std::atomic<int> delayMs { 0 };
    // Both handed out and checked, so changing it makes a crumb fetched earlier invalid and the
    // next quote request gets a 401. It is not under the mutex: change it only while no request is
    // being answered.
    std::string crumb = "fakeCrumb7";
    // v8 answers by symbol, beside the recorded ones.
    void setChart(const std::string& symbol, const std::string& body)
    {
        // A body set here wins over a recording for the same symbol. An empty one counts as not
        // set.
        std::lock_guard lock(mutex_);
        charts_[symbol] = body;
    }

private:
    void answer(const httplib::Request& req, httplib::Response& res)
    {
        // Counted before the delay and the hook, so requests that the hook answers are included.
        ++requests_;
        Hook hook;
        {
            // The hook is copied under the lock but called outside it. It may therefore take its
            // time, or call requestsTo or setHook, without a deadlock on this non-recursive mutex.
            std::lock_guard lock(mutex_);
            paths_.push_back(req.path);
            hook = hook_;
        }
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
        if (hook && hook(req, res))
            return;
        // The cookie comes with a 404, so a client has to keep cookies from an error answer to get
        // any further.
        if (req.path == "/") {
            res.status = 404;
            res.set_header("Set-Cookie", "A3=d=AQABBFake&S=AQAAAFake; Max-Age=31557600; Path=/; HttpOnly");
            res.set_content("<html><body>Not found</body></html>", "text/html");
            return;
        }
        if (req.path == "/v1/test/getcrumb") {
            if (req.get_header_value("Cookie").find("A3=") == std::string::npos) {
                res.status = 401;
                res.set_content(sample("yahoo-v7-quote-401-user-unable-to-access.json"), "application/json");
                return;
            }
            res.set_content(crumb, "text/plain");
            return;
        }
        if (req.path == "/v7/finance/quote") {
            if (req.get_param_value("crumb") != crumb) {
                res.status = 401;
                res.set_content(sample("yahoo-v7-quote-401-invalid-crumb.json"), "application/json");
                return;
            }
            res.set_content(v7Batch(req.get_param_value("symbols")), "application/json");
            return;
        }
        if (req.path.rfind("/v8/finance/chart/", 0) == 0) {
            std::string symbol = req.path.substr(std::string("/v8/finance/chart/").size());
            // A caret at the start may arrive still encoded: \"%5EGSPC\" becomes \"^GSPC\", the
            // form used as a key in charts_.
            if (symbol.rfind("%5E", 0) == 0)
                symbol = "^" + symbol.substr(3);
            std::string body;
            {
                std::lock_guard lock(mutex_);
                auto it = charts_.find(symbol);
                if (it != charts_.end())
                    body = it->second;
            }
            if (body.empty() && symbol == "AAPL")
                body = sample("yahoo-v8-chart-AAPL-daily-2020-08-31..11-07-split-dividend.json");
            if (body.empty() && symbol == "MUV2.DE")
                body = sample("yahoo-v8-chart-MUV2.DE-6mo-PP-fixture-spliced.json");
            if (body.empty()) {
                res.status = 404;
                body
                    = R"({"chart":{"result":null,"error":{"code":"Not Found","description":"No data found, symbol may be delisted"}}})";
            }
            res.set_content(body, "application/json");
            return;
        }
        if (req.path == "/v1/finance/search") {
            res.set_content(req.get_param_value("q") == "AAPL"
                    ? sample("yahoo-v1-search-AAPL-lookup.json")
                    : std::string(R"({"count":0,"quotes":[],"news":[]})"),
                "application/json");
            return;
        }
        res.status = 404;
        res.set_content("Not found", "text/plain");
    }

    // The v7 answer for a list of symbols, merged from the recordings of single symbols.
    static std::string v7Batch(const std::string& symbols)
    {
        static const std::map<std::string, std::string> files = {
            { "AAPL", "yahoo-v7-quote-batch-AAPL,BABA.json" },
            { "BABA", "yahoo-v7-quote-batch-AAPL,BABA.json" },
            { "QQQ", "yahoo-v7-quote-QQQ-etf.json" },
            { "^VXAPL", "yahoo-v7-quote-^VXAPL-index.json" },
            { "0P000071W8.TO", "yahoo-v7-quote-0P000071W8.TO-mutualfund.json" },
            { "SIMP", "yahoo-v7-quote-SIMP-delisted-quoteType-NONE.json" },
        };
        std::string results;
        size_t start = 0;
        // With <= the piece after a trailing comma is visited too; it is empty, matches no
        // recording and is skipped. For \"AAPL,QQQ\" the pieces start at 0 and 5, and start = 9
        // ends the loop.
        while (start <= symbols.size()) {
            size_t end = symbols.find(',', start);
            if (end == std::string::npos)
                end = symbols.size();
            const std::string symbol = symbols.substr(start, end - start);
            start = end + 1;
            auto it = files.find(symbol);
            // An unknown symbol is left out of the result without an error, so the answer may hold
            // fewer entries than were asked for.
            if (it == files.end())
                continue;
            // Each recording's result objects, found by their "symbol" member.
            const std::string body = sample(it->second);
            // The blank after the colon and the indents below are those of the recordings'
            // formatting; a recording stored in another layout would yield nothing.
            const std::string marker = "\"symbol\": \"" + symbol + "\"";
            size_t at = body.find(marker);
            if (at == std::string::npos)
                continue;
            // Exactly six blanks before the brace mark a result object, so braces of objects
            // nested deeper do not match.
            size_t open = body.rfind("\n      {", at);
            size_t close = body.find("\n      }", at);
            if (open == std::string::npos || close == std::string::npos)
                continue;
            // The closing pattern is 8 characters long, a line feed, six blanks and the brace, so
            // adding 8 keeps the brace: open = 100 and close = 500 copy 408 characters, up to
            // index 507.
            results += (results.empty() ? "" : ",") + body.substr(open, close + 8 - open);
        }
        return R"({"quoteResponse":{"result":[)" + results + R"(],"error":null}})";
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<int> requests_ { 0 };
    // Guards paths_, hook_ and charts_, which the test and the server's threads share; mutable so
    // that the const requestsTo can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
    Hook hook_;
    std::map<std::string, std::string> charts_;
};
