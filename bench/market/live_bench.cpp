// The live mode against a fake upstream that answers every request after 50 ms: an Update of 50
// symbols through v8 (no v7 session to be had), and a second Update within the cache time,
// counting the upstream requests it makes.
#include "data/bvdatabase.h"
#include "market/web_quote_service.h"
#include "testutil/database_file.h"
#include "testutil/temp_home.h"
#include "tools/market/chart_image.h"
#include "tools/market/live/live_backend.h"
#include "tools/market/market_server.h"

#include "market/fake_upstream.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// Measures a quote update along its whole path: database, WebQuoteService, a market server in this
// process, its live backend and a fake upstream. Setup holds everything beyond the database and
// builds the server in start(), which must run before a service is made, since the port is known
// only then. The first benchmark restarts the server each round, so the quotes come from upstream;
// the second keeps one server and repeats the update. The clock given to the backend stands still,
// an hour after the market time in the charts.
constexpr int64_t kFridayEvening = 1739570400;

// Builds a chart answer of two daily bars. The price goes in twice as the same text, as the market
// price and as the last close, so the two agree; std::to_string writes six decimals, so 10 becomes
// 10.000000.
std::string chartOf(const std::string& symbol, double price)
{
    const std::string p = std::to_string(price);
    return R"({"chart":{"result":[{"meta":{"symbol":")" + symbol
        + R"(","longName":"Bench Corp","fullExchangeName":"NYSE","instrumentType":"EQUITY",)"
          R"("exchangeTimezoneName":"America/New_York","regularMarketPrice":)"
        + p
        + R"(,"regularMarketTime":1739566800,"regularMarketVolume":1000},"timestamp":[1739457000,1739543400],)"
          R"("indicators":{"quote":[{"open":[1,2],"close":[1.5,)"
        + p + R"(],"volume":[10,20]}]}}],"error":null}})";
}

struct Setup {
    Setup()
    {
        // BENCH_DELAY sets another delay in milliseconds; text that is not a number counts as 0.
        // At 50 ms, 50 answers fetched one after another would take 2.5 s, so a shorter update
        // shows requests overlapping.
        upstream.delayMs = std::getenv("BENCH_DELAY") ? std::atoi(std::getenv("BENCH_DELAY")) : 50;
        // No session cookie: v7 rests, v8 serves alone.
        upstream.setHook([](const httplib::Request& req, httplib::Response& res) {
            // Returning false leaves the request to the charts set below; only the root path is
            // answered here.
            if (req.path != "/")
                return false;
            res.status = 404;
            res.set_content("<html></html>", "text/html");
            return true;
        });
        upstream.setChart("^DJI", chartOf("^DJI", 44000));
        for (int i = 0; i < 50; ++i) {
            symbols.push_back("S" + std::to_string(i));
            upstream.setChart(symbols.back(), chartOf(symbols.back(), 10 + i));
        }
        // All three upstream hosts lead to the fake one. These settings must be complete before
        // start() hands them to the backend.
        ls.chartHost = ls.quoteHost = ls.cookieHost = upstream.host();
        if (std::getenv("BENCH_INFLIGHT"))
            ls.inFlight = std::atoi(std::getenv("BENCH_INFLIGHT"));
    }
    void start()
    {
        if (server)
            server->stop();
        sim::ServerConfig config;
        config.live = std::make_shared<live::LiveBackend>(ls, client, [] { return kFridayEvening; });
        server = std::make_unique<sim::MarketServer>(config);
        // Port 0 lets the system choose a free port, so it can differ after each restart and the
        // service settings are written anew.
        const std::string p = ":" + std::to_string(server->start(0));
        settings.quoteHost = "finance.localhost" + p;
        settings.chartHost = "charts.localhost" + p;
        settings.siteHost = "bourselle.localhost" + p;
    }
    TempHome home;
    FakeUpstream upstream;
    live::LiveSettings ls;
    live::QtUpstreamClient client;
    // Declared after the upstream and the client, so it is destroyed before them.
    std::unique_ptr<sim::MarketServer> server;
    ServiceSettings settings;
    std::vector<std::string> symbols;
};

void BM_LiveUpdate50SymbolsThroughV8(benchmark::State& state)
{
    Setup s;
    const std::string file = s.home.file("Bourselle.db");
    for (auto _ : state) {
        state.PauseTiming();
        s.start(); // no cache
        // The file is written again each round, so an update never starts from the quotes the
        // previous round saved.
        writeFileBytes(file, databaseFileWithSymbols(s.symbols));
        BVDatabase db(file);
        FakeWindow window;
        BVDatabaseConn* conn = db.connect(&window);
        WebQuoteService service(s.settings);
        // Reset just before the clock resumes, so the counter holds the requests of this update
        // alone; the figure reported is that of the last round.
        s.upstream.resetCounts();
        state.ResumeTiming();
        if (db.updateQuotes(conn, service) != 0)
            state.SkipWithError(service.errorText().c_str());
        state.counters["upstream"] = s.upstream.requestCount();
    }
}
BENCHMARK(BM_LiveUpdate50SymbolsThroughV8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_LiveSecondUpdateWithinTheCacheTime(benchmark::State& state)
{
    Setup s;
    s.start();
    const std::string file = s.home.file("Bourselle.db");
    writeFileBytes(file, databaseFileWithSymbols(s.symbols));
    BVDatabase db(file);
    FakeWindow window;
    BVDatabaseConn* conn = db.connect(&window);
    WebQuoteService service(s.settings);
    // This untimed update fills the cache. The counts are reset after it, so the counter is the
    // total over all the timed updates, not the number for one.
    if (db.updateQuotes(conn, service) != 0)
        state.SkipWithError(service.errorText().c_str());
    s.upstream.resetCounts();
    for (auto _ : state)
        if (db.updateQuotes(conn, service) != 0)
            state.SkipWithError(service.errorText().c_str());
    state.counters["upstream"] = s.upstream.requestCount();
}
BENCHMARK(BM_LiveSecondUpdateWithinTheCacheTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is built, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
