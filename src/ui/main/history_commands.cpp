// "Dividends and Splits..." and "Performance...": the windows of the price history.
#include "ui/main/main_commands.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "store/store.h"
#include "ui/common/busy_guard.h"
#include "ui/common/chart_window_list.h"
#include "ui/history/history_dialog.h"
#include "ui/main/portfolio_window.h"
#include "ui/main/window_group.h"
#include "ui/main/window_shared.h"
#include "ui/performance/performance_window.h"

void MainCommands::dividendsAndSplits()
{
    if (window_.currentPortfolioId() == 0)
        return;
    if (!shared_.store || !shared_.store->isWritable()) {
        shared_.messages.warning(messageText(kMsgHistoryStoreNeeded));
        return;
    }
    BusyGuard busy(window_.busy());
    CDlgHistory dialog(shared_.database, window_.connection(), *shared_.store, shared_.messages,
        shared_.services, shared_.clock, window_.currentPortfolioId(), window_.currentPortfolioName(),
        window_.widget(), shared_.transport);
    dialog.exec();
    // Splits applied there changed positions (the lists follow the database's events); the
    // dividends recorded show in the summary.
    window_.refreshSummary();
    window_.focusList();
}

void MainCommands::performance()
{
    const int32_t portfolioId = window_.currentPortfolioId();
    if (portfolioId == 0)
        return;
    if (!shared_.store || !shared_.store->isOpen()) {
        shared_.messages.warning(messageText(kMsgHistoryStoreNeeded));
        return;
    }
    // One window per portfolio: the open one comes to the front.
    ChartWindowList& list = shared_.chartWindows;
    for (QWidget* open : list.windows())
        if (auto* existing = qobject_cast<PerformanceWindow*>(open);
            existing && existing->portfolioId() == portfolioId) {
            existing->showNormal();
            existing->raise();
            existing->activateWindow();
            return;
        }
    // Owned by the main window and kept in the application's list until it closes; Exit closes
    // every one still open.
    auto* window = new PerformanceWindow(shared_.database, *shared_.store, shared_.messages, shared_.services,
        shared_.clock, portfolioId, window_.currentPortfolioName(), window_.group().mainWidget(),
        shared_.transport);
    QObject::connect(window, &PerformanceWindow::closed, window,
        [&list](PerformanceWindow* closed) { list.remove(closed); });
    list.add(window);
    window->show();
}
