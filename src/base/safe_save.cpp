#include "base/safe_save.h"

#include "base/file_handle.h"
#include "base/messages.h"
#include "base/paths.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_failStage;
int g_failErrno = EIO;

constexpr std::string_view kTemporaryMarker = ".saving-";
constexpr size_t kTemporaryRandomLength = 6; // the "XXXXXX" of mkstemp

// True (with errno set to the injected error) when the test seam fails this stage.
bool failAt(std::string_view stage)
{
    if (g_failStage.empty() || g_failStage != stage)
        return false;
    errno = g_failErrno;
    return true;
}

bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void setError(std::string* error, const std::string& what)
{
    if (error)
        *error = what + (errno ? std::string(": ") + std::strerror(errno) : std::string());
}

// The file that `path` leads to through symbolic links (the path itself when it is no link,
// also when it does not exist yet). A link may lead to a file that does not exist yet: the
// save creates it. False, with errno set, on a loop of links or a link that cannot be read.
bool followLinks(const std::string& path, std::string& out)
{
    constexpr int kMaxLinks = 40; // as the kernel allows when it resolves a path
    std::string current = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st { };
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = current;
            return true;
        }
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0)
            return false;
        target.resize(static_cast<size_t>(n));
        current = target.front() == '/' ? target : parentDirectory(current) + target;
    }
    errno = ELOOP;
    return false;
}

} // namespace

bool copyFileExclusive(const std::string& source, const std::string& target, std::string* error)
{
    errno = 0;
    File in;
    const FileOpenResult opened = openExistingFile(source, FileAccess::Read, in);
    if (opened == FileOpenResult::NotRegular) {
        setError(error, formatMessage(kMsgNotRegularFile, source));
        return false;
    }
    if (opened != FileOpenResult::Ok) {
        setError(error, formatMessage(kMsgFileOpenFailed, source));
        return false;
    }
    std::string bytes;
    if (!in.readAll(bytes)) {
        setError(error, formatMessage(kMsgFileReadFailed, source));
        return false;
    }
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        setError(error, formatMessage(kMsgFileCreateFailed, target));
        return false;
    }
    File out(fd);
    if (failAt("copy") || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
        setError(error, formatMessage(kMsgFileWriteFailed, target));
        out.close();
        ::unlink(target.c_str());
        return false;
    }
    return true;
}

bool isSafeSaveTemporaryName(std::string_view name)
{
    // "." + target name + ".saving-" + XXXXXX, the target name not empty.
    if (name.size() < 1 + 1 + kTemporaryMarker.size() + kTemporaryRandomLength || name[0] != '.')
        return false;
    const std::string_view random = name.substr(name.size() - kTemporaryRandomLength);
    for (char c : random)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    const std::string_view rest = name.substr(0, name.size() - kTemporaryRandomLength);
    return rest.size() >= kTemporaryMarker.size() + 2
        && rest.substr(rest.size() - kTemporaryMarker.size()) == kTemporaryMarker;
}

int removeSafeSaveLeftovers(const std::string& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (!isSafeSaveTemporaryName(name))
            continue;
        // Never follow a link, never block on a special file.
        int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        File file(fd);
        struct stat st { };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // A writer holds the lock until its rename: a free lock means the writer has ended.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat now { };
        if (::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev
            && now.st_ino == st.st_ino && ::unlinkat(dirFd, name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

bool saveFileSafely(const std::string& path, std::string_view bytes, std::string* error)
{
    return saveFileSafely(
        path, [bytes](const ByteSink& sink) { return sink(bytes); }, error);
}

bool saveFileSafely(
    const std::string& linkOrPath, const std::function<bool(const ByteSink&)>& produce, std::string* error)
{
    errno = 0;
    // Renaming over a link would put a plain file in its place and leave the file it leads to
    // behind; the save goes to that file instead.
    std::string path;
    if (!followLinks(linkOrPath, path)) {
        setError(error, formatMessage(kMsgFileWriteFailed, linkOrPath));
        return false;
    }
    std::string folder = parentDirectory(path);
    if (folder.empty())
        folder = "./";
    std::string name = path.substr(path.rfind('/') + 1);

    // A read-only or immutable target stays as it is, although the folder would let us replace it.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        setError(error, formatMessage(kMsgFileWriteFailed, path));
        return false;
    }
    errno = 0;

    std::string tmpl;
    File tmp;
    // A cleaner may take the new file for a leftover between its creation and its lock; it is
    // then gone, and a fresh one is made.
    for (int attempt = 0; attempt < 3 && !tmp.isOpen(); ++attempt) {
        tmpl = folder + "." + name + std::string(kTemporaryMarker) + "XXXXXX";
        int fd = failAt("create") ? -1 : ::mkstemp(tmpl.data());
        if (fd < 0) {
            setError(error, formatMessage(kMsgTemporaryFileFailed, folder));
            return false;
        }
        File candidate(fd);
        struct stat mine { };
        struct stat there { };
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 && ::stat(tmpl.c_str(), &there) == 0
            && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
            tmp = std::move(candidate);
    }
    if (!tmp.isOpen()) {
        setError(error, formatMessage(kMsgTemporaryFileFailed, folder));
        return false;
    }
    const int fd = tmp.fd();
    auto abandon = [&](const std::string& what) {
        setError(error, what);
        ::unlink(tmpl.c_str());
        tmp.close();
        return false;
    };

    struct stat st { };
    mode_t mode = 0666 & ~[] {
        mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    if (::fchmod(fd, mode) != 0)
        return abandon(formatMessage(kMsgFilePermissionsFailed, tmpl));
    if (failAt("write"))
        return abandon(formatMessage(kMsgFileWriteFailed, tmpl));
    bool written = true;
    const bool complete = produce([&](std::string_view piece) {
        written = written && writeAll(fd, piece);
        return written;
    });
    if (!written)
        return abandon(formatMessage(kMsgFileWriteFailed, tmpl));
    if (!complete) {
        errno = 0;
        return abandon(formatMessage(kMsgFileContentFailed, path));
    }
    if (failAt("fsync") || ::fsync(fd) != 0)
        return abandon(formatMessage(kMsgFileFlushFailed, tmpl));
    // The lock is held through the rename, so no cleaner takes the file for a leftover.
    if (failAt("rename") || ::rename(tmpl.c_str(), path.c_str()) != 0)
        return abandon(formatMessage(kMsgFileReplaceFailed, path));
    tmp.close();

    // The rename is only durable once the folder itself is flushed.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        bool ok = !failAt("dirsync") && ::fsync(dirFd) == 0;
        const int savedErrno = errno;
        ::close(dirFd);
        if (!ok) {
            // The new content is in place but may not survive a crash; report it so the
            // caller keeps its unsaved state and tries again.
            errno = savedErrno;
            setError(error, formatMessage(kMsgFolderFlushFailed, folder));
            return false;
        }
    }
    return true;
}

void setSafeSaveFailureForTesting(std::string_view stage, int errorNumber)
{
    g_failStage = std::string(stage);
    g_failErrno = errorNumber;
}
