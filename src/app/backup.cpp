/*
 * Copies the database file to the first free numbered name in the backup folder. The start-up path
 * creates the folder if needed, picks a name and hands it to the copy step; a step that fails ends
 * the run with a message id and its argument filled in.
 */
#include "app/backup.h"

#include "base/files.h"
#include "base/messages.h"

#include <cerrno>
#include <cstring>

std::string backupFolder()
{
    return programDirectory() + "backup/";
}

std::string databaseFilePath()
{
    return joinPath(programDirectory(), "Bourselle.db");
}

bool findBackupFileName(std::string& path, int lastNumber)
{
    const std::string folder = backupFolder();
    // With copies 1 and 3 on disk this gives 2; `path` keeps its old value when no name is free.
    for (int n = 1; n <= lastNumber; ++n) {
        std::string candidate = folder + "Bourselle_" + std::to_string(n) + ".db";
        if (!fileExists(candidate)) {
            path = candidate;
            return true;
        }
    }
    return false;
}

BackupResult backupDatabaseTo(const std::string& target)
{
    BackupResult result;
    if (!copyFileExclusive(databaseFilePath(), target, &result.reason)) {
        result.messageId = kMsgBackupCopyFailed;
        result.argument = target;
        return result;
    }
    result.ok = true;
    return result;
}

BackupResult backupDatabase()
{
    BackupResult result;
    const std::string folder = backupFolder();
    // Cleared so that a value left by an earlier call can't be reported as the reason.
    errno = 0;
    if (!directoryExists(folder) && createDirectoryTree(folder) == 1) {
        result.messageId = kMsgBackupFolderFailed;
        result.argument = folder;
        if (errno)
            result.reason = "Cannot create " + folder + ": " + std::strerror(errno);
        return result;
    }
    std::string target;
    if (!findBackupFileName(target)) {
        result.messageId = kMsgNoBackupName;
        result.argument = folder;
        return result;
    }
    result = backupDatabaseTo(target);
    result.argument = target;
    return result;
}
