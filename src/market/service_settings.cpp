#include "market/service_settings.h"

#include "base/files.h"

#include <QFile>
#include <QSettings>
#include <QString>

namespace {

const char kGroup[] = "Services";

std::string hostPart(const std::string& host)
{
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        return close == std::string::npos ? host : host.substr(1, close - 1);
    }
    size_t colon = host.rfind(':');
    return colon == std::string::npos ? host : host.substr(0, colon);
}

} // namespace

bool ServiceSettings::isValidHost(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    size_t colon = host.find(':');
    std::string name = host.substr(0, colon);
    if (name.empty())
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-';
        if (!ok)
            return false;
    }
    if (colon != std::string::npos) {
        std::string port = host.substr(colon + 1);
        if (port.empty() || port.size() > 5)
            return false;
        for (char c : port)
            if (c < '0' || c > '9')
                return false;
        int value = std::stoi(port);
        if (value < 1 || value > 65535)
            return false;
    }
    return true;
}

ServiceSettings ServiceSettings::load()
{
    ServiceSettings s;
    QSettings ini(QString::fromStdString(iniFilePath()), QSettings::IniFormat);
    ini.beginGroup(kGroup);
    auto readHost = [&](const char* key, std::string& target) {
        std::string value = ini.value(key, QString::fromStdString(target)).toString().trimmed().toStdString();
        if (isValidHost(value))
            target = value;
    };
    readHost("QuoteHost", s.quoteHost);
    readHost("ChartHost", s.chartHost);
    readHost("SiteHost", s.siteHost);
    bool ok = false;
    int timeout = ini.value("TimeoutSeconds", s.timeoutMs / 1000).toInt(&ok);
    if (ok && timeout >= 1 && timeout <= 3600)
        s.timeoutMs = timeout * 1000;
    ini.endGroup();
    return s;
}

bool ServiceSettings::save() const
{
    if (!isValidHost(quoteHost) || !isValidHost(chartHost) || !isValidHost(siteHost) || timeoutMs < 1000)
        return false;
    // The section is replaced as text so that every other section of the profile (the
    // preferences keep theirs in a fixed key order, with comments) stays byte for byte.
    std::string section = std::string("[") + kGroup + "]\n";
    section += "QuoteHost=" + quoteHost + "\n";
    section += "ChartHost=" + chartHost + "\n";
    section += "SiteHost=" + siteHost + "\n";
    section += "TimeoutSeconds=" + std::to_string(timeoutMs / 1000) + "\n";

    std::string old;
    const std::string path = iniFilePath();
    if (fileExists(path)) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        old = file.readAll().toStdString();
    }
    std::string out;
    bool inSection = false;
    bool written = false;
    size_t start = 0;
    while (start < old.size()) {
        size_t end = old.find('\n', start);
        std::string line = old.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        start = end == std::string::npos ? old.size() : end + 1;
        std::string trimmed = line;
        while (
            !trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' '))
            trimmed.pop_back();
        if (!trimmed.empty() && trimmed.front() == '[') {
            inSection = trimmed == std::string("[") + kGroup + "]";
            if (inSection && !written) {
                out += section;
                written = true;
            }
            if (inSection)
                continue;
        }
        if (!inSection)
            out += line;
    }
    if (!written) {
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        if (!out.empty())
            out += '\n';
        out += section;
    }
    return saveFileSafely(path, out);
}

std::string serviceBaseUrl(const std::string& host)
{
    return "http://" + host;
}

bool isLoopbackHost(const std::string& host)
{
    std::string name = hostPart(host);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (name == "localhost" || name == "::1")
        return true;
    const std::string suffix = ".localhost";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return true;
    return name.rfind("127.", 0) == 0;
}
