// The commands of the portfolio window, one method per action (Update is the update cycle's). registerActions
// puts them into the window's action registry; each method checks its own preconditions. They reach the
// window through the narrow PortfolioWindow interface only.
//
// The methods are spread over three files by subject: main_commands.cpp (file, portfolio and
// position housekeeping, export, backup, windows, update, quote pages), record_commands.cpp
// (the record dialogs and the finders) and research_commands.cpp (charts, printing, options,
// column choice, the about box).
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class ActionRegistry;
class BVStockHoldingItem;
class PortfolioWindow;
struct WindowShared;

class MainCommands {
public:
    explicit MainCommands(PortfolioWindow& window);

    // Makes each command the handler of its action.
    void registerActions(ActionRegistry& actions);

    // ---- main_commands.cpp
    void backup();
    void exitProgram();
    void closeWindow();
    void deletePortfolio();
    void importPortfolios();
    void exportPortfolios();
    void deletePositions();
    void newWindow();
    void toggleOnTop();
    void info();
    // At start-up: the disclaimer, then the welcome question (main window only).
    void disclaimerThenWelcome();
    void welcome();
    // "Sorry, this feature isn't yet implemented." and the list gets the focus.
    void notImplemented();
    // "I" of the quote bar: the quote page of the symbol in the browser.
    void quoteBarInfo(const QString& symbol);
    // Shows the page in the browser; when none can be started, says so with the address, which
    // the user can copy from the message.
    void openPage(const std::string& url);
    // The selected securities in list order (cash and margin rows skipped); false after the
    // access error was shown.
    bool selectedSecurities(std::vector<BVStockHoldingItem>& out);
    // The export's work after its questions, to the given file; false after its warning.
    bool exportTo(const QString& path);
    // "Price": visits the selected securities for a symbol and a month, then the price finder.
    void priceFinder();
    // "Chart": a chart window for the selected securities.
    void chart();

    // ---- record_commands.cpp
    void newPortfolio();
    void editPortfolio();
    void newPosition();
    void editPosition();
    void sell();
    void unsell();
    // Copy or move of the selected positions into a portfolio the user chooses.
    void copyToPortfolio();
    void moveToPortfolio();
    // "&Symbol Finder" of the Tools menu, in browsing mode.
    void symbolFinder();
    // "S" of the quote bar: the symbol finder in selection mode; the chosen symbol goes into the edit.
    void quoteBarSymbolFinder();
    // "H" of the quote bar: the historical price finder for the symbol at the current month.
    void quoteBarPriceFinder(const QString& symbol);
    // The historical price finder in browse mode (month 1..12, year).
    void openPriceFinder(const std::string& symbol, int month, int year);

    // ---- research_commands.cpp
    void print();
    // The same report as "Print...", in the print preview.
    void printPreview();
    void chooseColumns();
    void options();
    void about();
    // At start-up: the about box in disclaimer mode while the preference asks for it.
    void disclaimer();
    // "C" of the quote bar: a chart window for the symbol (none: an empty chart window).
    void quoteBarChart(const QString& symbol);
    // A new chart window for the symbols with default chart parameters.
    void openChart(const std::vector<std::string>& symbols);

    // ---- history_commands.cpp
    // "Dividends and Splits...": the price history, splits and dividends of the portfolio shown.
    void dividendsAndSplits();
    // The Performance window of the shown portfolio (raised when it is open already).
    void performance();

private:
    PortfolioWindow& window_;
    WindowShared& shared_;
};
