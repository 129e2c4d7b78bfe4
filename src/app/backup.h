// Numbered copies of the database file in the backup folder of the data folder.
#pragma once

#include <string>

class DataFolder;

// The outcome of a backup and, on failure, the message to show (2126, 2127 or 2128) with its
// argument (a folder or a file name).
struct BackupResult {
    bool ok = false;
    int messageId = 0;
    std::string argument;
    std::string reason; // on failure: what failed, with the system's reason
};

// The lowest free name "<backup folder>Bourselle_<n>.db" with n from 1 to `lastNumber`
// (gaps left by deleted copies are filled first); false when every name is taken. The folder
// itself is not checked.
bool findBackupFileName(const DataFolder& folder, std::string& path, int lastNumber = 999998);

// The start-up backup: creates the folder when needed (failure: 2126 with the folder), finds a
// name (none: 2127 with the folder) and copies the database there without overwriting
// anything (failure: 2128 with the name). On success `argument` is the name of the copy.
BackupResult backupDatabase(const DataFolder& folder);

// The backup command's copy to a name found by findBackupFileName: 2128 with the name when the
// copy fails (also when the target exists).
BackupResult backupDatabaseTo(const DataFolder& folder, const std::string& target);
