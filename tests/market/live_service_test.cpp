// The live mode end to end: the local finance service answers the program's own requests from
// a fake of today's public sources on 127.0.0.1, which serves their recorded answers. Through
// it run an Update, a history month, a look-up and a chart, with the program's own providers.
#include "base/messages.h"
#include "base/paths.h"
#include "live_fixture.h"
#include "market/chart_provider.h"
#include "market/historical_price.h"
#include "market/http_transport.h"
#include "market/live_service.h"
#include "market/market_time_provider.h"
#include "market/service_key.h"
#include "market/stock_info_provider.h"
#include "market/symbol_finder.h"
#include "market/upgrade_checker.h"
#include "market/web_quote_service.h"
#include "testutil/database_file.h"
#include "testutil/temp_home.h"
#include "tools/market/chart_image.h"
#include "tools/market/live/live_backend.h"
#include "tools/market/market_server.h"
#include "view/cells.h"
#include "view/columns.h"

#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include <regex>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST_F(LiveService, UpdateOfAPortfolioHoldingEveryKind)
{
    Portfolio p(kEveryKind);
    WebQuoteService service(settings);
    ASSERT_EQ(0, p.db.updateQuotes(p.conn, service)) << service.errorText();

    std::string time, status;
    p.db.getMarketTime(p.conn, time);
    p.db.getMarketStatus(p.conn, status);
    EXPECT_EQ("Fri, Feb 14, 2025, 5:00PM EST", time);
    EXPECT_EQ("U.S. Markets closed.  Dow -0.37% ", status);

    struct Row {
        const char* symbol;
        const char* name;
        const char* exchange;
        const char* lastTrade;
        const char* bid;
        const char* volume;
        const char* change;
        const char* changePercent;
        const char* shown; // the cells Symbol, Name, Trade, Change and Curr Value
    };
    const Row rows[] = {
        { "AAPL", "Apple Inc.", "NasdaqGS", "244.60", "244.44", "40896227", "+3.07", "+1.27%",
            "AAPL|Apple Inc.|244.60|+3.07  (+1.27%)|24,460.00|" },
        { "QQQ", "Invesco QQQ Trust", "NasdaqGM", "538.15", "538.10", "17862572", "+2.25", "+0.42%",
            "QQQ|Invesco QQQ Trust|538.15|+2.25  (+0.42%)|53,815.00|" },
        { "^VXAPL", "CBOE EQUITY VIXON APPLE", "Chicago Options", "23.77", "N/A", "N/A", "-0.51", "-2.10%",
            "^VXAPL|CBOE EQUITY VIXON APPLE|23.77|-0.51  (-2.10%)|2,377.00|" },
        { "0P000071W8.TO", "TD US Index e", "Toronto", "152.63", "N/A", "N/A", "-0.11", "-0.07%",
            "0P000071W8.TO|TD US Index e|152.63|-0.11  (-0.07%)|15,263.00|" },
        { "SIX", "SIX", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "SIX|No such symbol||||" },
        { "SIMP", "SIMP", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "SIMP|No such symbol||||" },
    };
    const CellContext cells(QLocale(QLocale::English, QLocale::UnitedStates), now);
    for (int i = 0; i < 6; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.symbol);
        const BVStockHoldingItem& h = p.position(i);
        EXPECT_EQ(r.symbol, h.quote->symbol);
        EXPECT_EQ(r.name, h.quote->name);
        EXPECT_EQ(r.exchange, h.quote->exchange);
        EXPECT_EQ(r.lastTrade, h.quote->lastTrade);
        EXPECT_EQ(r.bid, h.quote->bid);
        EXPECT_EQ(r.volume, h.quote->volume);
        EXPECT_EQ(r.change, h.quote->change);
        EXPECT_EQ(r.changePercent, h.quote->changePercent);
        // What the user sees: symbol, name, trade, change, value of 100 shares.
        std::string shown;
        for (int column : { 0, 1, 3, 4, 9 })
            shown += cellText(h, column, cells) + "|";
        EXPECT_EQ(r.shown, shown);
    }
    const CellContext& c = cells;
    EXPECT_EQ("24,460.00", cellText(p.position(0), ColCurrentValue, c)) << "current value of 100 shares";
    EXPECT_EQ("", cellText(p.position(4), ColCurrentValue, c)) << "no value for an unknown symbol";
    // The unknown and the delisted symbol were asked of v8 after v7 did not price them.
    // One v7 request for the market page's index, one for the batch.
    EXPECT_EQ(2, upstream.requestsTo("/v7/finance/quote"));
    EXPECT_EQ(1, upstream.requestsTo("/v8/finance/chart/SIX"));
    EXPECT_EQ(1, upstream.requestsTo("/v8/finance/chart/SIMP"));
}

TEST_F(LiveService, ASymbolNoExchangeListsIsUnknownAndTheBatchStillPrices)
{
    // Another client may ask for anything; the program itself never sends such symbols.
    QtHttpTransport t;
    const std::string tooLong(65, 'A');
    std::string body;
    int status = 0;
    ASSERT_TRUE(t.get(
        "http://" + settings.quoteHost + "/d/quotes.csv?s=" + tooLong
            + "+AAPL+A%20B&f=" + StockInfoProvider::kTags,
        5000, [&](std::string_view c) { body.append(c); }, &status));
    ASSERT_EQ(200, status) << body;
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = body.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(body.substr(start, end - start));
    ASSERT_EQ(3u, lines.size()) << body;
    EXPECT_EQ(0u, lines[1].find("\"AAPL\",\"Apple Inc.\"")) << lines[1];
    for (int i : { 0, 2 }) {
        EXPECT_NE(std::string::npos, lines[i].find(",\"N/A\",N/A,N/A,N/A")) << lines[i];
        EXPECT_EQ(std::string::npos, lines[i].find("Apple")) << lines[i];
    }
    EXPECT_EQ(0, upstream.requestsTo("/v8/finance/chart/" + tooLong));
}

