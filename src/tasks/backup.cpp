/*
 * Makes numbered backups of the database together with its companion store. backupDatabase makes
 * sure the folder exists, has findBackupFileName pick a number and hands the name to
 * backupDatabaseTo, which copies the database first and the store second. Both copies share the
 * number through storeBackupName.
 */
#include "tasks/backup.h"

#include "base/data_folder.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/safe_save.h"
#include "store/store.h"

#include <cerrno>
#include <cstring>

bool findBackupFileName(const DataFolder& data, std::string& path, int lastNumber)
{
    const std::string folder = data.backupFolder();
    for (int n = 1; n <= lastNumber; ++n) {
        std::string candidate = folder + "Bourselle_" + std::to_string(n) + ".db";
        // Both names must be free, so a pair never mixes two backups: if 1 is taken and only the
        // store copy of 2 is left, the result is 3.
        if (!fileExists(candidate) && !fileExists(storeBackupName(candidate))) {
            path = candidate;
            return true;
        }
    }
    return false;
}

BackupResult backupDatabaseTo(const DataFolder& data, const std::string& target)
{
    BackupResult result;
    if (!copyFileExclusive(data.databasePath(), target, &result.reason)) {
        result.messageId = kMsgBackupCopyFailed;
        result.argument = target;
        return result;
    }
    // Set before the store is tried: a failed store copy is reported in storeFailure and does not
    // turn the backup into a failure.
    result.ok = true;
    const std::string store = data.storePath();
    if (fileExists(store)) {
        const std::string copy = storeBackupName(target);
        if (const StoreStatus status = Store::backupFile(store, copy); status.ok())
            result.storeCopy = copy;
        else
            result.storeFailure
                = FailureMessage { formatMessage(kMsgStoreBackupFailed, copy), status.reason };
    }
    return result;
}

std::string storeBackupName(const std::string& databaseCopy)
{
    const std::string_view name(databaseCopy);
    // Only a final ".db" is replaced: "a/x.db" gives "a/x.sqlite", and "a/x" gives the same.
    const std::string_view stem = name.ends_with(".db") ? name.substr(0, name.size() - 3) : name;
    return std::string(stem) + ".sqlite";
}

BackupResult backupDatabase(const DataFolder& data)
{
    BackupResult result;
    const std::string folder = data.backupFolder();
    // Cleared so that an older error is not reported as the reason the folder could not be
    // created.
    errno = 0;
    if (!directoryExists(folder) && createDirectoryTree(folder) == FolderCreation::Failed) {
        result.messageId = kMsgBackupFolderFailed;
        result.argument = folder;
        if (errno)
            result.reason = formatMessage(kMsgFolderNotCreated, folder, std::strerror(errno));
        return result;
    }
    std::string target;
    if (!findBackupFileName(data, target)) {
        result.messageId = kMsgNoBackupName;
        result.argument = folder;
        return result;
    }
    result = backupDatabaseTo(data, target);
    result.argument = target;
    return result;
}
