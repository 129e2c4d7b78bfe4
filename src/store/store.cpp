#include "store/store.h"

#include "base/messages.h"
#include "base/paths.h"
#include "store/schema.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

StoreFailure classify(int code, int systemErrno)
{
    if (systemErrno == ENOSPC || systemErrno == EFBIG || systemErrno == EDQUOT)
        return StoreFailure::Full;
    if (systemErrno == EROFS || systemErrno == EACCES || systemErrno == EPERM)
        return StoreFailure::ReadOnly;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreFailure::Locked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return StoreFailure::ReadOnly;
    case SQLITE_FULL:
        return StoreFailure::Full;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return StoreFailure::Damaged;
    default:
        return StoreFailure::Io;
    }
}

const char* kindText(MarketEventKind kind)
{
    return kind == MarketEventKind::Split ? "split" : "dividend";
}

// "Bourselle-damaged-<n>.sqlite" beside the store, the first free number.
std::string setAsideName(const std::string& path)
{
    const std::string folder = parentDirectory(path);
    for (int n = 1;; ++n) {
        std::string candidate = joinPath(folder, "Bourselle-damaged-" + std::to_string(n) + ".sqlite");
        if (!fileExists(candidate) && !fileExists(candidate + "-journal"))
            return candidate;
    }
}

// Renames the file and its rollback journal (which belongs to it: left behind, it would be
// played into the new store of the same name).
bool renameAside(const std::string& path, std::string& aside, std::string& error)
{
    aside = setAsideName(path);
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::string journal = path + "-journal";
    if (fileExists(journal) && std::rename(journal.c_str(), (aside + "-journal").c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

StoreStatus notOpen()
{
    return { StoreFailure::NotOpen, messageText(kMsgStoreReasonNotOpen), {} };
}

StoreStatus statusOf(sql::Connection& connection, int code)
{
    StoreStatus status;
    status.failure = classify(code, connection.systemErrno());
    status.reason = connection.errorText();
    if (status.reason.empty())
        status.reason = sqlite3_errstr(code);
    if (status.failure == StoreFailure::Damaged)
        status.reason = formatMessage(kMsgStoreReasonDamaged, status.reason);
    return status;
}

// Copies the main database of `source` to a new file `target` page by page through SQLite, so
// the copy is a consistent state even of a store in use. No partial target is left.
StoreStatus backupHandle(sqlite3* source, const std::string& target)
{
    if (fileExists(target))
        return { StoreFailure::Io, formatMessage(kMsgStoreReasonWithSystem, target, std::strerror(EEXIST)),
            {} };
    sql::Connection copy;
    int rc = copy.open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (rc != SQLITE_OK)
        return statusOf(copy, rc);
    rc = copy.exec("PRAGMA synchronous=FULL");
    StoreStatus status;
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source, "main");
        if (!backup) {
            rc = sqlite3_extended_errcode(copy.handle());
        } else {
            rc = sqlite3_backup_step(backup, -1);
            const int finish = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finish : rc;
        }
    }
    if (rc != SQLITE_OK) {
        copy.rememberError(rc);
        status = statusOf(copy, rc);
        copy.close();
        deleteFile(target);
        deleteFile(target + "-journal");
    }
    return status;
}

} // namespace

std::ostream& operator<<(std::ostream& out, StoreFailure failure)
{
    return out << storeFailureName(failure);
}

const char* storeFailureName(StoreFailure failure)
{
    switch (failure) {
    case StoreFailure::None:
        return "None";
    case StoreFailure::Missing:
        return "Missing";
    case StoreFailure::Locked:
        return "Locked";
    case StoreFailure::ReadOnly:
        return "ReadOnly";
    case StoreFailure::Full:
        return "Full";
    case StoreFailure::Damaged:
        return "Damaged";
    case StoreFailure::Foreign:
        return "Foreign";
    case StoreFailure::Newer:
        return "Newer";
    case StoreFailure::Io:
        return "Io";
    case StoreFailure::NotOpen:
        return "NotOpen";
    }
    return "?";
}

