#include "app/backup.h"

#include "base/files.h"
#include "base/messages.h"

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
    if (!copyFileExclusive(databaseFilePath(), target)) {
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
    if (!directoryExists(folder) && createDirectoryTree(folder) == 1) {
        result.messageId = kMsgBackupFolderFailed;
        result.argument = folder;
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
