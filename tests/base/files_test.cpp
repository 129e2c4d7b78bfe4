/*
 * Checks the file layer on a real file system: path texts, the choice of the data folder, opening,
 * reading and copying files, and above all the safe save. A safe save writes a temporary file
 * beside the target and renames it into place, so the tests look at the target's bytes, its mode
 * and what else lies in the folder. TempHome gives a test its own folder and sets BOURSELLE_HOME
 * to it. The failure setting for saves outlives a call, so tests that use it reset it after each
 * save.
 */
#include "base/data_folder.h"
#include "base/files.h"

#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(FilesTest, PathTexts)
{
    EXPECT_EQ(joinPath("/a/b", "c.db"), "/a/b/c.db");
    EXPECT_EQ(joinPath("/a/b/", "c.db"), "/a/b/c.db");
    EXPECT_EQ(joinPath("", "c.db"), "/c.db");
    EXPECT_EQ(parentDirectory("/a/b/c.db"), "/a/b/");
    // A slash at the end belongs to the last name, so the parent is one level up and not the
    // folder itself.
    EXPECT_EQ(parentDirectory("/a/b/"), "/a/");
    EXPECT_EQ(parentDirectory("name"), "");
    EXPECT_EQ(fileExtension("/a/chart.HTM"), "HTM");
    // The extension is whatever follows the last dot of the whole text, even when that dot is in a
    // folder's name. Callers that pass such paths get a slash in the result.
    EXPECT_EQ(fileExtension("/a/b.c/file"), "c/file");
    EXPECT_EQ(fileExtension("noext"), "");
}

TEST(FilesTest, DataFolderFollowsHome)
{
    TempHome home;
    const DataFolder folder = DataFolder::fromEnvironment();
    EXPECT_EQ(folder.path(), home.path());
    EXPECT_EQ(folder.profilePath(), home.path() + "Bourselle.ini");
}

// The inputs are passed as arguments, so the rows do not depend on how this test was built or on
// the user's environment.
TEST(FilesTest, DataFolderRule)
{
    struct Case {
        const char* name;
        const char* bourselleHome;
        bool portable;
        const char* xdgDataHome;
        const char* expected;
        DataFolderRule rule;
    };
    // The first input that applies decides: a named folder, then the program's own folder, then
    // XDG_DATA_HOME if it is absolute, then the home folder. With "data" as XDG_DATA_HOME the
    // result is therefore /home/u/.local/share/bourselle/.
    const Case cases[] = {
        { "named folder wins", "/srv/folios", false, "/x/data", "/srv/folios/", DataFolderRule::Named },
        { "named folder wins over a portable copy", "/srv/folios/", true, "", "/srv/folios/",
            DataFolderRule::Named },
        { "build folder or portable copy", "", true, "/x/data", "/opt/b/bin/",
            DataFolderRule::ProgramFolder },
        { "installed, XDG_DATA_HOME set", "", false, "/x/data", "/x/data/bourselle/",
            DataFolderRule::UserData },
        { "installed, XDG_DATA_HOME with a slash", "", false, "/x/data/", "/x/data/bourselle/",
            DataFolderRule::UserData },
        { "installed, XDG_DATA_HOME unset", "", false, "", "/home/u/.local/share/bourselle/",
            DataFolderRule::UserData },
        { "installed, relative XDG_DATA_HOME ignored", "", false, "data", "/home/u/.local/share/bourselle/",
            DataFolderRule::UserData },
    };
    for (const Case& c : cases) {
        const DataFolderChoice choice
            = chooseDataFolder(c.bourselleHome, "/opt/b/bin/", c.portable, c.xdgDataHome, "/home/u");
        EXPECT_EQ(choice.path, c.expected) << c.name;
        EXPECT_EQ(static_cast<int>(choice.rule), static_cast<int>(c.rule)) << c.name;
    }
}

TEST(FilesTest, TestsBuiltHereUseTheirOwnFolderUnlessHomeIsSet)
{
    TempHome home;
    // TempHome has set the variable, so the folder counts as named until the variable is removed
    // below.
    EXPECT_EQ(static_cast<int>(currentDataFolder().rule), static_cast<int>(DataFolderRule::Named));
    ::unsetenv("BOURSELLE_HOME");
    EXPECT_EQ(static_cast<int>(currentDataFolder().rule), static_cast<int>(DataFolderRule::ProgramFolder));
    EXPECT_TRUE(DataFolder::fromEnvironment().prepare()); // makes nothing for a build folder
}