const std::vector<StoreTableInfo>& Store::tables()
{
    static const std::vector<StoreTableInfo> list = {
        { "portfolio", StoreTableKind::Link },
        { "holding", StoreTableKind::Link },
        { "instrument_currency", StoreTableKind::Cache },
        { "exchange_rate", StoreTableKind::Cache },
        { "daily_close", StoreTableKind::Cache },
        { "market_event", StoreTableKind::Cache },
        { "purchase_rate", StoreTableKind::UserData },
        { "cash_currency", StoreTableKind::UserData },
        { "dividend_received", StoreTableKind::UserData },
        { "import_log", StoreTableKind::UserData },
        { "import_row", StoreTableKind::UserData },
        { "import_change", StoreTableKind::UserData },
        { "import_profile", StoreTableKind::UserData },
        { "history_coverage", StoreTableKind::Cache },
        { "split_applied", StoreTableKind::UserData },
        { "dividend_dismissed", StoreTableKind::UserData },
        { "portfolio_currency", StoreTableKind::UserData },
        { "cash_flow", StoreTableKind::UserData },
    };
    return list;
}

StoreStatus Store::failure(int code)
{
    return statusOf(connection_, code);
}

void Store::close()
{
    connection_.close();
    schemaVersion_ = 0;
}

void Store::setBusyTimeout(int milliseconds)
{
    busyTimeoutMs_ = milliseconds;
    if (isOpen())
        sqlite3_busy_timeout(connection_.handle(), milliseconds);
}

void Store::setPageLimitForTesting(int64_t pages)
{
    const std::string pragma = "PRAGMA max_page_count=" + std::to_string(pages);
    connection_.exec(pragma.c_str());
}

StoreStatus Store::open(const std::string& path, StoreAccess access)
{
    close();
    path_ = path;
    access_ = access;
    StoreStatus status = openFile(path, access);
    if (access == StoreAccess::Create
        && (status.failure == StoreFailure::Damaged || status.failure == StoreFailure::Foreign)) {
        // What the user kept there may still be rescued: the file is renamed, never deleted.
        close();
        std::string aside, error;
        if (!renameAside(path, aside, error)) {
            status.reason += "; " + formatMessage(kMsgStoreReasonSetAsideFailed, error);
            return status;
        }
        status.setAsidePath = aside;
        if (StoreStatus fresh = openFile(path, access); !fresh.ok()) {
            close();
            fresh.setAsidePath = aside;
            return fresh;
        }
        return status;
    }
    if (!status.ok())
        close();
    return status;
}

