// Parse time of a 200-symbol quote response, and a full quote refresh of 2,000 symbols
// against the local finance service started in this process.
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "data/lists.h"
#include "data/portfolio.h"
#include "market/stock_info_provider.h"
#include "market/web_quote_service.h"
#include "testutil/database_file.h"
#include "testutil/temp_home.h"
#include "tools/market/market_server.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// Measures the parser alone and then the whole refresh around it. The parse benchmark takes its
// quote lines straight from a simulated market, with no network or database. The refresh benchmark
// writes a database file, starts a market server and sends the updates through WebQuoteService.
// Both use this fixed moment as the market's time, so the quotes do not depend on when the
// benchmark is run.
constexpr int64_t kMonday1030 = 1797262200;

std::vector<std::string> symbols(const sim::Market& market, size_t count)
{
    std::vector<std::string> out;
    for (const sim::Instrument& i : market.instruments())
        if (out.size() < count)
            out.push_back(i.symbol);
    // Made-up symbols fill the rest, so exactly count names come back: with 300 instruments and a
    // count of 2,000, UNK0 to UNK1699 follow.
    for (int k = 0; out.size() < count; ++k)
        out.push_back("UNK" + std::to_string(k));
    return out;
}

void BM_ParseQuoteResponse200(benchmark::State& state)
{
    sim::Market market;
    // Known symbols only, so every line carries all 42 values.
    std::vector<std::string> names;
    // Wraps round when the market has fewer than 200 instruments, repeating names rather than
    // adding unknown ones; it needs at least one instrument.
    for (size_t k = 0; names.size() < 200; ++k)
        names.push_back(market.instruments()[k % market.instruments().size()].symbol);
    std::string response;
    for (const std::string& s : names)
        response += market.quoteLine(s, kMonday1030) + "\r\n";
    // Sized in full before the pointers are taken, because growing the vector later would leave
    // them dangling. The list keeps the order of the response lines, so entry i belongs to line i.
    std::vector<StockInfo> infos(names.size());
    std::vector<StockInfo*> list;
    for (size_t i = 0; i < names.size(); ++i) {
        infos[i].symbol = names[i];
        list.push_back(&infos[i]);
    }
    StockInfoProvider provider;
    for (auto _ : state) {
        provider.parseResponse(response, list);
        if (provider.isError())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(infos.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(response.size()));
}
BENCHMARK(BM_ParseQuoteResponse200)->Unit(benchmark::kMicrosecond);

void BM_UpdateQuotes2000(benchmark::State& state)
{
    TempHome home;
    sim::ServerConfig config;
    config.clock = [] { return kMonday1030; };
    sim::MarketServer server(config);
    int port = server.start(0);
    ServiceSettings settings;
    // Three host names lead to the one port, which is known only once the server has started.
    settings.quoteHost = "finance.localhost:" + std::to_string(port);
    settings.siteHost = "bourselle.localhost:" + std::to_string(port);
    settings.chartHost = "charts.localhost:" + std::to_string(port);

    BVDatabase db(home.file("Bourselle.db"));
    // The file has to be in place before connect, which loads it.
    writeFileBytes(db.path(), databaseFileWithSymbols(symbols(server.router().market(), 2000)));
    FakeWindow window;
    BVDatabaseConn* conn = db.connect(&window);
    WebQuoteService service(settings);
    // A null connection stops the test before the update is tried. After an error here the loop
    // below runs no rounds.
    if (!conn || db.updateQuotes(conn, service) != 0) // warms the simulated series
        state.SkipWithError("no database or first update failed");
    for (auto _ : state) {
        if (db.updateQuotes(conn, service) != 0)
            state.SkipWithError("update failed");
    }
    server.stop();
}
BENCHMARK(BM_UpdateQuotes2000)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
