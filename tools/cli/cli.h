// bourselle-cli: the portfolio database from the command line, through the same code as the
// desktop program.
#pragma once

#include "args.h"
#include "listing.h"

#include "base/data_folder.h"
#include "base/instance_lock.h"
#include "data/bvdatabase.h"
#include "store/store.h"
#include "view/cells.h"
#include "view/holding_currencies.h"
#include "view/prefs.h"

#include <QJsonValue>
#include <QTemporaryDir>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

// A failure with the text to print; the companion exits with 1.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StoreLink;

class Cli {
public:
    Cli(std::ostream& out, DataFolder dataFolder, int64_t now, bool json);
    ~Cli();

    // Reading: the database as it is in the file (an empty one when there is no file yet).
    void openForReading();
    // Writing: takes the data-folder lock first (refused while the program runs), creates the
    // file when missing and opens it. An existing companion store is opened too and follows the
    // command's changes (a store that cannot be opened is reported; the command goes on).
    void openForWriting();

    // After openForReading: the companion store read-only, when there is one (else not open).
    void openStoreForReading();
    // The companion store; open after openForWriting when the data folder has one.
    Store& store() { return store_; }

    const DataFolder& dataFolder() const { return dataFolder_; }
    BVDatabase& db() { return *db_; }
    BVDatabaseConn* conn() { return conn_; }
    // The profile's preferences, read on first use.
    BVGeneralPrefs& prefs();
    CellContext cells() const;
    // The currencies of a portfolio from the companion store (opened for reading when it is
    // not open yet; none means one currency, in the locale's default base). A store that cannot
    // be read is a CommandError: amounts are never added up across currencies unconverted.
    HoldingCurrencies currencies(int32_t portfolioId);
    // The one time of this run: --now, or the system time at start.
    const Clock& clock() const { return clock_; }
    int64_t now() const { return clock_.now(); }
    bool json() const { return json_; }
    std::ostream& out() { return out_; }

    // A portfolio by id or by name (without regard to case).
    BVPortfolioItem portfolio(const std::string& idOrName);
    // A holding by id; CommandError with "That position no longer exists." when absent.
    std::unique_ptr<BVHoldingItem> holding(const std::string& idText);

    // Called when the command is done and the program is about to end: the database's records
    // are not freed one by one (for a large database that costs more than reading it did); the
    // system takes them back with the process. They stay reachable, so leak checkers do not
    // count them. The data-folder lock is still released as usual.
    void leaveRecordsToExit();

    void printJson(const QJsonValue& value);
    // A failure message of a database operation, with the reason of the failure (a save's
    // system error) on a line of its own when there is one.
    std::string withReason(const std::string& message) const;

private:
    void connect();
    void openStore();

    std::ostream& out_;
    DataFolder dataFolder_;
    FixedClock clock_;
    bool json_;
    BVPrefs prefs_;
    bool prefsLoaded_ = false;
    std::unique_ptr<InstanceLock> lock_;
    std::unique_ptr<QTemporaryDir> emptyHome_;
    std::unique_ptr<BVDatabase> db_;
    NoWindow window_;
    BVDatabaseConn* conn_ = nullptr;
    Store store_;
    std::unique_ptr<StoreLink> storeLink_; // goes before the store and the database
};

// A whole number argument; a usage error when it is not one.
int64_t parseWholeNumber(const std::string& text, const std::string& what);
// "YYYY-MM-DD" as local midnight, in seconds since 1970.
int64_t parseDate(const std::string& text);

// The commands; each returns the exit code.
int cmdPortfolios(Cli& cli, Args& args);
int cmdHoldings(Cli& cli, Args& args);
int cmdSummary(Cli& cli, Args& args);
int cmdDump(Cli& cli, Args& args);
int cmdStore(Cli& cli, Args& args);
int cmdRates(Cli& cli, Args& args);
int cmdReport(Cli& cli, Args& args);
int cmdAlerts(Cli& cli, Args& args);
int cmdAddPortfolio(Cli& cli, Args& args);
int cmdAddPosition(Cli& cli, Args& args);
int cmdAddCash(Cli& cli, Args& args);
int cmdAddMargin(Cli& cli, Args& args);
int cmdSell(Cli& cli, Args& args);
int cmdUnsell(Cli& cli, Args& args);
int cmdDeleteHolding(Cli& cli, Args& args);
int cmdDeletePortfolio(Cli& cli, Args& args);
int cmdExport(Cli& cli, Args& args);
int cmdBackup(Cli& cli, Args& args);
int cmdUpdate(Cli& cli, Args& args);
int cmdQuote(Cli& cli, Args& args);
int cmdHistory(Cli& cli, Args& args);
int cmdLookup(Cli& cli, Args& args);
int cmdChart(Cli& cli, Args& args);
int cmdServices(Cli& cli, Args& args);
int cmdSetSource(Cli& cli, Args& args);
int cmdImport(Cli& cli, Args& args);
int cmdEvents(Cli& cli, Args& args);
int cmdApplySplit(Cli& cli, Args& args);
int cmdDividend(Cli& cli, Args& args);
int cmdLoadHistory(Cli& cli, Args& args);
int cmdPerformance(Cli& cli, Args& args);
int cmdCashFlow(Cli& cli, Args& args);
int cmdCashFlows(Cli& cli, Args& args);
int cmdRemoveCashFlow(Cli& cli, Args& args);
// The optional PORTFOLIO argument of a command (none: every portfolio).
std::optional<std::string> optionalPortfolio(Args& args);
