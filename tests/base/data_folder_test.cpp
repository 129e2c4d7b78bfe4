/*
 * Checks the DataFolder value: where its path comes from, the file names it builds on that path,
 * and the temporary folder it owns. A value keeps the path it was made with, so later changes of
 * BOURSELLE_HOME reach only values made afterwards. Copies share one temporary folder, which lives
 * as long as the last of them.
 */
#include "base/data_folder.h"

#include "base/paths.h"
#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(DataFolderTest, FollowsHomeAndNamesEveryFile)
{
    TempHome home;
    const DataFolder folder = DataFolder::fromEnvironment();
    EXPECT_EQ(folder.path(), home.path());
    EXPECT_EQ(folder.databasePath(), home.path() + "Bourselle.db");
    EXPECT_EQ(folder.profilePath(), home.path() + "Bourselle.ini");
    EXPECT_EQ(folder.lockPath(), home.path() + "Bourselle.lock");
    EXPECT_EQ(folder.backupFolder(), home.path() + "backup/");
}

TEST(DataFolderTest, ReadsTheEnvironmentOnlyWhenMade)
{
    TempHome home;
    const DataFolder folder = DataFolder::fromEnvironment();
    {
        // The second TempHome points the variable elsewhere until this block ends; the older value
        // must not notice.
        TempHome other;
        EXPECT_EQ(folder.path(), home.path());
        EXPECT_EQ(DataFolder::fromEnvironment().path(), other.path());
    }
}

TEST(DataFolderTest, WithoutHomeIsTheExecutablesFolder)
{
    char exe[4096] = {};
    // readlink writes no terminating zero. The array starts zeroed and one byte is held back, so
    // exe is a proper string even when the path fills the rest.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string exeFolder = parentDirectory(exe);
    struct Case {
        const char* name;
        const char* home; // nullptr: unset
    } cases[] = { { "unset", nullptr }, { "empty", "" } };
    for (const auto& c : cases) {
        TempHome home; // restores the variable afterwards
        if (c.home)
            ::setenv("BOURSELLE_HOME", c.home, 1);
        else
            ::unsetenv("BOURSELLE_HOME");
        EXPECT_EQ(DataFolder::fromEnvironment().path(), exeFolder) << c.name;
    }
}

TEST(DataFolderTest, PathGetsItsSlash)
{
    EXPECT_EQ(DataFolder("/a/b").path(), "/a/b/");
    EXPECT_EQ(DataFolder("/a/b/").path(), "/a/b/");
    EXPECT_EQ(DataFolder("/a/b").databasePath(), "/a/b/Bourselle.db");
}

TEST(DataFolderTest, TemporaryFolderIsPrivateSharedByCopiesAndRemovedWithTheLast)
{
    TempHome home;
    std::string temp;
    {
        const DataFolder folder = DataFolder::fromEnvironment();
        std::string error;
        temp = folder.temporaryFolder(&error);
        ASSERT_FALSE(temp.empty()) << error;
        EXPECT_EQ(temp.back(), '/');
        // Searching backwards from position 0 can match only at the start, so a result of 0 would
        // mean the folder lies inside the data folder.
        EXPECT_NE(temp.rfind(home.path(), 0), 0u) << "passing files stay out of the data folder";
        struct stat st { };
        ASSERT_EQ(::stat(temp.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(folder.temporaryFolder(), temp) << "one folder per run";

        const DataFolder copy = folder;
        EXPECT_EQ(copy.temporaryFolder(), temp);
        // With a file inside, the folder cannot be removed by a plain rmdir at the end of the
        // block.
        writeFileBytes(temp + "chart.htm", "<html>");
        EXPECT_NE(DataFolder::fromEnvironment().temporaryFolder(), temp) << "another run's value has its own";
    }
    EXPECT_FALSE(directoryExists(temp));
}
