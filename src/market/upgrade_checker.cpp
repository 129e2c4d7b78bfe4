/*
 * Downloads a small version document and tells whether the version in it is higher than the
 * caller's. checkForNewVersion stores the URL and the three numbers before fetch(), because the
 * inherited cycle calls back into buildUrl and parse, which read them. The result comes back
 * through newerAvailable.
 */
#include "market/upgrade_checker.h"

#include "base/messages.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool KWUpgradeChecker::checkForNewVersion(const std::string& versionUrl, int major, int minor, int edit)
{
    newerAvailable = false;
    versionUrl_ = versionUrl;
    major_ = major;
    minor_ = minor;
    edit_ = edit;
    fetch();
    return newerAvailable;
}

std::string KWUpgradeChecker::versionDocumentUrl() const
{
    return serviceBaseUrl(settings().siteHost) + "/bourselle/bvVersion.xml";
}

namespace {

// "%d" on a text: leading white space, an optional sign, then digits. An empty text is 0.
bool readWholeNumber(const std::string& text, int& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    if (i == text.size()) {
        value = 0;
        return true;
    }
    const char* begin = text.c_str() + i;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    long v = std::strtol(begin, &end, 10);
    if (end == begin)
        return false;
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

bool KWUpgradeChecker::readElement(const char* open, const char* close, int& value)
{
    std::string text;
    if (!skipPast(open) || !readUntil(close, text))
        return false;
    if (text.size() > kMaxElementText)
        return false;
    return readWholeNumber(text, value);
}

void KWUpgradeChecker::parse()
{
    if (isError())
        return;
    // The error stands until all three elements are read, so the early return below reports a
    // parse failure.
    setError(messageText(kMsgErrorParsing));
    int major = 0;
    int minor = 0;
    int edit = 0;
    if (!readElement("<major>", "</major>", major) || !readElement("<minor>", "</minor>", minor)
        || !readElement("<edit>", "</edit>", edit))
        return;
    // With 0.15.9 running, 0.16.0 is newer since 16 > 15, but 0.14.20 is not: edit counts only
    // when major and minor are equal.
    newerAvailable = major > major_ || (major == major_ && minor > minor_)
        || (major == major_ && minor == minor_ && edit > edit_);
    clearError();
}
