/*
 * Runs the backup code against real files in a temporary home that each test makes for itself, so
 * the tests share no state. A backup copies the database to the lowest free number in the backup
 * folder, and the store, if there is one, beside it under the same number. backupDatabase does the
 * whole job, making the folder when it is missing. findBackupFileName and backupDatabaseTo are the
 * two halves a caller can run one after the other, and neither makes the folder. The result's ok
 * speaks for the database copy; trouble with the store is reported apart from it.
 */
#include "tasks/backup.h"

#include "base/data_folder.h"
#include "base/file_handle.h"
#include "base/messages.h"
#include "base/paths.h"
#include "store/store.h"
#include "testutil/temp_home.h"

#include <gtest/gtest.h>

TEST(BackupTest, FirstStartCreatesTheFolderAndCopiesToNumberOne)
{
    TempHome home;
    // The length 8 is needed because the text holds a zero byte: built from the bare literal, the
    // string would end after "db". Comparing all 8 bytes later shows that the copy does not stop
    // at a zero.
    writeFileBytes(home.file("Bourselle.db"), std::string("db\0bytes", 8));
    BackupResult r = backupDatabase(DataFolder(home.path()));
    ASSERT_TRUE(r.ok) << r.messageId << " " << r.argument;
    EXPECT_EQ(DataFolder(home.path()).backupFolder(), home.file("backup/"));
    EXPECT_EQ(readFileBytes(home.file("backup/Bourselle_1.db")), std::string("db\0bytes", 8));
}

TEST(BackupTest, GapsAreFilledFirst)
{
    TempHome home;
    writeFileBytes(home.file("Bourselle.db"), "current");
    ASSERT_EQ(createDirectoryTree(home.file("backup/")), FolderCreation::Created);
    // Numbers 1, 2 and 4 are taken, so the first backup goes to 3. The second then finds 1 to 4
    // taken and goes to 5.
    for (int n : { 1, 2, 4 })
        writeFileBytes(home.file("backup/Bourselle_" + std::to_string(n) + ".db"), "old");

    std::string name;
    // Asking for a name reserves nothing: the backup that follows still gets number 3.
    ASSERT_TRUE(findBackupFileName(DataFolder(home.path()), name));
    EXPECT_EQ(name, home.file("backup/Bourselle_3.db"));
    ASSERT_TRUE(backupDatabase(DataFolder(home.path())).ok);
    ASSERT_TRUE(backupDatabase(DataFolder(home.path())).ok);
    EXPECT_EQ(readFileBytes(home.file("backup/Bourselle_3.db")), "current");
    EXPECT_EQ(readFileBytes(home.file("backup/Bourselle_5.db")), "current");
    EXPECT_EQ(readFileBytes(home.file("backup/Bourselle_4.db")), "old");
}

TEST(BackupTest, NoFreeNumber)
{
    TempHome home;
    ASSERT_EQ(createDirectoryTree(home.file("backup/")), FolderCreation::Created);
    for (int n = 1; n <= 3; ++n)
        writeFileBytes(home.file("backup/Bourselle_" + std::to_string(n) + ".db"), "old");
    std::string name = "unchanged";
    // The last argument is the highest number tried, itself included. With 1 to 3 taken, a limit
    // of 3 fails and leaves the caller's string alone, while a limit of 4 yields number 4.
    EXPECT_FALSE(findBackupFileName(DataFolder(home.path()), name, 3));
    EXPECT_EQ(name, "unchanged");
    EXPECT_TRUE(findBackupFileName(DataFolder(home.path()), name, 4));
    EXPECT_EQ(name, home.file("backup/Bourselle_4.db"));
}

TEST(BackupTest, FailuresNameTheFolderOrTheFile)
{
    struct Case {
        const char* name;
        bool blockFolderWithFile; // a regular file where the folder should be
        bool databaseMissing;
        int message;
        // Relative to the temporary home, whose path differs per case; home.file() completes it at
        // the comparison.
        const char* argument;
        const char* reason; // the system's reason the failure carries
    } cases[] = {
        { "folder cannot be made", true, false, kMsgBackupFolderFailed, "backup/", "File exists" },
        { "copy fails", false, true, kMsgBackupCopyFailed, "backup/Bourselle_1.db",
            "No such file or directory" },
    };
    for (const auto& c : cases) {
        TempHome home;
        if (!c.databaseMissing)
            writeFileBytes(home.file("Bourselle.db"), "db");
        if (c.blockFolderWithFile)
            writeFileBytes(home.file("backup"), "not a folder");
        BackupResult r = backupDatabase(DataFolder(home.path()));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.messageId, c.message) << c.name;
        EXPECT_EQ(r.argument, home.file(c.argument)) << c.name;
        // Looks for the system's words inside the reason, so other text may stand around them.
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.name << ": " << r.reason;
        // Matters most when the database is missing: the failed copy must not leave an empty file
        // that would take up number 1.
        EXPECT_FALSE(fileExists(home.file("backup/Bourselle_1.db"))) << c.name;
    }
}

