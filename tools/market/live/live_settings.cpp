#include "tools/market/live/live_settings.h"

#include "base/files.h"
#include "market/service_settings.h"

#include <QSettings>
#include <QString>

namespace live {

LiveSettings LiveSettings::load()
{
    LiveSettings s;
    QSettings ini(QString::fromStdString(iniFilePath()), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Services"));
    auto readHost = [&](const char* key, std::string& target) {
        std::string value = ini.value(QLatin1String(key)).toString().trimmed().toStdString();
        if (ServiceSettings::isValidHost(value))
            target = value;
    };
    readHost("LiveChartHost", s.chartHost);
    readHost("LiveQuoteHost", s.quoteHost);
    readHost("LiveCookieHost", s.cookieHost);
    readHost("FinnhubHost", s.finnhubHost);
    readHost("AlphaVantageHost", s.alphaVantageHost);
    readHost("TwelveDataHost", s.twelveDataHost);
    auto readKey = [&](const char* key, std::string& target) {
        std::string value = ini.value(QLatin1String(key)).toString().trimmed().toStdString();
        // A key goes into a query value; only plain key characters are taken.
        bool plain = value.size() <= 128;
        for (char c : value)
            plain = plain
                && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                    || c == '_');
        if (plain)
            target = value;
    };
    readKey("FinnhubKey", s.finnhubKey);
    readKey("AlphaVantageKey", s.alphaVantageKey);
    readKey("TwelveDataKey", s.twelveDataKey);
    bool ok = false;
    int timeout = ini.value(QStringLiteral("LiveTimeoutSeconds")).toInt(&ok);
    if (ok && timeout >= 1 && timeout <= 120)
        s.timeoutMs = timeout * 1000;
    ini.endGroup();
    return s;
}

} // namespace live