TEST_F(LiveService, SecondUpdateWithinTheCacheTimeAsksNobody)
{
    Portfolio p(kEveryKind);
    WebQuoteService service(settings);
    ASSERT_EQ(0, p.db.updateQuotes(p.conn, service)) << service.errorText();
    const int asked = upstream.requestCount();
    now += 30;
    ASSERT_EQ(0, p.db.updateQuotes(p.conn, service)) << service.errorText();
    EXPECT_EQ(asked, upstream.requestCount());
    // Closed markets keep their quotes longer than a minute, but not for ever.
    now += live::LiveBackend::kClosedQuoteSeconds;
    ASSERT_EQ(0, p.db.updateQuotes(p.conn, service)) << service.errorText();
    EXPECT_LT(asked, upstream.requestCount());
}

TEST_F(LiveService, HistoryMonthWithASplitIsKeptInTheCacheFile)
{
    auto month = [&](int m, int y, std::vector<std::unique_ptr<HistoricalPrice>>& rows) {
        HistoricalPriceProvider provider;
        provider.setSettings(settings);
        provider.getPrices("AAPL", m, y, m, y, rows);
        return !provider.isError();
    };
    std::vector<std::unique_ptr<HistoricalPrice>> rows;
    ASSERT_TRUE(month(8, 2020, rows));
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("31-Aug-2020", rows[0]->dateText);
    EXPECT_EQ("129.04", rows[0]->close);
    EXPECT_EQ("125.83", rows[0]->adjClose);
    rows.clear();
    ASSERT_TRUE(month(9, 2020, rows));
    EXPECT_EQ(21u, rows.size());
    EXPECT_EQ(2, upstream.requestsTo("/v8/finance/chart/AAPL"));
    EXPECT_TRUE(fileExists(joinPath(home.path(), live::LiveBackend::kHistoryCacheFile)));

    // A past month is asked once, also after a restart of the service.
    startService(backend->settings());
    rows.clear();
    ASSERT_TRUE(month(8, 2020, rows));
    EXPECT_EQ(1u, rows.size());
    EXPECT_EQ(2, upstream.requestsTo("/v8/finance/chart/AAPL"));

    rows.clear();
    HistoricalPriceProvider unknown;
    unknown.setSettings(settings);
    unknown.getPrices("NOSUCH", 1, 2024, 1, 2024, rows);
    EXPECT_TRUE(unknown.isError());
    EXPECT_TRUE(rows.empty());
}

TEST_F(LiveService, LookUpAndQuoteBar)
{
    SymbolFinder finder;
    finder.setSettings(settings);
    finder.setPageDelayMs(0);
    SymbolFinder::Results results;
    finder.find("AAPL", 0, false, results);
    ASSERT_FALSE(finder.isError()) << finder.errorText();
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ("AAPL", results[0]->symbol);
    EXPECT_EQ("Apple Inc.", results[0]->name);
    EXPECT_EQ("NASDAQ", results[0]->exchange);
    results.clear();
    finder.find("ZZZZ", 0, true, results);
    EXPECT_FALSE(finder.isError());
    EXPECT_TRUE(results.empty());
    // The index list stays local.
    finder.find("", SymbolFinder::Index, true, results);
    EXPECT_FALSE(finder.isError());
    EXPECT_FALSE(results.empty());
}

TEST_F(LiveService, ChartsAreDrawnFromLiveHistory)
{
    StockInfo aapl;
    aapl.symbol = "AAPL";
    struct Case {
        const char* name;
        ChartProviderParams params;
        int width;
        std::vector<sim::ChartSeries::Line> lines;
        std::vector<std::string> notes;
    };
    ChartProviderParams plain;
    plain.interval = 5;
    ChartProviderParams compared = plain;
    compared.compareDJIA = true;
    compared.sizeFlag = false;
    ChartProviderParams averages = plain;
    averages.showMovingAvg50 = true;
    ChartProviderParams comparedAverages = compared;
    comparedAverages.showMovingAvg50 = comparedAverages.showMovingAvg200 = true;
    ChartProviderParams weekAverages = plain;
    weekAverages.interval = 1;
    weekAverages.showMovingAvg200 = true;
    using Line = sim::ChartSeries::Line;
    const std::string compareNote = messageText(kMsgChartAveragesCompared);
    const std::string intervalNote = messageText(kMsgChartAveragesInterval);
    const Case cases[] = { { "plain", plain, 579, { Line::Price }, {} },
        { "with the Dow", compared, 352, { Line::Price, Line::Price }, {} },
        { "averages", averages, 579, { Line::Price, Line::MovingAverage50 }, {} },
        { "averages with the Dow", comparedAverages, 352, { Line::Price, Line::Price }, { compareNote } },
        { "a week with the 200-day average", weekAverages, 579, { Line::Price }, { intervalNote } } };
    for (const Case& c : cases) {
        BigChartsChartProvider provider;
        provider.setSettings(settings);
        const std::string file = home.file(std::string("chart-") + c.name + ".png");
        ASSERT_TRUE(provider.downloadChart({ &aapl }, c.params, file)) << c.name;
        QImage image(QString::fromStdString(file));
        EXPECT_EQ(c.width, image.width()) << c.name;

        const sim::ChartPicture picture = lastDrawn();
        std::vector<Line> lines;
        for (const auto& s : picture.series) {
            lines.push_back(s.line);
            EXPECT_EQ(s.times.size(), s.values.size()) << c.name << ": " << s.label;
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(picture.notes, c.notes) << c.name;
        // The time axis is labelled with the exchange's dates (the recorded answer holds ten
        // weeks of 2020: its months).
        const auto ticks = sim::timeAxisTicks(picture.series.front().times, 288,
            [](const std::string& text) { return 5.5 * static_cast<double>(text.size()); });
        EXPECT_EQ(ticks.size(), 3u) << c.name;
        const std::regex label(R"(Sep|Oct|Nov)");
        for (const auto& t : ticks)
            EXPECT_TRUE(std::regex_match(t.text, label)) << c.name << ": " << t.text;
    }
    StockInfo nosuch;
    nosuch.symbol = "NOSUCH";
    BigChartsChartProvider provider;
    provider.setSettings(settings);
    EXPECT_FALSE(provider.downloadChart({ &nosuch }, plain, home.file("none.png")));
}

// A v8 answer of our own for an equity priced at `price` (as the JSON writes it), its meta
// naming `metaSymbol`.
std::string equityChart(const std::string& metaSymbol, const std::string& price)
{
    return R"({"chart":{"result":[{"meta":{"symbol":")" + metaSymbol
        + R"(","longName":"Test Corporation","fullExchangeName":"NYSE","instrumentType":"EQUITY",)"
          R"("exchangeTimezoneName":"America/New_York","regularMarketPrice":)"
        + price
        + R"(,"regularMarketTime":1739566800},"timestamp":[1739457000,1739543400],)"
          R"("indicators":{"quote":[{"open":[149,150],"close":[149.5,150]}]}}],"error":null}})";
}

