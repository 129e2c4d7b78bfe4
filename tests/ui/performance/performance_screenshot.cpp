// Draws the Performance window for the README: a portfolio of the simulated market with three
// years of deposits, purchases, a sale and dividends, its history loaded. Run under a real X
// server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/ui/performance_screenshot docs
#include "analysis/portfolio_events.h"
#include "analysis/store_link.h"
#include "data/database_fixture.h"
#include "market/history_range.h"
#include "testutil/local_service.h"
#include "testutil/scripted_message_sink.h"
#include "ui/performance/performance_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QToolTip>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The output folder is the first argument, or "docs" below the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs"_s;
    LocalFinanceService service;
    // A fixed clock keeps "today", and with it the period drawn, the same on every run.
    FixedClock clock { LocalFinanceService::kMonday1030 };
    ScriptedMessageSink sink;
    ConnectedDatabase data;
    Store store;
    if (!store.open(data.home.file(Store::kFileName), StoreAccess::Create).ok())
        return 1;
    StoreLink link(data.db, store);
    link.setDatabaseLoaded();
    const int32_t portfolio = data.addPortfolio("Growth");
    const int32_t today = localDayOf(clock.now());

    // The closes first, so that every purchase and sale is made at the market's price.
    const char* const symbols[] = { "ACME", "HWF", "PMS", "OMR", "JJH" };
    std::vector<HeldSymbol> held;
    // The history starts a month before the first purchase, which leaves closeOn room to look back
    // from it.
    for (const char* s : symbols)
        held.push_back({ s, *parseIsoDay("2023-12-01") });
    HistoryRangeProvider provider(nullptr);
    provider.setSettings(service.settings());
    // Without the closes the purchases would be priced at zero, so a failed load ends the program
    // before a picture is drawn.
    if (!loadHistory(store, provider, held, today).ok())
        return 1;
    // Looks back up to ten days, so a day without trading takes the last close before it.
    auto closeOn = [&](const char* symbol, int32_t day) {
        std::vector<DailyClose> closes;
        store.dailyCloses(symbol, day - 10, day, closes);
        // Micros become cents by dividing by 10,000: a close of 110000000 (110.00) gives 11000.
        // With no close in the range the price is 0.
        return closes.empty() ? 0u : static_cast<uint32_t>(std::llround(closes.back().closeMicros / 1e4));
    };
    auto buy = [&](const char* symbol, uint32_t qty, const char* iso) {
        const int32_t day = *parseIsoDay(iso);
        BVStockHoldingItem p;
        p.name = symbol;
        p.qty = qty;
        p.buyPricePerShare = closeOn(symbol, day);
        p.buyCommision = 995;
        p.purchaseDate = localMidnightOf(day);
        int32_t id = 0;
        data.db.addStockHolding(data.conn, portfolio, p, id);
        return id;
    };
    // Amounts are in cents and a withdrawal is negative: 3000000 is 30,000.00 paid in, -500000 is
    // 5,000.00 taken out.
    auto deposit = [&](const char* iso, int64_t cents, const char* note) {
        CashFlow flow { 0, *parseIsoDay(iso), cents, note };
        store.addCashFlow(portfolio, flow);
    };
    deposit("2024-01-02", 3000000, "opening deposit");
    buy("HWF", 200, "2024-01-03");
    buy("PMS", 120, "2024-01-10");
    // The id is kept because the sale below needs it; the other purchases stay held.
    const int32_t omr = buy("OMR", 150, "2024-02-05");
    deposit("2024-09-02", 1000000, "bonus");
    buy("JJH", 100, "2024-09-03");
    buy("ACME", 40, "2025-01-06");
    int32_t rest = 0;
    // Sells the whole position of 150 shares at that day's close.
    data.db.sellHolding(data.conn, omr, 150, closeOn("OMR", *parseIsoDay("2025-08-01")), 995,
        localMidnightOf(*parseIsoDay("2025-08-01")), rest);
    deposit("2026-04-01", -500000, "withdrawal");
    // Every dividend the history suggests, recorded as suggested.
    PortfolioEvents events;
    // Runs after the purchases and the sale, because the suggestions are drawn from the holdings
    // as well as the loaded history.
    portfolioEvents(data.db, data.conn, store, portfolio, events);
    for (const DividendSuggestion& d : events.dividends) {
        // The fourth value is 15 per cent of the amount, cut to whole cents (1234 gives 185); the
        // last is a day two weeks after the ex-day.
        DividendEntry entry { d.holdingId, d.exDay, d.amountCents, d.amountCents * 15 / 100, 0,
            d.exDay + 14 };
        std::string message;
        recordDividend(data.db, data.conn, store, entry, false, message);
    }

    // Made last, since the window computes its figures from what the database and store hold when
    // it opens.
    PerformanceWindow window(data.db, store, sink, service.settings(), clock, portfolio, "Growth");
    window.resize(900, 620);
    window.show();
    QElapsedTimer t;
    t.start();
    // No event loop is running, so events are handled by hand for 300 ms to let the window lay
    // itself out and paint.
    while (t.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString path = out + u"/performance.png"_s;
    // grab() renders the widget itself, so this picture does not depend on what else is on the
    // screen.
    bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));

    // The time-weighted return's tip, wrapped at a readable width, with the window under it.
    QLabel* ttwror = window.figure("ttwrorValue");
    const QPoint at = ttwror->mapToGlobal(QPoint(ttwror->width() / 2, ttwror->height() / 2));
    QToolTip::showText(at, ttwror->toolTip(), ttwror);
    t.restart();
    // The tip is shown through events too and gets half a second to appear.
    while (t.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The tip can reach past the window's edge, so the area joins the window's frame with 700 by
    // 200 pixels from the point where the tip was asked for.
    const QRect area = window.frameGeometry().united(QRect(at, QSize(700, 200)));
    const QString tipPath = out + u"/performance-tip.png"_s;
    // A tooltip is a top-level window of its own that window.grab() would leave out, so this
    // picture is taken from the screen.
    const bool tipOk
        = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(tipPath);
    std::printf("%s %s\n", tipOk ? "wrote" : "FAILED", qPrintable(tipPath));
    // The exit code is 0 only if both pictures were written.
    return ok && tipOk ? 0 : 1;
}
