/*
 * Makes random keys and challenges, computes a keyed proof from them, and keeps the key with a
 * port number in a file in the data folder. Writer and reader share a two-line format, port then
 * key, and the reader turns down a file whose type, owner, mode, size or contents do not fit. A
 * new file is first written under a name that ends in the writer's process id, by which
 * removeServiceKeyLeftovers() later recognises abandoned ones.
 */
#include "market/service_key.h"

#include "base/file_handle.h"
#include "base/paths.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string randomHex(int bytes)
{
    // generate() overwrites the whole buffer, so it may start uninitialised. Each byte becomes two
    // hex digits: 32 bytes give 64 characters.
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return raw.toHex().toStdString();
}

// The folder as every process names it, however it was given (relative, through a link).
std::string canonicalFolder(const std::string& folder)
{
    const QFileInfo info(QString::fromStdString(folder));
    // Empty when the folder does not exist; the absolute path is used then.
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toStdString();
}

} // namespace

std::string newServiceKey()
{
    return randomHex(32);
}

std::string newServiceChallenge()
{
    return randomHex(16);
}

// The result is an HMAC-SHA256 as 64 hex digits. Two sides get the same proof only if they build
// the message byte for byte alike, so the first line and the line breaks must not change on one
// side alone.
std::string serviceKeyProof(std::string_view key, std::string_view challenge, const std::string& dataFolder)
{
    const std::string message
        = "bourselle-market live\n" + std::string(challenge) + "\n" + canonicalFolder(dataFolder);
    return QMessageAuthenticationCode::hash(
        QByteArray(message.data(), static_cast<qsizetype>(message.size())),
        QByteArray(key.data(), static_cast<qsizetype>(key.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// The bounds take in both lengths made here: 64 digits for a key, 32 for a challenge.
bool isServiceToken(std::string_view text)
{
    if (text.size() < 32 || text.size() > 128)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool sameSecret(std::string_view a, std::string_view b)
{
    // The length is no secret (every key has the same); the bytes are compared to the end.
    if (a.size() != b.size())
        return false;
    // XOR gives zero only for equal bytes and OR keeps every bit once set, so `diff` ends at zero
    // only if all pairs match.
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool writeServiceKeyFile(const std::string& dataFolder, int port, const std::string& key, std::string* error)
{
    const std::string path = joinPath(dataFolder, kServiceKeyFile);
    const std::string temporary = path + ".new-" + std::to_string(::getpid());
    const std::string content = std::to_string(port) + "\n" + key + "\n";
    // Made for this user only from the first byte on, then renamed over the old one, so a
    // reader sees the old or the new file, never half of one.
    ::unlink(temporary.c_str());
    // O_EXCL fails on an existing name, hence the unlink just before. The reader depends on mode
    // 0600 too: it rejects a file with any group or other permission.
    File file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool ok = file.isOpen()
        && ::write(file.fd(), content.data(), content.size()) == static_cast<ssize_t>(content.size());
    const int writeError = errno;
    file.close();
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // After a failed rename errno must be read here, before the unlink below can replace it.
    if (error)
        *error = std::strerror(ok ? errno : writeError);
    ::unlink(temporary.c_str());
    return false;
}

bool readServiceKeyFile(const std::string& dataFolder, int& port, std::string& key)
{
    const std::string path = joinPath(dataFolder, kServiceKeyFile);
    File file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st { };
    // fstat() examines the opened file, not the path, so the checks apply to the very file that is
    // read. The longest valid content is 135 bytes: five port digits, 128 key digits and two line
    // ends.
    if (!file.isOpen() || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 077) != 0 || st.st_size > 512)
        return false;
    std::string content;
    if (!file.readAll(content))
        return false;
    const size_t end = content.find('\n');
    // Five digits at most keep `value` below 100000, so it cannot overflow.
    if (end == std::string::npos || end == 0 || end > 5)
        return false;
    int value = 0;
    for (size_t i = 0; i < end; ++i) {
        if (content[i] < '0' || content[i] > '9')
            return false;
        value = value * 10 + (content[i] - '0');
    }
    std::string rest = content.substr(end + 1);
    if (!rest.empty() && rest.back() == '\n')
        rest.pop_back();
    if (value < 1 || value > 65535 || !isServiceToken(rest))
        return false;
    // Set after every check has passed, so a false return leaves the caller's values alone.
    port = value;
    key = rest;
    return true;
}

// The keys are compared first, so a file since rewritten with another key is left in place.
void removeServiceKeyFile(const std::string& dataFolder, const std::string& key)
{
    int port = 0;
    std::string stored;
    if (readServiceKeyFile(dataFolder, port, stored) && sameSecret(stored, key))
        ::unlink(joinPath(dataFolder, kServiceKeyFile).c_str());
}

void removeServiceKeyLeftovers(const std::string& dataFolder)
{
    const std::string prefix = std::string(kServiceKeyFile) + ".new-";
    DIR* folder = ::opendir(dataFolder.c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        // Nine digits at most keep the number within range for stol() and pid_t.
        if (digits.empty() || digits.size() > 9
            || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t writer = static_cast<pid_t>(std::stol(digits));
        // Signal 0 sends nothing and just tests for the process. ESRCH means it is gone; with
        // another error, such as EPERM, the process may still exist and its file stays.
        if (::kill(writer, 0) != 0 && errno == ESRCH)
            ::unlink(joinPath(dataFolder, name).c_str());
    }
    ::closedir(folder);
}
