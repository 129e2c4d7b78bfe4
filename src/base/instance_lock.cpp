#include "base/instance_lock.h"

#include "base/files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(std::string folder)
    : folder_(std::move(folder))
{
}

InstanceLock::~InstanceLock()
{
    release();
}

std::string InstanceLock::lockFilePath() const
{
    return joinPath(folder_, "Bourselle.lock");
}

InstanceLock::Result InstanceLock::tryAcquire()
{
    if (fd_ >= 0)
        return Result::Acquired;
    const std::string path = lockFilePath();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A read-only data folder or lock file: flock works on a file opened for reading, so
        // the lock still keeps two holders apart (the process id is then not written).
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            errno = EACCES;
    }
    if (fd < 0) {
        error_ = path + ": " + std::strerror(errno);
        return Result::Error;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Result::HeldByOther;
        error_ = path + ": " + std::strerror(err);
        return Result::Error;
    }
    // The pid is only information for messages; the lock itself is the flock.
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    fd_ = fd;
    return Result::Acquired;
}

void InstanceLock::release()
{
    if (fd_ < 0)
        return;
    (void)!::ftruncate(fd_, 0);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

long InstanceLock::holderPid() const
{
    int fd = ::open(lockFilePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[32] = {};
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(buf, &end, 10);
    if (errno != 0 || end == buf || (*end != '\n' && *end != '\0') || pid <= 0)
        return 0;
    // The file may name a process that has ended (its holder was killed before it could
    // empty the file, and another holder has not written its own yet): name only a live one.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return 0;
    return pid;
}
