// The commands that open the record dialogs and the finders.
#include "ui/main/main_commands.h"

#include "ui/main/mainwindow.h"

void MainCommands::newPortfolio()
{
    notImplemented();
}

void MainCommands::editPortfolio()
{
    if (window_.currentPortfolioId() == 0)
        return;
    notImplemented();
}

void MainCommands::newPosition()
{
    if (window_.currentPortfolioId() == 0)
        return;
    if (window_.view() != CMainWindow::Held)
        window_.setView(CMainWindow::Held);
    notImplemented();
}

void MainCommands::editPosition()
{
    if (window_.currentPortfolioId() == 0)
        return;
    notImplemented();
}

void MainCommands::sell()
{
    if (window_.currentPortfolioId() == 0)
        return;
    notImplemented();
}

void MainCommands::unsell()
{
    if (window_.currentPortfolioId() == 0)
        return;
    notImplemented();
}

bool MainCommands::choosePortfolio(int32_t current, int32_t& chosen)
{
    (void)current;
    chosen = 0;
    notImplemented();
    return false;
}

void MainCommands::symbolFinder()
{
    notImplemented();
}

void MainCommands::quoteBarSymbolFinder()
{
    notImplemented();
}

void MainCommands::openPriceFinder(const std::string& symbol, int month, int year)
{
    (void)symbol;
    (void)month;
    (void)year;
    notImplemented();
}
