// The live mode of the local finance service in this process, answering from a fake of today's
// public sources, and a portfolio database to update through it.
#pragma once

#include "data/bvdatabase.h"
#include "fake_upstream.h"
#include "market/service_settings.h"
#include "testutil/database_file.h"
#include "testutil/temp_home.h"
#include "tools/market/chart_image.h"
#include "tools/market/live/live_backend.h"
#include "tools/market/market_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

// Friday 14 February 2025, 22:00 UTC: 5pm in New York, an hour after the close the recordings
// were made at.
inline constexpr int64_t kFridayEvening = 1739570400;

// A small v8 answer of our own for an index, its last bar on the day of its last trade.
inline std::string indexChart(const std::string& symbol, double previous, double last)
{
    // The day's change comes from the two closes: 44711.43 then 44546.08 is -165.35, which the
    // market status shows as "Dow -0.37%". The two bars open a day apart at 9:30am New York time,
    // and the last trade is at 4pm on the second day.
    return R"({"chart":{"result":[{"meta":{"symbol":")" + symbol
        + R"(","longName":"Dow Jones Industrial Average","fullExchangeName":"DJI","instrumentType":"INDEX",)"
          R"("exchangeTimezoneName":"America/New_York","regularMarketPrice":)"
        + std::to_string(last)
        + R"(,"regularMarketTime":1739566800,"regularMarketVolume":0},"timestamp":[1739457000,1739543400],)"
          R"("indicators":{"quote":[{"open":[1,2],"close":[)"
        + std::to_string(previous) + "," + std::to_string(last) + R"(],"volume":[0,0]}]}}],"error":null}})";
}

class LiveService : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves before any service starts; TearDown still runs then, hence its null
        // check.
        if (!FakeUpstream::samplesPresent())
            GTEST_SKIP() << "recorded answers of today's sources absent";
        upstream.setChart("^DJI", indexChart("^DJI", 44711.43, 44546.08));
        live::LiveSettings ls;
        ls.chartHost = ls.quoteHost = ls.cookieHost = upstream.host();
        ls.timeoutMs = 1500;
        startService(ls);
    }
    void startService(const live::LiveSettings& ls)
    {
        // The old server stops before its backend is replaced, since its threads may still be
        // answering through it. The new backend gets the same folder, so a history cache file
        // written earlier survives the restart.
        if (server)
            server->stop();
        sim::ServerConfig config;
        // The clock is read through `this` at each call, so a test ages the quotes by adding to
        // `now`.
        backend = std::make_shared<live::LiveBackend>(
            ls, client, [this] { return now; }, home.path(),
            [this](const sim::ChartPicture& picture, std::string& png) {
                {
                    // The lock covers only the list, not the drawing.
                    std::lock_guard lock(drawnMutex);
                    drawn.push_back(picture);
                }
                return sim::drawSeriesChart(picture, png);
            });
        config.live = backend;
        server = std::make_unique<sim::MarketServer>(config);
        // Port 0 lets the system choose, so the settings below can be filled in only after the
        // start. A provider given settings before a restart needs them again.
        port = server->start(0);
        ASSERT_GT(port, 0);
        const std::string p = ":" + std::to_string(port);
        settings.quoteHost = "finance.localhost" + p;
        settings.chartHost = "charts.localhost" + p;
        settings.siteHost = "bourselle.localhost" + p;
        // Longer than the 1500 ms allowed to a source, leaving the service time to report a
        // source's time-out itself.
        settings.timeoutMs = 10000;
    }
    void TearDown() override
    {
        if (server)
            server->stop();
    }

    TempHome home;
    FakeUpstream upstream;
    live::QtUpstreamClient client;
    std::shared_ptr<live::LiveBackend> backend;
    std::unique_ptr<sim::MarketServer> server;
    int port = 0;
    ServiceSettings settings;
    int64_t now = kFridayEvening;
    // The charts the service drew (on its own threads).
    std::mutex drawnMutex;
    std::vector<sim::ChartPicture> drawn;
    sim::ChartPicture lastDrawn()
    {
        std::lock_guard lock(drawnMutex);
        return drawn.empty() ? sim::ChartPicture {} : drawn.back();
    }
};

struct Portfolio {
    explicit Portfolio(const std::vector<std::string>& symbols)
        : db(home.file("Bourselle.db"))
    {
        // The file has to exist with its symbols before the connection opens it.
        writeFileBytes(db.path(), databaseFileWithSymbols(symbols, "old time", "old status"));
        conn = db.connect(&window);
        db.addListener(&listener);
        before = readFileBytes(db.path());
    }
    const BVStockHoldingItem& position(int index)
    {
        // Each call refills the one list, so copy a quote that must outlive the next call.
        db.getHoldings(conn, 1, true, false, holdings);
        return static_cast<const BVStockHoldingItem&>(*holdings.holdingAt(index));
    }
    // Declared before `db`, whose initializer takes its path from this folder.
    TempHome home;
    BVDatabase db;
    FakeWindow window;
    RecordingListener listener;
    BVDatabaseConn* conn = nullptr;
    std::string before;
    BVHoldingItemList holdings;
};

// Tests match positions to this order; the last two are the symbols that end as "No such symbol".
inline const std::vector<std::string> kEveryKind
    = { "AAPL", "QQQ", "^VXAPL", "0P000071W8.TO", "SIX", "SIMP" };
