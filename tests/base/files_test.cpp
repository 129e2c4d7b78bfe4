#include "base/files.h"

#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(FilesTest, PathTexts)
{
    EXPECT_EQ(joinPath("/a/b", "c.db"), "/a/b/c.db");
    EXPECT_EQ(joinPath("/a/b/", "c.db"), "/a/b/c.db");
    EXPECT_EQ(joinPath("", "c.db"), "/c.db");
    EXPECT_EQ(parentDirectory("/a/b/c.db"), "/a/b/");
    EXPECT_EQ(parentDirectory("/a/b/"), "/a/");
    EXPECT_EQ(parentDirectory("name"), "");
    EXPECT_EQ(fileExtension("/a/chart.HTM"), "HTM");
    EXPECT_EQ(fileExtension("/a/b.c/file"), "c/file");
    EXPECT_EQ(fileExtension("noext"), "");
}

TEST(FilesTest, ProgramDirectoryFollowsHome)
{
    TempHome home;
    EXPECT_EQ(programDirectory(), home.path());
    EXPECT_EQ(iniFilePath(), home.path() + "Bourselle.ini");
}

TEST(FilesTest, DirectoriesAndListing)
{
    TempHome home;
    const std::string deep = home.file("x/y/z");
    EXPECT_FALSE(directoryExists(deep));
    EXPECT_EQ(createDirectoryTree(deep), 0);
    EXPECT_EQ(createDirectoryTree(deep), 2);
    EXPECT_TRUE(directoryExists(deep));
    writeFileBytes(home.file("a.gif"), "1");
    writeFileBytes(home.file("x/b.htm"), "2");
    writeFileBytes(home.file("x/y/z/c.txt"), "3");
    EXPECT_EQ(createDirectoryTree(home.file("a.gif/sub")), 1);

    std::vector<std::string> flat;
    listFiles(home.path(), false, flat);
    EXPECT_EQ(flat, std::vector<std::string>{home.file("a.gif")});

    std::vector<std::string> all;
    listFiles(home.path(), true, all);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{home.file("a.gif"), home.file("x/b.htm"), home.file("x/y/z/c.txt")}));

    std::vector<std::string> folders;
    listSubdirectories(home.path(), true, folders);
    EXPECT_EQ(folders, (std::vector<std::string>{home.file("x"), home.file("x/y"), home.file("x/y/z")}));

    EXPECT_TRUE(deleteFile(home.file("a.gif")));
    EXPECT_TRUE(deleteFile(home.file("a.gif"))); // already gone
    EXPECT_FALSE(fileExists(home.file("a.gif")));
}

TEST(FilesTest, OpenAndCreate)
{
    TempHome home;
    File f;
    EXPECT_EQ(openExistingFile(home.file("none"), 0, f), 3);
    EXPECT_EQ(createNewFile(home.file("new"), f), 0);
    EXPECT_TRUE(f.isOpen());
    f.close();
    EXPECT_EQ(createNewFile(home.file("new"), f), 2);
    EXPECT_EQ(openExistingFile(home.file("new"), 2, f), 0);
    EXPECT_EQ(openExistingFile(home.file("new"), 7, f), 1);
}

TEST(FilesTest, CopyFailsWhenTargetExists)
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
