// "Dividends and Splits...": the window of the price history, splits and dividends.
#include "ui/main/main_commands.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "store/store.h"
#include "ui/common/busy_guard.h"
#include "ui/history/history_dialog.h"
#include "ui/main/portfolio_window.h"
#include "ui/main/window_shared.h"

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
