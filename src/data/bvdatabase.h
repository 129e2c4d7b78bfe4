// The program's one store of portfolios, holdings and cached quotes, with the connections of
// the windows that use it and the listeners it tells about changes.
#pragma once

#include "data/events.h"
#include "data/item.h"
#include "data/lists.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IQuoteService;

// Portfolio names and symbols match without regard to case (ASCII letters; other bytes exactly).
bool equalsNoCase(const std::string& a, const std::string& b);

// A window that the database can post a command to. Posting must not run the command before
// postCommand returns (the main window queues it).
class IBVConnectionTarget {
public:
    virtual ~IBVConnectionTarget() = default;
    virtual void postCommand(int32_t commandId) = 0;
};

// One connected window and the commands it wants for "portfolios changed" (type 1),
// "holdings changed" (type 2) and "quotes updated" (type 3).
class BVDatabaseConn {
public:
    IBVConnectionTarget* window = nullptr; // not owned
    int32_t portfolioCommand = 0;
    int32_t holdingCommand = 0;
    int32_t quotesCommand = 0;
};

// Results of the operations: 0 success; 1 failure (unknown connection, invalid argument, wrong
// kind of holding, failed save, or a quote update is running); 2 name clash or existing file;
// 3 portfolio or holding not found; 4 already sold; 5 not sold.
//
// Every operation that takes a connection holds the (re-entrant) lock while it works and
// releases it before it notifies connections and dispatches events. Successful changes are
// saved at once; a failed save returns 1, tells nobody and takes the change back (the records
// return to what the file holds), so a change reported as failed never reaches the file later. Callers receive copies of records; security positions handed out carry a copy of
// their cached quote and the cache's symbol.
//
// While updateQuotes runs (it may pump window events during downloads), every operation that
// would change the records or save the file returns 1, so nothing changes under the update
// and no half-updated cache is written.
class BVDatabase : public Database {
public:
    enum Result : int { Ok = 0, Failed = 1, NameClash = 2, NotFound = 3, AlreadySold = 4, NotSold = 5 };

    explicit BVDatabase(const std::string& path = std::string());
    ~BVDatabase() override;
    BVDatabase(const BVDatabase&) = delete;
    BVDatabase& operator=(const BVDatabase&) = delete;

    std::string className() const override { return "BVDB"; }
    int32_t version() const override { return 1; }
    // Reading fails (2) when a position names a quote record the cache does not hold, or a
    // list holds a record of the wrong class.
    int serialize(Archive& archive) override;
    void clear() override;

    // Writes an empty database file at path(): 0, 1 failure, 2 a file is already there.
    int create();

    // ---- connections and listeners (no lock)
    // The window's connection (an existing one is returned unchanged); null for no window. The
    // first connection of the run opens the file; when that fails the result is null and the
    // connection list is emptied.
    BVDatabaseConn* connect(IBVConnectionTarget* window, int32_t portfolioCommand = 32825,
        int32_t holdingCommand = 32835, int32_t quotesCommand = 32836);
    // 0, or 3 for an absent or unknown connection. The slot stays, so the file is not read again.
    int disconnect(BVDatabaseConn* connection);
    bool isConnected(const BVDatabaseConn* connection) const;
    // Posts the command of `type` (1 portfolios, 2 holdings, 3 quotes; else 0) to every window.
    void notifyConnections(int32_t type);
    void addListener(IBVDatabaseListener* listener);
    void removeListener(IBVDatabaseListener* listener);
    // Calls every listener in registration order.
    void dispatch(const BVDatabaseEvent& event);

