#include "base/file_handle.h"

#include "base/paths.h"
#include "base/safe_save.h"

#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(FileHandleTest, OpenAndCreate)
{
    TempHome home;
    File f;
    EXPECT_EQ(openExistingFile(home.file("none"), FileAccess::Read, f), FileOpenResult::Missing);
    EXPECT_EQ(createNewFile(home.file("new"), f), FileOpenResult::Ok);
    EXPECT_TRUE(f.isOpen());
    f.close();
    EXPECT_EQ(createNewFile(home.file("new"), f), FileOpenResult::Exists);
    EXPECT_EQ(openExistingFile(home.file("new"), FileAccess::ReadWrite, f), FileOpenResult::Ok);
    EXPECT_EQ(openExistingFile(home.file("no folder/new"), FileAccess::Read, f), FileOpenResult::Missing);
    EXPECT_EQ(createNewFile(home.file("no folder/new"), f), FileOpenResult::Failed);
    // A link that points nowhere is not followed to create its target.
    ASSERT_EQ(::symlink(home.file("elsewhere").c_str(), home.file("link").c_str()), 0);
    EXPECT_EQ(createNewFile(home.file("link"), f), FileOpenResult::Exists);
    EXPECT_FALSE(fileExists(home.file("elsewhere")));
}

// Whatever the file's size says, reading gives exactly its bytes: empty, around the block
// size, reread after the file changed, and a file that reports no size at all.
TEST(FileHandleTest, ReadAllGivesTheWholeFile)
{
    TempHome home;
    for (size_t size : { size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(200001) }) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 131 + size);
        const std::string path = home.file("f" + std::to_string(size));
        ASSERT_TRUE(saveFileSafely(path, bytes));
        File f;
        ASSERT_EQ(openExistingFile(path, FileAccess::ReadWrite, f), FileOpenResult::Ok);
        std::string read = "left over";
        ASSERT_TRUE(f.readAll(read)) << "size " << size;
        EXPECT_EQ(read, bytes) << "size " << size;

        // The same open file read again after it grew and after it shrank.
        ASSERT_TRUE(::ftruncate(f.fd(), static_cast<off_t>(size + 70000)) == 0);
        ASSERT_TRUE(f.readAll(read));
        EXPECT_EQ(read, bytes + std::string(70000, '\0')) << "size " << size;
        ASSERT_TRUE(::ftruncate(f.fd(), static_cast<off_t>(size / 2)) == 0);
        ASSERT_TRUE(f.readAll(read));
        EXPECT_EQ(read, bytes.substr(0, size / 2)) << "size " << size;
    }

    // Files of the system report a size of 0 but have content.
    File status;
    ASSERT_EQ(openExistingFile("/proc/self/status", FileAccess::Read, status), FileOpenResult::Ok);
    std::string text;
    ASSERT_TRUE(status.readAll(text));
    EXPECT_NE(text.find("Name:"), std::string::npos);
}
