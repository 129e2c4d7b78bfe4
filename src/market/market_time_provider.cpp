/*
 * Builds the address of a quote page on a country site or the main site, then cuts the market time
 * and status out of the page text. One table, searched by market code, decides both the label in
 * the address and the path asked for. parse() works on the base class's content_ and position_, so
 * the page must be in place before it runs.
 */
#include "market/market_time_provider.h"

#include "base/messages.h"

namespace {

struct MarketEntry {
    int code;
    const char* label;
    bool quotePage; // false: the country site's home page
};

const MarketEntry kMarkets[] = {
    { 1, "ar", false },
    { 3, "au", false },
    { 4, "br", true },
    { 5, "ca", false },
    { 9, "fr", false },
    { 10, "de", true },
    { 12, "in", false },
    { 15, "it", true },
    { 18, "mx", false },
    { 23, "sg", false },
    { 24, "es", true },
    { 28, "uk", true },
};

const MarketEntry* findMarket(int market)
{
    for (const MarketEntry& m : kMarkets)
        if (m.code == market)
            return &m;
    return nullptr;
}

const char kQuotePage[] = "/q?s=^DJI&d=v1";

} // namespace

bool MarketTimeProvider::isKnownMarket(int code)
{
    return code == 0 || findMarket(code) != nullptr;
}

std::string MarketTimeProvider::pageUrlFormat(int code) const
{
    const MarketEntry* m = findMarket(code);
    if (!m)
        return serviceBaseUrl(settings().quoteHost) + kQuotePage;
    return "http://%s." + settings().quoteHost + (m->quotePage ? kQuotePage : "/");
}

std::string MarketTimeProvider::countryLabel(int code) const
{
    const MarketEntry* m = findMarket(code);
    return m ? m->label : "";
}

void MarketTimeProvider::timeMarkers(int, std::string& start, std::string& end) const
{
    start = "<span id=\"yfs_market_time\">";
    end = "</span>";
}

void MarketTimeProvider::buildUrl(std::string& url)
{
    std::string label = countryLabel(market);
    std::string format = pageUrlFormat(market);
    size_t at = format.find("%s");
    url = format;
    if (at != std::string::npos)
        url.replace(at, 2, label);
}

void MarketTimeProvider::parse()
{
    // Set first and cleared on the last line, so both early returns leave the error standing.
    setError(messageText(kMsgErrorParsing));
    std::string start;
    std::string end;
    timeMarkers(market, start, end);
    if (!skipPast(start))
        return;
    std::string span;
    if (!readUntilNoCase(end, span))
        return;
    content_ = span;
    position_ = 0;

    std::string time;
    if (readUntilNoCase(" - ", time)) {
        toPlainText(time);
        trimText(time);
        replaceAll(time, "  ", " ");
        marketTime = time;
    }
    std::string status;
    readRest(status);

    // The colour tags must become signs before toPlainText() runs. Where the text had a sign of
    // its own, the doubled "++" or "--" is folded below.
    replaceAll(status, "<b style=\"color:#008800;\">", "+");
    replaceAll(status, "<b style=\"color:#cc0000;\">", "-");
    toPlainText(status);
    trimText(status);
    replaceAll(status, "++", "+");
    replaceAll(status, "--", "-");
    replaceAll(status, "  +", " +");
    replaceAll(status, "  -", " -");
    replaceAll(status, "  opens", " opens");
    replaceAll(status, "%", "% ");
    replaceAll(status, "  ", " ");
    // Must follow the line that collapses double spaces, which would undo it.
    replaceAll(status, ". ", ".  ");
    replaceAll(status, "U.S.  ", "U.S. ");
    if (!status.empty() && status.back() == '.')
        status.pop_back();
    if (status == ".")
        status.clear();
    marketStatus = status;
    clearError();
}
