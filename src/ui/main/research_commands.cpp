// The commands of the research and output windows: charts, printing, options, column choice
// and the about box.
#include "ui/main/main_commands.h"

#include "ui/main/mainwindow.h"

void MainCommands::print()
{
    if (window_.currentPortfolioId() == 0)
        return;
    notImplemented();
}

void MainCommands::chooseColumns()
{
    if (window_.currentPortfolioId() == 0)
        return;
    notImplemented();
}

void MainCommands::options()
{
    notImplemented();
}

void MainCommands::about()
{
    notImplemented();
}

void MainCommands::disclaimer()
{
    // The disclaimer box comes with the about box; until then nothing is shown at start-up.
}

void MainCommands::quoteBarChart(const QString& symbol)
{
    std::vector<std::string> symbols;
    if (!symbol.isEmpty())
        symbols.push_back(symbol.toStdString());
    openChart(symbols);
}

void MainCommands::openChart(const std::vector<std::string>& symbols)
{
    (void)symbols;
    notImplemented();
}
