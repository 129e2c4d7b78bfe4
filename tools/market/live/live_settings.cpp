/*
 * Fills a LiveSettings from the profile, starting from the struct's defaults and replacing a value
 * only when the stored one passes its check. A missing or unusable entry therefore leaves the
 * default in place and reports nothing.
 */
#include "tools/market/live/live_settings.h"

#include "base/iniprofile.h"
#include "market/service_settings.h"

#include <optional>

namespace live {

LiveSettings LiveSettings::load(const std::string& profilePath)
{
    LiveSettings s;
    IniProfile profile;
    profile.load(profilePath);
    const std::string group = "Services";
    // A host that fails the check is passed over, so the default host is asked instead.
    auto readHost = [&](const char* key, std::string& target) {
        const std::optional<std::string> value = profile.text(group, key);
        if (value && ServiceSettings::isValidHost(*value))
            target = *value;
    };
    readHost("LiveChartHost", s.chartHost);
    readHost("LiveQuoteHost", s.quoteHost);
    readHost("LiveCookieHost", s.cookieHost);
    readHost("FinnhubHost", s.finnhubHost);
    readHost("AlphaVantageHost", s.alphaVantageHost);
    readHost("TwelveDataHost", s.twelveDataHost);
    auto readKey = [&](const char* key, std::string& target) {
        const std::string value = profile.text(group, key).value_or(std::string());
        // A key goes into a query value; only plain key characters are taken.
        bool plain = value.size() <= 128;
        for (char c : value)
            plain = plain
                && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                    || c == '_');
        // An absent key counts as plain and stays empty, which leaves that source unused; so does
        // a key with any other character.
        if (plain)
            target = value;
    };
    readKey("FinnhubKey", s.finnhubKey);
    readKey("AlphaVantageKey", s.alphaVantageKey);
    readKey("TwelveDataKey", s.twelveDataKey);
    // The profile counts in seconds and the struct in milliseconds: the default 10000 goes in as
    // 10, and a stored 15 comes out as 15000.
    s.timeoutMs = profile.number(group, "LiveTimeoutSeconds", s.timeoutMs / 1000, 1, 120) * 1000;
    return s;
}

} // namespace live