// A source that prices a symbol wrongly, or answers about another symbol, does not replace
// its stored quote; the rest of the Update is stored and the symbol is named with the reason.
TEST_F(LiveService, ImplausiblePricesKeepTheStoredQuote)
{
    struct Case {
        const char* name;
        std::string chart;
        const char* reason;
    };
    const Case cases[] = {
        { "saturating price", equityChart("TEST", "1e308"), "Yahoo v8 chart: implausible price 1e+308" },
        { "negative saturating price", equityChart("TEST", "-1e308"),
            "Yahoo v8 chart: implausible price -1e+308" },
        { "zero price", equityChart("TEST", "0"), "Yahoo v8 chart: implausible price 0" },
        { "negative price", equityChart("TEST", "-5"), "Yahoo v8 chart: implausible price -5" },
        { "answer for another symbol", equityChart("ZZZZ", "150"),
            "Yahoo v8 chart: an answer for \"ZZZZ\" instead of TEST" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startService(backend->settings());
        upstream.setChart("TEST", equityChart("TEST", "150.25"));
        Portfolio p({ "AAPL", "TEST" });
        WebQuoteService service(settings);
        ASSERT_EQ(0, p.db.updateQuotes(p.conn, service)) << service.errorText();
        ASSERT_EQ("150.25", p.position(1).quote->lastTrade);
        const StockInfo stored = *p.position(1).quote;

        upstream.setChart("TEST", c.chart);
        now += live::LiveBackend::kClosedQuoteSeconds + 1;
        ASSERT_EQ(0, p.db.updateQuotes(p.conn, service)) << "the others are still updated";
        EXPECT_EQ("244.60", p.position(0).quote->lastTrade);
        const StockInfo kept = *p.position(1).quote;
        EXPECT_EQ(stored.lastTrade, kept.lastTrade);
        EXPECT_EQ(stored.name, kept.name);
        EXPECT_EQ(stored.exchange, kept.exchange);
        EXPECT_EQ(stored.previousClose, kept.previousClose);
        ASSERT_EQ(1u, p.db.lastRefusedQuotes().size());
        EXPECT_EQ("TEST", p.db.lastRefusedQuotes()[0].symbol);
        EXPECT_EQ(c.reason, p.db.lastRefusedQuotes()[0].reason);

        // Not cached: the next answer of the source is judged at once.
        upstream.setChart("TEST", equityChart("TEST", "151"));
        ASSERT_EQ(0, p.db.updateQuotes(p.conn, service)) << service.errorText();
        EXPECT_EQ("151.00", p.position(1).quote->lastTrade);
        EXPECT_TRUE(p.db.lastRefusedQuotes().empty());
    }
}

// A v8 history answer for a past month: bars of August 2020 with the given close.
std::string augustChart(const std::string& symbol, const std::string& close)
{
    return R"({"chart":{"result":[{"meta":{"symbol":")" + symbol
        + R"(","instrumentType":"EQUITY","exchangeTimezoneName":"America/New_York","regularMarketPrice":130},)"
          R"("timestamp":[1598621400,1598880600],"indicators":{"quote":[{"open":[126,127],"high":[127,131],)"
          R"("low":[125,126],"close":[126.5,)"
        + close + R"(],"volume":[1000,2000]}],"adjclose":[{"adjclose":[126.5,)" + close
        + "]}]}}],\"error\":null}}";
}

