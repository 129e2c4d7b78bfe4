/*
 * Turns quotes and search hits the caller already holds into complete HTML strings; nothing here
 * fetches or stores data. The market page weighs the source's market state against the clock's
 * schedule, and the lookup page cuts one window out of a hit list. Both go through the local
 * pageShell, so they declare UTF-8, while the browser redirect page writes its own document. The
 * lookup page does not filter, so matchesLookup has to be applied to the hits beforehand for
 * totals and offsets to count only matching rows.
 */
#include "tools/market/live/live_pages.h"

#include "tools/market/page_parts.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace live {

namespace {

    // Today's sources answer in UTF-8, and the pages pass their names on as they came.
    std::string pageShell(const std::string& title, const std::string& body)
    {
        return sim::pageShell(title, body, "utf-8");
    }

    // Names go on the page as text: no markup, "&" written as an entity the lookup reader decodes.
    std::string pageText(const std::string& text)
    {
        std::string out;
        for (char c : cleanName(text))
            out += c == '&' ? std::string("&amp;") : std::string(1, c);
        return out;
    }

    // A category outside 0 to 3 falls back to "Stock", so the array is never read out of range.
    const char* typeText(int category)
    {
        static const char* names[] = { "Stock", "Fund", "ETF", "Futures" };
        return category >= 0 && category <= 3 ? names[category] : "Stock";
    }

} // namespace

// A null index is allowed: the schedule alone then decides the status, and no index move is added.
std::string marketPageHtml(const sim::MarketClock& clock, int64_t now, const LiveQuote* index)
{
    sim::LocalTime local = sim::toLocal(clock.zone, now);
    const std::string when = sim::marketTimeText(local);

    const bool scheduleDay = sim::isTradingDay(local.day);
    // The opening minute counts as in session and the closing minute does not, so the time left to
    // the close is at least 1.
    const bool inSession
        = scheduleDay && local.minute >= clock.openMinute && local.minute < clock.closeMinute;
    const bool beforeSession = scheduleDay && local.minute < clock.openMinute;
    // The source knows holidays and early closes; the schedule only weekdays and hours.
    const std::string state = index ? index->marketState : std::string();
    // The schedule is only the default. Any non-empty state other than REGULAR closes the market,
    // even in the middle of scheduled hours, as on a holiday.
    bool open = inSession;
    if (state == "REGULAR")
        open = true;
    else if (!state.empty())
        open = false;
    // Countdowns appear only where the schedule can supply them. With closeMinute 960 and
    // local.minute 900, durationText gets 60; a REGULAR state outside scheduled hours gives plain
    // "Markets open."
    std::string status;
    if (open && inSession)
        status = clock.country + " Markets close in " + sim::durationText(clock.closeMinute - local.minute)
            + ".";
    else if (open)
        status = clock.country + " Markets open.";
    else if (beforeSession && (state.empty() || state.rfind("PRE", 0) == 0))
        status
            = clock.country + " Markets open in " + sim::durationText(clock.openMinute - local.minute) + ".";
    else
        status = clock.country + " Markets closed.";

    // This tests whether a change is present, not its value, so a move of exactly 0 is still
    // shown.
    if (index && index->known && index->changePercent) {
        status += sim::indexMoveText(clock.indexName, *index->changePercent);
    }
    std::string span = "<span id=\"yfs_market_time\">" + when + " - " + status + "</span>";
    std::string title = sim::marketPageTitle(clock);
    return pageShell(title, sim::marketPageHeading(title, span));
}

bool matchesLookup(const SearchHit& hit, int category, bool worldwide)
{
    // The order must match the category numbers and the names in typeText.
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
    std::string body = sim::lookupPageStart();
    const int total = static_cast<int>(hits.size());
    // A negative offset becomes 0, which keeps the index into hits valid.
    offset = std::max(0, offset);
    if (hits.empty() || offset >= total) {
        body += sim::lookupNoResults(worldwide, pageText(text));
        return pageShell("Symbol Lookup", body);
    }
    // With 45 hits and offset 40, end is 45: the loop takes hits 40 to 44, and lookupRowStart gets
    // 0 to 4.
    int end = std::min(total, offset + kLookupPageSize);
    body += sim::lookupTableHead();
    for (int k = offset; k < end; ++k) {
        const SearchHit& h = hits[static_cast<size_t>(k)];
        const std::string symbol = pageText(h.symbol);
        body += sim::lookupRowStart(k - offset) + "<td><a href=\"/q?s=" + symbol + "\">" + symbol
            + "</a></td><td>" + pageText(h.name.empty() ? h.symbol : h.name)
            + "</td><td class=\"price\">N/A</td><td>" + typeText(category) + "</td><td>N/A</td><td>"
            + pageText(h.exchange.empty() ? std::string("N/A") : h.exchange) + "</td></tr>\n";
    }
    body += sim::lookupPageEnd(offset, end, total);
    return pageShell("Symbol Lookup", body);
}

std::string quotePageHtml(const std::string& symbol)
{
    // Everything but letters, digits and "-._" is encoded, "~" too, as the link was always written.
    const std::string target = "https://finance.yahoo.com/quote/"
        + QByteArray::fromStdString(symbol).toPercentEncoding({}, QByteArrayLiteral("~")).toStdString();
    // Percent-encoding comes first, for the URL, then HTML escaping for the attributes. "^GSPC" is
    // linked as "%5EGSPC", while the title and link text keep the caret.
    const std::string escaped = sim::htmlEscape(target);
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"0; "
           "url="
        + escaped + "\"><title>" + sim::htmlEscape(symbol) + "</title></head>\n<body><p><a href=\"" + escaped
        + "\">" + sim::htmlEscape(symbol) + "</a></p></body></html>\n";
}

} // namespace live
