// The program's one store of portfolios, holdings and cached quotes, with the connections of
// the windows that use it and the listeners it tells about changes.
#pragma once

#include "base/clock.h"
#include "data/events.h"
#include "data/import_batch.h"
#include "data/item.h"
#include "data/lists.h"
#include "data/quote_service.h"

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IQuoteService;

// A window that the database can post a command to. Posting must not run the command before
// postCommand returns (the main window queues it).
class IBVConnectionTarget {
public:
    virtual ~IBVConnectionTarget() = default;
    virtual void postCommand(int32_t commandId) = 0;
};

// The commands a window of the main-window class connects with: the database posts them after
// a change (the window itself redraws through the change events).
constexpr int32_t kCmdPortfoliosChanged = 32825;
constexpr int32_t kCmdHoldingsChanged = 32835;
constexpr int32_t kCmdQuotesUpdated = 32836;

// One connected window and the commands it wants for each kind of notification.
class BVDatabaseConn {
public:
    IBVConnectionTarget* window = nullptr; // not owned
    int32_t portfolioCommand = 0;
    int32_t holdingCommand = 0;
    int32_t quotesCommand = 0;
};

// Results of the operations (Result): Ok; Failed (unknown connection, invalid argument, wrong
// kind of holding, failed save, or a quote update is running); NameClash (name clash or
// existing file); NotFound (portfolio or holding); AlreadySold; NotSold.
//
// Every operation that takes a connection holds the (re-entrant) lock while it works and
// releases it before it notifies connections and dispatches events. Successful changes are
// saved at once; a failed save returns 1, tells nobody and takes the change back (the records
// return to what the file holds), so a change reported as failed never reaches the file later. Callers
// receive copies of records; security positions handed out carry a copy of their cached quote and the cache's
// symbol.
//
// While updateQuotes runs (it may pump window events during downloads), every operation that
// would change the records or save the file returns 1, so nothing changes under the update
// and no half-updated cache is written.
struct ExportCurrencies;

class BVDatabase : public Database {
public:
    // Fixed values, so code that compares with the numbers keeps its meaning.
    enum Result : int { Ok = 0, Failed = 1, NameClash = 2, NotFound = 3, AlreadySold = 4, NotSold = 5 };
    // What a notification tells the connected windows; any other number posts command 0.
    enum Notification : int32_t { NotifyPortfolios = 1, NotifyHoldings = 2, NotifyQuotes = 3 };

    explicit BVDatabase(const std::string& path = std::string());
    ~BVDatabase() override;
    BVDatabase(const BVDatabase&) = delete;
    BVDatabase& operator=(const BVDatabase&) = delete;

    std::string_view className() const override { return "BVDB"; }
    int32_t version() const override { return 1; }
    // Reading fails (2) when a position names a quote record the cache does not hold, or a
    // list holds a record of the wrong class.
    int serialize(Archive& archive) override;
    void clear() override;

    // Writes an empty database file at path(): Ok, Failed, or NameClash when a file is already there.
    Result create();

    // ---- connections and listeners (no lock)
    // The window's connection (an existing one is returned unchanged); null for no window. The
    // first connection of the run opens the file; when that fails the result is null and the
    // connection list is emptied.
    BVDatabaseConn* connect(IBVConnectionTarget* window, int32_t portfolioCommand = kCmdPortfoliosChanged,
        int32_t holdingCommand = kCmdHoldingsChanged, int32_t quotesCommand = kCmdQuotesUpdated);
    // Ok, or NotFound for an absent or unknown connection. The slot stays, so the file is not read again.
    Result disconnect(BVDatabaseConn* connection);
    bool isConnected(const BVDatabaseConn* connection) const;
    // Posts the command of the Notification `type` (else command 0) to every window.
    void notifyConnections(int32_t type);
    void addListener(IBVDatabaseListener* listener);
    void removeListener(IBVDatabaseListener* listener);
    // Calls every listener in registration order.
    void dispatch(const BVDatabaseEvent& event);

