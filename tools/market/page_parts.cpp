/*
 * Builds the pieces of HTML and the texts from which the service's pages are put together. The
 * symbol lookup pieces depend on their order: the start opens a block that either the "no results"
 * text or the page end closes, and the table head opens a table for the rows that the page end
 * closes as well. Some arguments are escaped here, while others are inserted as finished HTML.
 */
#include "tools/market/page_parts.h"

#include "base/calendar_names.h"
#include "base/text.h"

#include <cmath>
#include <cstdio>

namespace sim {

namespace {

    // Monday comes first, to match the numbers of weekday().
    const char* kDayNames[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };

} // namespace

std::string htmlEscape(const std::string& text)
{
    return escapeHtml(text);
}

// Only the title is escaped; the body must be HTML already. The charset is merely named in the
// page, so the caller has to send the text in that encoding.
std::string pageShell(const std::string& title, const std::string& body, const char* charset)
{
    return std::string("<!DOCTYPE html>\n<html><head><meta charset=\"") + charset + "\"><title>"
        + htmlEscape(title) + "</title></head>\n<body>\n" + body + "\n</body></html>\n";
}

// 135 gives "2 hrs 15 mins" and 45 gives "45 mins"; the plural stays for 1 too.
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

std::string marketTimeText(const LocalTime& local)
{
    int y = 0, m = 0, d = 0;
    civilFromDays(local.day, y, m, d);
    int hour = local.minute / 60;
    char when[96];
    // Minute 965 is written "4:05PM", and a day of one digit is padded with a space.
    std::snprintf(when, sizeof when, "%s, %s %2d, %d, %d:%02d%s %s", kDayNames[weekday(local.day)],
        kMonthAbbreviations[m - 1], d, y, hour % 12 == 0 ? 12 : hour % 12, local.minute % 60,
        hour < 12 ? "AM" : "PM", local.zoneAbbreviation.c_str());
    return when;
}

// The number is written without its sign, so the colour alone tells the direction: -1.234 gives a
// red "1.23%", and zero is green.
std::string indexMoveText(const std::string& indexName, double percent)
{
    char value[32];
    std::snprintf(value, sizeof value, "%.2f%%", std::fabs(percent));
    const char* colour = percent < 0 ? "#cc0000" : "#008800";
    return "  " + htmlEscape(indexName) + " <b style=\"color:" + colour + ";\">" + value + "</b>";
}

std::string marketPageTitle(const MarketClock& clock)
{
    return clock.label.empty() ? "Finance" : clock.country + " Finance";
}

// The title is escaped here, but `span` goes in as it is and may hold markup.
std::string marketPageHeading(const std::string& title, const std::string& span)
{
    return "<div id=\"yfi_hd\"><h1>" + htmlEscape(title) + "</h1></div>\n<div class=\"mkt_time\"><p>" + span
        + "</p></div>";
}

std::string lookupPageStart()
{
    return "<div id=\"yfi_sym_lookup\"><h1>Symbol Lookup</h1>\n";
}

// `textHtml` must come escaped. The last closing tag ends the block opened by lookupPageStart.
std::string lookupNoResults(bool worldwide, const std::string& textHtml)
{
    return "<div class=\"error\"><h2>There are no results for the given search in "
        + std::string(worldwide ? "all markets" : "the US market") + ".</h2><p>Check the spelling of &quot;"
        + textHtml + "&quot;.</p></div>\n</div>";
}

std::string lookupTableHead()
{
    return "<table id=\"yfi_sym_results\"><thead><tr><th>Symbol</th><th>Name</th><th>Last Trade</th>"
           "<th>Type</th><th>Industry/Category</th><th>Exchange</th></tr></thead><tbody>\n";
}

std::string lookupRowStart(int row)
{
    return std::string("<tr class=\"yui-dt-") + (row % 2 ? "odd" : "even") + "\">";
}

// `offset` counts from 0 and `end` is the number of the last row shown: 20, 40 and 95 give
// "Showing 21 - 40 of 95". "Next" is a link only while rows remain.
std::string lookupPageEnd(int offset, int end, int total)
{
    char pagination[128];
    std::snprintf(pagination, sizeof pagination, "<div id=\"pagination\">Showing %d - %d of %d | ",
        offset + 1, end, total);
    return std::string("</tbody></table>\n") + pagination + (end < total ? "<a href=\"#\">Next</a>" : "Next")
        + "</div>\n</div>";
}

} // namespace sim
