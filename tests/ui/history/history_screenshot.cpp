// Draws the "Dividends and Splits" window for the README: a portfolio of the simulated market
// with its history loaded, one split waiting and dividends suggested and recorded. Run under a
// real X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/ui/history_screenshot docs
#include "analysis/store_link.h"
#include "data/database_fixture.h"
#include "testutil/local_service.h"
#include "testutil/scripted_message_sink.h"
#include "ui/history/history_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs"_s;
    LocalFinanceService service;
    FixedClock clock { LocalFinanceService::kMonday1030 };
    ScriptedMessageSink sink;
    ConnectedDatabase data;
    Store store;
    if (!store.open(data.home.file(Store::kFileName), StoreAccess::Create).ok())
        return 1;
    StoreLink link(data.db, store);
    link.setDatabaseLoaded();
    const int32_t portfolio = data.addPortfolio("Growth");
    auto buy = [&](const char* symbol, uint32_t qty, uint32_t price, const char* iso) {
        BVStockHoldingItem p;
        p.name = symbol;
        p.qty = qty;
        p.buyPricePerShare = price;
        p.purchaseDate = localMidnightOf(*parseIsoDay(iso));
        int32_t id = 0;
        data.db.addStockHolding(data.conn, portfolio, p, id);
        return id;
    };
    buy("ACME", 100, 10450, "2025-11-03");
    buy("ACME", 50, 11200, "2026-01-12");
    buy("HWF", 200, 3125, "2026-02-02");
    buy("PMS", 80, 6410, "2025-12-01");
    for (const char* symbol : { "ACME", "HWF", "PMS" })
        store.setInstrumentCurrency(symbol, "USD");
    CDlgHistory dialog(data.db, data.conn, store, sink, service.settings(), clock, portfolio, "Growth");
    sink.script({ MessageSink::Answer::No }); // the split stays waiting, to be seen
    dialog.loadHistory();
    if (!dialog.events().dividends.empty()) {
        dialog.dividendsList()->selectRow(0);
        dialog.confirmSelectedDividend();
    }
    // One dismissed, listed with the others.
    if (!dialog.events().dividends.empty()) {
        sink.script({ MessageSink::Answer::Yes });
        dialog.dividendsList()->selectRow(0);
        dialog.dismissSelectedDividend();
        dialog.setDismissedShown(true);
    }
    dialog.splitsList()->selectRow(0);
    dialog.show();
    // The recorded and the dismissed dividend are the last rows: shown with the suggestions
    // above them, the recorded one selected.
    dialog.dividendsList()->selectRow(dialog.dividendsList()->model()->rowCount() - 2);
    dialog.dividendsList()->scrollToBottom();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString path = out + u"/dividends-and-splits.png"_s;
    const bool ok = dialog.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok ? 0 : 1;
}
