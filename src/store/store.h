// The companion store "Bourselle.sqlite": what the binary database has no place for
// (instrument currencies, exchange rates, daily closes, dividend and split events, purchase
// exchange rates, cash currencies, dividends received, the import log, deposits and
// withdrawals), one table per concept.
//
// Rows refer to holdings and portfolios of the database by their ids. The store cannot see the
// database itself: whoever owns both hands it a HoldingDirectory, through which rows of holdings
// the database no longer has are ignored when read and removed by the next write.
//
// Every write is one transaction; the store is written only by the holder of the data folder's
// lock, and readers open it read-only.
#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What failed; the text for the user is in StoreStatus::reason.
enum class StoreFailure {
    None,
    Missing, // there is no store file (not an error for a reader)
    Locked, // another process holds SQLite's lock longer than the busy time-out
    ReadOnly, // the file or its folder may not be written
    Full, // the disk (or the file-size limit) is full
    Damaged, // not an SQLite file, or one SQLite finds corrupt
    Foreign, // an SQLite database of another program
    Newer, // written by a newer version of this program
    Io, // any other failure of SQLite or the system
    NotOpen, // the store is not open (after a failed opening)
};

struct StoreStatus {
    StoreFailure failure = StoreFailure::None;
    // What failed and why, for the user (SQLite's text with the system's reason).
    std::string reason;
    // After a damaged or foreign file was renamed aside: its new name.
    std::string setAsidePath;

    bool ok() const { return failure == StoreFailure::None; }
};

// The name of a failure, for logs and test output.
const char* storeFailureName(StoreFailure failure);
std::ostream& operator<<(std::ostream& out, StoreFailure failure);

enum class StoreAccess {
    Read, // read-only; a missing store is Missing and is not created
    Write, // read-write; a missing store is Missing and is not created
    Create, // read-write, created when missing; a damaged or foreign file is renamed aside
};

// Whether a table holds what the user typed (lost means lost) or what is fetched again at will.
enum class StoreTableKind { UserData, Cache, Link };
struct StoreTableInfo {
    const char* name;
    StoreTableKind kind;
};

// The holdings and portfolios the database holds now (implemented above the store).
class HoldingDirectory {
public:
    virtual ~HoldingDirectory() = default;
    // False while the database has not read its file yet: every row then counts as current.
    virtual bool isComplete() const { return true; }
    // The holding's portfolio, or 0 when the database has no such holding.
    virtual int32_t portfolioOf(int32_t holdingId) const = 0;
    virtual bool hasPortfolio(int32_t portfolioId) const = 0;
};

// Days are counted from 1970-01-01; prices and per-share amounts are in millionths of the
// instrument's currency unit, so a close is exact in any currency.
struct DailyClose {
    int32_t day = 0;
    int64_t closeMicros = 0;
    bool operator==(const DailyClose&) const = default;
};

enum class MarketEventKind { Dividend, Split };
struct MarketEvent {
    int32_t day = 0;
    MarketEventKind kind = MarketEventKind::Dividend;
    int64_t amountMicros = 0; // a dividend per share
    int32_t splitFrom = 1; // a split of splitFrom shares into splitTo
    int32_t splitTo = 1;
    bool operator==(const MarketEvent&) const = default;
};

// One stored exchange rate: units of `quote` for one unit of `base` on a day.
struct StoredRate {
    std::string base;
    std::string quote;
    int32_t day = 0;
    double rate = 0;
    bool operator==(const StoredRate&) const = default;
};

struct SymbolCloses {
    std::string symbol;
    std::vector<DailyClose> closes;
};

struct PurchaseRate {
    std::string currency; // the instrument's currency at purchase
    double rate = 0; // units of `base` per unit of `currency`
    // The portfolio's base the rate was typed in; "" for a rate kept before rates named it (read
    // in the base the portfolio has).
    std::string base = {};
    bool operator==(const PurchaseRate&) const = default;
};