TEST_F(LiveService, ABadHistoryMonthIsRefusedAndNeverCached)
{
    const std::string cacheFile = joinPath(home.path(), live::LiveBackend::kHistoryCacheFile);
    auto august
        = [&](bool refresh, std::vector<std::unique_ptr<HistoricalPrice>>& rows, std::string* reason) {
              HistoricalPriceProvider provider;
              provider.setSettings(settings);
              provider.refresh = refresh;
              provider.getPrices("TEST", 8, 2020, 8, 2020, rows);
              if (reason)
                  *reason = failureReasonOf(provider);
              return !provider.isError();
          };
    std::vector<std::unique_ptr<HistoricalPrice>> rows;
    std::string reason;
    for (const char* bad : { "-5", "0", "1e308" }) {
        upstream.setChart("TEST", augustChart("TEST", bad));
        rows.clear();
        EXPECT_FALSE(august(false, rows, &reason)) << bad;
        EXPECT_EQ("Live market data unavailable: Yahoo v8 chart: implausible close "
                + std::string(bad == std::string("1e308") ? "1e+308" : bad) + " on 2020-08-31",
            reason);
        EXPECT_FALSE(fileExists(cacheFile)) << bad;
    }
    upstream.setChart("TEST", augustChart("ZZZZ", "129.04"));
    rows.clear();
    EXPECT_FALSE(august(false, rows, &reason)) << "another symbol's month";
    EXPECT_FALSE(fileExists(cacheFile));

    upstream.setChart("TEST", augustChart("TEST", "129.04"));
    rows.clear();
    ASSERT_TRUE(august(false, rows, nullptr));
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("129.04", rows[0]->close);
    const int asked = upstream.requestsTo("/v8/finance/chart/TEST");
    rows.clear();
    ASSERT_TRUE(august(false, rows, nullptr));
    EXPECT_EQ(asked, upstream.requestsTo("/v8/finance/chart/TEST")) << "a good month is kept";

    // Asked afresh, the month is fetched again and its entry replaced, also across a restart.
    upstream.setChart("TEST", augustChart("TEST", "129.50"));
    rows.clear();
    ASSERT_TRUE(august(true, rows, nullptr));
    EXPECT_EQ("129.50", rows[0]->close);
    EXPECT_EQ(asked + 1, upstream.requestsTo("/v8/finance/chart/TEST"));
    startService(backend->settings());
    rows.clear();
    ASSERT_TRUE(august(false, rows, nullptr));
    EXPECT_EQ("129.50", rows[0]->close);
    EXPECT_EQ(asked + 1, upstream.requestsTo("/v8/finance/chart/TEST"));

    // An entry kept before answers were checked is not served: the month is asked again.
    const std::string kept = readFileBytes(cacheFile);
    std::string spoiled = kept;
    const size_t at = spoiled.find("129.50");
    ASSERT_NE(std::string::npos, at) << kept;
    spoiled.replace(at, 6, "-05.00");
    writeFileBytes(cacheFile, spoiled);
    startService(backend->settings());
    rows.clear();
    ASSERT_TRUE(august(false, rows, nullptr));
    EXPECT_EQ("129.50", rows[0]->close);
    EXPECT_EQ(asked + 2, upstream.requestsTo("/v8/finance/chart/TEST"));
}

// Chart symbols go into the path of the source's request: they follow the quote symbol rule.
TEST_F(LiveService, ChartSymbolsFollowTheQuoteSymbolRule)
{
    QtHttpTransport t;
    for (const char* query : { "symb=..%2F..%2Fetc%2Fpasswd&time=8", "symb=..&time=8",
             "symb=AAPL&comp=..%2F..%2Fetc%2Fpasswd&time=8" }) {
        std::string body;
        int status = 0;
        ASSERT_TRUE(t.get(
            "http://" + settings.chartHost + "/kaavio.Webhost/charts/big.chart?" + query, 5000,
            [&](std::string_view c) { body.append(c); }, &status))
            << query;
        if (std::string(query).rfind("symb=AAPL", 0) != 0) {
            EXPECT_EQ(404, status) << query << ": " << body;
        }
    }
    EXPECT_EQ(0, upstream.requestsTo("passwd"));
    EXPECT_EQ(0, upstream.requestsTo("/v8/finance/chart/.."));
    EXPECT_EQ(0, upstream.requestsTo("/v8/finance/chart/%5E.."));
}

TEST_F(LiveService, ALookUpThatFailsUpstreamIsAFailure)
{
    upstream.setHook([](const httplib::Request& req, httplib::Response& res) {
        if (req.path != "/v1/finance/search")
            return false;
        res.status = 429;
        res.set_content("Too Many Requests", "text/plain");
        return true;
    });
    SymbolFinder finder;
    finder.setSettings(settings);
    finder.setPageDelayMs(0);
    SymbolFinder::Results results;
    finder.find("AAPL", 0, false, results);
    EXPECT_TRUE(finder.isError());
    EXPECT_EQ(
        "Live market data unavailable: Yahoo v1 search: rate-limited (HTTP 429)", failureReasonOf(finder));
    EXPECT_TRUE(results.empty());
    upstream.setHook({});
}

// Whether a process has ended: gone, or a zombie nobody has reaped yet (an orphan's new
// parent may be slow to, or never do it in a container).
bool hasEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z'
        || line[close + 2] == 'X';
}

// A port that nothing listens on just now.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return -1;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// A data folder whose profile takes live data from the fake upstream at `host`, the live service
// on a free port, which it returns (-1 when there is none).
int writeLiveProfile(const TempHome& home, const std::string& host)
{
    const int livePort = freePort();
    if (livePort <= 0)
        return -1;
    writeFileBytes(home.file("Bourselle.ini"),
        "[Services]\nSource=live\nLivePort=" + std::to_string(livePort) + "\nLiveChartHost=" + host
            + "\nLiveQuoteHost=" + host + "\nLiveCookieHost=" + host + "\nLiveTimeoutSeconds=5\n");
    return livePort;
}

