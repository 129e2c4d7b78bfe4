#include "base/data_folder.h"
#include "base/files.h"

#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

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
    ASSERT_TRUE(makePrivateFolder(folder, &error)) << error;
    struct stat st { };
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // An existing folder is left as it is.
    ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
    EXPECT_TRUE(makePrivateFolder(folder, &error)) << error;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    // A file in the way is a failure with its reason.
    writeFileBytes(home.file("taken"), "x");
    EXPECT_FALSE(makePrivateFolder(home.file("taken"), &error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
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
