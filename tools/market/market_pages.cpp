/*
 * Renders the simulated market as the CSV, HTML and XML texts that the services return. The
 * functions keep no state of their own: what depends on time takes `now` as an argument, finds its
 * instrument in the market and formats the prices of that moment. marketTimeSpan is the shared
 * piece, placed at the head of both the market page and the quote page. An unknown symbol makes
 * historyCsv return false, while quotePage still returns a full page that says so.
 */
#include "tools/market/market_pages.h"

#include "base/text.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

    // The simulated pages keep the old sites' character set.
    const char* const kCharset = "iso-8859-1";

    // Compares whole names with exact case, so an instrument's exchange must be spelled as in this
    // list to show up in a lookup that is not worldwide.
    bool isUsExchange(const std::string& exchange)
    {
        static const char* us[]
            = { "NYSE", "NasdaqNM", "AMEX", "NYSEArca", "Mutual Fund", "CME", "CBOT", "NYMEX", "COMEX" };
        return std::find(std::begin(us), std::end(us), exchange) != std::end(us);
    }

    // Category 0 and any number not listed mean stocks. No category leads to an index or a
    // currency, so lookupPage never lists those kinds.
    Kind kindOfCategory(int category)
    {
        switch (category) {
        case 1:
            return Kind::Fund;
        case 2:
            return Kind::Etf;
        case 3:
            return Kind::Future;
        default:
            return Kind::Stock;
        }
    }

    const char* typeText(Kind kind)
    {
        switch (kind) {
        case Kind::Fund:
            return "Fund";
        case Kind::Etf:
            return "ETF";
        case Kind::Future:
            return "Futures";
        case Kind::Index:
            return "Index";
        default:
            return "Stock";
        }
    }

    // The name with the searched text in bold, as the lookup pages marked matches.
    std::string markMatch(const std::string& name, const std::string& text)
    {
        // The match is found in a lowered copy but cut from the original, which keeps the name's
        // own case: "me" in "ACME" puts "ME" in bold. Each piece is escaped after the cut, because
        // escaping first would shift the positions. Only the first match is marked.
        std::string lowered = asciiLower(name);
        // An empty search would be found at position 0 and leave an empty pair of bold tags, so it
        // counts as no match.
        size_t at = text.empty() ? std::string::npos : lowered.find(asciiLower(text));
        if (at == std::string::npos)
            return htmlEscape(name);
        return htmlEscape(name.substr(0, at)) + "<b>" + htmlEscape(name.substr(at, text.size())) + "</b>"
            + htmlEscape(name.substr(at + text.size()));
    }

} // namespace

bool historyCsv(
    Market& market, const std::string& symbol, int fromDay, int toDay, int64_t now, std::string& out)
{
    const Instrument* in = market.find(symbol);
    if (!in)
        return false;
    out = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    auto rows = market.dailyPrices(*in, fromDay, toDay, now);
    // Newest first, as the service listed them.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        int y = 0, m = 0, d = 0;
        civilFromDays(it->day, y, m, d);
        char line[256];
        // An estimate that lowers the close by a tenth of the yield for each year of age, unlike
        // the dividend-by-dividend factor of historyRangeTable. A close of 100 with a yield of 4,
        // 365 days old, gives 100 * (1 - 0.04 * 0.1) = 99.60. The row prints at least 0.01,
        // however old the day is.
        double adjusted = it->close * (1 - in->dividendYield / 100 * (now / 86400 - it->day) / 365.0 * 0.1);
        std::snprintf(line, sizeof line, "%04d-%02d-%02d,%.2f,%.2f,%.2f,%.2f,%.0f,%.2f\n", y, m, d, it->open,
            it->high, it->low, it->close, it->volume, std::max(0.01, adjusted));
        out += line;
    }
    return true;
}

std::string lookupPage(
    Market& market, const std::string& text, int category, bool worldwide, int offset, int64_t now)
{
    // Holds pointers into the market's own list, which must not change while the page is built.
    // All matches are gathered, not just one page of them, because the page end needs the total.
    std::vector<const Instrument*> hits;
    std::string needle = asciiLower(text);
    Kind kind = kindOfCategory(category);
    for (const Instrument& i : market.instruments()) {
        if (i.kind != kind)
            continue;
        if (!worldwide && !isUsExchange(i.exchange))
            continue;
        // The symbol has to begin with the text, while the name may hold it anywhere. An empty
        // text matches every instrument of the kind.
        if (asciiLower(i.symbol).rfind(needle, 0) == 0
            || asciiLower(i.name).find(needle) != std::string::npos)
            hits.push_back(&i);
    }
    std::string body = lookupPageStart();
    // An offset past the last match gives the same page as no match at all, which also keeps the
    // row loop inside `hits`.
    if (hits.empty() || offset >= static_cast<int>(hits.size())) {
        body += lookupNoResults(worldwide, htmlEscape(text));
        return pageShell("Symbol Lookup", body, kCharset);
    }
    offset = std::max(0, offset);
    // With 45 matches and offset 40 the end is min(45, 60) = 45, so the last page has five rows.
    int end = std::min(static_cast<int>(hits.size()), offset + kLookupPageSize);
    body += lookupTableHead();
    for (int k = offset; k < end; ++k) {
        const Instrument& i = *hits[static_cast<size_t>(k)];
        Moment m = market.momentAt(i, now);
        body += lookupRowStart(k - offset) + "<td><a href=\"/q?s=" + htmlEscape(i.symbol) + "\">"
            + htmlEscape(i.symbol) + "</a></td><td>" + markMatch(i.name, text) + "</td><td class=\"price\">"
            + formatPrice(m.last) + "</td><td>" + typeText(i.kind) + "</td><td>" + htmlEscape(i.industry)
            + "</td><td>" + htmlEscape(i.exchange) + "</td></tr>\n";
    }
    body += lookupPageEnd(offset, end, static_cast<int>(hits.size()));
    return pageShell("Symbol Lookup", body, kCharset);
}