struct DividendReceived {
    int64_t id = 0; // given by the store
    int32_t day = 0;
    int64_t amountCents = 0;
    std::string currency;
    bool operator==(const DividendReceived&) const = default;
};

struct ImportLogEntry {
    int64_t id = 0; // given by the store
    int32_t portfolioId = 0; // 0: not tied to one portfolio
    int64_t time = 0; // seconds since 1970
    std::string source; // the file or service imported from
    int32_t added = 0;
    int32_t skipped = 0;
    std::string note;
    bool operator==(const ImportLogEntry&) const = default;
};

// ---- imports (store_import.cpp)

// What one import did, kept so that it can be recognised and undone.
enum class ImportChangeKind { Added, Sold, Dividend };
struct ImportChange {
    ImportChangeKind kind = ImportChangeKind::Added;
    // Added: the new holding; Sold: the holding sold; Dividend: the dividend_received row
    int64_t id = 0;
    int32_t rest = 0; // Sold: the held rest split off by a partial sale, 0 when none
    bool operator==(const ImportChange&) const = default;
};
struct ImportRow {
    int32_t line = 0; // the file's line the row starts on
    std::string fingerprint; // what a later import compares its rows with
    bool operator==(const ImportRow&) const = default;
};
// A dividend an import brings, for a holding of the database.
struct ImportDividend {
    int32_t holdingId = 0;
    int32_t portfolioId = 0;
    DividendReceived dividend;
};
struct ImportRecord {
    ImportLogEntry entry;
    std::string fileDigest; // of the file's bytes, so the same file is recognised again
    std::vector<ImportRow> rows;
    std::vector<ImportChange> changes; // in the order they were made
    // Written with the log entry, not read back: the base currency chosen for the portfolio the
    // import made (empty: none chosen) and the currency of each cash entry it added.
    std::string portfolioCurrency;
    std::vector<std::pair<int32_t, std::string>> cashCurrencies;
};

// ---- price history, splits and dividends (store_history.cpp)

// Days from..to (both included) of a symbol whose closes are held.
struct DayRange {
    int32_t fromDay = 0;
    int32_t toDay = 0;
    bool operator==(const DayRange&) const = default;
};

// A split applied to a position: splitFrom shares became splitTo on `day`.
struct AppliedSplit {
    int32_t day = 0;
    int32_t splitFrom = 1;
    int32_t splitTo = 1;
    int64_t appliedTime = 0; // seconds since 1970
    bool operator==(const AppliedSplit&) const = default;
};

// A dividend recorded for a position, with what was withheld from it.
struct DividendRecord {
    int64_t id = 0; // given by the store
    int32_t exDay = 0; // the key a suggestion is matched by: one per position and ex-date
    int32_t payDay = 0; // the day it was paid; the ex-date while that is not known
    int64_t amountCents = 0; // gross
    int64_t taxCents = 0; // withheld
    int64_t feeCents = 0;
    std::string currency;
    bool payDayKnown = true; // false: no pay date was given (kept as day 0 in the store)
    int64_t netCents() const { return amountCents - taxCents - feeCents; }
    bool operator==(const DividendRecord&) const = default;
};

// Money paid into a portfolio (a deposit, above zero) or taken out of it (a withdrawal, below
// zero) on a day: the flows its performance is measured against.
struct CashFlow {
    int64_t id = 0; // given by the store
    int32_t day = 0;
    int64_t amountCents = 0;
    std::string note;
    bool operator==(const CashFlow&) const = default;
};

class Store {
public:
    static constexpr int kSchemaVersion = 6;
    // "Bvst" in the file header, so a file of ours is told from another program's.
    static constexpr int32_t kApplicationId = 0x42767374;
    static constexpr const char* kFileName = "Bourselle.sqlite";

    // Every table of the newest schema, in a fixed order.
    static const std::vector<StoreTableInfo>& tables();

