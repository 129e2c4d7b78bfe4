/*
 * Checks how the data folder is picked and how a private one is made on disk. The order of
 * precedence is tried through chooseDataFolder with plain arguments, so those rows depend on no
 * real folder or variable. The other tests go through the process environment and the file system,
 * with a TempHome standing for the data folder during one test.
 */
#include "base/data_folder_choice.h"

#include "base/data_folder.h"

#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(DataFolderChoiceTest, DataFolderFollowsHome)
{
    TempHome home;
    const DataFolder folder = DataFolder::fromEnvironment();
    EXPECT_EQ(folder.path(), home.path());
    EXPECT_EQ(folder.profilePath(), home.path() + "Bourselle.ini");
}

TEST(DataFolderChoiceTest, DataFolderRule)
{
    struct Case {
        const char* name;
        const char* bourselleHome;
        bool portable;
        const char* xdgDataHome;
        const char* expected;
        DataFolderRule rule;
    };
    // Rows run from the strongest input to the weakest: a named folder beats the program's folder,
    // which beats an absolute XDG_DATA_HOME, which beats .local/share under the home folder. The
    // expected paths end in one slash, whether or not the input had it.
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

TEST(DataFolderChoiceTest, TestsBuiltHereUseTheirOwnFolderUnlessHomeIsSet)
{
    TempHome home;
    EXPECT_EQ(static_cast<int>(currentDataFolder().rule), static_cast<int>(DataFolderRule::Named));
    ::unsetenv("BOURSELLE_HOME");
    // The variable is read again at this call, so the rule changes within one test.
    EXPECT_EQ(static_cast<int>(currentDataFolder().rule), static_cast<int>(DataFolderRule::ProgramFolder));
    EXPECT_TRUE(DataFolder::fromEnvironment().prepare()); // makes nothing for a build folder
}

TEST(DataFolderChoiceTest, PrivateFolderIsMadeWithModeSevenHundred)
{
    TempHome home;
    // Neither share nor deeper exists yet, so the missing parents have to be made too.
    const std::string folder = home.file("share/deeper/bourselle/");
    std::string error;
    ASSERT_TRUE(makePrivateFolder(folder, &error)) << error;
    struct stat st { };
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask 07777 also takes in the set-id and sticky bits, so none of them may be set.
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
