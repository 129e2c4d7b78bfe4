#include "tools/market/live/live_pages.h"

#include "base/calendar_names.h"
#include "tools/market/market_pages.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace live {

namespace {

    const char* kDayNames[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };

    std::string durationText(int minutes)
    {
        char buffer[64];
        int h = minutes / 60;
        int m = minutes % 60;
        if (h > 0)
            std::snprintf(buffer, sizeof buffer, "%d hrs %d mins", h, m);
        else
            std::snprintf(buffer, sizeof buffer, "%d mins", m);
        return buffer;
    }

    std::string pageShell(const std::string& title, const std::string& body)
    {
        return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + sim::htmlEscape(title)
            + "</title></head>\n<body>\n" + body + "\n</body></html>\n";
    }

    // Names go on the page as text: no markup, "&" written as an entity the lookup reader decodes.
    std::string pageText(const std::string& text)
    {
        std::string out;
        for (char c : cleanName(text))
            out += c == '&' ? std::string("&amp;") : std::string(1, c);
        return out;
    }

    const char* typeText(int category)
    {
        static const char* names[] = { "Stock", "Fund", "ETF", "Futures" };
        return category >= 0 && category <= 3 ? names[category] : "Stock";
    }

} // namespace

std::string marketPageHtml(const sim::MarketClock& clock, int64_t now, const LiveQuote* index)
{
    sim::LocalTime local = sim::toLocal(clock.zone, now);
    int y = 0, m = 0, d = 0;
    sim::civilFromDays(local.day, y, m, d);
    int hour = local.minute / 60;
    char when[96];
    std::snprintf(when, sizeof when, "%s, %s %2d, %d, %d:%02d%s %s", kDayNames[sim::weekday(local.day)],
        kMonthAbbreviations[m - 1], d, y, hour % 12 == 0 ? 12 : hour % 12, local.minute % 60,
        hour < 12 ? "AM" : "PM", local.zoneAbbreviation.c_str());

    const bool scheduleDay = sim::isTradingDay(local.day);
    const bool inSession
        = scheduleDay && local.minute >= clock.openMinute && local.minute < clock.closeMinute;
    const bool beforeSession = scheduleDay && local.minute < clock.openMinute;
    // The source knows holidays and early closes; the schedule only weekdays and hours.
    const std::string state = index ? index->marketState : std::string();
    bool open = inSession;
    if (state == "REGULAR")
        open = true;
    else if (!state.empty())
        open = false;
    std::string status;
    if (open && inSession)
        status = clock.country + " Markets close in " + durationText(clock.closeMinute - local.minute) + ".";
    else if (open)
        status = clock.country + " Markets open.";
    else if (beforeSession && (state.empty() || state.rfind("PRE", 0) == 0))
        status = clock.country + " Markets open in " + durationText(clock.openMinute - local.minute) + ".";
    else
        status = clock.country + " Markets closed.";

    if (index && index->known && index->changePercent) {
        double pct = *index->changePercent;
        char value[32];
        std::snprintf(value, sizeof value, "%.2f%%", std::fabs(pct));
        const char* colour = pct < 0 ? "#cc0000" : "#008800";
        status += "  " + sim::htmlEscape(clock.indexName) + " <b style=\"color:" + colour + ";\">" + value
            + "</b>";
    }
    std::string span = std::string("<span id=\"yfs_market_time\">") + when + " - " + status + "</span>";
    std::string title = clock.label.empty() ? "Finance" : clock.country + " Finance";
    return pageShell(title,
        "<div id=\"yfi_hd\"><h1>" + sim::htmlEscape(title) + "</h1></div>\n<div class=\"mkt_time\"><p>" + span
            + "</p></div>");
}

bool matchesLookup(const SearchHit& hit, int category, bool worldwide)
{
    static const char* types[] = { "EQUITY", "MUTUALFUND", "ETF", "FUTURE" };
    if (category < 0 || category > 3 || hit.quoteType != types[category])
        return false;
    if (worldwide)
        return true;
    // United States listings: the exchange codes of the US markets (futures carry a suffix of
    // their exchange, the rest none).
    static const std::set<std::string> us = { "NMS", "NYQ", "NGM", "NCM", "ASE", "PCX", "BTS", "NAS", "PNK",
        "OQB", "OQX", "OEM", "NIM", "CBT", "CME", "NYM", "CMX", "CBO", "WCB" };
    return us.count(hit.exchangeCode) > 0;
}

std::string lookupPageHtml(
    const std::vector<SearchHit>& hits, const std::string& text, int category, bool worldwide, int offset)
{
    std::string body = "<div id=\"yfi_sym_lookup\"><h1>Symbol Lookup</h1>\n";
    const int total = static_cast<int>(hits.size());
    offset = std::max(0, offset);
    if (hits.empty() || offset >= total) {
        body += "<div class=\"error\"><h2>There are no results for the given search in "
            + std::string(worldwide ? "all markets" : "the US market")
            + ".</h2><p>Check the spelling of &quot;" + pageText(text) + "&quot;.</p></div>\n</div>";
        return pageShell("Symbol Lookup", body);
    }
    int end = std::min(total, offset + kLookupPageSize);
    body += "<table id=\"yfi_sym_results\"><thead><tr><th>Symbol</th><th>Name</th><th>Last Trade</th>"
            "<th>Type</th><th>Industry/Category</th><th>Exchange</th></tr></thead><tbody>\n";
    for (int k = offset; k < end; ++k) {
        const SearchHit& h = hits[static_cast<size_t>(k)];
        const std::string symbol = pageText(h.symbol);
        body += std::string("<tr class=\"yui-dt-") + ((k - offset) % 2 ? "odd" : "even")
            + "\"><td><a href=\"/q?s=" + symbol + "\">" + symbol + "</a></td><td>"
            + pageText(h.name.empty() ? h.symbol : h.name) + "</td><td class=\"price\">N/A</td><td>"
            + typeText(category) + "</td><td>N/A</td><td>"
            + pageText(h.exchange.empty() ? std::string("N/A") : h.exchange) + "</td></tr>\n";
    }
    body += "</tbody></table>\n";
    char pagination[128];
    std::snprintf(pagination, sizeof pagination, "<div id=\"pagination\">Showing %d - %d of %d | ",
        offset + 1, end, total);
    body += pagination;
    body += end < total ? "<a href=\"#\">Next</a>" : "Next";
    body += "</div>\n</div>";
    return pageShell("Symbol Lookup", body);
}

std::string quotePageHtml(const std::string& symbol)
{
    // Everything but letters, digits and "-._" is encoded, "~" too, as the link was always written.
    const std::string target = "https://finance.yahoo.com/quote/"
        + QByteArray::fromStdString(symbol).toPercentEncoding({}, QByteArrayLiteral("~")).toStdString();
    const std::string escaped = sim::htmlEscape(target);
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"0; "
           "url="
        + escaped + "\"><title>" + sim::htmlEscape(symbol) + "</title></head>\n<body><p><a href=\"" + escaped
        + "\">" + sim::htmlEscape(symbol) + "</a></p></body></html>\n";
}

} // namespace live
