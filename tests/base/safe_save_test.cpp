#include "base/safe_save.h"

#include "base/file_handle.h"
#include "base/paths.h"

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

TEST(SafeSaveTest, CopyFailsWhenTargetExists)
{
    TempHome home;
    writeFileBytes(home.file("src"), "payload");
    EXPECT_TRUE(copyFileExclusive(home.file("src"), home.file("dst")));
    EXPECT_EQ(readFileBytes(home.file("dst")), "payload");
    writeFileBytes(home.file("src"), "other");
    std::string error;
    EXPECT_FALSE(copyFileExclusive(home.file("src"), home.file("dst"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFileBytes(home.file("dst")), "payload");
    EXPECT_FALSE(copyFileExclusive(home.file("missing"), home.file("dst2")));
    EXPECT_FALSE(fileExists(home.file("dst2")));
}

// A pipe blocks its reader until a writer comes, /dev/zero never ends and a folder has no
// bytes: none of them is opened or copied as if it were a file.
TEST(SafeSaveTest, FilesThatAreNotRegularAreRefusedBeforeAnyRead)
{
    TempHome home;
    ASSERT_EQ(::mkfifo(home.file("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", home.file("zero").c_str()), 0);
    ASSERT_EQ(::mkdir(home.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(home.file("folder").c_str(), home.file("folder link").c_str()), 0);
    writeFileBytes(home.file("file"), "bytes");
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
        EXPECT_EQ(copyFileExclusive(path, copy, &error), c.regular) << c.name << ": " << error;
        EXPECT_EQ(fileExists(copy), c.regular) << c.name;
        if (!c.regular) {
            EXPECT_EQ(error, path + " is not a regular file") << c.name;
        }
    }
}

// A save through a link changes the file the link leads to, wherever it lies, and leaves the
// link a link: its temporary file is made, renamed and flushed beside the linked file.
TEST(SafeSaveTest, SaveThroughALinkChangesTheLinkedFile)
{
    TempHome home;
    ASSERT_EQ(::mkdir(home.file("data").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(home.file("elsewhere").c_str(), 0700), 0);
    writeFileBytes(home.file("elsewhere/real"), "old");
    ASSERT_EQ(::chmod(home.file("elsewhere/real").c_str(), 0604), 0);
    struct Case {
        const char* name;
        const char* link; // inside data/
        std::string leadsTo; // what the link holds
        std::string linkedFile; // the file that must receive the bytes
    };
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
        ASSERT_EQ(::lstat(link.c_str(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name << ": the link was replaced";
        EXPECT_EQ(readFileBytes(c.linkedFile), bytes) << c.name;
        EXPECT_EQ(readFileBytes(link), bytes) << c.name;
    }
    // The linked file keeps its permissions, and no temporary file is left in either folder.
    struct stat real { };
    ASSERT_EQ(::stat(home.file("elsewhere/real").c_str(), &real), 0);
    EXPECT_EQ(real.st_mode & 07777, 0604u);
    std::vector<std::string> files;
    listFiles(home.file("elsewhere"), false, files);
    std::sort(files.begin(), files.end());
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
TEST(SafeSaveTest, SafeSaveFailsCleanlyAtEveryStage)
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
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        setSafeSaveFailureForTesting(c.stage);
        std::string error;
        const bool ok = saveFileSafely(path, "new content", &error);
        setSafeSaveFailureForTesting("");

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

TEST(SafeSaveTest, TemporaryNamesOfTheSafeSave)
{
    struct Case {
        const char* name;
        bool ours;
    };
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

TEST(SafeSaveTest, OnlyLeftoversOfEndedSavesAreRemoved)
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
    ASSERT_EQ(::flock(inWork.fd(), LOCK_EX), 0);

    EXPECT_EQ(removeSafeSaveLeftovers(home.path()), 2);
    for (const auto& name : leftovers)
        EXPECT_FALSE(fileExists(home.file(name))) << name;
    for (const auto& name : userFiles)
        EXPECT_EQ(readFileBytes(home.file(name)), "mine") << name;
    EXPECT_TRUE(directoryExists(home.file(".x.saving-FOLDER")));
    EXPECT_EQ(readFileBytes(home.file(".y.saving-LINKED")), "database");
    EXPECT_EQ(readFileBytes(home.file(".Bourselle.db.saving-inWork")), "writing");

    // Once its writer is gone, it is a leftover too.
    inWork.close();
    EXPECT_EQ(removeSafeSaveLeftovers(home.path()), 1);
    EXPECT_FALSE(fileExists(home.file(".Bourselle.db.saving-inWork")));
    EXPECT_EQ(removeSafeSaveLeftovers(home.file("no/such/folder")), 0);
}

TEST(SafeSaveTest, FailedSavesGiveTheSystemsReasonAndKeepTheOldFile)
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

TEST(SafeSaveTest, ReadOnlyTargetIsNotReplaced)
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

int saveBeyondFileSizeLimit(const std::string& path, bool ignoreSignal)
{
    pid_t child = ::fork();
    if (child == 0) {
        if (ignoreSignal)
            ignoreFileSizeSignal();
        struct rlimit limit {
            4096, 4096
        };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        std::string error;
        const bool saved = saveFileSafely(path, std::string(64 * 1024, 'x'), &error);
        std::vector<std::string> files;
        listFiles(parentDirectory(path), false, files);
        const bool clean = !saved && error.find("File too large") != std::string::npos
            && readFileBytes(path) == "old" && files.size() == 1;
        ::_exit(clean ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace

TEST(SafeSaveTest, SaveBeyondTheFileSizeLimitFailsInsteadOfKillingTheProcess)
{
    TempHome home;
    const std::string path = home.file("Bourselle.db");
    writeFileBytes(path, "old");
    // Without ignoring the signal the process dies in the middle of the save.
    EXPECT_EQ(saveBeyondFileSizeLimit(path, false), -SIGXFSZ);
    removeSafeSaveLeftovers(home.path());
    EXPECT_EQ(saveBeyondFileSizeLimit(path, true), 0);
    EXPECT_EQ(readFileBytes(path), "old");
}

TEST(SafeSaveTest, SaveInPiecesWritesEveryPieceOrNothing)
{
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        bool complete; // what the producer answers after handing out its pieces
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
        EXPECT_TRUE(readFileBytes(path) == (c.expectedContent ? std::string(c.expectedContent) : joined))
            << c.name;
        if (!c.complete) {
            EXPECT_NE(error.find("Cannot make the content of"), std::string::npos) << c.name << ": " << error;
        }
        std::vector<std::string> files;
        listFiles(home.path(), false, files);
        EXPECT_EQ(files, std::vector<std::string> { path }) << c.name << ": no temporary file may be left";
    }
}
