/*
 * Checks path helpers that work on text alone, then runs the folder, listing and delete helpers on
 * real files in a temporary home, where each step builds on the files made before it.
 */
#include "base/paths.h"

#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(PathsTest, PathTexts)
{
    EXPECT_EQ(joinPath("/a/b", "c.db"), "/a/b/c.db");
    EXPECT_EQ(joinPath("/a/b/", "c.db"), "/a/b/c.db");
    EXPECT_EQ(joinPath("", "c.db"), "/c.db");
    EXPECT_EQ(parentDirectory("/a/b/c.db"), "/a/b/");
    // A trailing slash does not count as an empty name, so the result is one level up.
    EXPECT_EQ(parentDirectory("/a/b/"), "/a/");
    EXPECT_EQ(parentDirectory("name"), "");
    EXPECT_EQ(fileExtension("/a/chart.HTM"), "HTM");
    EXPECT_EQ(fileExtension("/a/b.c/file"), "c/file");
    EXPECT_EQ(fileExtension("noext"), "");
}

TEST(PathsTest, DirectoriesAndListing)
{
    TempHome home;
    const std::string deep = home.file("x/y/z");
    EXPECT_FALSE(directoryExists(deep));
    EXPECT_EQ(createDirectoryTree(deep), FolderCreation::Created);
    EXPECT_EQ(createDirectoryTree(deep), FolderCreation::AlreadyThere);
    EXPECT_TRUE(directoryExists(deep));
    writeFileBytes(home.file("a.gif"), "1");
    writeFileBytes(home.file("x/b.htm"), "2");
    writeFileBytes(home.file("x/y/z/c.txt"), "3");
    // a.gif is a file, so no folder can be made below it.
    EXPECT_EQ(createDirectoryTree(home.file("a.gif/sub")), FolderCreation::Failed);

    std::vector<std::string> flat;
    listFiles(home.path(), false, flat);
    EXPECT_EQ(flat, std::vector<std::string> { home.file("a.gif") });

    std::vector<std::string> all;
    listFiles(home.path(), true, all);
    // Sorted first, so the check does not depend on the listing order.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all,
        (std::vector<std::string> { home.file("a.gif"), home.file("x/b.htm"), home.file("x/y/z/c.txt") }));

    std::vector<std::string> folders;
    listSubdirectories(home.path(), true, folders);
    // Not sorted: a folder must come before those inside it.
    EXPECT_EQ(folders, (std::vector<std::string> { home.file("x"), home.file("x/y"), home.file("x/y/z") }));

    EXPECT_TRUE(deleteFile(home.file("a.gif")));
    EXPECT_TRUE(deleteFile(home.file("a.gif"))); // already gone
    EXPECT_FALSE(fileExists(home.file("a.gif")));
}