std::string marketTimeSpan(Market& market, const MarketClock& clock, int64_t now)
{
    LocalTime local = toLocal(clock.zone, now);
    const std::string when = marketTimeText(local);

    std::string status;
    bool trading = isTradingDay(local.day);
    // The opening minute counts as open and the closing minute as closed. With a close at minute
    // 960, minute 900 reports 60 minutes left and minute 960 falls through to the closed text.
    // After the close, and on days without trading, no time to the next opening is given.
    if (trading && local.minute >= clock.openMinute && local.minute < clock.closeMinute)
        status = clock.country + " Markets close in " + durationText(clock.closeMinute - local.minute) + ".";
    else if (trading && local.minute < clock.openMinute)
        status = clock.country + " Markets open in " + durationText(clock.openMinute - local.minute) + ".";
    else
        status = clock.country + " Markets closed.";

    // The main index's move of the day: green when rising, red when falling.
    if (const Instrument* index = market.find(clock.indexSymbol)) {
        Moment mo = market.momentAt(*index, now);
        // A previous close of zero would divide by zero, so the move is then shown as 0. From 50
        // to 51 it is 2 percent.
        double pct = mo.previousClose > 0 ? (mo.last - mo.previousClose) / mo.previousClose * 100 : 0;
        status += indexMoveText(clock.indexName, pct);
    }
    return "<span id=\"yfs_market_time\">" + when + " - " + status + "</span>";
}

std::string marketPage(Market& market, const MarketClock& clock, int64_t now, bool quotePage)
{
    std::string title = marketPageTitle(clock);
    std::string body = marketPageHeading(title, marketTimeSpan(market, clock, now)) + "\n";
    // The quote page shows the Dow whatever the clock, while the time span above it stays that of
    // the clock's own market. If the index is not found, the page has just its heading.
    const Instrument* index = market.find(quotePage ? "^DJI" : clock.indexSymbol);
    if (index) {
        Moment m = market.momentAt(*index, now);
        body += "<div class=\"yfi_quote\"><h2>" + htmlEscape(index->name) + " (" + htmlEscape(index->symbol)
            + ")</h2><span class=\"time_rtq_ticker\">" + formatPrice(m.last) + "</span> <span>"
            + formatSigned(m.last - m.previousClose) + "</span></div>\n";
    }
    return pageShell(title, body, kCharset);
}

std::string quotePage(Market& market, const std::string& symbol, int64_t now)
{
    const Instrument* in = market.find(symbol);
    std::string body;
    if (!in) {
        body = "<div class=\"error\"><h2>There are no results for " + htmlEscape(symbol) + ".</h2></div>";
        return pageShell(symbol, body, kCharset);
    }
    Moment m = market.momentAt(*in, now);
    // An instrument without a market of its own follows the United States clock.
    const MarketClock& clock = in->market ? *in->market : usMarket();
    double change = m.last - m.previousClose;
    body = "<div class=\"mkt_time\"><p>" + marketTimeSpan(market, clock, now) + "</p></div>\n<h1>"
        + htmlEscape(in->name) + " (" + htmlEscape(in->symbol) + ")</h1>\n<p>" + htmlEscape(in->exchange)
        + "</p>\n<table><tr><td>Last Trade:</td><td>" + formatPrice(m.last)
        + "</td></tr><tr><td>Change:</td><td>" + formatSigned(change)
        + "</td></tr><tr><td>Prev Close:</td><td>" + formatPrice(m.previousClose)
        + "</td></tr><tr><td>Open:</td><td>" + formatPrice(m.open) + "</td></tr><tr><td>Day's Range:</td><td>"
        + formatPrice(m.low) + " - " + formatPrice(m.high) + "</td></tr></table>";
    return pageShell(in->name, body, kCharset);
}

std::string indexListXml(const Market& market)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<indexes>\n";
    for (const Instrument& i : market.instruments()) {
        if (i.kind != Kind::Index)
            continue;
        // The country comes from the market's label, and a missing market or an empty label means
        // US. The two symbols tested below get their code whatever their label says.
        std::string country = i.market && !i.market->label.empty() ? asciiUpper(i.market->label) : "US";
        if (i.symbol == "^N225")
            country = "JP";
        if (i.symbol == "^HSI")
            country = "HK";
        // Drops the leading caret, so "^HSI" gives "HSI". An index symbol must not be empty, as
        // substr(1) would then throw.
        std::string exch = i.symbol.substr(1);
        out += "  <index country=\"" + country + "\" exch=\"" + htmlEscape(exch) + "\" symbol=\""
            + htmlEscape(i.symbol) + "\" name=\"" + htmlEscape(i.name) + "\"/>\n";
    }
    out += "</indexes>\n";
    return out;
}

std::string versionXml(const Version& v)
{
    return "<?xml version=\"1.0\"?>\n<version>\n  <major>" + std::to_string(v.major) + "</major>\n  <minor>"
        + std::to_string(v.minor) + "</minor>\n  <edit>" + std::to_string(v.edit) + "</edit>\n</version>\n";
}

std::string siteHomePage(const Version& v)
{
    std::string version
        = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.edit);
    return pageShell("Bourselle",
        "<h1>Bourselle</h1>\n<p>A portfolio tracker for your desktop.</p>\n<p>Latest release: " + version
            + "</p>\n<p><a href=\"/bourselle/bvVersion.xml\">Version document</a></p>",
        kCharset);
}

} // namespace sim
