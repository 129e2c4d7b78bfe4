#include "base/instance_lock.h"

#include "base/paths.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(std::string folder, std::string holderName)
    : folder_(std::move(folder))
    , name_(holderName.empty() ? std::string(program_invocation_short_name) : std::move(holderName))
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
        const int writeError = errno;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // No lock file to fall back on: the reason is why it could not be made.
        if (fd < 0 && errno == ENOENT)
            errno = writeError;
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
    // The pid and name are only information for messages; the lock itself is the flock.
    std::string pid = std::to_string(::getpid()) + "\n" + name_ + "\n";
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

std::string InstanceLock::readHolder() const
{
    int fd = ::open(lockFilePath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    char buf[256] = {};
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string InstanceLock::holderName() const
{
    if (holderPid() == 0)
        return {};
    const std::string text = readHolder();
    const auto first = text.find('\n');
    if (first == std::string::npos)
        return {};
    const auto second = text.find('\n', first + 1);
    if (second == std::string::npos)
        return {};
    std::string name = text.substr(first + 1, second - first - 1);
    // Only a plain program name goes into a message.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return {};
    return name;
}

long InstanceLock::holderPid() const
{
    const std::string text = readHolder();
    if (text.empty())
        return 0;
    const char* buf = text.c_str();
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