    // ---- market settings and quotes
    // Stores a known market code (else 0) and saves; notifies NotifyHoldings, no event.
    Result setMarket(BVDatabaseConn* connection, int32_t marketCode);
    Result getMarketTime(BVDatabaseConn* connection, std::string& out);
    Result getMarketStatus(BVDatabaseConn* connection, std::string& out);
    int32_t market() const { return market_; }
    // Refreshes the market texts (kept on failure) and every cached quote, 200 per request in
    // stored order. Any failed request: Failed, nothing saved, nobody told (lastErrorText() says
    // why). Otherwise saves, notifies type 3 and dispatches "quotes updated". A cached symbol
    // that breaks the symbol rule (isValidSymbol) is not asked for: one such symbol would
    // spoil its whole batch, so it keeps its quote as it is and the others are refreshed.
    // A quote the service refused (an implausible price) keeps the stored one; the update
    // still succeeds and lastRefusedQuotes() names the symbols.
    Result updateQuotes(BVDatabaseConn* connection, IQuoteService& service);
    const std::vector<RefusedQuote>& lastRefusedQuotes() const { return refusedQuotes_; }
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
    Result getPortfolios(BVDatabaseConn* connection, BVPortfolioItemList& out);
    Result getPortfolio(BVDatabaseConn* connection, int32_t id, BVPortfolioItem& out);
    // Names clash without regard to (ASCII) case. Sets portfolio.id to the new id; `create` is
    // set to now, `modified` is taken from the caller.
    Result addPortfolio(BVDatabaseConn* connection, BVPortfolioItem& portfolio);
    // Copies every member of `portfolio` into the stored one with the same id.
    Result modifyPortfolio(BVDatabaseConn* connection, const BVPortfolioItem& portfolio);
    // Deletes the portfolio, its holdings and the quotes no longer used.
    Result deletePortfolio(BVDatabaseConn* connection, int32_t id);

    // ---- holdings
    // Copies of the portfolio's holdings in stored order: positions by their sold state,
    // cash and margin entries with the held ones. Failed for portfolio 0, NotFound when absent.
    Result getHoldings(BVDatabaseConn* connection, int32_t portfolioId, bool includeHeld, bool includeSold,
        BVHoldingItemList& out);
    Result getHolding(BVDatabaseConn* connection, int32_t id, std::unique_ptr<BVHoldingItem>& out);
    // Takes name (the symbol), qty, prices, commissions, targets, margin members, dates and
    // comment from `position`. Failed for a symbol that breaks the symbol rule, mgnEquity outside
    // 0..100, portfolio 0 or a sale date before the purchase date; NotFound when the portfolio is absent.
    Result addStockHolding(
        BVDatabaseConn* connection, int32_t portfolioId, const BVStockHoldingItem& position, int32_t& id);
    Result addCashHolding(BVDatabaseConn* connection, int32_t portfolioId, uint32_t amount,
        const std::string& description, int32_t& id);
    Result addMarginHolding(BVDatabaseConn* connection, int32_t portfolioId, uint32_t amountOwed,
        const std::string& description, int32_t& id);
    // Takes position.portfolioId and the members listed at addStockHolding; a non-empty
    // `newSymbol` points the position at that symbol's quote record (Failed when it breaks the rule).
    Result modifyStockHolding(BVDatabaseConn* connection, int32_t id, const std::string& newSymbol,
        const BVStockHoldingItem& position);
    Result modifyCashHolding(BVDatabaseConn* connection, int32_t id, int32_t portfolioId, uint32_t amount,
        const std::string& description);
    Result modifyMarginHolding(BVDatabaseConn* connection, int32_t id, int32_t portfolioId,
        uint32_t amountOwed, const std::string& description);
    Result deleteHolding(BVDatabaseConn* connection, int32_t id);
    // The "holding added" event names the copied holding, not the new copy.
    Result copyHolding(BVDatabaseConn* connection, int32_t id, int32_t destPortfolioId);
    // Moving into the holding's own portfolio changes and saves nothing.
    Result moveHolding(BVDatabaseConn* connection, int32_t id, int32_t destPortfolioId);
    // Sells qtySold shares; a smaller qtySold than the position's splits off a held remainder
    // whose id goes to `remainderId` (0 when none).
    Result sellHolding(BVDatabaseConn* connection, int32_t id, uint32_t qtySold, uint32_t salePrice,
        uint32_t saleCommission, int64_t saleDate, int32_t& remainderId);
    Result unsellHolding(BVDatabaseConn* connection, int32_t id);