    // ---- market settings and quotes
    // Stores a known market code (else 0) and saves; notifies type 2, no event.
    int setMarket(BVDatabaseConn* connection, int32_t marketCode);
    int getMarketTime(BVDatabaseConn* connection, std::string& out);
    int getMarketStatus(BVDatabaseConn* connection, std::string& out);
    int32_t market() const { return market_; }
    // Refreshes the market texts (kept on failure) and every cached quote, 200 per request in
    // stored order. Any failed request: 1, nothing saved, nobody told (lastErrorText() says
    // why). Otherwise saves, notifies type 3 and dispatches "quotes updated". A cached symbol
    // that breaks the symbol rule (isValidSymbol) is not asked for: one such symbol would
    // spoil its whole batch, so it keeps its quote as it is and the others are refreshed.
    int updateQuotes(BVDatabaseConn* connection, IQuoteService& service);
    bool isUpdating() const { return updating_; }
    // Why the last operation failed: the service's error of a failed update, or what failed
    // while saving with the system's reason; empty after a success.
    const std::string& lastErrorText() const { return lastError_; }
    // True when the last operation failed while saving the file (rather than fetching).
    bool lastFailureWasSave() const { return saveFailed_; }
    // Removes every cache record that no position refers to. Does nothing during an update.
    void purgeUnusedQuotes();

    // ---- portfolios
    // Clones of every portfolio sorted by name (byte order; equal names keep stored order).
    int getPortfolios(BVDatabaseConn* connection, BVPortfolioItemList& out);
    int getPortfolio(BVDatabaseConn* connection, int32_t id, BVPortfolioItem& out);
    // Names clash without regard to (ASCII) case. Sets portfolio.id to the new id; `create` is
    // set to now, `modified` is taken from the caller.
    int addPortfolio(BVDatabaseConn* connection, BVPortfolioItem& portfolio);
    // Copies every member of `portfolio` into the stored one with the same id.
    int modifyPortfolio(BVDatabaseConn* connection, const BVPortfolioItem& portfolio);
    // Deletes the portfolio, its holdings and the quotes no longer used.
    int deletePortfolio(BVDatabaseConn* connection, int32_t id);

    // ---- holdings
    // Copies of the portfolio's holdings in stored order: positions by their sold state,
    // cash and margin entries with the held ones. 1 for portfolio 0, 3 when absent.
    int getHoldings(BVDatabaseConn* connection, int32_t portfolioId, bool includeHeld, bool includeSold,
        BVHoldingItemList& out);
    int getHolding(BVDatabaseConn* connection, int32_t id, std::unique_ptr<BVHoldingItem>& out);
    // Takes name (the symbol), qty, prices, commissions, targets, margin members, dates and
    // comment from `position`. 1 for a symbol that breaks the symbol rule, mgnEquity outside
    // 0..100, portfolio 0 or a sale date before the purchase date; 3 when the portfolio is absent.
    int addStockHolding(
        BVDatabaseConn* connection, int32_t portfolioId, const BVStockHoldingItem& position, int32_t& id);
    int addCashHolding(BVDatabaseConn* connection, int32_t portfolioId, uint32_t amount,
        const std::string& description, int32_t& id);
    int addMarginHolding(BVDatabaseConn* connection, int32_t portfolioId, uint32_t amountOwed,
        const std::string& description, int32_t& id);
    // Takes position.portfolioId and the members listed at addStockHolding; a non-empty
    // `newSymbol` points the position at that symbol's quote record (1 when it breaks the rule).
    int modifyStockHolding(BVDatabaseConn* connection, int32_t id, const std::string& newSymbol,
        const BVStockHoldingItem& position);
    int modifyCashHolding(BVDatabaseConn* connection, int32_t id, int32_t portfolioId, uint32_t amount,
        const std::string& description);
    int modifyMarginHolding(BVDatabaseConn* connection, int32_t id, int32_t portfolioId, uint32_t amountOwed,
        const std::string& description);
    int deleteHolding(BVDatabaseConn* connection, int32_t id);
    // The "holding added" event names the copied holding, not the new copy.
    int copyHolding(BVDatabaseConn* connection, int32_t id, int32_t destPortfolioId);
    // Moving into the holding's own portfolio changes and saves nothing.
    int moveHolding(BVDatabaseConn* connection, int32_t id, int32_t destPortfolioId);
    // Sells qtySold shares; a smaller qtySold than the position's splits off a held remainder
    // whose id goes to `remainderId` (0 when none).
    int sellHolding(BVDatabaseConn* connection, int32_t id, uint32_t qtySold, uint32_t salePrice,
        uint32_t saleCommission, int64_t saleDate, int32_t& remainderId);
    int unsellHolding(BVDatabaseConn* connection, int32_t id);

