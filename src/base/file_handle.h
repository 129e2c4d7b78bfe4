// Open file descriptors that close themselves, and the opening of files that refuses anything
// but a regular file.
#pragma once

#include <iosfwd>
#include <string>

// An open file descriptor that closes itself.
class File {
public:
    File() = default;
    explicit File(int fd)
        : fd_(fd)
    {
    }
    File(File&& other) noexcept
        : fd_(other.release())
    {
    }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int release();
    void close();
    // Reads the whole file from its first byte; false on a read error.
    bool readAll(std::string& out) const;

private:
    int fd_ = -1;
};

enum class FileAccess { Read, ReadWrite };

// What opening or creating a file came to; the numbers are the ones callers have always stored.
enum class FileOpenResult : int { Ok = 0, Failed = 1, Exists = 2, Missing = 3, NotRegular = 4 };

// Ok, Failed, Missing or NotRegular. Only a regular file is opened: a pipe would block the
// reader for ever and a device (a link to /dev/zero) would never end, so anything else is
// refused before a byte is read.
FileOpenResult openExistingFile(const std::string& path, FileAccess access, File& out);
// Ok, Failed or Exists. The check and the creation are one step, so of two creators of the
// same file exactly one gets Ok.
FileOpenResult createNewFile(const std::string& path, File& out);
// The result's name, for logs and test output.
std::ostream& operator<<(std::ostream& out, FileOpenResult result);

// Test seam: makes every opening of an existing file for writing fail with EACCES, as a
// read-only or immutable file would for an ordinary user.
void setWriteOpenFailureForTesting(bool fail);
