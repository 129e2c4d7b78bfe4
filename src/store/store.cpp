/*
 * Opens, upgrades and writes the store's single SQLite file, and turns SQLite and system errors
 * into a StoreStatus. An opening goes from open through openFile to migrate, and with Create a
 * damaged or foreign file is moved aside and the opening tried once more. Changes to rows go
 * through write, which runs the caller's work between a cleanup of orphans and the commit. Failed
 * codes meet in statusOf, which takes the text and the system's error from the connection, so they
 * have to be kept there before later calls replace them.
 */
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
    // The system's error is looked at first because it is more exact than SQLite's code:
    // SQLITE_CANTOPEN with EACCES becomes ReadOnly, while without a known system error it falls
    // through to Io.
    if (systemErrno == ENOSPC || systemErrno == EFBIG || systemErrno == EDQUOT)
        return StoreFailure::Full;
    if (systemErrno == EROFS || systemErrno == EACCES || systemErrno == EPERM)
        return StoreFailure::ReadOnly;
    // Extended codes carry the primary code in their low byte, and only that is compared:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY, so it counts as Locked.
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

// "Bourselle-damaged-<n>.sqlite" beside the store, the first free number.
std::string setAsideName(const std::string& path)
{
    const std::string folder = parentDirectory(path);
    for (int n = 1;; ++n) {
        std::string candidate = joinPath(folder, "Bourselle-damaged-" + std::to_string(n) + ".sqlite");
        // The journal's name must be free too, since a rename replaces an existing target. With
        // number 1 taken by a file and number 2 by a lone journal, the answer is number 3.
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

} // namespace

StoreStatus Store::statusOf(sql::Connection& connection, int code)
{
    StoreStatus status;
    status.failure = classify(code, connection.systemErrno());
    status.reason = connection.errorText();
    // The connection may have kept no text for this failure; SQLite's general text for the code
    // then stands in, so the user still gets a reason.
    if (status.reason.empty())
        status.reason = sqlite3_errstr(code);
    if (status.failure == StoreFailure::Damaged)
        status.reason = formatMessage(kMsgStoreReasonDamaged, status.reason);
    return status;
}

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
    // Reached only by a value outside the enumeration. Without a default case, the compiler can
    // warn when a new failure is not named here.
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

StoreStatus Store::outcome(int code)
{
    return code == SQLITE_OK ? StoreStatus {} : failure(code);
}

void Store::close()
{
    connection_.close();
    schemaVersion_ = 0;
}

void Store::setBusyTimeout(int milliseconds)
{
    // Kept even while the store is closed, because SQLite holds the time-out per connection:
    // openFile applies this value to each new one.
    busyTimeoutMs_ = milliseconds;
    if (isOpen())
        sqlite3_busy_timeout(connection_.handle(), milliseconds);
}

void Store::setPageLimitForTesting(int64_t pages)
{
    // SQLite keeps this limit per connection and not in the file, so it has to be set again after
    // a reopening.
    const std::string pragma = "PRAGMA max_page_count=" + std::to_string(pages);
    connection_.exec(pragma.c_str());
}

StoreStatus Store::open(const std::string& path, StoreAccess access)
{
    close();
    path_ = path;
    access_ = access;
    StoreStatus status = openFile(path, access);
    // Only these two failures lead to a replacement. A Newer, Locked or ReadOnly store stays where
    // it is and the opening simply fails.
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
        // The old name is free now, so this second pass creates an empty file and migrates it from
        // version 0. If it fails, its own failure is returned, still with the new name of the old
        // file.
        if (StoreStatus fresh = openFile(path, access); !fresh.ok()) {
            close();
            fresh.setAsidePath = aside;
            return fresh;
        }
        return status;
    }
    // A failure can come after the handle was opened, as with Newer; closing here keeps isOpen()
    // false for a store that did not pass the checks.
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
            // Copied at once, as the calls that build the message may change errno.
            const int error = errno;
            return { classify(SQLITE_CANTOPEN, error),
                formatMessage(
                    kMsgStoreReasonWithSystem, sqlite3_errstr(SQLITE_CANTOPEN), std::strerror(error)),
                {} };
        }
        ::close(fd);
    }
    // SQLite does no locking of its own for this connection, so two threads must not use it at the
    // same time.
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
    // A file just created reads 0 for all three and is accepted as a new store. One with 5 schema
    // objects but application id 0 is not empty, and is Foreign.
    const bool empty = applicationId == 0 && version == 0 && objects == 0;
    if (!empty && applicationId != kApplicationId)
        return { StoreFailure::Foreign, messageText(kMsgStoreReasonForeign), {} };
    if (version > kSchemaVersion)
        return { StoreFailure::Newer,
            formatMessage(kMsgStoreReasonNewer, static_cast<int>(version), kSchemaVersion), {} };
    schemaVersion_ = static_cast<int>(version);

    // A reader stops before anything that writes, so it may be left with an older schema that
    // lacks newer tables.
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
        // The list must be in ascending order, as schemaVersion_ rises with each step and a lower
        // version coming later would be skipped. A file at version 4 skips steps 1 to 4 and starts
        // with the next one.
        if (migration.version <= schemaVersion_)
            continue;
        sql::Transaction transaction(connection_);
        if (transaction.begun() != SQLITE_OK)
            return failure(transaction.begun());
        // The version is stamped in the same transaction as the schema change, so the two cannot
        // disagree after a crash. If a later step fails, the earlier ones stay committed and the
        // next opening continues from there.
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