    // ---- export
    // Writes the portfolio (0: all portfolios) with its holdings as XML. 2 when the file
    // exists and `overwrite` is false, 3 when no portfolio matched, 1 when writing failed (an
    // existing file then stays as it was; lastErrorText() says why). Leftovers of earlier
    // exports killed in the target's folder are removed first.
    int exportPortfolios(BVDatabaseConn* connection, int32_t portfolioId, bool includeCash,
        bool includeMargin, bool includeIndexes, const std::string& path, bool overwrite);

    // ---- for the portfolio totals, which run under the caller's lock without a connection
    std::recursive_mutex& mutex() const { return mutex_; }
    const BVPortfolioItemList& storedPortfolios() const { return portfolios_; }
    const BVHoldingItemList& storedHoldings() const { return holdings_; }
    const BVStockInfoItemList& quoteCache() const { return quotes_; }
    const BVStockInfoItem* findQuoteRecord(int32_t quoteId) const;
    // Gives the position the cached quote and symbol of its quote record.
    void refreshQuote(BVStockHoldingItem& position) const;

    int32_t lastQuoteId() const { return lastQuoteId_; }
    int32_t lastPortfolioId() const { return lastPortfolioId_; }
    int32_t lastHoldingId() const { return lastHoldingId_; }

    // The clock that stamps `create` and `modified` (seconds since 1970 UTC).
    void setClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

private:
    class Operation;

    BVPortfolioItem* findPortfolio(int32_t id) const;
    BVHoldingItem* findHolding(int32_t id) const;
    bool nameClash(const std::string& name, int32_t exceptId) const;
    // The shared work of the cash and margin-debt operations; `entry` is the new record.
    int addAmountHolding(BVDatabaseConn* connection, int32_t portfolioId, std::unique_ptr<BVAmountHoldingItem> entry,
        uint32_t amount, const std::string& description, int32_t& id);
    int modifyAmountHolding(BVDatabaseConn* connection, int32_t id, int32_t kind, int32_t portfolioId,
        uint32_t amount, const std::string& description);
    // The first cache record of the symbol (any case), or a new one named in upper case.
    BVStockInfoItem* findOrCreateQuote(const std::string& symbol);
    std::unique_ptr<BVHoldingItem> handOut(const BVHoldingItem& holding) const;
    void touch(int32_t portfolioId);
    // Marks changed and saves, releases the lock, then on success notifies `notifyType` and
    // dispatches `events` in order: 0, or 1 when the save failed.
    int finishChange(Operation& operation, int32_t notifyType, std::initializer_list<BVDatabaseEvent> events);
    // Every position takes its symbol from the cache; false when a quote record is missing.
    bool syncPositionNames();
    void resetContent();

    std::vector<std::unique_ptr<BVDatabaseConn>> connections_; // empty slots are null
    mutable std::recursive_mutex mutex_;
    std::vector<IBVDatabaseListener*> listeners_; // not owned
    int32_t market_ = 0;
    std::string marketTime_;
    std::string marketStatus_;
    int32_t lastQuoteId_ = 0;
    int32_t lastPortfolioId_ = 0;
    int32_t lastHoldingId_ = 0;
    BVStockInfoItemList quotes_;
    BVPortfolioItemList portfolios_;
    BVHoldingItemList holdings_;
    bool updating_ = false;
    std::string lastError_;
    bool saveFailed_ = false;
    std::function<int64_t()> clock_;
};
