// Numbered copies of the database file in the backup folder of the data folder.
#pragma once

#include "base/messages.h"

#include <optional>
#include <string>

class DataFolder;

// The outcome of a backup and, on failure, the message to show (2126, 2127 or 2128) with its
// argument (a folder or a file name).
struct BackupResult {
    bool ok = false;
    int messageId = 0;
    std::string argument;
    std::string reason; // on failure: what failed, with the system's reason
    // The copy of the companion store beside the database's copy ("Bourselle_<n>.sqlite"), empty
    // when there is no store; or why it could not be made (the database's copy stands).
    std::string storeCopy;
    std::optional<FailureMessage> storeFailure;
};

// The lowest free name "<backup folder>Bourselle_<n>.db" with n from 1 to `lastNumber`
// (gaps left by deleted copies are filled first) whose store copy "Bourselle_<n>.sqlite" is free
// too; false when every name is taken. The folder itself is not checked.
bool findBackupFileName(const DataFolder& folder, std::string& path, int lastNumber = 999998);

// The start-up backup: creates the folder when needed (failure: 2126 with the folder), finds a
// name (none: 2127 with the folder) and copies the database there without overwriting
// anything (failure: 2128 with the name). On success `argument` is the name of the copy.
BackupResult backupDatabase(const DataFolder& folder);

// The backup command's copy to a name found by findBackupFileName: 2128 with the name when the
// copy fails (also when the target exists). The companion store, when there is one, is copied
// beside it through SQLite's online backup.
BackupResult backupDatabaseTo(const DataFolder& folder, const std::string& target);

// "…/Bourselle_<n>.sqlite" for the database copy "…/Bourselle_<n>.db".
std::string storeBackupName(const std::string& databaseCopy);
