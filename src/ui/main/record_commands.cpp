// The commands that open the record dialogs and the finders. The dialogs work on copies; what
// they return is stored through the database by the holding commands, and the window refreshes
// itself from the change events that follow.
#include "ui/main/main_commands.h"

#include "base/clock.h"
#include "base/local_day.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "store/store.h"
#include "ui/dialogs/holding_commands.h"
#include "ui/main/portfolio_window.h"
#include "ui/main/window_group.h"
#include "ui/main/window_shared.h"

namespace {

HoldingCommands holdingCommands(PortfolioWindow& window)
{
    WindowShared& shared = window.shared();
    return HoldingCommands(shared.database, window.connection(), shared.messages, shared.services,
        window.widget(), shared.store, localDayOf(shared.clock.now()));
}

// The dialogs store a currency or a purchase rate after the database's change, whose events have
// refilled the lists already: the windows showing the portfolio refill once more.
void refillAfterStore(PortfolioWindow& window, int32_t portfolioId)
{
    if (window.shared().store && window.shared().store->isWritable())
        window.group().refillShowing(portfolioId);
}

} // namespace

void MainCommands::newPortfolio()
{
    const int32_t id = holdingCommands(window_).newPortfolio();
    if (id != 0)
        window_.showPortfolio(id);
}

void MainCommands::editPortfolio()
{
    const int32_t id = window_.currentPortfolioId();
    if (id == 0)
        return;
    if (holdingCommands(window_).editPortfolio(id))
        refillAfterStore(window_, id);
}

void MainCommands::newPosition()
{
    const int32_t id = window_.currentPortfolioId();
    if (id == 0) {
        // Ctrl+N is always at hand; without a portfolio it says where a position goes.
        window_.shared().messages.information(messageText(kMsgNewPositionNeedsPortfolio));
        return;
    }
    if (window_.view() != PortfolioWindow::Held)
        window_.setView(PortfolioWindow::Held);
    if (holdingCommands(window_).newPosition(id))
        refillAfterStore(window_, id);
}

void MainCommands::editPosition()
{
    const int32_t id = window_.currentPortfolioId();
    if (id == 0)
        return;
    if (holdingCommands(window_).editPosition(window_.selectedIds()))
        refillAfterStore(window_, id);
    window_.focusList();
}

void MainCommands::sell()
{
    if (window_.currentPortfolioId() == 0)
        return;
    holdingCommands(window_).sell(window_.selectedIds());
    window_.focusList();
}

void MainCommands::unsell()
{
    if (window_.currentPortfolioId() == 0)
        return;
    holdingCommands(window_).unsell(window_.selectedIds());
    window_.focusList();
}

void MainCommands::copyToPortfolio()
{
    holdingCommands(window_).copyToPortfolio(window_.selectedIds());
    window_.focusList();
}

void MainCommands::moveToPortfolio()
{
    holdingCommands(window_).moveToPortfolio(window_.currentPortfolioId(), window_.selectedIds());
    window_.focusList();
}

void MainCommands::symbolFinder()
{
    holdingCommands(window_).browseSymbols();
}

void MainCommands::quoteBarSymbolFinder()
{
    QString symbol;
    if (holdingCommands(window_).pickSymbol(symbol))
        window_.setQuoteSymbol(symbol);
}

void MainCommands::openPriceFinder(const std::string& symbol, int month, int year)
{
    holdingCommands(window_).browsePrices(QString::fromStdString(symbol), month, year);
}
