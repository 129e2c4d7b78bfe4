#include "market/service_settings.h"

#include "app/files.h"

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
    QSettings ini(QString::fromStdString(iniFilePath()), QSettings::IniFormat);
    ini.beginGroup(kGroup);
    ini.setValue("QuoteHost", QString::fromStdString(quoteHost));
    ini.setValue("ChartHost", QString::fromStdString(chartHost));
    ini.setValue("SiteHost", QString::fromStdString(siteHost));
    ini.setValue("TimeoutSeconds", timeoutMs / 1000);
    ini.endGroup();
    ini.sync();
    return ini.status() == QSettings::NoError;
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
