// What the commands and the update cycle of a portfolio window need of it. The window
// implements it; the commands and the update cycle include only this header, so they never
// see the window's class and its widgets.
#pragma once

#include "ui/main/actions.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class BVDatabaseConn;
class BusyState;
class QWidget;
class WindowGroup;
struct ReportInput;
class HoldingCurrencies;
struct WindowShared;

class PortfolioWindow {
public:
    enum View { Held = 0, Sold = 1 };

    // The window, as the parent of its dialogs.
    virtual QWidget* widget() = 0;
    virtual WindowShared& shared() const = 0;
    // The program's portfolio windows, which "New Window", "On Top", Exit and Close act on.
    virtual WindowGroup& group() const = 0;
    virtual BVDatabaseConn* connection() const = 0;
    virtual BusyState& busy() = 0;
    virtual bool isMainWindow() const = 0;

    virtual int32_t currentPortfolioId() const = 0;
    virtual std::string currentPortfolioName() const = 0;
    // Shows the portfolio (0: none).
    virtual void showPortfolio(int32_t id) = 0;
    virtual View view() const = 0;
    virtual void setView(View view) = 0;
    // The selected holdings of the shown view, in list order.
    virtual std::vector<int32_t> selectedIds() const = 0;
    virtual const std::vector<int>& columns(View view) const = 0;
    // Rebuilds a list's columns after its column list changed, then refills.
    virtual void applyColumns(View view, const std::vector<int>& columns) = 0;
    // The report of the shown view: its columns, sort and rows in the order the list shows them.
    virtual ReportInput shownReport() const = 0;
    // The currencies of the portfolio shown, as its lists and summary use them.
    virtual const HoldingCurrencies& shownCurrencies() const = 0;

    virtual void focusList() = 0;
    // The summary again, after something it shows changed outside the database's events.
    virtual void refreshSummary() = 0;
    // The status bar's one text, shown as plain text.
    virtual void setStatusText(const QString& text) = 0;
    // The status bar's usual text again (connection, market, last update).
    virtual void showUpdateStatus() = 0;
    // The market line above the lists.
    virtual void setMarketText(const QString& text) = 0;
    // Enables the commands for the connection state just read.
    virtual void refreshCommandStates() = 0;
    // Puts a symbol chosen elsewhere into the quote bar.
    virtual void setQuoteSymbol(const QString& symbol) = 0;
    // Queues the action for this window.
    virtual void postAction(Action action) = 0;
    // Shows the page in the browser (a failure is said).
    virtual void openPage(const std::string& url) = 0;

protected:
    ~PortfolioWindow() = default;
};
