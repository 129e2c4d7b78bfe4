#include "base/instance_lock.h"

#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <csignal>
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