TEST(FilesTest, PrivateFolderIsMadeWithModeSevenHundred)
{
    TempHome home;
    const std::string folder = home.file("share/deeper/bourselle/");
    std::string error;
    // The parents share and deeper are missing as well, so this one call has to make three levels.
    ASSERT_TRUE(makePrivateFolder(folder, &error)) << error;
    struct stat st { };
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // An existing folder is left as it is.
    ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
    // The mode was changed to 0750 just above; a call that forced 0700 on an existing folder would
    // show in the next check.
    EXPECT_TRUE(makePrivateFolder(folder, &error)) << error;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    // A file in the way is a failure with its reason.
    writeFileBytes(home.file("taken"), "x");
    EXPECT_FALSE(makePrivateFolder(home.file("taken"), &error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
}

// Follows one small tree through making, listing and deleting. The order matters, as a.gif is
// first an obstacle, then an entry of both file lists, and is deleted last.
TEST(FilesTest, DirectoriesAndListing)
{
    TempHome home;
    const std::string deep = home.file("x/y/z");
    EXPECT_FALSE(directoryExists(deep));
    // The result tells three outcomes apart: 0 when the folders were made, 2 when the folder was
    // already there, 1 when it could not be made.
    EXPECT_EQ(createDirectoryTree(deep), 0);
    EXPECT_EQ(createDirectoryTree(deep), 2);
    EXPECT_TRUE(directoryExists(deep));
    writeFileBytes(home.file("a.gif"), "1");
    writeFileBytes(home.file("x/b.htm"), "2");
    writeFileBytes(home.file("x/y/z/c.txt"), "3");
    // A plain file stands where a folder is needed, so nothing can be made below it.
    EXPECT_EQ(createDirectoryTree(home.file("a.gif/sub")), 1);

    std::vector<std::string> flat;
    // Without recursion only a.gif is found; the folder x is not listed as a file.
    listFiles(home.path(), false, flat);
    EXPECT_EQ(flat, std::vector<std::string> { home.file("a.gif") });

    std::vector<std::string> all;
    listFiles(home.path(), true, all);
    // A folder is read in no fixed order, so the list is sorted before it is compared.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all,
        (std::vector<std::string> { home.file("a.gif"), home.file("x/b.htm"), home.file("x/y/z/c.txt") }));

    std::vector<std::string> folders;
    listSubdirectories(home.path(), true, folders);
    // This list is compared unsorted: a folder has to come before the folders inside it.
    EXPECT_EQ(folders, (std::vector<std::string> { home.file("x"), home.file("x/y"), home.file("x/y/z") }));

    EXPECT_TRUE(deleteFile(home.file("a.gif")));
    // Deleting counts as done when the file is absent afterwards, so callers need not check for it
    // first.
    EXPECT_TRUE(deleteFile(home.file("a.gif"))); // already gone
    EXPECT_FALSE(fileExists(home.file("a.gif")));
}

TEST(FilesTest, OpenAndCreate)
{
    TempHome home;
    File f;
    EXPECT_EQ(openExistingFile(home.file("none"), FileAccess::Read, f), FileOpenResult::Missing);
    EXPECT_EQ(createNewFile(home.file("new"), f), FileOpenResult::Ok);
    EXPECT_TRUE(f.isOpen());
    f.close();
    // Creating never takes over an existing file, so two callers cannot both believe they made it.
    EXPECT_EQ(createNewFile(home.file("new"), f), FileOpenResult::Exists);
    EXPECT_EQ(openExistingFile(home.file("new"), FileAccess::ReadWrite, f), FileOpenResult::Ok);
    EXPECT_EQ(openExistingFile(home.file("no folder/new"), FileAccess::Read, f), FileOpenResult::Missing);
    // The same missing folder gives Missing when opening but Failed when creating, because a file
    // that is to be created is expected to be absent.
    EXPECT_EQ(createNewFile(home.file("no folder/new"), f), FileOpenResult::Failed);
    // A link that points nowhere is not followed to create its target.
    ASSERT_EQ(::symlink(home.file("elsewhere").c_str(), home.file("link").c_str()), 0);
    EXPECT_EQ(createNewFile(home.file("link"), f), FileOpenResult::Exists);
    EXPECT_FALSE(fileExists(home.file("elsewhere")));
}

// Whatever the file's size says, reading gives exactly its bytes: empty, around the block
// size, reread after the file changed, and a file that reports no size at all.
TEST(FilesTest, ReadAllGivesTheWholeFile)
{
    TempHome home;
    // The sizes are empty, one byte, one below 65536, exactly 65536, and a length of several
    // blocks that ends in a partial one.
    for (size_t size : { size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(200001) }) {
        std::string bytes(size, '\0');
        // As 131 is odd, the low byte takes all 256 values before it repeats. With size 1 the only
        // byte is 1, so it differs from the zeros that ftruncate adds later.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 131 + size);
        const std::string path = home.file("f" + std::to_string(size));
        ASSERT_TRUE(saveFileSafely(path, bytes));
        File f;
        ASSERT_EQ(openExistingFile(path, FileAccess::ReadWrite, f), FileOpenResult::Ok);
        // The old text must be replaced, not added to; for size 0 the result has to be empty.
        std::string read = "left over";
        ASSERT_TRUE(f.readAll(read)) << "size " << size;
        EXPECT_EQ(read, bytes) << "size " << size;

        // The same open file read again after it grew and after it shrank.
        ASSERT_TRUE(::ftruncate(f.fd(), static_cast<off_t>(size + 70000)) == 0);
        // No seek comes before this call, so readAll must start at the beginning by itself. Size 1
        // has now grown to 70001 bytes, past one block.
        ASSERT_TRUE(f.readAll(read));
        EXPECT_EQ(read, bytes + std::string(70000, '\0')) << "size " << size;
        ASSERT_TRUE(::ftruncate(f.fd(), static_cast<off_t>(size / 2)) == 0);
        ASSERT_TRUE(f.readAll(read));
        // For 200001 the file now holds 100000 bytes; anything kept from the longer read before
        // would show here.
        EXPECT_EQ(read, bytes.substr(0, size / 2)) << "size " << size;
    }

    // Files of the system report a size of 0 but have content.
    File status;
    ASSERT_EQ(openExistingFile("/proc/self/status", FileAccess::Read, status), FileOpenResult::Ok);
    std::string text;
    ASSERT_TRUE(status.readAll(text));
    EXPECT_NE(text.find("Name:"), std::string::npos);
}

TEST(FilesTest, CopyFailsWhenTargetExists)
{
    TempHome home;
    writeFileBytes(home.file("src"), "payload");
    EXPECT_TRUE(copyFileExclusive(home.file("src"), home.file("dst")));
    EXPECT_EQ(readFileBytes(home.file("dst")), "payload");
    // The source now differs from the copy, so an overwritten target could not go unnoticed.
    writeFileBytes(home.file("src"), "other");
    std::string error;
    EXPECT_FALSE(copyFileExclusive(home.file("src"), home.file("dst"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFileBytes(home.file("dst")), "payload");
    EXPECT_FALSE(copyFileExclusive(home.file("missing"), home.file("dst2")));
    // A failed copy must not leave an empty target, which would make the next try fail because the
    // file exists.
    EXPECT_FALSE(fileExists(home.file("dst2")));
}

// A pipe blocks its reader until a writer comes, /dev/zero never ends and a folder has no
// bytes: none of them is opened or copied as if it were a file.
TEST(FilesTest, FilesThatAreNotRegularAreRefusedBeforeAnyRead)
{
    TempHome home;
    ASSERT_EQ(::mkfifo(home.file("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", home.file("zero").c_str()), 0);
    ASSERT_EQ(::mkdir(home.file("folder").c_str(), 0700), 0);
    // Following a link must not get round the check: the kind that counts is that of the file at
    // its end.
    ASSERT_EQ(::symlink(home.file("folder").c_str(), home.file("folder link").c_str()), 0);
    writeFileBytes(home.file("file"), "bytes");
    // The target is relative, so it is looked up in the folder that holds the link.
    ASSERT_EQ(::symlink("file", home.file("file link").c_str()), 0);
    struct Case {
        const char* name;
        bool regular;
    };
    const Case cases[] = {
        { "pipe", false }, { "zero", false }, { "folder", false }, { "folder link", false }, { "file", true },
        { "file link", true }, // a link to a regular file is that file
    };
    for (const Case& c : cases) {
        const std::string path = home.file(c.name);
        EXPECT_EQ(isRegularFile(path), c.regular) << c.name;
        // Both ways of opening must give the same answer, although the system itself treats them
        // differently: a folder opened for writing is an error, for reading it is not.
        for (FileAccess access : { FileAccess::Read, FileAccess::ReadWrite }) {
            File f;
            const FileOpenResult opened = openExistingFile(path, access, f);
            if (c.regular) {
                EXPECT_EQ(opened, FileOpenResult::Ok) << c.name;
            } else {
                EXPECT_EQ(opened, FileOpenResult::NotRegular) << c.name;
                EXPECT_FALSE(f.isOpen()) << c.name;
            }
        }
        const std::string copy = home.file(std::string(c.name) + ".copy");
        std::string error;
        // The copy succeeds for regular files alone, and otherwise must not even create its
        // target.
        EXPECT_EQ(copyFileExclusive(path, copy, &error), c.regular) << c.name << ": " << error;
        EXPECT_EQ(fileExists(copy), c.regular) << c.name;
        if (!c.regular) {
            EXPECT_EQ(error, path + " is not a regular file") << c.name;
        }
    }
}

// A save through a link changes the file the link leads to, wherever it lies, and leaves the
// link a link: its temporary file is made, renamed and flushed beside the linked file.
TEST(FilesTest, SaveThroughALinkChangesTheLinkedFile)
{
    TempHome home;
    ASSERT_EQ(::mkdir(home.file("data").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(home.file("elsewhere").c_str(), 0700), 0);
    writeFileBytes(home.file("elsewhere/real"), "old");
    // 0604 is a mode that no usual umask gives to a new file, so finding it later proves that it
    // was carried over.
    ASSERT_EQ(::chmod(home.file("elsewhere/real").c_str(), 0604), 0);
    struct Case {
        const char* name;
        const char* link; // inside data/
        std::string leadsTo; // what the link holds
        std::string linkedFile; // the file that must receive the bytes
    };
    // The rows depend on their order: "chain" points to "abs", which the first row makes.
    // "../elsewhere/real" is resolved from data/, where the link lies, not from the current
    // folder.
    const Case cases[] = {
        { "absolute link", "abs", home.file("elsewhere/real"), home.file("elsewhere/real") },
        { "relative link", "rel", "../elsewhere/real", home.file("elsewhere/real") },
        { "link to a link", "chain", "abs", home.file("elsewhere/real") },
        { "link to a file not made yet", "new", "../elsewhere/new", home.file("elsewhere/new") },
    };
    for (const Case& c : cases) {
        const std::string link = home.file(std::string("data/") + c.link);
        ASSERT_EQ(::symlink(c.leadsTo.c_str(), link.c_str()), 0) << c.name;
        std::string error;
        const std::string bytes = std::string("saved through ") + c.name;
        EXPECT_TRUE(saveFileSafely(link, bytes, &error)) << c.name << ": " << error;
        struct stat st { };
        // lstat looks at the link itself; stat would follow it and could not tell whether the
        // rename had replaced it.
        ASSERT_EQ(::lstat(link.c_str(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name << ": the link was replaced";
        EXPECT_EQ(readFileBytes(c.linkedFile), bytes) << c.name;
        // Reading through the link shows that it still leads to the file just written.
        EXPECT_EQ(readFileBytes(link), bytes) << c.name;
    }
    // The linked file keeps its permissions, and no temporary file is left in either folder.
    struct stat real { };
    ASSERT_EQ(::stat(home.file("elsewhere/real").c_str(), &real), 0);
    EXPECT_EQ(real.st_mode & 07777, 0604u);
    std::vector<std::string> files;
    listFiles(home.file("elsewhere"), false, files);
    std::sort(files.begin(), files.end());
    // The save through the fourth link made "new", although its link pointed to nothing until
    // then.
    EXPECT_EQ(files, (std::vector<std::string> { home.file("elsewhere/new"), home.file("elsewhere/real") }));

    // A loop of links is reported, not followed for ever.
    ASSERT_EQ(::symlink("loop2", home.file("data/loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", home.file("data/loop2").c_str()), 0);
    std::string error;
    EXPECT_FALSE(saveFileSafely(home.file("data/loop1"), "x", &error));
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
}

// Every stage of the safe save that can fail: the call reports it with a reason, no temporary
// file stays behind, and the target holds either the old bytes or (once the rename is done) the
// complete new bytes, never a mix.
TEST(FilesTest, SafeSaveFailsCleanlyAtEveryStage)
{
    struct Case {
        const char* stage;
        const char* expectedContent;
        const char* reason; // part of the error text
    } cases[] = {
        { "", "new content", nullptr },
        { "create", "old", "Cannot create a temporary file" },
        { "write", "old", "Cannot write" },
        { "fsync", "old", "Cannot flush" },
        { "rename", "old", "Cannot replace" },
        { "dirsync", "new content", "Cannot flush the folder" },
    };
    for (const auto& c : cases) {
        TempHome home;
        const std::string path = home.file("Bourselle.db");
        writeFileBytes(path, "old");
        // The rename puts a new file in the target's place, so the mode has to be copied to it;
        // 0640 makes a missed copy visible.
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        setSafeSaveFailureForTesting(c.stage);
        std::string error;
        const bool ok = saveFileSafely(path, "new content", &error);
        // The setting belongs to the whole process, so it is reset before any check can end the
        // test early.
        setSafeSaveFailureForTesting("");

        // A row without a reason is the save that must succeed; all the others must return false.
        EXPECT_EQ(ok, c.reason == nullptr) << c.stage;
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.stage << ": " << error;
        }
        EXPECT_EQ(readFileBytes(path), c.expectedContent) << c.stage;
        struct stat st { };
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << c.stage;
        EXPECT_EQ(st.st_mode & 0777, 0640u) << c.stage << ": the target keeps its permissions";
        std::vector<std::string> files;
        listFiles(home.path(), false, files);
        EXPECT_EQ(files, std::vector<std::string> { path }) << c.stage << ": no temporary file may be left";
    }
}

TEST(FilesTest, TemporaryNamesOfTheSafeSave)
{
    struct Case {
        const char* name;
        bool ours;
    };
    // A name is ours when it has a leading dot, a target name, ".saving-" and exactly six letters
    // or digits. This test decides what gets deleted, so near misses must be refused:
    // "..saving-a1B2c3" has nothing left for the target name between its first dot and ".saving-".
    const Case cases[] = {
        { ".Bourselle.db.saving-a1B2c3", true },
        { ".out.xml.saving-ZZZZZZ", true },
        { ".x.saving-000000", true },
        { "Bourselle.db.saving-a1B2c3", false }, // no leading dot
        { ".Bourselle.db.saving-a1B2c", false }, // five random characters
        { ".Bourselle.db.saving-a1B2c34", false }, // seven
        { ".Bourselle.db.saving-a1B2c!", false },
        { ".Bourselle.db.XXXXXX", false },
        { ".Bourselle.db.backup", false },
        { "..saving-a1B2c3", false }, // no target name
        { ".saving-a1B2c3", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSafeSaveTemporaryName(c.name), c.ours) << c.name;
}

// Puts real leftovers next to things that resemble them. A name of the right form is not enough:
// the entry must also be a regular file, not a link, that no running save has locked.
TEST(FilesTest, OnlyLeftoversOfEndedSavesAreRemoved)
{
    TempHome home;
    writeFileBytes(home.file("Bourselle.db"), "database");
    const std::vector<std::string> leftovers
        = { ".Bourselle.db.saving-a1B2c3", ".Bourselle.ini.saving-QQQQQQ" };
    for (const auto& name : leftovers)
        writeFileBytes(home.file(name), "half");
    // Files of the user, however close their names come.
    const std::vector<std::string> userFiles = { ".Bourselle.db.backup", "Bourselle.db.saving-a1B2c3",
        ".Bourselle.db.saving-a1B2c", ".Bourselle.db.XXXXXX" };
    for (const auto& name : userFiles)
        writeFileBytes(home.file(name), "mine");
    // A folder and a link with our name are not files of ours either.
    ASSERT_EQ(::mkdir(home.file(".x.saving-FOLDER").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(home.file("Bourselle.db").c_str(), home.file(".y.saving-LINKED").c_str()), 0);
    // A save in progress holds its file locked.
    writeFileBytes(home.file(".Bourselle.db.saving-inWork"), "writing");
    File inWork;
    ASSERT_EQ(openExistingFile(home.file(".Bourselle.db.saving-inWork"), FileAccess::Read, inWork),
        FileOpenResult::Ok);
    // The lock belongs to this opening of the file, so even another open in the same process runs
    // into it. That lets the test play the part of a second program that is saving.
    ASSERT_EQ(::flock(inWork.fd(), LOCK_EX), 0);

    // The two are the unlocked leftovers; the folder, the link and the locked file have matching
    // names but are not counted.
    EXPECT_EQ(removeSafeSaveLeftovers(home.path()), 2);
    for (const auto& name : leftovers)
        EXPECT_FALSE(fileExists(home.file(name))) << name;
    for (const auto& name : userFiles)
        EXPECT_EQ(readFileBytes(home.file(name)), "mine") << name;
    EXPECT_TRUE(directoryExists(home.file(".x.saving-FOLDER")));
    // Reading through the link proves two things at once: the link is still there, and so is the
    // database it leads to.
    EXPECT_EQ(readFileBytes(home.file(".y.saving-LINKED")), "database");
    EXPECT_EQ(readFileBytes(home.file(".Bourselle.db.saving-inWork")), "writing");

    // Once its writer is gone, it is a leftover too.
    inWork.close();
    // Closing the file released the lock, so the file passed over before is now removed.
    EXPECT_EQ(removeSafeSaveLeftovers(home.path()), 1);
    EXPECT_FALSE(fileExists(home.file(".Bourselle.db.saving-inWork")));
    EXPECT_EQ(removeSafeSaveLeftovers(home.file("no/such/folder")), 0);
}

// Gives the chosen stage a particular errno and expects the system's text for it in the error, so
// a user can tell a full disk from a missing permission.
TEST(FilesTest, FailedSavesGiveTheSystemsReasonAndKeepTheOldFile)
{
    TempHome home;
    const std::string path = home.file("Bourselle.db");
    writeFileBytes(path, "old");
    struct Case {
        const char* stage;
        int error;
        const char* reason;
    };
    const Case cases[] = {
        { "create", EROFS, "Read-only file system" },
        { "create", EACCES, "Permission denied" },
        { "write", ENOSPC, "No space left on device" },
        { "write", EFBIG, "File too large" },
        { "fsync", EIO, "Input/output error" },
        { "rename", EDQUOT, "Disk quota exceeded" },
    };
    // The rows share one folder and one file: each failure must leave "old" behind, which is also
    // the start of the next row.
    for (const Case& c : cases) {
        setSafeSaveFailureForTesting(c.stage, c.error);
        std::string error;
        EXPECT_FALSE(saveFileSafely(path, "new", &error)) << c.stage;
        setSafeSaveFailureForTesting("");
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.stage << ": " << error;
        EXPECT_EQ(readFileBytes(path), "old") << c.stage;
        std::vector<std::string> files;
        listFiles(home.path(), false, files);
        EXPECT_EQ(files, std::vector<std::string> { path }) << c.stage;
    }
}

// A rename needs write permission on the folder, not on the file it replaces. Without a check of
// its own, the safe save would therefore replace a read-only file without complaint.
TEST(FilesTest, ReadOnlyTargetIsNotReplaced)
{
    // Root may write any file; the refusal shows for ordinary users only.
    if (::geteuid() == 0)
        GTEST_SKIP() << "runs as root";
    TempHome home;
    const std::string path = home.file("Bourselle.db");
    writeFileBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(saveFileSafely(path, "new", &error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(readFileBytes(path), "old");
}

// In a child process: the outcome of a save beyond a file-size limit of 4 KiB, as an exit
// code (0 refused cleanly, 1 anything else); or the signal that ended the child.
namespace {

// The child is needed because the limit and the signal's handling apply to a whole process, and
// the hard limit cannot be raised again by an ordinary user. The test program itself keeps running
// without either change.
int saveBeyondFileSizeLimit(const std::string& path, bool ignoreSignal)
{
    pid_t child = ::fork();
    if (child == 0) {
        if (ignoreSignal)
            ignoreFileSizeSignal();
        // The first value is the limit in force, the second the ceiling for raising it.
        struct rlimit limit {
            4096, 4096
        };
        // Code 3 keeps a limit that could not be set apart from a save that went wrong.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        std::string error;
        // 64 KiB is sixteen times the limit, so the write must fail. With the signal ignored, the
        // system reports EFBIG, whose text is looked for below.
        const bool saved = saveFileSafely(path, std::string(64 * 1024, 'x'), &error);
        std::vector<std::string> files;
        listFiles(parentDirectory(path), false, files);
        // Refused cleanly means all four: the save failed, it gave the system's reason, the old
        // bytes are intact, and the target is the one file in the folder. _exit then ends the
        // child without running the exit handlers and buffered output it inherited from the test
        // program.
        const bool clean = !saved && error.find("File too large") != std::string::npos
            && readFileBytes(path) == "old" && files.size() == 1;
        ::_exit(clean ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A signal is returned as a negative number, so it cannot be mistaken for an exit code, which
    // is never below 0.
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace

TEST(FilesTest, SaveBeyondTheFileSizeLimitFailsInsteadOfKillingTheProcess)
{
    TempHome home;
    const std::string path = home.file("Bourselle.db");
    writeFileBytes(path, "old");
    // Without ignoring the signal the process dies in the middle of the save.
    EXPECT_EQ(saveBeyondFileSizeLimit(path, false), -SIGXFSZ);
    // The killed child had no chance to remove its temporary file. It must go before the second
    // run, which counts the files in the folder and would otherwise find two.
    removeSafeSaveLeftovers(home.path());
    EXPECT_EQ(saveBeyondFileSizeLimit(path, true), 0);
    // Neither the killed save nor the refused one got as far as the rename.
    EXPECT_EQ(readFileBytes(path), "old");
}

// Here the content comes from a producer that hands pieces to a sink. Its return value decides
// whether the pieces already written become the file or are dropped.
TEST(FilesTest, SaveInPiecesWritesEveryPieceOrNothing)
{
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        bool complete; // what the producer answers after handing out its pieces
        // A null pointer stands for all pieces joined in order: 4 + 300000 + 4 = 300008 bytes in
        // the first row.
        const char* expectedContent;
    } cases[] = {
        { "pieces in order", { "new ", "", std::string(300000, 'c'), " end" }, true, nullptr },
        { "no piece at all", {}, true, "" },
        { "the producer gives up halfway", { "new ", "half" }, false, "old" },
    };
    for (const auto& c : cases) {
        TempHome home;
        const std::string path = home.file("Bourselle.db");
        writeFileBytes(path, "old");
        std::string error;
        const bool ok = saveFileSafely(
            path,
            [&](const ByteSink& sink) {
                // The sink answers false when a piece could not be written; the producer then
                // stops and passes the failure on.
                for (const std::string& piece : c.pieces)
                    if (!sink(piece))
                        return false;
                return c.complete;
            },
            &error);
        EXPECT_EQ(ok, c.complete) << c.name;
        std::string joined;
        for (const std::string& piece : c.pieces)
            joined += piece;
        // The comparison is made inside EXPECT_TRUE so that a failure does not print 300008
        // characters.
        EXPECT_TRUE(readFileBytes(path) == (c.expectedContent ? std::string(c.expectedContent) : joined))
            << c.name;
        if (!c.complete) {
            // In the third row, "new " and "half" were both accepted before the producer gave up,
            // yet the target must still hold "old" and the error must say that the content could
            // not be made.
            EXPECT_NE(error.find("Cannot make the content of"), std::string::npos) << c.name << ": " << error;
        }
        std::vector<std::string> files;
        listFiles(home.path(), false, files);
        EXPECT_EQ(files, std::vector<std::string> { path }) << c.name << ": no temporary file may be left";
    }
}
