/*
 * Loads, checks and saves the service settings, and decides which hosts the requests go to. load()
 * starts from the defaults, lays usable profile values over them and, for the live source,
 * replaces all three hosts with names on this machine. save() validates first, then rebuilds its
 * section inside a freshly loaded profile, and saveSource() is a load followed by such a save. The
 * hosts in memory therefore differ from those in the profile while the source is live, and both
 * writers have to allow for that.
 */
#include "market/service_settings.h"

#include "base/iniprofile.h"
#include "base/text.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

const char kGroup[] = "Services";

// Cuts the port off at the last colon, so "localhost:47811" gives "localhost". A bracketed address
// is taken from between its brackets, since it has colons of its own: "[::1]:80" gives "::1".
// Without a closing bracket the text comes back whole.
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

// Splits at the first colon, so a second one lands in the port text and fails the digit check
// there. Brackets are not among the accepted characters, which rules out bracketed IPv6 addresses.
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
        // At most five digits reach std::stoi, so it cannot overflow; 99999 still converts and is
        // then refused by the range check.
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

namespace {

// Leaves `target` alone when the key is missing or its host is unusable, so the caller's default
// stands.
void readHost(const IniProfile& profile, const char* key, std::string& target)
{
    const std::optional<std::string> value = profile.text(kGroup, key);
    if (value && ServiceSettings::isValidHost(*value))
        target = *value;
}

} // namespace

ServiceSettings ServiceSettings::load(const std::string& profilePath)
{
    IniProfile profile;
    profile.load(profilePath);
    ServiceSettings s;
    readHost(profile, "QuoteHost", s.quoteHost);
    readHost(profile, "ChartHost", s.chartHost);
    readHost(profile, "SiteHost", s.siteHost);
    // The profile counts in seconds and the struct in milliseconds: the default of 30000 goes in
    // as 30 and comes back as 30000.
    s.timeoutMs = profile.number(kGroup, "TimeoutSeconds", s.timeoutMs / 1000, 1, 3600) * 1000;
    s.livePort = profile.number(kGroup, "LivePort", s.livePort, 1, 65535);
    // Anything but "simulated" is live: a user who mistypes the key still gets real prices,
    // never invented ones taken for real.
    const std::string source = asciiLower(profile.text(kGroup, "Source").value_or(std::string()));
    s.source = source == "simulated" ? Source::Simulated : Source::Live;
    // This must follow the readHost calls, because it overrides what they found. With port 47812
    // the quote host becomes "finance.localhost:47812".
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

bool ServiceSettings::saveSource(Source source, const std::string& profilePath)
{
    ServiceSettings s = load(profilePath);
    s.source = source;
    // When the profile said live, load() has already put the live service's hosts into `s`, and
    // save() would write them down as the simulated ones.
    if (source == Source::Simulated) {
        // The hosts the profile names (or the defaults), not the live service's.
        IniProfile profile;
        profile.load(profilePath);
        const ServiceSettings defaults;
        s.quoteHost = defaults.quoteHost;
        s.chartHost = defaults.chartHost;
        s.siteHost = defaults.siteHost;
        readHost(profile, "QuoteHost", s.quoteHost);
        readHost(profile, "ChartHost", s.chartHost);
        readHost(profile, "SiteHost", s.siteHost);
    }
    return s.save(profilePath);
}

bool ServiceSettings::save(const std::string& profilePath) const
{
    // Checked before the profile is touched, so a refused save changes nothing. A time-out below
    // 1000 ms would be written as 0 seconds.
    if (!isValidHost(quoteHost) || !isValidHost(chartHost) || !isValidHost(siteHost) || timeoutMs < 1000
        || livePort < 1 || livePort > 65535)
        return false;
    IniProfile profile;
    profile.load(profilePath);
    // The live sources' hosts and keys (read by the live service), and with the live source the
    // hosts, are carried over unchanged in their order; other keys of the section are dropped.
    const char* const carried[]
        = { "LiveChartHost", "LiveQuoteHost", "LiveCookieHost", "FinnhubHost", "AlphaVantageHost",
              "TwelveDataHost", "FinnhubKey", "AlphaVantageKey", "TwelveDataKey", "LiveTimeoutSeconds" };
    const char* const hosts[] = { "QuoteHost", "ChartHost", "SiteHost" };
    std::vector<std::pair<std::string, std::string>> kept;
    // The values to keep are collected before clearSection() empties the section.
    for (const std::string& key : profile.keys(kGroup)) {
        bool keep = false;
        for (const char* name : carried)
            keep = keep || asciiEqualsNoCase(key, name);
        // With the simulated source the old host keys must not be kept: the last loop would write
        // them again after the new ones.
        for (const char* name : hosts)
            keep = keep || (source == Source::Live && asciiEqualsNoCase(key, name));
        if (keep)
            kept.emplace_back(key, profile.value(kGroup, key).value_or(std::string()));
    }
    profile.clearSection(kGroup);
    profile.setValue(kGroup, "Source", sourceName(source));
    if (source == Source::Simulated) {
        profile.setValue(kGroup, "QuoteHost", quoteHost);
        profile.setValue(kGroup, "ChartHost", chartHost);
        profile.setValue(kGroup, "SiteHost", siteHost);
    }
    // Whole seconds only: 1500 ms is stored as 1.
    profile.setValue(kGroup, "TimeoutSeconds", std::to_string(timeoutMs / 1000));
    profile.setValue(kGroup, "LivePort", std::to_string(livePort));
    for (const auto& [key, value] : kept)
        profile.setValue(kGroup, key, value);
    return profile.save(profilePath);
}

std::string serviceBaseUrl(const std::string& host)
{
    return "http://" + host;
}

bool isLoopbackHost(const std::string& host)
{
    const std::string name = asciiLower(hostPart(host));
    if (name == "localhost" || name == "::1")
        return true;
    // The size test comes first so that the subtraction cannot wrap. Only the end of the name
    // counts: "charts.localhost" matches, "localhost.example" does not.
    const std::string suffix = ".localhost";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return true;
    return name.rfind("127.", 0) == 0;
}