    Store() = default;
    ~Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (or with Create, makes) the store at `path` and brings its schema up to date when
    // it may write. With Create, a damaged or foreign file is renamed aside (never deleted) and a
    // new store made; the status then says so (failure Damaged or Foreign, setAsidePath set)
    // while the new store is open.
    StoreStatus open(const std::string& path, StoreAccess access);
    void close();
    bool isOpen() const { return connection_.isOpen(); }
    bool isWritable() const { return isOpen() && access_ != StoreAccess::Read; }
    const std::string& path() const { return path_; }
    // The schema version of the open file (PRAGMA user_version).
    int schemaVersion() const { return schemaVersion_; }

    // How long SQLite waits for another process's lock before it reports Locked.
    void setBusyTimeout(int milliseconds);
    // Test seam: the file may not grow beyond `pages` pages, as on a full disk.
    void setPageLimitForTesting(int64_t pages);

    // The number of rows of every table the file has, in the order of tables().
    StoreStatus rowCounts(std::vector<std::pair<std::string, int64_t>>& out);

    // Not owned; null reads every row and cleans nothing.
    void setHoldingDirectory(const HoldingDirectory* directory) { directory_ = directory; }

    // ---- cache
    StoreStatus setInstrumentCurrency(std::string_view symbol, std::string_view currency);
    std::optional<std::string> instrumentCurrency(std::string_view symbol);
    // Sets the currency of many symbols (symbol, currency) in one transaction.
    StoreStatus setInstrumentCurrencies(const std::vector<std::pair<std::string, std::string>>& currencies);
    StoreStatus putExchangeRate(std::string_view base, std::string_view quote, int32_t day, double rate);
    // The rate of the day, else of the nearest day before it.
    std::optional<double> exchangeRate(std::string_view base, std::string_view quote, int32_t day);
    // Adds or replaces many rates in one transaction: all of them or, on a failure, none.
    StoreStatus putExchangeRates(const std::vector<StoredRate>& rates);
    // Takes out the rates of the pair held over `days` and adds `rates`, in one transaction.
    StoreStatus replaceExchangeRates(
        std::string_view base, std::string_view quote, DayRange days, const std::vector<StoredRate>& rates);
    // Every stored rate, by base, quote and day.
    StoreStatus exchangeRates(std::vector<StoredRate>& out);
    // Adds or replaces the closes of the symbol on their days.
    StoreStatus putDailyCloses(std::string_view symbol, const std::vector<DailyClose>& closes);
    // The same for many symbols in one transaction (one download of histories).
    StoreStatus putDailyCloses(const std::vector<SymbolCloses>& batch);
    // The closes from `fromDay` to `toDay` (both included) in day order.
    StoreStatus dailyCloses(
        std::string_view symbol, int32_t fromDay, int32_t toDay, std::vector<DailyClose>& out);
    StoreStatus putMarketEvent(std::string_view symbol, const MarketEvent& event);
    StoreStatus marketEvents(std::string_view symbol, std::vector<MarketEvent>& out);

    // ---- user data, tied to a holding (or a portfolio) of the database
    StoreStatus setPurchaseRate(int32_t holdingId, int32_t portfolioId, const PurchaseRate& rate);
    std::optional<PurchaseRate> purchaseRate(int32_t holdingId);
    StoreStatus setCashCurrency(int32_t holdingId, int32_t portfolioId, std::string_view currency);
    std::optional<std::string> cashCurrency(int32_t holdingId);
    // The currency a portfolio's totals are shown in; nothing when the user never chose one.
    StoreStatus setPortfolioCurrency(int32_t portfolioId, std::string_view currency);
    std::optional<std::string> portfolioCurrency(int32_t portfolioId);
    // What a list refill needs of every holding at once: the currency of every instrument
    // known, and the purchase rates and cash currencies of a portfolio's holdings.
    StoreStatus instrumentCurrencies(std::map<std::string, std::string, std::less<>>& out);
    // A value that changes whenever rows may have changed: a write through this object or a
    // commit of another program. What was read before is still good while it stays the same
    // (0 when the store is not open).
    uint64_t changeStamp();
    // Every rate of one pair, by day.
    StoreStatus exchangeRateSeries(
        std::string_view base, std::string_view quote, std::vector<std::pair<int32_t, double>>& out);
    StoreStatus holdingCurrencies(int32_t portfolioId, std::map<int32_t, PurchaseRate>& purchaseRates,
        std::map<int32_t, std::string>& cashCurrencies);
    StoreStatus addDividendReceived(int32_t holdingId, int32_t portfolioId, DividendReceived& dividend);
    StoreStatus dividendsReceived(int32_t holdingId, std::vector<DividendReceived>& out);
    StoreStatus addImportLogEntry(ImportLogEntry& entry);
    StoreStatus importLog(std::vector<ImportLogEntry>& out);

