// The load of price history as both windows run it: its refusals, the bar, Cancel, a second start
// while loading and the close that waits for the load, against the simulated market started in
// the test.
#include "analysis/store_link.h"
#include "base/messages.h"
#include "data/database_fixture.h"
#include "testutil/local_service.h"
#include "testutil/message_lines.h"
#include "ui/history/history_load_runner.h"

#include <QProgressBar>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the history load without a window around it: the test passes the progress bar and the two
// callbacks that a window would supply. The refusals are checked from a table of cases, each
// lacking one precondition, and must end before either callback runs. The other test does
// everything from inside the first progress report, while run() is still on the stack, and then
// compares the order of what was seen. init() gives each test a new database and a closed store,
// so a test that needs the store opens it itself.
class HistoryLoadRunnerTest : public QObject {
    Q_OBJECT
private:
    LocalFinanceService service;
    FixedClock clock { LocalFinanceService::kMonday1030 };
    ScriptedMessageSink sink;
    std::unique_ptr<ConnectedDatabase> data;
    Store store;
    int32_t portfolio = 0;

    // A failed check ends only this helper, not the test that called it.
    void buy(const char* symbol)
    {
        BVStockHoldingItem p;
        p.name = symbol;
        p.qty = 10;
        p.buyPricePerShare = 10000;
        p.purchaseDate = localMidnightOf(*parseIsoDay("2026-11-02"));
        int32_t id = 0;
        QCOMPARE(data->db.addStockHolding(data->conn, portfolio, p, id), BVDatabase::Ok);
    }

private slots:
    void init()
    {
        store.close();
        data = std::make_unique<ConnectedDatabase>();
        portfolio = data->addPortfolio("Growth");
        takeMessages(sink);
    }
    void cleanup()
    {
        store.close();
        data.reset();
    }

    // Each row lacks exactly one thing, so the message can only come from that check.
    void refusalsSayWhyAndNeverStart_data()
    {
        QTest::addColumn<bool>("storeOpen");
        QTest::addColumn<bool>("anythingHeld");
        QTest::addColumn<QString>("message");
        QTest::newRow("no store") << false << true
                                  << u"warning: "_s + QString::fromUtf8(messageText(kMsgHistoryStoreNeeded));
        QTest::newRow("nothing held")
            << true << false << u"information: "_s + QString::fromUtf8(messageText(kMsgHistoryNothingHeld));
    }
    void refusalsSayWhyAndNeverStart()
    {
        QFETCH(bool, storeOpen);
        QFETCH(bool, anythingHeld);
        QFETCH(QString, message);
        if (storeOpen)
            QVERIFY(store.open(data->home.file(Store::kFileName), StoreAccess::Create).ok());
        if (anythingHeld)
            buy("ACME");
        HistoryLoadRunner runner(data->db, store, sink, service.settings(), clock, portfolio, nullptr);
        QProgressBar bar;
        int calls = 0;
        const auto outcome = runner.run(
            data->conn, bar, [&](bool) { ++calls; }, [&](const HistoryProgress&) { ++calls; });
        // run() returns an empty optional when it did not start.
        QVERIFY(!outcome);
        QCOMPARE(calls, 0);
        QCOMPARE(takeMessages(sink), QStringList { message });
    }

    void cancelStopsBeforeTheNextSymbolAndASecondStartIsIgnored()
    {
        QVERIFY(store.open(data->home.file(Store::kFileName), StoreAccess::Create).ok());
        for (const char* symbol : { "ACME", "HWF", "PMS" })
            buy(symbol);
        HistoryLoadRunner runner(data->db, store, sink, service.settings(), clock, portfolio, nullptr);
        QProgressBar bar;
        QStringList seen; // what the window saw, in order
        // Starts as true, so the check below also fails if the progress callback never runs.
        bool secondStarted = true;
        const auto outcome = runner.run(
            data->conn, bar, [&](bool loading) { seen << (loading ? u"loading"_s : u"idle"_s); },
            [&](const HistoryProgress& p) {
                seen << u"%1 %2/%3 bar %4/%5"_s.arg(QString::fromStdString(p.symbol))
                            .arg(p.done)
                            .arg(p.total)
                            .arg(bar.value())
                            .arg(bar.maximum());
                QVERIFY(runner.isBusy());
                // Called while the first run is still going: it must come back empty and leave
                // that run's bar and callbacks alone.
                secondStarted = runner
                                    .run(
                                        data->conn, bar, [](bool) {}, [](const HistoryProgress&) {})
                                    .has_value();
                // Set during the load, this waits until the load has ended, which is how a window
                // can put off its closing.
                runner.setOnIdle([&] { seen << u"closed"_s; });
                runner.cancel();
            });
        QVERIFY(outcome);
        QVERIFY(outcome->cancelled);
        QVERIFY(!secondStarted);
        QVERIFY(!runner.isBusy());
        // Cancelling at the first report leaves a single progress line. "idle" comes before
        // "closed", so the window is told that loading ended before it is let go.
        QCOMPARE(seen, (QStringList { u"loading"_s, u"ACME 0/3 bar 0/3"_s, u"idle"_s, u"closed"_s }));
        QCOMPARE(takeMessages(sink), QStringList());
    }
};

QTEST_MAIN(HistoryLoadRunnerTest)
#include "history_load_runner_test.moc"
