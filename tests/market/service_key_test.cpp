// The live service's access key: the proof a service gives of it, and the key file through
// which processes of one data folder share their service.
#include "base/paths.h"
#include "market/service_key.h"
#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ServiceKey, KeysAndChallengesAreFreshTokens)
{
    const std::string key = newServiceKey();
    EXPECT_EQ(64u, key.size());
    EXPECT_TRUE(isServiceToken(key)) << key;
    EXPECT_TRUE(isServiceToken(newServiceChallenge()));
    EXPECT_NE(key, newServiceKey());
    EXPECT_NE(newServiceChallenge(), newServiceChallenge());
    for (const char* bad :
        { "", "abc", "zz0123456789abcdef0123456789abcdef", "0123456789abcdef 0123456789abcdef" })
        EXPECT_FALSE(isServiceToken(bad)) << bad;
}

// A proof binds the key, the challenge and the data folder: a squatter without the key, a
// replay of an old answer and a service of another folder all give another one.
TEST(ServiceKey, ProofDependsOnKeyChallengeAndFolder)
{
    TempHome a;
    TempHome b;
    const std::string key = newServiceKey();
    const std::string challenge = newServiceChallenge();
    const std::string proof = serviceKeyProof(key, challenge, a.path());
    EXPECT_EQ(64u, proof.size());
    EXPECT_EQ(proof, serviceKeyProof(key, challenge, a.path()));
    EXPECT_NE(proof, serviceKeyProof(newServiceKey(), challenge, a.path())) << "another key";
    EXPECT_NE(proof, serviceKeyProof(key, newServiceChallenge(), a.path())) << "another challenge";
    EXPECT_NE(proof, serviceKeyProof(key, challenge, b.path())) << "another folder";
    // The same folder, however a process names it.
    std::string plain = a.path();
    plain.pop_back();
    EXPECT_EQ(proof, serviceKeyProof(key, challenge, plain)) << "without the final slash";
    const std::string link = b.file("link");
    ASSERT_EQ(0, ::symlink(plain.c_str(), link.c_str()));
    EXPECT_EQ(proof, serviceKeyProof(key, challenge, link)) << "through a link";
}

TEST(ServiceKey, SameSecretComparesWholeTexts)
{
    EXPECT_TRUE(sameSecret("abc", "abc"));
    EXPECT_FALSE(sameSecret("abc", "abd"));
    EXPECT_FALSE(sameSecret("abc", "ab"));
    EXPECT_FALSE(sameSecret("", "a"));
    EXPECT_FALSE(sameSecret(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

TEST(ServiceKey, KeyFileIsForThisUserOnlyAndGoesWithItsService)
{
    TempHome home;
    const std::string key = newServiceKey();
    ASSERT_TRUE(writeServiceKeyFile(home.path(), 47999, key));
    struct stat st { };
    ASSERT_EQ(0, ::stat(home.file(kServiceKeyFile).c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    int port = 0;
    std::string read;
    ASSERT_TRUE(readServiceKeyFile(home.path(), port, read));
    EXPECT_EQ(47999, port);
    EXPECT_EQ(key, read);

    // A newer service's file is not removed by an older one's end.
    removeServiceKeyFile(home.path(), newServiceKey());
    EXPECT_TRUE(fileExists(home.file(kServiceKeyFile)));
    removeServiceKeyFile(home.path(), key);
    EXPECT_FALSE(fileExists(home.file(kServiceKeyFile)));
}

TEST(ServiceKey, KeyFileThatCannotBeTrustedIsIgnored)
{
    const std::string key = newServiceKey();
    struct Case {
        const char* name;
        std::string content;
        mode_t mode;
    } cases[] = {
        { "readable by the group", "47999\n" + key + "\n", 0640 },
        { "readable by anyone", "47999\n" + key + "\n", 0644 },
        { "no port", key + "\n", 0600 },
        { "port out of range", "70000\n" + key + "\n", 0600 },
        { "port zero", "0\n" + key + "\n", 0600 },
        { "short key", "47999\nabcdef\n", 0600 },
        { "key with a space", "47999\n" + key.substr(0, 40) + " " + key.substr(41) + "\n", 0600 },
        { "empty", "", 0600 },
    };
    for (const Case& c : cases) {
        TempHome home;
        const std::string path = home.file(kServiceKeyFile);
        writeFileBytes(path, c.content);
        ASSERT_EQ(0, ::chmod(path.c_str(), c.mode)) << c.name;
        int port = 0;
        std::string read;
        EXPECT_FALSE(readServiceKeyFile(home.path(), port, read)) << c.name;
    }
    // A link in the file's place is not followed.
    TempHome home;
    TempHome elsewhere;
    ASSERT_TRUE(writeServiceKeyFile(elsewhere.path(), 47999, key));
    ASSERT_EQ(0, ::symlink(elsewhere.file(kServiceKeyFile).c_str(), home.file(kServiceKeyFile).c_str()));
    int port = 0;
    std::string read;
    EXPECT_FALSE(readServiceKeyFile(home.path(), port, read));
}

} // namespace