    // ---- imports (store_import.cpp)
    // Writes the log entry, its rows and changes, and the dividends (whose rows become
    // changes of the import), in one transaction; sets the ids.
    StoreStatus recordImport(ImportRecord& record, std::vector<ImportDividend>& dividends);
    // The fingerprints of every row imported before, one per row (repeats included).
    StoreStatus importedFingerprints(std::vector<std::string>& out);
    // The earlier imports of a file with this digest, oldest first.
    StoreStatus importsOfFile(std::string_view fileDigest, std::vector<ImportLogEntry>& out);
    // The newest import with its changes; `found` false when the log is empty.
    StoreStatus lastImport(ImportRecord& out, bool& found);
    // The holdings that imports added (so they are not compared with the file's rows twice).
    StoreStatus importedHoldings(std::vector<int32_t>& out);
    // Removes the import from the log with its rows, changes and the dividends it added.
    StoreStatus forgetImport(int64_t importId);
    // Named mapping profiles: a name and the profile's settings as text.
    StoreStatus saveImportProfile(std::string_view name, std::string_view settings);
    std::optional<std::string> importProfile(std::string_view name);
    StoreStatus importProfileNames(std::vector<std::string>& out);

    // ---- price history, splits and dividends (store_history.cpp)
    // The ranges held for the symbol, in day order, touching ranges joined.
    StoreStatus historyCoverage(std::string_view symbol, std::vector<DayRange>& out);
    // One download of a symbol's history in one transaction: its closes, its events and the
    // range it covers. The closes held are on the basis of the splits known when they were
    // fetched, as the sources give them; a split not known before is taken into the closes and
    // dividends held before its day, so every close of the symbol stays on one basis.
    StoreStatus putHistory(std::string_view symbol, const std::vector<DailyClose>& closes,
        const std::vector<MarketEvent>& events, std::optional<DayRange> covered);
    // The splits applied to the holding, in day order.
    StoreStatus splitsApplied(int32_t holdingId, std::vector<AppliedSplit>& out);
    // Fails (a constraint) when the split of that day was applied to the holding already.
    StoreStatus recordSplitApplied(int32_t holdingId, int32_t portfolioId, const AppliedSplit& split);
    StoreStatus dividendRecords(int32_t holdingId, std::vector<DividendRecord>& out);
    // A second dividend of the same position and ex-date fails (a constraint); `replace` takes
    // the place of the one held instead (an edit).
    StoreStatus recordDividend(
        int32_t holdingId, int32_t portfolioId, DividendRecord& dividend, bool replace);
    StoreStatus removeDividend(int32_t holdingId, int32_t exDay);
    StoreStatus dismissDividend(int32_t holdingId, int32_t portfolioId, int32_t exDay);
    StoreStatus dismissedDividends(int32_t holdingId, std::vector<int32_t>& exDays);
    // The dismissed dividend is suggested again; nothing happens when it was not dismissed.
    StoreStatus restoreDividend(int32_t holdingId, int32_t exDay);
    // The held rest of a partial sale is the same purchase: it takes the original's purchase
    // rate and applied splits, and the ex-dates settled on the original (recorded or dismissed)
    // count as settled for it too, so neither a split nor a dividend is counted twice.
    StoreStatus inheritSaleRest(int32_t originalId, int32_t restId, int32_t portfolioId);