TEST(BackupTest, CommandAfterTheFolderWasDeleted)
{
    TempHome home;
    writeFileBytes(home.file("Bourselle.db"), "db");
    // The folder is not checked: the first name is offered, and the copy then fails.
    std::string name;
    ASSERT_TRUE(findBackupFileName(DataFolder(home.path()), name));
    EXPECT_EQ(name, home.file("backup/Bourselle_1.db"));
    BackupResult r = backupDatabaseTo(DataFolder(home.path()), name);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messageId, kMsgBackupCopyFailed);
    EXPECT_EQ(r.argument, name);
    // The failed copy must not have made the folder on its way.
    EXPECT_FALSE(directoryExists(home.file("backup/")));
}

TEST(BackupTest, CommandNeverOverwrites)
{
    TempHome home;
    writeFileBytes(home.file("Bourselle.db"), "db");
    ASSERT_EQ(createDirectoryTree(home.file("backup/")), FolderCreation::Created);
    writeFileBytes(home.file("backup/Bourselle_1.db"), "older copy");
    // The name given is already taken. The copy is refused instead of replacing the file or moving
    // on to another number.
    BackupResult r = backupDatabaseTo(DataFolder(home.path()), home.file("backup/Bourselle_1.db"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messageId, kMsgBackupCopyFailed);
    EXPECT_NE(r.reason.find("File exists"), std::string::npos) << r.reason;
    EXPECT_EQ(readFileBytes(home.file("backup/Bourselle_1.db")), "older copy");
    ASSERT_TRUE(backupDatabaseTo(DataFolder(home.path()), home.file("backup/Bourselle_2.db")).ok);
    EXPECT_EQ(readFileBytes(home.file("backup/Bourselle_2.db")), "db");
}

TEST(BackupTest, StoreIsCopiedBesideTheDatabaseUnderTheSameNumber)
{
    TempHome home;
    const DataFolder folder(home.path());
    writeFileBytes(folder.databasePath(), "current");
    {
        // The inner block ends this Store's life before the backup runs, so the currency has to
        // reach the copy from the file on disk.
        Store store;
        ASSERT_TRUE(store.open(folder.storePath(), StoreAccess::Create).ok());
        ASSERT_TRUE(store.setCashCurrency(3, 1, "EUR").ok());
    }
    // A backup folder of older versions holds database copies alone.
    ASSERT_EQ(createDirectoryTree(folder.backupFolder()), FolderCreation::Created);
    writeFileBytes(home.file("backup/Bourselle_1.db"), "old");
    // A store copy without its database copy keeps its number taken as well.
    writeFileBytes(home.file("backup/Bourselle_2.sqlite"), "orphan");

    const BackupResult result = backupDatabase(folder);
    ASSERT_TRUE(result.ok) << result.reason;
    // Number 1 is taken by a database copy and 2 by a store copy, so 3 is the first number free
    // for both.
    EXPECT_EQ(result.argument, home.file("backup/Bourselle_3.db"));
    EXPECT_EQ(result.storeCopy, home.file("backup/Bourselle_3.sqlite"));
    EXPECT_FALSE(result.storeFailure.has_value());
    EXPECT_EQ(readFileBytes(home.file("backup/Bourselle_1.db")), "old");
    EXPECT_EQ(readFileBytes(home.file("backup/Bourselle_2.sqlite")), "orphan");
    Store copy;
    // Opening the copy and reading the currency back shows that it is a working store, which its
    // mere existence would not.
    ASSERT_TRUE(copy.open(result.storeCopy, StoreAccess::Read).ok());
    EXPECT_EQ(copy.cashCurrency(3), std::optional<std::string>("EUR"));
    EXPECT_EQ(copy.integrityCheck(), "ok");
}

TEST(BackupTest, FolderWithoutAStoreBacksUpTheDatabaseAlone)
{
    TempHome home;
    const DataFolder folder(home.path());
    writeFileBytes(folder.databasePath(), "current");
    const BackupResult result = backupDatabase(folder);
    ASSERT_TRUE(result.ok);
    // An empty storeCopy together with no storeFailure means there was no store to copy, as
    // opposed to a copy that failed.
    EXPECT_TRUE(result.storeCopy.empty());
    EXPECT_FALSE(result.storeFailure.has_value());
    EXPECT_FALSE(fileExists(home.file("backup/Bourselle_1.sqlite")));
    EXPECT_FALSE(fileExists(folder.storePath())) << "a backup never makes the store";
}

TEST(BackupTest, StoreThatCannotBeCopiedLeavesTheDatabaseCopyAndSaysWhy)
{
    TempHome home;
    const DataFolder folder(home.path());
    writeFileBytes(folder.databasePath(), "current");
    // The file has to exist, or the backup would treat the folder as having no store. Its 4096
    // bytes of x lack the SQLite header, so SQLite refuses it.
    writeFileBytes(folder.storePath(), std::string(4096, 'x'));
    const BackupResult result = backupDatabase(folder);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(readFileBytes(home.file("backup/Bourselle_1.db")), "current");
    ASSERT_TRUE(result.storeFailure.has_value());
    // The message names the path the copy would have had, although no file is left there.
    EXPECT_EQ(result.storeFailure->text,
        formatMessage(kMsgStoreBackupFailed, home.file("backup/Bourselle_1.sqlite")));
    EXPECT_NE(result.storeFailure->reason.find("not a database"), std::string::npos)
        << result.storeFailure->reason;
    EXPECT_FALSE(fileExists(home.file("backup/Bourselle_1.sqlite"))) << "no partial copy";
}
