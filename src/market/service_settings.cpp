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
    int livePort = ini.value(QStringLiteral("LivePort"), s.livePort).toInt(&ok);
    if (ok && livePort >= 1 && livePort <= 65535)
        s.livePort = livePort;
    // Anything but "simulated" is live: a user who mistypes the key still gets real prices,
    // never invented ones taken for real.
    const QString source = ini.value(QStringLiteral("Source")).toString().trimmed().toLower();
    s.source = source == QLatin1String("simulated") ? Source::Simulated : Source::Live;
    ini.endGroup();
    if (s.source == Source::Live) {
        const std::string port = ":" + std::to_string(s.livePort);
        s.quoteHost = "finance.localhost" + port;
        s.chartHost = "charts.localhost" + port;
        s.siteHost = "bourselle.localhost" + port;
    }
    return s;
}

const char* ServiceSettings::sourceName(Source source)
{
    return source == Source::Live ? "live" : "simulated";
}

bool ServiceSettings::saveSource(Source source)
{
    ServiceSettings s = load();
    s.source = source;
    if (source == Source::Simulated) {
        // The hosts the profile names (or the defaults), not the live service's.
        ServiceSettings defaults;
        QSettings ini(QString::fromStdString(iniFilePath()), QSettings::IniFormat);
        ini.beginGroup(QLatin1String(kGroup));
        auto readHost = [&](const char* key, std::string& target) {
            std::string value = ini.value(QLatin1String(key)).toString().trimmed().toStdString();
            target = isValidHost(value) ? value : target;
        };
        s.quoteHost = defaults.quoteHost;
        s.chartHost = defaults.chartHost;
        s.siteHost = defaults.siteHost;
        readHost("QuoteHost", s.quoteHost);
        readHost("ChartHost", s.chartHost);
        readHost("SiteHost", s.siteHost);
    }
    return s.save();
}

bool ServiceSettings::save() const
{
    if (!isValidHost(quoteHost) || !isValidHost(chartHost) || !isValidHost(siteHost) || timeoutMs < 1000)
        return false;
    // The section is replaced as text so that every other section of the profile (the
    // preferences keep theirs in a fixed key order, with comments) stays byte for byte.
    if (livePort < 1 || livePort > 65535)
        return false;
    std::string section = std::string("[") + kGroup + "]\n";
    section += std::string("Source=") + sourceName(source) + "\n";
    if (source == Source::Simulated) {
        section += "QuoteHost=" + quoteHost + "\n";
        section += "ChartHost=" + chartHost + "\n";
        section += "SiteHost=" + siteHost + "\n";
    }
    section += "TimeoutSeconds=" + std::to_string(timeoutMs / 1000) + "\n";
    section += "LivePort=" + std::to_string(livePort) + "\n";
    // The live sources' hosts and keys (read by the live service), and with the live source the
    // hosts, are carried over unchanged; other keys of the section are dropped.
    const char* const carried[]
        = { "LiveChartHost", "LiveQuoteHost", "LiveCookieHost", "FinnhubHost", "AlphaVantageHost",
              "TwelveDataHost", "FinnhubKey", "AlphaVantageKey", "TwelveDataKey", "LiveTimeoutSeconds" };
    const char* const hosts[] = { "QuoteHost", "ChartHost", "SiteHost" };
    auto keyOf = [](const std::string& line) {
        std::string key = line.substr(0, line.find('='));
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        return key;
    };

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
        if (!inSection) {
            out += line;
            continue;
        }
        // A line of the old section (the new one was written in its place just before).
        const std::string key = keyOf(trimmed);
        bool keep = false;
        for (const char* k : carried)
            keep = keep || key == k;
        for (const char* k : hosts)
            keep = keep || (source == Source::Live && key == k);
        if (keep)
            out += trimmed + "\n";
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