// The work must return SQLITE_OK for success: even SQLITE_DONE, passed on from a step, would roll
// everything back. It must not call write again, because SQLite refuses a BEGIN inside a
// transaction.
StoreStatus Store::write(const std::function<int()>& work)
{
    if (!isOpen())
        return notOpenStatus();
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
        // The failing code may come from a statement the work stepped itself, so the error is kept
        // here, before the transaction's destructor rolls back on return.
        connection_.rememberError(rc);
        return failure(rc);
    }
    // Counted only after a commit, so a write that was rolled back leaves changeStamp as it was.
    ++writes_;
    return {};
}

uint64_t Store::changeStamp()
{
    // data_version moves with the commits of other connections, the count with this one's.
    int64_t version = 0;
    if (!isOpen() || connection_.queryInt("PRAGMA data_version", version) != SQLITE_OK)
        return 0;
    // The count fills the upper half and data_version the lower, so neither hides a change in the
    // other: 3 writes and data_version 2 give 3 * 4294967296 + 2 = 12884901890.
    return (writes_ << 32) ^ static_cast<uint64_t>(version);
}

StoreStatus Store::notOpenStatus()
{
    return { StoreFailure::NotOpen, messageText(kMsgStoreReasonNotOpen), {} };
}

StoreStatus Store::rowCounts(std::vector<std::pair<std::string, int64_t>>& out)
{
    out.clear();
    if (!isOpen())
        return notOpenStatus();
    for (const StoreTableInfo& table : tables()) {
        sql::Statement exists(
            connection_, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?");
        exists.bind(1, std::string_view(table.name));
        // A count yields one row even when no table matches, so any other result is a failure. The
        // counts gathered up to then remain in `out`.
        if (int rc = exists.step(); rc != SQLITE_ROW)
            return failure(rc);
        // A file opened read-only is not migrated and may lack newer tables; those are left out
        // rather than reported as 0 rows.
        if (exists.integer(0) == 0)
            continue;
        int64_t rows = 0;
        // A table name cannot be a bound parameter in SQL, so it is joined into the text; it comes
        // from the fixed list in tables().
        const std::string query = std::string("SELECT count(*) FROM ") + table.name;
        if (int rc = connection_.queryInt(query.c_str(), rows); rc != SQLITE_OK)
            return failure(rc);
        out.emplace_back(table.name, rows);
    }
    return {};
}