StoreStatus Store::openFile(const std::string& path, StoreAccess access)
{
    if (access != StoreAccess::Create && !fileExists(path))
        return { StoreFailure::Missing, {}, {} };
    if (access == StoreAccess::Create && !fileExists(path)) {
        // Made here rather than by SQLite, which on failure retries read-only and then reports
        // the retry's reason ("No such file or directory") instead of the real one. An empty
        // file is an empty store to SQLite.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int error = errno;
            return { classify(SQLITE_CANTOPEN, error),
                formatMessage(
                    kMsgStoreReasonWithSystem, sqlite3_errstr(SQLITE_CANTOPEN), std::strerror(error)),
                {} };
        }
        ::close(fd);
    }
    int flags = SQLITE_OPEN_NOMUTEX;
    flags |= access == StoreAccess::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (access == StoreAccess::Create)
        flags |= SQLITE_OPEN_CREATE;
    int rc = connection_.open(path, flags);
    if (rc != SQLITE_OK)
        return failure(rc);
    sqlite3_busy_timeout(connection_.handle(), busyTimeoutMs_);

    // The first reads of the header: a file that is not SQLite's fails here.
    int64_t applicationId = 0, version = 0, objects = 0;
    if ((rc = connection_.queryInt("PRAGMA application_id", applicationId)) != SQLITE_OK
        || (rc = connection_.queryInt("PRAGMA user_version", version)) != SQLITE_OK
        || (rc = connection_.queryInt("SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK)
        return failure(rc);
    const bool empty = applicationId == 0 && version == 0 && objects == 0;
    if (!empty && applicationId != kApplicationId)
        return { StoreFailure::Foreign, messageText(kMsgStoreReasonForeign), {} };
    if (version > kSchemaVersion)
        return { StoreFailure::Newer,
            formatMessage(kMsgStoreReasonNewer, static_cast<int>(version), kSchemaVersion), {} };
    schemaVersion_ = static_cast<int>(version);

    if (access == StoreAccess::Read)
        return {};
    // One writer at a time (the data folder's lock), so a rollback journal: the store stays one
    // file that is copied, renamed aside or rescued as it is, and a reader needs no write access
    // to anything. Every commit reaches the disk before it is reported.
    if ((rc = connection_.exec("PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE"))
        != SQLITE_OK)
        return failure(rc);
    return migrate();
}

StoreStatus Store::migrate()
{
    int count = 0;
    const StoreMigration* migrations = storeMigrations(count);
    for (int i = 0; i < count; ++i) {
        const StoreMigration& migration = migrations[i];
        if (migration.version <= schemaVersion_)
            continue;
        sql::Transaction transaction(connection_);
        if (transaction.begun() != SQLITE_OK)
            return failure(transaction.begun());
        const std::string stamp = "PRAGMA application_id=" + std::to_string(kApplicationId)
            + "; PRAGMA user_version=" + std::to_string(migration.version);
        int rc = connection_.exec(migration.sql);
        if (rc == SQLITE_OK)
            rc = connection_.exec(stamp.c_str());
        if (rc == SQLITE_OK)
            rc = transaction.commit();
        if (rc != SQLITE_OK)
            return failure(rc);
        schemaVersion_ = migration.version;
    }
    return {};
}

template <typename Work> StoreStatus Store::write(Work&& work)
{
    if (!isOpen())
        return notOpen();
    if (!isWritable()) {
        connection_.rememberError(SQLITE_READONLY);
        return failure(SQLITE_READONLY);
    }
    sql::Transaction transaction(connection_);
    if (transaction.begun() != SQLITE_OK)
        return failure(transaction.begun());
    int rc = removeOrphans();
    if (rc == SQLITE_OK)
        rc = work();
    if (rc == SQLITE_OK)
        rc = transaction.commit();
    if (rc != SQLITE_OK) {
        connection_.rememberError(rc);
        return failure(rc);
    }
    ++writes_;
    return {};
}

uint64_t Store::changeStamp()
{
    // data_version moves with the commits of other connections, the count with this one's.
    int64_t version = 0;
    if (!isOpen() || connection_.queryInt("PRAGMA data_version", version) != SQLITE_OK)
        return 0;
    return (writes_ << 32) ^ static_cast<uint64_t>(version);
}

StoreStatus Store::writeWork(const std::function<int()>& work)
{
    return write(work);
}

StoreStatus Store::notOpenStatus()
{
    return notOpen();
}

int Store::linkPortfolio(int32_t portfolioId)
{
    sql::Statement portfolio(
        connection_, "INSERT INTO portfolio(portfolio_id) VALUES(?) ON CONFLICT DO NOTHING");
    portfolio.bind(1, int64_t { portfolioId });
    return run(portfolio);
}

int Store::linkHolding(int32_t holdingId, int32_t portfolioId)
{
    if (int rc = linkPortfolio(portfolioId); rc != SQLITE_OK)
        return rc;
    sql::Statement holding(connection_,
        "INSERT INTO holding(holding_id, portfolio_id) VALUES(?, ?) "
        "ON CONFLICT(holding_id) DO UPDATE SET portfolio_id = excluded.portfolio_id");
    holding.bind(1, int64_t { holdingId }).bind(2, int64_t { portfolioId });
    return run(holding);
}

int Store::removeOrphans()
{
    if (!directory_ || !directory_->isComplete())
        return SQLITE_OK;
    // Another program may have changed the database since the rows were written: rows of
    // holdings it deleted go, rows of holdings it moved follow them.
    std::vector<int32_t> gone;
    std::vector<std::pair<int32_t, int32_t>> moved;
    {
        sql::Statement holdings(connection_, "SELECT holding_id, portfolio_id FROM holding");
        int rc;
        while ((rc = holdings.step()) == SQLITE_ROW) {
            const auto id = static_cast<int32_t>(holdings.integer(0));
            const int32_t portfolio = directory_->portfolioOf(id);
            if (portfolio == 0)
                gone.push_back(id);
            else if (portfolio != holdings.integer(1))
                moved.emplace_back(id, portfolio);
        }
        if (rc != SQLITE_DONE)
            return rc;
    }
    for (const auto& [id, portfolio] : moved)
        if (int rc = linkHolding(id, portfolio); rc != SQLITE_OK)
            return rc;
    sql::Statement deleteHolding(connection_, "DELETE FROM holding WHERE holding_id = ?");
    for (int32_t id : gone) {
        deleteHolding.reset();
        deleteHolding.bind(1, int64_t { id });
        if (int rc = run(deleteHolding); rc != SQLITE_OK)
            return rc;
    }
    std::vector<int32_t> portfoliosGone;
    {
        sql::Statement portfolios(connection_, "SELECT portfolio_id FROM portfolio");
        int rc;
        while ((rc = portfolios.step()) == SQLITE_ROW) {
            const auto id = static_cast<int32_t>(portfolios.integer(0));
            if (!directory_->hasPortfolio(id))
                portfoliosGone.push_back(id);
        }
        if (rc != SQLITE_DONE)
            return rc;
    }
    sql::Statement deletePortfolio(connection_, "DELETE FROM portfolio WHERE portfolio_id = ?");
    for (int32_t id : portfoliosGone) {
        deletePortfolio.reset();
        deletePortfolio.bind(1, int64_t { id });
        if (int rc = run(deletePortfolio); rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

bool Store::holdingExists(int32_t holdingId) const
{
    return !directory_ || !directory_->isComplete() || directory_->portfolioOf(holdingId) != 0;
}

StoreStatus Store::rowCounts(std::vector<std::pair<std::string, int64_t>>& out)
{
    out.clear();
    if (!isOpen())
        return notOpen();
    for (const StoreTableInfo& table : tables()) {
        sql::Statement exists(
            connection_, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?");
        exists.bind(1, std::string_view(table.name));
        if (int rc = exists.step(); rc != SQLITE_ROW)
            return failure(rc);
        if (exists.integer(0) == 0)
            continue;
        int64_t rows = 0;
        const std::string query = std::string("SELECT count(*) FROM ") + table.name;
        if (int rc = connection_.queryInt(query.c_str(), rows); rc != SQLITE_OK)
            return failure(rc);
        out.emplace_back(table.name, rows);
    }
    return {};
}

// ---- cache

StoreStatus Store::setInstrumentCurrency(std::string_view symbol, std::string_view currency)
{
    return write([&] {
        sql::Statement statement(connection_,
            "INSERT INTO instrument_currency(symbol, currency) VALUES(?, ?) "
            "ON CONFLICT(symbol) DO UPDATE SET currency = excluded.currency");
        statement.bind(1, symbol).bind(2, currency);
        return run(statement);
    });
}

StoreStatus Store::setInstrumentCurrencies(const std::vector<std::pair<std::string, std::string>>& currencies)
{
    return write([&] {
        sql::Statement statement(connection_,
            "INSERT INTO instrument_currency(symbol, currency) VALUES(?, ?) "
            "ON CONFLICT(symbol) DO UPDATE SET currency = excluded.currency");
        if (statement.prepared() != SQLITE_OK)
            return statement.prepared();
        for (const auto& [symbol, currency] : currencies) {
            statement.reset();
            statement.bind(1, std::string_view(symbol)).bind(2, std::string_view(currency));
            if (int rc = statement.step(); rc != SQLITE_DONE)
                return rc;
        }
        return SQLITE_OK;
    });
}

std::optional<std::string> Store::instrumentCurrency(std::string_view symbol)
{
    if (!isOpen())
        return std::nullopt;
    sql::Statement statement(connection_, "SELECT currency FROM instrument_currency WHERE symbol = ?");
    statement.bind(1, symbol);
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return statement.text(0);
}

StoreStatus Store::putExchangeRate(std::string_view base, std::string_view quote, int32_t day, double rate)
{
    return write([&] {
        sql::Statement statement(connection_,
            "INSERT INTO exchange_rate(base, quote, day, rate) VALUES(?, ?, ?, ?) "
            "ON CONFLICT(base, quote, day) DO UPDATE SET rate = excluded.rate");
        statement.bind(1, base).bind(2, quote).bind(3, int64_t { day }).bind(4, rate);
        return run(statement);
    });
}

std::optional<double> Store::exchangeRate(std::string_view base, std::string_view quote, int32_t day)
{
    if (!isOpen())
        return std::nullopt;
    sql::Statement statement(connection_,
        "SELECT rate FROM exchange_rate WHERE base = ? AND quote = ? AND day <= ? ORDER BY day DESC LIMIT 1");
    statement.bind(1, base).bind(2, quote).bind(3, int64_t { day });
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return statement.real(0);
}

namespace {

// Stores the rates over the ones of the same pair and day; inside the caller's transaction.
int upsertExchangeRates(sql::Connection& connection, const std::vector<StoredRate>& rates)
{
    sql::Statement statement(connection,
        "INSERT INTO exchange_rate(base, quote, day, rate) VALUES(?, ?, ?, ?) "
        "ON CONFLICT(base, quote, day) DO UPDATE SET rate = excluded.rate");
    if (statement.prepared() != SQLITE_OK)
        return statement.prepared();
    for (const StoredRate& r : rates) {
        statement.reset();
        statement.bind(1, std::string_view(r.base))
            .bind(2, std::string_view(r.quote))
            .bind(3, int64_t { r.day })
            .bind(4, r.rate);
        if (int rc = statement.step(); rc != SQLITE_DONE)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace

StoreStatus Store::putExchangeRates(const std::vector<StoredRate>& rates)
{
    return write([&] { return upsertExchangeRates(connection_, rates); });
}

StoreStatus Store::replaceExchangeRates(
    std::string_view base, std::string_view quote, DayRange days, const std::vector<StoredRate>& rates)
{
    return write([&] {
        sql::Statement clear(
            connection_, "DELETE FROM exchange_rate WHERE base = ? AND quote = ? AND day BETWEEN ? AND ?");
        clear.bind(1, base).bind(2, quote).bind(3, int64_t { days.fromDay }).bind(4, int64_t { days.toDay });
        if (int rc = run(clear); rc != SQLITE_OK)
            return rc;
        return upsertExchangeRates(connection_, rates);
    });
}

StoreStatus Store::exchangeRates(std::vector<StoredRate>& out)
{
    out.clear();
    if (!isOpen())
        return notOpen();
    sql::Statement statement(
        connection_, "SELECT base, quote, day, rate FROM exchange_rate ORDER BY base, quote, day");
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        out.push_back({ statement.text(0), statement.text(1), static_cast<int32_t>(statement.integer(2)),
            statement.real(3) });
    return rc == SQLITE_DONE ? StoreStatus {} : failure(rc);
}

StoreStatus Store::putDailyCloses(std::string_view symbol, const std::vector<DailyClose>& closes)
{
    return putDailyCloses({ SymbolCloses { std::string(symbol), closes } });
}

StoreStatus Store::putDailyCloses(const std::vector<SymbolCloses>& batch)
{
    return write([&] {
        sql::Statement statement(connection_,
            "INSERT INTO daily_close(symbol, day, close_micros) VALUES(?, ?, ?) "
            "ON CONFLICT(symbol, day) DO UPDATE SET close_micros = excluded.close_micros");
        if (statement.prepared() != SQLITE_OK)
            return statement.prepared();
        for (const SymbolCloses& series : batch) {
            for (const DailyClose& close : series.closes) {
                statement.reset();
                statement.bind(1, std::string_view(series.symbol))
                    .bind(2, int64_t { close.day })
                    .bind(3, close.closeMicros);
                if (int rc = statement.step(); rc != SQLITE_DONE)
                    return rc;
            }
        }
        return SQLITE_OK;
    });
}

StoreStatus Store::dailyCloses(
    std::string_view symbol, int32_t fromDay, int32_t toDay, std::vector<DailyClose>& out)
{
    out.clear();
    if (!isOpen())
        return notOpen();
    sql::Statement statement(connection_,
        "SELECT day, close_micros FROM daily_close WHERE symbol = ? AND day BETWEEN ? AND ? ORDER BY day");
    statement.bind(1, symbol).bind(2, int64_t { fromDay }).bind(3, int64_t { toDay });
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        out.push_back({ static_cast<int32_t>(statement.integer(0)), statement.integer(1) });
    return rc == SQLITE_DONE ? StoreStatus {} : failure(rc);
}

StoreStatus Store::putMarketEvent(std::string_view symbol, const MarketEvent& event)
{
    return write([&] {
        sql::Statement statement(connection_,
            "INSERT INTO market_event(symbol, day, kind, amount_micros, split_from, split_to) "
            "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(symbol, day, kind) DO UPDATE SET "
            "amount_micros = excluded.amount_micros, split_from = excluded.split_from, "
            "split_to = excluded.split_to");
        statement.bind(1, symbol)
            .bind(2, int64_t { event.day })
            .bind(3, std::string_view(kindText(event.kind)))
            .bind(4, event.amountMicros)
            .bind(5, int64_t { event.splitFrom })
            .bind(6, int64_t { event.splitTo });
        return run(statement);
    });
}

StoreStatus Store::marketEvents(std::string_view symbol, std::vector<MarketEvent>& out)
{
    out.clear();
    if (!isOpen())
        return notOpen();
    sql::Statement statement(connection_,
        "SELECT day, kind, amount_micros, split_from, split_to FROM market_event WHERE symbol = ? "
        "ORDER BY day, kind");
    statement.bind(1, symbol);
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) {
        MarketEvent event;
        event.day = static_cast<int32_t>(statement.integer(0));
        event.kind = statement.text(1) == "split" ? MarketEventKind::Split : MarketEventKind::Dividend;
        event.amountMicros = statement.integer(2);
        event.splitFrom = static_cast<int32_t>(statement.integer(3));
        event.splitTo = static_cast<int32_t>(statement.integer(4));
        out.push_back(event);
    }
    return rc == SQLITE_DONE ? StoreStatus {} : failure(rc);
}

// ---- user data

StoreStatus Store::setPurchaseRate(int32_t holdingId, int32_t portfolioId, const PurchaseRate& rate)
{
    return write([&] {
        if (int rc = linkHolding(holdingId, portfolioId); rc != SQLITE_OK)
            return rc;
        sql::Statement statement(connection_,
            "INSERT INTO purchase_rate(holding_id, currency, rate, base) VALUES(?, ?, ?, ?) "
            "ON CONFLICT(holding_id) DO UPDATE SET currency = excluded.currency, rate = excluded.rate, "
            "base = excluded.base");
        statement.bind(1, int64_t { holdingId })
            .bind(2, std::string_view(rate.currency))
            .bind(3, rate.rate)
            .bind(4, std::string_view(rate.base));
        return run(statement);
    });
}

std::optional<PurchaseRate> Store::purchaseRate(int32_t holdingId)
{
    if (!isOpen() || !holdingExists(holdingId))
        return std::nullopt;
    sql::Statement statement(
        connection_, "SELECT currency, rate, base FROM purchase_rate WHERE holding_id = ?");
    statement.bind(1, int64_t { holdingId });
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return PurchaseRate { statement.text(0), statement.real(1), statement.text(2) };
}

StoreStatus Store::setCashCurrency(int32_t holdingId, int32_t portfolioId, std::string_view currency)
{
    return write([&] {
        if (int rc = linkHolding(holdingId, portfolioId); rc != SQLITE_OK)
            return rc;
        sql::Statement statement(connection_,
            "INSERT INTO cash_currency(holding_id, currency) VALUES(?, ?) "
            "ON CONFLICT(holding_id) DO UPDATE SET currency = excluded.currency");
        statement.bind(1, int64_t { holdingId }).bind(2, currency);
        return run(statement);
    });
}

std::optional<std::string> Store::cashCurrency(int32_t holdingId)
{
    if (!isOpen() || !holdingExists(holdingId))
        return std::nullopt;
    sql::Statement statement(connection_, "SELECT currency FROM cash_currency WHERE holding_id = ?");
    statement.bind(1, int64_t { holdingId });
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return statement.text(0);
}

StoreStatus Store::addDividendReceived(int32_t holdingId, int32_t portfolioId, DividendReceived& dividend)
{
    return write([&] {
        if (int rc = linkHolding(holdingId, portfolioId); rc != SQLITE_OK)
            return rc;
        sql::Statement statement(connection_,
            "INSERT INTO dividend_received(holding_id, day, amount_cents, currency) VALUES(?, ?, ?, ?)");
        statement.bind(1, int64_t { holdingId })
            .bind(2, int64_t { dividend.day })
            .bind(3, dividend.amountCents)
            .bind(4, std::string_view(dividend.currency));
        const int rc = run(statement);
        if (rc == SQLITE_OK)
            dividend.id = sqlite3_last_insert_rowid(connection_.handle());
        return rc;
    });
}

StoreStatus Store::dividendsReceived(int32_t holdingId, std::vector<DividendReceived>& out)
{
    out.clear();
    if (!isOpen())
        return notOpen();
    if (!holdingExists(holdingId))
        return {};
    sql::Statement statement(connection_,
        "SELECT id, day, amount_cents, currency FROM dividend_received WHERE holding_id = ? ORDER BY day, "
        "id");
    statement.bind(1, int64_t { holdingId });
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        out.push_back({ statement.integer(0), static_cast<int32_t>(statement.integer(1)),
            statement.integer(2), statement.text(3) });
    return rc == SQLITE_DONE ? StoreStatus {} : failure(rc);
}

StoreStatus Store::addImportLogEntry(ImportLogEntry& entry)
{
    return write([&] { return insertImportLogEntry(entry, ""); });
}

int Store::insertImportLogEntry(ImportLogEntry& entry, std::string_view fileDigest)
{
    if (entry.portfolioId != 0) {
        sql::Statement portfolio(
            connection_, "INSERT INTO portfolio(portfolio_id) VALUES(?) ON CONFLICT DO NOTHING");
        portfolio.bind(1, int64_t { entry.portfolioId });
        if (int rc = run(portfolio); rc != SQLITE_OK)
            return rc;
    }
    sql::Statement statement(connection_,
        "INSERT INTO import_log(portfolio_id, time, source, added, skipped, note, file_digest) "
        "VALUES(?, ?, ?, ?, ?, ?, ?)");
    if (entry.portfolioId != 0)
        statement.bind(1, int64_t { entry.portfolioId });
    else
        statement.bindNull(1);
    statement.bind(2, entry.time)
        .bind(3, std::string_view(entry.source))
        .bind(4, int64_t { entry.added })
        .bind(5, int64_t { entry.skipped })
        .bind(6, std::string_view(entry.note))
        .bind(7, fileDigest);
    const int rc = run(statement);
    if (rc == SQLITE_OK)
        entry.id = sqlite3_last_insert_rowid(connection_.handle());
    return rc;
}

StoreStatus Store::importLog(std::vector<ImportLogEntry>& out)
{
    out.clear();
    if (!isOpen())
        return notOpen();
    sql::Statement statement(connection_,
        "SELECT id, coalesce(portfolio_id, 0), time, source, added, skipped, note FROM import_log ORDER BY "
        "id");
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) {
        ImportLogEntry entry { statement.integer(0), static_cast<int32_t>(statement.integer(1)),
            statement.integer(2), statement.text(3), static_cast<int32_t>(statement.integer(4)),
            static_cast<int32_t>(statement.integer(5)), statement.text(6) };
        if (entry.portfolioId != 0 && directory_ && directory_->isComplete()
            && !directory_->hasPortfolio(entry.portfolioId))
            continue;
        out.push_back(std::move(entry));
    }
    return rc == SQLITE_DONE ? StoreStatus {} : failure(rc);
}

// ---- following the database

StoreStatus Store::removeHolding(int32_t holdingId)
{
    return write([&] {
        sql::Statement statement(connection_, "DELETE FROM holding WHERE holding_id = ?");
        statement.bind(1, int64_t { holdingId });
        return run(statement);
    });
}

StoreStatus Store::removePortfolio(int32_t portfolioId)
{
    return write([&] {
        sql::Statement statement(connection_, "DELETE FROM portfolio WHERE portfolio_id = ?");
        statement.bind(1, int64_t { portfolioId });
        return run(statement);
    });
}

StoreStatus Store::moveHolding(int32_t holdingId, int32_t portfolioId)
{
    return write([&] {
        sql::Statement known(connection_, "SELECT 1 FROM holding WHERE holding_id = ?");
        known.bind(1, int64_t { holdingId });
        const int rc = known.step();
        if (rc == SQLITE_DONE)
            return SQLITE_OK; // nothing of it is kept here
        if (rc != SQLITE_ROW)
            return rc;
        return linkHolding(holdingId, portfolioId);
    });
}

StoreStatus Store::copyHolding(int32_t holdingId, int32_t copyId, int32_t portfolioId)
{
    return write([&] {
        sql::Statement known(connection_, "SELECT 1 FROM holding WHERE holding_id = ?");
        known.bind(1, int64_t { holdingId });
        int rc = known.step();
        if (rc == SQLITE_DONE)
            return SQLITE_OK;
        if (rc != SQLITE_ROW)
            return rc;
        if ((rc = linkHolding(copyId, portfolioId)) != SQLITE_OK)
            return rc;
        static const char* const copies[] = {
            "INSERT OR REPLACE INTO purchase_rate(holding_id, currency, rate, base) "
            "SELECT ?1, currency, rate, base FROM purchase_rate WHERE holding_id = ?2",
            "INSERT OR REPLACE INTO cash_currency(holding_id, currency) "
            "SELECT ?1, currency FROM cash_currency WHERE holding_id = ?2",
            "INSERT INTO dividend_received(holding_id, day, amount_cents, currency, ex_day, tax_cents, "
            "fee_cents) "
            "SELECT ?1, day, amount_cents, currency, ex_day, tax_cents, fee_cents FROM dividend_received "
            "WHERE holding_id = ?2 ORDER BY id",
            "INSERT OR REPLACE INTO split_applied(holding_id, day, split_from, split_to, applied_time) "
            "SELECT ?1, day, split_from, split_to, applied_time FROM split_applied WHERE holding_id = ?2",
            "INSERT OR REPLACE INTO dividend_dismissed(holding_id, ex_day) "
            "SELECT ?1, ex_day FROM dividend_dismissed WHERE holding_id = ?2",
        };
        for (const char* text : copies) {
            sql::Statement statement(connection_, text);
            statement.bind(1, int64_t { copyId }).bind(2, int64_t { holdingId });
            if ((rc = run(statement)) != SQLITE_OK)
                return rc;
        }
        return SQLITE_OK;
    });
}

// ---- backups and checks

StoreStatus Store::backupTo(const std::string& target)
{
    if (!isOpen())
        return notOpen();
    return backupHandle(connection_.handle(), target);
}

StoreStatus Store::backupFile(const std::string& source, const std::string& target)
{
    sql::Connection connection;
    const int rc = connection.open(source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (rc != SQLITE_OK)
        return statusOf(connection, rc);
    return backupHandle(connection.handle(), target);
}

std::string Store::integrityCheck()
{
    if (!isOpen())
        return messageText(kMsgStoreReasonNotOpen);
    sql::Statement statement(connection_, "PRAGMA integrity_check");
    const int rc = statement.step();
    if (rc != SQLITE_ROW)
        return connection_.errorText().empty() ? sqlite3_errstr(rc) : connection_.errorText();
    return statement.text(0);
}