    // ---- deposits and withdrawals (store_cash_flow.cpp)
    // Adds the flow to the portfolio; sets its id.
    StoreStatus addCashFlow(int32_t portfolioId, CashFlow& flow);
    // The portfolio's flows by day, then in the order they were added.
    StoreStatus cashFlows(int32_t portfolioId, std::vector<CashFlow>& out);
    // The portfolio of the flow, 0 when there is no flow of that id.
    StoreStatus cashFlowPortfolio(int64_t id, int32_t& portfolioId);
    // Removes the flow; `removed` false when there was none of that id.
    StoreStatus removeCashFlow(int64_t id, bool& removed);

    // ---- following the database's changes
    // The rows of the holding (of every holding of the portfolio) go.
    StoreStatus removeHolding(int32_t holdingId);
    StoreStatus removePortfolio(int32_t portfolioId);
    // The holding's rows now belong to `portfolioId`.
    StoreStatus moveHolding(int32_t holdingId, int32_t portfolioId);
    // The copy `copyId` in `portfolioId` gets copies of the rows of `holdingId`.
    StoreStatus copyHolding(int32_t holdingId, int32_t copyId, int32_t portfolioId);

    // ---- backups and checks
    // Copies the open store to `target` with SQLite's online backup; the target must not exist.
    StoreStatus backupTo(const std::string& target);
    // The same for a store file that is not open here.
    static StoreStatus backupFile(const std::string& source, const std::string& target);
    // PRAGMA integrity_check: "ok", or SQLite's first complaint.
    std::string integrityCheck();

private:
    // Runs `work` (SQLite codes) in one transaction after the orphans are cleaned; rolls it back
    // unless everything succeeded.
    StoreStatus write(const std::function<int()>& work);
    // What every call made on a store that is not open returns.
    static StoreStatus notOpenStatus();
    // The status of a failed SQLite call on `connection`, for the user.
    static StoreStatus statusOf(sql::Connection& connection, int code);
    // Copies the main database of `source` to the new file `target` (store_backup.cpp).
    static StoreStatus backupHandle(sqlite3* source, const std::string& target);
    StoreStatus failure(int code);
    // Nothing for SQLITE_OK, else failure(code).
    StoreStatus outcome(int code);
    // What every read of a list does: `out` emptied; then, when the store is open and `wanted`
    // (false for the rows of a holding the database no longer has), every row of `sqlText`, its
    // parameters bound to `args` in order, handed to `read`.
    template <typename Out, typename Read, typename... Args>
    StoreStatus readRows(Out& out, bool wanted, std::string_view sqlText, Read&& read, const Args&... args);
    StoreStatus openFile(const std::string& path, StoreAccess access);
    StoreStatus migrate();
    // False for a holding or portfolio the database no longer has (true while it has not read
    // its file, or without a directory).
    bool holdingExists(int32_t holdingId) const;
    bool portfolioExists(int32_t portfolioId) const;
    int linkHolding(int32_t holdingId, int32_t portfolioId);
    int linkPortfolio(int32_t portfolioId);
    // Inside a write: the log entry (its portfolio linked), its id set.
    int insertImportLogEntry(ImportLogEntry& entry, std::string_view fileDigest);
    int removeOrphans();

    sql::Connection connection_;
    std::string path_;
    StoreAccess access_ = StoreAccess::Read;
    int schemaVersion_ = 0;
    int busyTimeoutMs_ = 2000;
    uint64_t writes_ = 0;
    const HoldingDirectory* directory_ = nullptr; // not owned
};

template <typename Out, typename Read, typename... Args>
StoreStatus Store::readRows(Out& out, bool wanted, std::string_view sqlText, Read&& read, const Args&... args)
{
    out.clear();
    if (!isOpen())
        return notOpenStatus();
    if (!wanted)
        return {};
    sql::Statement statement(connection_, sqlText);
    [[maybe_unused]] int index = 0;
    (statement.bind(++index, args), ...);
    return outcome(sql::forEachRow(statement, read));
}