// The command line with the live source: it starts the live service itself (with its own data
// folder, so the service reads the same profile), updates through it and stops it again.
TEST(LiveCommandLine, UpdateStartsAndStopsTheLiveService)
{
    if (!FakeUpstream::samplesPresent())
        GTEST_SKIP() << "recorded answers of today's sources absent";
    FakeUpstream upstream;
    upstream.setChart("^DJI", indexChart("^DJI", 44711.43, 44546.08));
    TempHome home;
    const int livePort = writeLiveProfile(home, upstream.host());
    ASSERT_GT(livePort, 0);
    writeFileBytes(home.file("Bourselle.db"), databaseFileWithSymbols({ "AAPL", "SIX" }));

    auto run = [&](const QStringList& args, std::string& out) {
        QProcess cli;
        cli.start(QStringLiteral(BOURSELLE_CLI_EXE),
            QStringList { QStringLiteral("--home"), QString::fromStdString(home.path()) } + args);
        EXPECT_TRUE(cli.waitForFinished(60000));
        out = cli.readAllStandardOutput().toStdString();
        EXPECT_EQ("", cli.readAllStandardError().toStdString());
        return cli.exitCode();
    };
    std::string out;
    ASSERT_EQ(0, run({ QStringLiteral("update") }, out));
    EXPECT_EQ(0u, out.find("Updated: ")) << out;
    EXPECT_EQ(LiveServiceProcess::Probe::Nothing, LiveServiceProcess::probe(livePort))
        << "stopped with the command";
    EXPECT_LT(0, upstream.requestsTo("/v7/finance/quote"));
    ASSERT_EQ(0, run({ QStringLiteral("holdings"), QStringLiteral("P") }, out));
    EXPECT_NE(std::string::npos, out.find("Apple Inc.")) << out;
    EXPECT_NE(std::string::npos, out.find("244.60")) << out;

    // A service of the simulated market in the live service's place is refused, not used.
    sim::MarketServer simulated;
    ASSERT_EQ(livePort, simulated.start(livePort));
    QProcess cli;
    cli.start(QStringLiteral(BOURSELLE_CLI_EXE),
        { QStringLiteral("--home"), QString::fromStdString(home.path()), QStringLiteral("update") });
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(1, cli.exitCode());
    EXPECT_NE(
        std::string::npos, cli.readAllStandardError().toStdString().find("The simulated market runs on"));
}

// The processes of the live service on `port`, by their command line; ended ones left out.
std::vector<pid_t> liveServices(int port)
{
    const std::string wanted = std::string("--live") + '\0' + "--port" + '\0' + std::to_string(port) + '\0';
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (line.find("bourselle-market") == std::string::npos || line.find(wanted) == std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (!hasEnded(pid))
            found.push_back(pid);
    }
    return found;
}

// Bounded waits (hang guards, not measures of speed).
bool waitUntilEnded(pid_t pid, int seconds)
{
    for (int i = 0; i < seconds * 10 && !hasEnded(pid); ++i)
        QThread::msleep(100);
    return hasEnded(pid);
}
bool waitUntilNoLiveService(int port, int seconds = 60)
{
    for (int i = 0; i < seconds * 10 && !liveServices(port).empty(); ++i)
        QThread::msleep(100);
    return liveServices(port).empty();
}

ServiceSettings liveSettings(int port)
{
    ServiceSettings s;
    s.source = ServiceSettings::Source::Live;
    s.livePort = port;
    const std::string p = ":" + std::to_string(port);
    s.quoteHost = "finance.localhost" + p;
    s.chartHost = "charts.localhost" + p;
    s.siteHost = "bourselle.localhost" + p;
    s.timeoutMs = 10000;
    return s;
}

