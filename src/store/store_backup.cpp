// The store's copies and checks: SQLite's online backup of an open store or of a file, and its
// integrity check.
#include "store/store.h"

#include "base/messages.h"
#include "base/paths.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

// Copies the main database of `source` to a new file `target` page by page through SQLite, so
// the copy is a consistent state even of a store in use. No partial target is left.
StoreStatus Store::backupHandle(sqlite3* source, const std::string& target)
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

// ---- backups and checks

StoreStatus Store::backupTo(const std::string& target)
{
    if (!isOpen())
        return notOpenStatus();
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
        return notOpenStatus().reason;
    sql::Statement statement(connection_, "PRAGMA integrity_check");
    const int rc = statement.step();
    if (rc != SQLITE_ROW)
        return connection_.errorText().empty() ? sqlite3_errstr(rc) : connection_.errorText();
    return statement.text(0);
}
