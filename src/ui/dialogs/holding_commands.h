// What the portfolio window does with the record-editing dialogs: it shows them, stores their
// answers through the database operations and reports failures. The window routes its commands
// here and refreshes itself from the database's change events.
#pragma once

#include "market/service_settings.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class BVDatabase;
class BVDatabaseConn;
class BVHoldingItem;
class MessageSink;
class QWidget;
class Store;

class HoldingCommands {
public:
    // Nothing is owned; every reference must outlive this object. `parent` is the window that
    // owns the dialogs. The companion store (null or closed: the currency fields are disabled)
    // keeps the currencies the dialogs choose; `today` (days since 1970-01-01) is the day a
    // position without a purchase date takes its default rate from.
    HoldingCommands(BVDatabase& db, BVDatabaseConn* connection, MessageSink& sink,
        const ServiceSettings& services, QWidget* parent, Store* store = nullptr, int32_t today = 0);

    void setServices(const ServiceSettings& services) { services_ = services; }
    const ServiceSettings& services() const { return services_; }

    // Position editor for a new record stored into `portfolioId`. True when one was added.
    bool newPosition(int32_t portfolioId);
    // Position editor for the one selected holding. True when it was modified.
    bool editPosition(const std::vector<int32_t>& selectedIds);
    // Sell dialog for the one selected position. True when it was sold.
    bool sell(const std::vector<int32_t>& selectedIds);
    // Unsells the selected positions after asking. True when the question was answered Yes.
    bool unsell(const std::vector<int32_t>& selectedIds);

    // New-portfolio dialog; the new portfolio's id, or 0.
    int32_t newPortfolio();
    // Edit-portfolio dialog for `portfolioId`. True when it was modified.
    bool editPortfolio(int32_t portfolioId);
    // Copies the selected holdings into a portfolio chosen in the select-portfolio dialog.
    bool copyToPortfolio(const std::vector<int32_t>& selectedIds);
    // Moves the selected holdings out of `currentPortfolioId` into a chosen other portfolio.
    bool moveToPortfolio(int32_t currentPortfolioId, const std::vector<int32_t>& selectedIds);

    // The finders in browse mode: the symbol finder, and the historical price finder for a
    // symbol starting at `month`/`year` (-1: the current month).
    void browseSymbols();
    void browsePrices(const QString& symbol, int month = -1, int year = -1);
    // The symbol finder in selection mode; true with the chosen symbol.
    bool pickSymbol(QString& symbol);

private:
    // The one holding selected, for a command that works on exactly one; null after telling
    // the user why not (`noneSelected` when nothing is selected).
    std::unique_ptr<BVHoldingItem> singleSelected(const std::vector<int32_t>& selectedIds, int noneSelected);

    BVDatabase& db_;
    BVDatabaseConn* connection_;
    MessageSink& sink_;
    ServiceSettings services_;
    QWidget* parent_;
    Store* store_;
    int32_t today_;
};
