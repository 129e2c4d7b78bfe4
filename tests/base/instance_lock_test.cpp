#include "base/instance_lock.h"

#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(InstanceLockTest, SecondHolderIsRefusedUntilRelease)
{
    TempHome home;
    InstanceLock first(home.path());
    InstanceLock second(home.path());
    ASSERT_EQ(first.tryAcquire(), InstanceLock::Result::Acquired);
    EXPECT_EQ(first.holderPid(), static_cast<long>(::getpid()));
    EXPECT_EQ(second.tryAcquire(), InstanceLock::Result::HeldByOther);
    first.release();
    EXPECT_EQ(second.tryAcquire(), InstanceLock::Result::Acquired);
}

TEST(InstanceLockTest, LiveHolderIsNeverStaleAndDeadHolderIsRecovered)
{
    TempHome home;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock(home.path());
        char ok = lock.tryAcquire() == InstanceLock::Result::Acquired ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    // An old lock file says nothing about its holder: age it and try again.
    InstanceLock mine(home.path());
    EXPECT_EQ(mine.tryAcquire(), InstanceLock::Result::HeldByOther);
    EXPECT_EQ(mine.holderPid(), static_cast<long>(child));
    ::sleep(1);
    EXPECT_EQ(mine.tryAcquire(), InstanceLock::Result::HeldByOther);

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(mine.tryAcquire(), InstanceLock::Result::Acquired);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(InstanceLockTest, MissingFolderIsAnError)
{
    TempHome home;
    InstanceLock lock(home.file("no/such/folder"));
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Error);
    EXPECT_FALSE(lock.errorText().empty());
}

TEST(InstanceLockTest, HolderIsNamedOnlyWhileThatProcessLives)
{
    TempHome home;
    InstanceLock holder(home.path());
    ASSERT_EQ(holder.tryAcquire(), InstanceLock::Result::Acquired);

    // A process that has ended: its id may still be in the file (a holder killed before it
    // could empty it), but it must not be named as the holder.
    pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(dead, &status, 0), dead);

    struct Case {
        const char* name;
        std::string content;
        long expected;
    };
    const Case cases[] = {
        { "this process", std::to_string(::getpid()) + "\n", static_cast<long>(::getpid()) },
        { "ended process", std::to_string(dead) + "\n", 0 },
        { "empty", "", 0 },
        { "not a number", "holder\n", 0 },
        { "number and junk", std::to_string(::getpid()) + "x\n", 0 },
        { "zero", "0\n", 0 },
        { "negative", "-1\n", 0 },
        { "too large", "99999999999999999999999\n", 0 },
    };
    for (const Case& c : cases) {
        writeFileBytes(holder.lockFilePath(), c.content);
        EXPECT_EQ(holder.holderPid(), c.expected) << c.name;
    }
}

// A process kept waiting is told who holds the folder: the name the holder gave, or the name of
// its program; a lock file of an older holder carries no name.
TEST(InstanceLockTest, HolderTellsItsName)
{
    TempHome home;
    {
        InstanceLock tool(home.path(), "bourselle-cli");
        ASSERT_EQ(tool.tryAcquire(), InstanceLock::Result::Acquired);
        InstanceLock waiting(home.path());
        EXPECT_EQ(waiting.tryAcquire(), InstanceLock::Result::HeldByOther);
        EXPECT_EQ(waiting.holderName(), "bourselle-cli");
        EXPECT_EQ(waiting.holderPid(), static_cast<long>(::getpid()));
    }
    InstanceLock program(home.path());
    ASSERT_EQ(program.tryAcquire(), InstanceLock::Result::Acquired);
    EXPECT_EQ(program.holderName(), program_invocation_short_name);

    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    };
    const Case cases[] = {
        { "older holder, id only", std::to_string(::getpid()) + "\n", "" },
        { "name without its line end", std::to_string(::getpid()) + "\nbourselle-cli", "" },
        { "control character in the name", std::to_string(::getpid()) + "\nbad\x1b[2Jname\n", "" },
        { "holder gone", "999999999\nbourselle-cli\n", "" },
    };
    for (const Case& c : cases) {
        writeFileBytes(program.lockFilePath(), c.content);
        EXPECT_EQ(program.holderName(), c.expected) << c.name;
    }
}

// On a read-only mount with no lock file the lock cannot be had, and the reason says why: the
// file system is read-only (not that some permission is missing).
TEST(InstanceLockTest, ReadOnlyMountWithoutLockFileSaysReadOnly)
{
    TempHome home;
    const std::string folder = home.file("mount");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A mount of our own, seen by this child only.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", folder.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0)
            ::_exit(2);
        InstanceLock lock(folder);
        const std::string text
            = lock.tryAcquire() == InstanceLock::Result::Error ? lock.errorText() : "acquired";
        (void)!::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no right to mount a file system here";
    EXPECT_EQ(text, folder + "/Bourselle.lock: Read-only file system");
}