    // ---- export
    // Writes the portfolio (0: all portfolios) with its holdings as XML. NameClash when the file
    // exists and `overwrite` is false, NotFound when no portfolio matched, Failed when writing failed (an
    // existing file then stays as it was; lastErrorText() says why). Leftovers of earlier
    // exports killed in the target's folder are removed first.
    // `currencies` (may be null) adds attributes an older reader ignores.
    Result exportPortfolios(BVDatabaseConn* connection, int32_t portfolioId, bool includeCash,
        bool includeMargin, bool includeIndexes, const std::string& path, bool overwrite,
        const ExportCurrencies* currencies = nullptr);

    // ---- import
    // Carries out the steps in order and saves once: Ok, or the first step's failure (NotFound
    // for a portfolio, lot or holding that is not there, AlreadySold, NotSold, Failed for a
    // value the records cannot take or a failed save), and then nothing is changed. A position
    // step takes what addStockHolding takes. Added portfolios keep their create and modified
    // times; the portfolios the steps changed are stamped modified now. Listeners get one
    // "portfolio added" per new portfolio and one "holding changed" with holding id 0 per other
    // portfolio whose holdings changed.
    Result applyImport(BVDatabaseConn* connection, const std::vector<ImportStep>& steps,
        std::vector<ImportStepResult>& results);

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

    // The clock that stamps `create` and `modified` (not owned); the system clock by default.
    void setClock(const Clock& clock) { clock_ = &clock; }

private:
    class Operation;

    BVPortfolioItem* findPortfolio(int32_t id) const;
    BVHoldingItem* findHolding(int32_t id) const;
    bool nameClash(const std::string& name, int32_t exceptId) const;
    // The shared work of the cash and margin-debt operations; `entry` is the new record.
    Result addAmountHolding(BVDatabaseConn* connection, int32_t portfolioId,
        std::unique_ptr<BVAmountHoldingItem> entry, uint32_t amount, const std::string& description,
        int32_t& id);
    Result modifyAmountHolding(BVDatabaseConn* connection, int32_t id, int32_t kind, int32_t portfolioId,
        uint32_t amount, const std::string& description);
    // The first cache record of the symbol (any case), or a new one named in upper case.
    BVStockInfoItem* findOrCreateQuote(const std::string& symbol);
    // False, with the reason as the last error, when `counter` has no next id: a damaged file
    // may hold a counter at the end of its range, whose next id would wrap to a negative one.
    bool nextIdAvailable(int32_t counter);
    // The same for the cache record that `symbol` needs: true when it exists already.
    bool quoteIdAvailableFor(const std::string& symbol);
    std::unique_ptr<BVHoldingItem> handOut(const BVHoldingItem& holding) const;
    void touch(int32_t portfolioId);
    // Marks changed and saves, releases the lock, then on success notifies `notifyType` and
    // dispatches `events` in order: Ok, or Failed when the save failed.
    Result finishChange(
        Operation& operation, Notification notifyType, std::initializer_list<BVDatabaseEvent> events);
    Result finishChange(
        Operation& operation, Notification notifyType, const std::vector<BVDatabaseEvent>& events);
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
    std::vector<RefusedQuote> refusedQuotes_; // of the last updateQuotes
    const Clock* clock_; // not owned
};

// "Ok", "Failed", "NameClash", "NotFound", "AlreadySold", "NotSold"; "Result(<n>)" for others.
std::string resultName(BVDatabase::Result result);
// Prints the name, so test failures and logs read as names.
std::ostream& operator<<(std::ostream& out, BVDatabase::Result result);