std::string portText(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// Another data folder's program (or another user's, or a copy of the key file) never gets the
// service; the command line beside the program of the same folder shares it; and nothing but
// the pages a browser is sent to is answered without the key.
TEST(LiveServiceOwnership, ServesOnlyItsDataFolderAndTheHoldersOfItsKey)
{
    TempHome a;
    TempHome b;
    const int port = freePort();
    ASSERT_GT(port, 0);
    ServiceSettings program = liveSettings(port);
    LiveServiceProcess started(a.path(), BOURSELLE_MARKET_EXE);
    ASSERT_TRUE(started.ensureRunning(program)) << started.errorText();
    ASSERT_TRUE(started.startedHere());
    ASSERT_TRUE(isServiceToken(program.serviceKey)) << program.serviceKey;

    ServiceSettings beside = liveSettings(port);
    LiveServiceProcess commandLine(a.path(), BOURSELLE_MARKET_EXE);
    ASSERT_TRUE(commandLine.ensureRunning(beside)) << commandLine.errorText();
    EXPECT_FALSE(commandLine.startedHere());
    EXPECT_EQ(program.serviceKey, beside.serviceKey);

    for (const bool withCopiedKeyFile : { false, true }) {
        SCOPED_TRACE(withCopiedKeyFile ? "with a copy of the key file" : "without a key file");
        if (withCopiedKeyFile) {
            ASSERT_TRUE(writeServiceKeyFile(b.path(), port, program.serviceKey));
        }
        ServiceSettings other = liveSettings(port);
        LiveServiceProcess otherFolder(b.path(), BOURSELLE_MARKET_EXE);
        EXPECT_FALSE(otherFolder.ensureRunning(other));
        EXPECT_EQ(formatMessage(kMsgLiveServiceNotOurs, portText(port)), otherFolder.errorText());
        EXPECT_FALSE(otherFolder.startedHere());
        EXPECT_EQ("", other.serviceKey);
    }

    const RequestHeaders withKey = serviceHeaders(program);
    const RequestHeaders otherKey = { { kServiceKeyHeader, newServiceKey() } };
    const RequestHeaders emptyKey = { { kServiceKeyHeader, "" } };
    struct Case {
        const char* name;
        std::string host;
        std::string target;
        RequestHeaders headers;
        int status;
    } cases[] = {
        { "version document with the key", program.siteHost, "/bourselle/bvVersion.xml", withKey, 200 },
        { "version document without a key", program.siteHost, "/bourselle/bvVersion.xml", {}, 403 },
        { "version document with another key", program.siteHost, "/bourselle/bvVersion.xml", otherKey, 403 },
        { "version document with an empty key", program.siteHost, "/bourselle/bvVersion.xml", emptyKey, 403 },
        { "index list without a key", program.siteHost, "/bourselle/data/index.xml", {}, 403 },
        { "quotes without a key", program.quoteHost, "/d/quotes.csv?s=AAPL&f=sl1", {}, 403 },
        { "history without a key", program.quoteHost, "/table.csv?s=AAPL&a=0&b=1&c=2024&d=0&e=31&f=2024&g=d",
            {}, 403 },
        { "look-up without a key", program.quoteHost, "/lookup/stocks?t=S&m=US&s=a&r=1", {}, 403 },
        { "market page without a key", program.quoteHost, "/q?s=AAPL&d=v1", {}, 403 },
        { "country market page without a key", "uk." + program.quoteHost, "/", {}, 403 },
        { "chart without a key", program.chartHost, "/kaavio.Webhost/charts/big.chart?symb=AAPL", {}, 403 },
        { "the maker's home page for the browser", program.siteHost, "/", {}, 200 },
        { "a quote page for the browser", program.quoteHost, "/q?s=AAPL", {}, 200 },
        { "the service's identity", program.siteHost, "/bourselle/service", {}, 200 },
    };
    for (const Case& c : cases) {
        QtHttpTransport t;
        int status = 0;
        EXPECT_TRUE(t.get(
            "http://" + c.host + c.target, 10000, [](std::string_view) {}, &status, c.headers))
            << c.name;
        EXPECT_EQ(c.status, status) << c.name;
    }

    // The program's own providers carry the key.
    KWUpgradeChecker checker;
    checker.setSettings(beside);
    checker.checkForNewVersion(checker.versionDocumentUrl(), 0, 0, 1);
    EXPECT_FALSE(checker.isError()) << checker.errorText();

    // It ends with the one that started it, and its key file with it.
    started.stop();
    EXPECT_EQ(LiveServiceProcess::Probe::Nothing, LiveServiceProcess::probe(port));
    EXPECT_FALSE(fileExists(a.file(kServiceKeyFile)));
}

// A program or command killed while its live service runs takes the service with it: nothing is
// left to answer the next one from the wrong data folder.
TEST(LiveServiceOwnership, EndsWithItsStarterHoweverTheStarterEnds)
{
    struct Case {
        const char* name;
        int signal;
    } cases[] = { { "SIGKILL", SIGKILL }, { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const int port = freePort();
        ASSERT_GT(port, 0);
        QProcess starter;
        starter.start(QStringLiteral(BOURSELLE_LIVE_STARTER_EXE),
            { QString::fromStdString(home.path()), QString::number(port),
                QStringLiteral(BOURSELLE_MARKET_EXE) });
        ASSERT_TRUE(starter.waitForStarted(10000));
        while (starter.state() == QProcess::Running && !starter.canReadLine())
            if (!starter.waitForReadyRead(30000))
                break;
        ASSERT_EQ("ready", QString::fromUtf8(starter.readLine()).trimmed().toStdString());
        int filePort = 0;
        std::string key;
        ASSERT_TRUE(readServiceKeyFile(home.path(), filePort, key));
        EXPECT_EQ(port, filePort);
        ASSERT_EQ(
            LiveServiceProcess::Probe::LiveOurs, LiveServiceProcess::probe(port, 2000, key, home.path()));

        ASSERT_EQ(0, ::kill(static_cast<pid_t>(starter.processId()), c.signal));
        ASSERT_TRUE(starter.waitForFinished(10000));
        // Bounded wait for the service to notice (a hang guard, not a measure of speed).
        LiveServiceProcess::Probe found = LiveServiceProcess::Probe::LiveOurs;
        for (int i = 0; i < 200 && found != LiveServiceProcess::Probe::Nothing; ++i) {
            QThread::msleep(100);
            found = LiveServiceProcess::probe(port, 1000);
        }
        EXPECT_EQ(LiveServiceProcess::Probe::Nothing, found) << "the live service outlived its starter";
        // It took its key file with it: a file names a service that runs, or none is there.
        EXPECT_FALSE(fileExists(home.file(kServiceKeyFile)));
        EXPECT_TRUE(waitUntilNoLiveService(port));
    }
}

// The starter of the live service, a stand-in for the program or a command (live_starter).
struct Starter {
    Starter(const std::string& folder, int port)
    {
        process.start(QStringLiteral(BOURSELLE_LIVE_STARTER_EXE),
            { QString::fromStdString(folder), QString::number(port), QStringLiteral(BOURSELLE_MARKET_EXE) });
    }
    ~Starter()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // Its first line: "ready", or why not.
    std::string firstLine()
    {
        process.waitForStarted(10000);
        while (process.state() == QProcess::Running && !process.canReadLine())
            if (!process.waitForReadyRead(30000))
                break;
        return QString::fromUtf8(process.readLine()).trimmed().toStdString();
    }
    pid_t pid() const { return static_cast<pid_t>(process.processId()); }
    QProcess process;
};

// A live service whose starter dies while it waits for a source on a request of the starter's:
// it went on waiting, up to the source's time-out (LiveTimeoutSeconds, here 120 s), for an answer
// nobody would read. It ends without it. The source holds the request until the test has seen
// the service end or has given up after a minute.
TEST(LiveServiceOwnership, AServiceWhoseStarterDiedDoesNotWaitForItsSources)
{
    // The source holds every request of a round until the round is released (its state outlives
    // the source's threads).
    std::mutex mutex;
    std::condition_variable changed;
    int round = 0;
    int askedIn = 0;
    int releasedThrough = 0;
    FakeUpstream upstream;
    upstream.setHook([&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        const int mine = round;
        askedIn = mine;
        changed.notify_all();
        changed.wait(lock, [&] { return releasedThrough >= mine; });
        res.status = 503;
        return true;
    });
    auto release = [&] {
        std::lock_guard lock(mutex);
        releasedThrough = round;
        changed.notify_all();
    };
    TempHome home;
    const int port = writeLiveProfile(home, upstream.host());
    ASSERT_GT(port, 0);
    std::string profile = readFileBytes(home.file("Bourselle.ini"));
    profile.replace(profile.find("LiveTimeoutSeconds=5"), 20, "LiveTimeoutSeconds=120");
    writeFileBytes(home.file("Bourselle.ini"), profile);

    for (const int signal : { SIGKILL, SIGTERM }) {
        SCOPED_TRACE(signal == SIGKILL ? "SIGKILL" : "SIGTERM");
        {
            std::lock_guard lock(mutex);
            ++round;
        }
        Starter starter(home.path(), port);
        ASSERT_EQ("ready", starter.firstLine());
        const std::vector<pid_t> services = liveServices(port);
        ASSERT_EQ(1u, services.size());
        int filePort = 0;
        std::string key;
        ASSERT_TRUE(readServiceKeyFile(home.path(), filePort, key));
        std::thread request([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(300, 0);
            client.Get("/history/range?s=AAPL&from=2024-01-01&to=2024-01-31",
                { { "Host", "finance.localhost:" + std::to_string(port) }, { kServiceKeyHeader, key } });
        });
        bool sourceAsked = false;
        {
            std::unique_lock lock(mutex);
            sourceAsked = changed.wait_for(lock, std::chrono::seconds(60), [&] { return askedIn == round; });
        }
        if (!sourceAsked) {
            release();
            request.join();
            FAIL() << "the service never asked its source";
        }
        EXPECT_EQ(0, ::kill(starter.pid(), signal));
        EXPECT_TRUE(starter.process.waitForFinished(10000));
        const bool ended = waitUntilEnded(services.front(), 60);
        release();
        request.join();
        EXPECT_TRUE(ended) << "the service waited for its source after its starter had died";
        EXPECT_FALSE(fileExists(home.file(kServiceKeyFile)));
        EXPECT_TRUE(waitUntilNoLiveService(port));
    }
}

// Kills at random moments of a live service's start and life: of the starter (the program or a
// command), of the service, or of both at once (the one case that leaves a key file behind).
// Each time the next start of the same data folder gets a working service of its own, and no
// key file of a dead service is taken for it.
TEST(LiveServiceOwnership, KillsAtRandomMomentsLeaveTheFolderUsable)
{
    TempHome home;
    const int port = freePort();
    ASSERT_GT(port, 0);
    std::mt19937 random(35);
    enum class Victim { Starter, Service, Both };
    const char* const names[] = { "starter", "service", "both" };
    for (int round = 0; round < 12; ++round) {
        const Victim victim = static_cast<Victim>(round % 3);
        const int delayMs = std::uniform_int_distribution<int>(0, 1200)(random);
        SCOPED_TRACE(std::string("round ") + std::to_string(round) + ": " + names[round % 3] + " after "
            + std::to_string(delayMs) + " ms");
        {
            Starter starter(home.path(), port);
            ASSERT_TRUE(starter.process.waitForStarted(10000));
            QThread::msleep(static_cast<unsigned long>(delayMs));
            // The service is killed once it exists (a starter without one would start one later).
            std::vector<pid_t> services = liveServices(port);
            for (int i = 0; victim != Victim::Starter && services.empty() && i < 300; ++i) {
                QThread::msleep(100);
                services = liveServices(port);
            }
            if (victim != Victim::Service) {
                ASSERT_EQ(0, ::kill(starter.pid(), SIGKILL));
            }
            if (victim != Victim::Starter) {
                ASSERT_EQ(1u, services.size());
                ASSERT_EQ(0, ::kill(services.front(), SIGKILL));
            }
            ASSERT_TRUE(waitUntilNoLiveService(port));
            if (victim == Victim::Starter) {
                EXPECT_FALSE(fileExists(home.file(kServiceKeyFile))) << "a key file without its service";
            }

            ServiceSettings settings = liveSettings(port);
            LiveServiceProcess next(home.path(), BOURSELLE_MARKET_EXE);
            ASSERT_TRUE(next.ensureRunning(settings)) << next.errorText();
            EXPECT_TRUE(next.startedHere());
            int filePort = 0;
            std::string fileKey;
            ASSERT_TRUE(readServiceKeyFile(home.path(), filePort, fileKey));
            EXPECT_EQ(port, filePort);
            EXPECT_EQ(settings.serviceKey, fileKey);
            EXPECT_EQ(LiveServiceProcess::Probe::LiveOurs,
                LiveServiceProcess::probe(port, 10000, settings.serviceKey, home.path()));
            KWUpgradeChecker checker;
            checker.setSettings(settings);
            checker.checkForNewVersion(checker.versionDocumentUrl(), 0, 0, 1);
            EXPECT_FALSE(checker.isError()) << checker.errorText();
            next.stop();
            EXPECT_FALSE(fileExists(home.file(kServiceKeyFile)));
        }
        ASSERT_TRUE(waitUntilNoLiveService(port));
    }
}

// A key file left by a killed service is recognised at the next start by the silence on its
// port, and removed even when no new service can be started there.
TEST(LiveServiceOwnership, AStaleKeyFileIsRemovedAtTheNextStart)
{
    TempHome home;
    const int port = freePort();
    ASSERT_GT(port, 0);
    const std::string stale = newServiceKey();
    ASSERT_TRUE(writeServiceKeyFile(home.path(), port, stale));
    // The temporary files of two writers, one killed while writing, one writing now (this test).
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(gone, ::waitpid(gone, nullptr, 0));
    const std::string leftover = home.file(std::string(kServiceKeyFile) + ".new-" + std::to_string(gone));
    const std::string writing
        = home.file(std::string(kServiceKeyFile) + ".new-" + std::to_string(::getpid()));
    writeFileBytes(leftover, "1\n");
    writeFileBytes(writing, "1\n");

    ServiceSettings settings = liveSettings(port);
    LiveServiceProcess next(home.path(), home.file("no-such-service"));
    EXPECT_FALSE(next.ensureRunning(settings));
    EXPECT_EQ("", settings.serviceKey);
    EXPECT_FALSE(fileExists(home.file(kServiceKeyFile)));
    EXPECT_FALSE(fileExists(leftover));
    EXPECT_TRUE(fileExists(writing));

    // A key file naming another port is not this port's to judge: it stays.
    ASSERT_TRUE(writeServiceKeyFile(home.path(), port == 65535 ? 1 : port + 1, stale));
    EXPECT_FALSE(next.ensureRunning(settings));
    EXPECT_TRUE(fileExists(home.file(kServiceKeyFile)));
}

// Something else answering "bourselle-market live" on the live port: it is named, it never
// learns the key, and neither the program's classes nor the command line ask it for prices.
class Squatter {
public:
    Squatter()
    {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                targets_.push_back(req.target);
                keySeen_ = keySeen_ || req.has_header(kServiceKeyHeader);
            }
            if (req.path == "/bourselle/service")
                res.set_content("bourselle-market live\nproof " + std::string(64, '0') + "\n", "text/plain");
            else
                res.set_content("\"AAPL\",\"Apple Inc.\",\"NasdaqGS\",1.00\r\n", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Squatter()
    {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    // The requests other than for the service's identity, and whether any carried a key.
    std::vector<std::string> dataRequests()
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const std::string& t : targets_)
            if (t.rfind("/bourselle/service", 0) != 0)
                out.push_back(t);
        return out;
    }
    bool keySeen()
    {
        std::lock_guard lock(mutex_);
        return keySeen_;
    }
    int requests()
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(targets_.size());
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::mutex mutex_;
    std::vector<std::string> targets_;
    bool keySeen_ = false;
};

TEST(LiveServiceOwnership, ASquatterOnTheLivePortIsNamedAndNothingOfItsIsTaken)
{
    Squatter squatter;
    ASSERT_GT(squatter.port(), 0);
    const std::string expected = formatMessage(kMsgLiveServiceNotOurs, portText(squatter.port()));

    // The program's side, with a key file left by an earlier service on that port.
    TempHome home;
    ASSERT_TRUE(writeServiceKeyFile(home.path(), squatter.port(), newServiceKey()));
    ServiceSettings settings = liveSettings(squatter.port());
    LiveServiceProcess live(home.path(), BOURSELLE_MARKET_EXE);
    EXPECT_FALSE(live.ensureRunning(settings));
    EXPECT_EQ(expected, live.errorText());
    EXPECT_EQ("", settings.serviceKey);
    EXPECT_FALSE(live.startedHere());
    EXPECT_LT(0, squatter.requests());

    // The command line's quote.
    writeFileBytes(home.file("Bourselle.ini"),
        "[Services]\nSource=live\nLivePort=" + std::to_string(squatter.port()) + "\n");
    QProcess cli;
    cli.start(QStringLiteral(BOURSELLE_CLI_EXE),
        { QStringLiteral("--home"), QString::fromStdString(home.path()), QStringLiteral("quote"),
            QStringLiteral("AAPL") });
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(1, cli.exitCode());
    EXPECT_NE(std::string::npos, cli.readAllStandardError().toStdString().find(expected));
    EXPECT_EQ("", cli.readAllStandardOutput().toStdString());

    EXPECT_EQ(std::vector<std::string>(), squatter.dataRequests());
    EXPECT_FALSE(squatter.keySeen());
}

// A command that fails upstream says so on the error output, with the live reason line, and
// exits 1: never "No securities matched" with 0.
TEST(LiveCommandLine, FailuresCarryTheLiveReason)
{
    if (!FakeUpstream::samplesPresent())
        GTEST_SKIP() << "recorded answers of today's sources absent";
    FakeUpstream upstream;
    upstream.setHook([](const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/v", 0) != 0)
            return false;
        res.status = 429;
        res.set_content("Too Many Requests", "text/plain");
        return true;
    });
    TempHome home;
    const int livePort = writeLiveProfile(home, upstream.host());
    ASSERT_GT(livePort, 0);
    struct Case {
        QStringList args;
        const char* error; // the first line on the error output
        const char* reason; // the second
    };
    const Case cases[] = {
        { { QStringLiteral("lookup"), QStringLiteral("apple") }, "The look-up failed.",
            "Live market data unavailable: Yahoo v1 search: rate-limited (HTTP 429)" },
        { { QStringLiteral("quote"), QStringLiteral("AAPL") },
            "Unable to get quote - please check your internet connection",
            "Live market data unavailable: Yahoo v8 chart: rate-limited (HTTP 429)" },
        { { QStringLiteral("history"), QStringLiteral("AAPL"), QStringLiteral("8"), QStringLiteral("2020") },
            "[AAPL]", "Live market data unavailable: Yahoo v8 chart: rate-limited (HTTP 429)" },
        { { QStringLiteral("chart"), QStringLiteral("AAPL"), QString::fromStdString(home.file("a.png")) },
            "Unable to download the chart of AAPL.",
            "Live market data unavailable: Yahoo v8 chart: rate-limited (HTTP 429)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QProcess cli;
        cli.start(QStringLiteral(BOURSELLE_CLI_EXE),
            QStringList { QStringLiteral("--home"), QString::fromStdString(home.path()) } + c.args);
        ASSERT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(1, cli.exitCode());
        EXPECT_EQ("", cli.readAllStandardOutput().toStdString());
        const std::string err = cli.readAllStandardError().toStdString();
        EXPECT_EQ(0u, err.find(c.error)) << err;
        EXPECT_NE(std::string::npos, err.find(std::string("\n") + c.reason + "\n")) << err;
        EXPECT_EQ(std::string::npos, err.find("No securities matched")) << err;
    }
    EXPECT_FALSE(fileExists(home.file("a.png")));
}

} // namespace
