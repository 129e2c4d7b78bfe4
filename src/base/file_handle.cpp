/*
 * Gives a file descriptor one owner, and opens files so that the caller ends up with a regular
 * file or a result that says why not. The open functions fill their File argument only on success,
 * which closes whatever it held before. NotRegular comes with errno 0, as no system call failed.
 */
#include "base/file_handle.h"

#include "base/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

namespace {

bool g_failWriteOpen = false;

} // namespace

File& File::operator=(File&& other) noexcept
{
    // Moving a File onto itself would otherwise close the descriptor and leave nothing open.
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

File::~File()
{
    close();
}

int File::release()
{
    // The caller now has to close the descriptor; this object's destructor no longer does.
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void File::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // With -1 here a second close does nothing, rather than closing a number the system may have
    // given out again.
    fd_ = -1;
}

bool File::readAll(std::string& out) const
{
    out.clear();
    if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        return false;
    // Read straight into a string of the file's size; past that size (a file that grew), read
    // on in blocks to the end.
    struct stat info { };
    if (::fstat(fd_, &info) == 0 && info.st_size > 0)
        out.resize(static_cast<size_t>(info.st_size));
    size_t used = 0;
    char block[65536];
    for (;;) {
        // If a file of 100 bytes grows to 150 during the read, 100 bytes land in `out` directly
        // and 50 go through `block`.
        const bool inPlace = used < out.size();
        char* target = inPlace ? out.data() + used : block;
        const size_t room = inPlace ? out.size() - used : sizeof block;
        ssize_t n = ::read(fd_, target, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.clear();
            return false;
        }
        if (n == 0) {
            out.resize(used); // a file that shrank meanwhile
            return true;
        }
        if (!inPlace)
            out.append(block, static_cast<size_t>(n));
        used += static_cast<size_t>(n);
    }
}

FileOpenResult openExistingFile(const std::string& path, FileAccess access, File& out)
{
    if (!fileExists(path))
        return FileOpenResult::Missing;
    if (!isRegularFile(path)) {
        errno = 0;
        return FileOpenResult::NotRegular;
    }
    const int flags = access == FileAccess::Read ? O_RDONLY : O_RDWR;
    // The switch is asked after the checks above, so a missing file still gives Missing.
    if (g_failWriteOpen && flags != O_RDONLY) {
        errno = EACCES;
        return FileOpenResult::Failed;
    }
    // Not blocking, in case a pipe took the file's place since the check.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? FileOpenResult::Missing : FileOpenResult::Failed;
    // Owned from here on, so each failing return below closes the descriptor.
    File file(fd);
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return FileOpenResult::Failed;
    // The path may lead elsewhere since isRegularFile looked; this test is on the opened file
    // itself.
    if (!S_ISREG(st.st_mode)) {
        errno = 0;
        return FileOpenResult::NotRegular;
    }
    // O_NONBLOCK served the opening only; the caller gets a descriptor with ordinary blocking
    // reads.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return FileOpenResult::Failed;
    out = std::move(file);
    return FileOpenResult::Ok;
}

FileOpenResult createNewFile(const std::string& path, File& out)
{
    // The umask narrows 0666, and the descriptor is write-only, so readAll fails on it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? FileOpenResult::Exists : FileOpenResult::Failed;
    out = File(fd);
    return FileOpenResult::Ok;
}

std::ostream& operator<<(std::ostream& out, FileOpenResult result)
{
    switch (result) {
    case FileOpenResult::Ok:
        return out << "Ok";
    case FileOpenResult::Failed:
        return out << "Failed";
    case FileOpenResult::Exists:
        return out << "Exists";
    case FileOpenResult::Missing:
        return out << "Missing";
    case FileOpenResult::NotRegular:
        return out << "NotRegular";
    }
    return out << "FileOpenResult(" << static_cast<int>(result) << ')';
}

void setWriteOpenFailureForTesting(bool fail)
{
    g_failWriteOpen = fail;
}
