/*
 * Turns one view of a portfolio into an HTML page and stores it as a file. makeReport reads the
 * holdings and totals from the database into its input and passes that to buildReport, which
 * appends the page piece by piece to one UTF-8 string: head, title, rows, total, summary, notes.
 * Text is escaped on the way in, before colour tags are put around it, because escaping afterwards
 * would turn the tags into visible text. writeReportFile takes the finished string and has
 * reportBytes convert it to the encoding the page declares.
 */
#include "view/report.h"

#include "base/calendar_names.h"
#include "base/safe_save.h"
#include "data/bvdatabase.h"
#include "data/lists.h"
#include "view/columns.h"
#include "view/displayrules.h"
#include "view/textformat.h"

#include <QString>

#include <cstdio>
#include <ctime>

// The extern declaration in the included header gives this constant external linkage; a
// namespace-scope const would otherwise be local to this source. It goes into the head comment, an
// attribute and the body without escaping, so it must hold no markup characters.
const char* const kProductName = "Bourselle 0.15j";

namespace {

// Indexed by tm_wday, where 0 is Sunday. A fixed table keeps the names English, where strftime
// would follow the process locale.
const char* const kWeekdays[7] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };

std::tm localTime(int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    // Zeroed first, so that the fields are defined even when localtime_r cannot represent the time
    // and leaves them alone.
    std::tm tm {};
    localtime_r(&t, &tm);
    return tm;
}

// "Tue 5 Mar 2011 9:07:03 EST": day and 12-hour hour without a leading zero, local zone name.
std::string createdText(int64_t time)
{
    const std::tm tm = localTime(time);
    // Hours 0 and 12 both read 12, and 13 reads 1. No AM or PM is written.
    const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char zone[64] = "";
    std::strftime(zone, sizeof zone, "%Z", &tm);
    char buffer[160];
    // The double modulo maps any weekday or month number, negative ones included, into the table:
    // -1 % 7 is -1, plus 7 is 6, and 6 % 7 stays 6.
    std::snprintf(buffer, sizeof buffer, "%s %d %s %04d %d:%02d:%02d %s", kWeekdays[(tm.tm_wday % 7 + 7) % 7],
        tm.tm_mday, kMonthAbbreviations[(tm.tm_mon % 12 + 12) % 12], tm.tm_year + 1900, hour12, tm.tm_min,
        tm.tm_sec, zone);
    return buffer;
}

// "&", "<" and ">" as entities, "&" first so that the others' entities stay intact: the page
// shows exactly what was typed, "AT&amp;T" included.
std::string textEscape(const std::string& text)
{
    std::string t = replaceAll(text, "&", "&amp;");
    t = replaceAll(t, "<", "&lt;");
    return replaceAll(t, ">", "&gt;");
}

// "&" first, then blanks, "<" and ">": how every cell is written.
std::string cellEscape(const std::string& text)
{
    std::string t = replaceAll(text, "&", "&amp;");
    t = replaceAll(t, " ", "&nbsp;");
    t = replaceAll(t, "<", "&lt;");
    return replaceAll(t, ">", "&gt;");
}

// Inside the head comment only what could end the comment or open a tag matters.
std::string commentEscape(const std::string& text)
{
    return replaceAll(replaceAll(text, "<", "&lt;"), ">", "&gt;");
}

// Expects text that is already escaped, since it adds markup of its own.
std::string red(const std::string& text)
{
    return "<font color=red>" + text + "</font>";
}

// A zero amount may still carry the minus flag; it counts as not negative, so a zero is not
// coloured as a loss.
bool isNegative(const BVCurrency& amount)
{
    return amount.negative && !amount.isZero();
}

// Takes the first amount by value, so subtracting in place leaves the caller's amount as it was.
BVCurrency difference(BVCurrency a, const BVCurrency& b)
{
    a.subtract(b);
    return a;
}

const char* alignmentWord(ColumnAlignment alignment)
{
    switch (alignment) {
    case ColumnAlignment::Right:
        return "right";
    case ColumnAlignment::Centre:
        return "middle";
    default:
        return "left";
    }
}

} // namespace

std::string buildReport(const ReportInput& in, const CellContext& context)
{
    const std::string view = in.heldView ? "Held" : "Sold";
    // The same line is escaped twice in different ways: this form goes into the head comment,
    // where an ampersand stays as typed, the next one into the visible page.
    const std::string market = commentEscape(in.marketLine);
    const std::string marketText = textEscape(in.marketLine);
    std::string d;
    d += "<!--\n";
    d += "       Portfolio: " + commentEscape(in.portfolioName) + "\n";
    d += "            View: " + view + " positions\n";
    d += "    Last updated: " + market + "\n";
    d += "Report created: " + createdText(in.createdAt) + "\n";
    d += std::string("       Generator: ") + kProductName + "\n";
    d += "-->\n<HTML>\n<HEAD>\n";
    d += std::string("<META NAME=\"GENERATOR\" Content=\"") + kProductName + "\">\n";
    // True only of the bytes reportBytes makes; the string built here is still UTF-8. Changing one
    // means changing the other.
    d += "<META HTTP-EQUIV=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n";
    d += "<STYLE TYPE=\"text/css\">\n<!--\nbody, p, h1, h2, h3, h4, h5, h6, ol, ul, li, td\n{\n"
         "  font-family: Verdana, Helvetica, Arial, sans-serif;\n  font-size: 8pt;\n  color: black;\n}\n"
         "a\n{\n  font-family: Verdana, Helvetica, Arial, sans-serif;\n  font-size: 8pt;\n  color: gray;\n}\n"
         "-->\n</STYLE>\n";
    // Escaped as a cell, so the blanks in the name do not break in the heading; the title uses the
    // same text.
    const std::string name = cellEscape(in.portfolioName);
    d += "<TITLE>" + name + "</TITLE>\n</HEAD>\n<BODY>\n\n<center>\n<!-- Title -->\n";
    d += "<table cellspacing=0 cellpadding=3 border=1 width=\"95%\">\n<tr bgcolor=#F0F0C0><td>\n"
         "<table cellspacing=0 cellpadding=0 border=0 width=\"100%\">\n";
    d += std::string("<tr><td align=left>&nbsp;<font style=\"font-size:7pt;\">") + kProductName + "</font>\n";
    d += "</td><td align=right>View:&nbsp;" + view + "&nbsp;Positions&nbsp;</td></tr><tr><td align=left>\n";
    d += "&nbsp;<font style=\"font-size:13pt; color:#0066ff;\"><b>" + name
        + "</b></font></td><td align=right>\n" + marketText
        + "&nbsp;</td></tr></table></td></tr></table>\n\n";
    d += "<!-- Content -->\n<table cellspacing=0 cellpadding=1 border=1 width=\"95%\">\n<tr "
         "bgcolor=#F0F0F0>\n";
    for (int column : in.columns) {
        const ColumnAlignment alignment = ColumnCatalogue::columnAlignment(column);
        std::string text = ColumnCatalogue::columnName(column);
        // Underlined before the padding is added, so the line runs under the name only.
        if (column == in.sortColumn)
            text = "<u>" + text + "</u>";
        if (alignment == ColumnAlignment::Left)
            text = "&nbsp" + text;
        else if (alignment == ColumnAlignment::Right)
            text += "&nbsp";
        d += std::string("<td align=") + alignmentWord(alignment) + "><b>" + text + "</b></td>\n";
    }
    d += "</tr>\n";

    // With alternating rows the first row is shaded, then every second one. Without them this
    // starts false and is never toggled.
    bool shaded = in.alternateRows;
    // The total counts the security positions shown: cash and margin rows are no positions.
    size_t positions = 0;
    for (int32_t id : in.rowIds) {
        // Without a holdings list each id counts as not found, and the table keeps only its
        // heading row.
        const int at = in.holdings ? in.holdings->find(id) : -1;
        if (at < 0)
            continue; // the holding went away since the list was filled
        const BVHoldingItem& holding = *in.holdings->holdingAt(at);
        if (holding.kind() == BVHoldingItem::Stock)
            ++positions;
        d += "<tr>\n";
        for (int column : in.columns) {
            // Kept unescaped beside the cell text: the colour test asks whether the window shows
            // anything at all.
            const std::string shown = cellText(holding, column, context);
            std::string text = cellEscape(shown);
            // Red where the window shows red: a negative gain in the base currency is as much a
            // loss on paper as on the screen.
            if (!shown.empty() && cellColor(column, cellValue(holding, column, context)) == CellColor::Red)
                text = red(text);
            // Padding comes after the colouring and stays outside the font tag. An empty cell of
            // any alignment ends up with a blank in it.
            const ColumnAlignment alignment = ColumnCatalogue::columnAlignment(column);
            if (alignment == ColumnAlignment::Left)
                text = "&nbsp;" + text;
            else if (alignment == ColumnAlignment::Right)
                text += "&nbsp;";
            else if (text.empty())
                text = "&nbsp;";
            d += std::string("<td ") + (shaded ? "bgcolor=#E8F8E8 " : "")
                + "align=" + alignmentWord(alignment) + ">" + text + "</td>\n";
        }
        d += "</tr>\n";
        // Reached only for rows really written, so a skipped holding does not upset the
        // alternation.
        if (in.alternateRows)
            shaded = !shaded;
    }

    const PortfolioTotals& t = in.totals;
    const SummaryTexts s = summaryTexts(t, in.heldView, context.locale);
    // The colours follow the amounts, whatever form the locale writes them in.
    auto redWhen = [](bool negative, const std::string& text) { return negative ? red(text) : text; };
    // Held positions are measured by their current value, sold ones by their proceeds: a cost of
    // 100.00 and proceeds of 80.00 give -20.00, shown in red.
    const BVCurrency gain = difference(in.heldView ? t.value : t.saleValue, t.cost);
    d += "</table>\n\n<!-- Total -->\n<table cellspacing=0 cellpadding=1 border=1 width=\"95%\">\n"
         "<tr bgcolor=#F0F0F0>\n";
    d += "  <td align=right>Total: " + std::to_string(positions) + " position(s)&nbsp;</td>\n";
    d += "</tr>\n</table>\n\n";
    d += "<!-- Summary -->\n<table cellspacing=0 cellpadding=3 border=1 width=\"95%\">\n<tr bgcolor=";
    d += in.heldView ? "#F0F0F0" : "#E8F8E8";
    d += "><td><table cellspacing=0 cellpadding=0 border=0>\n<tr><td>\n\n<table cellspacing=0 cellpadding=0 "
         "border=0>\n";
    if (in.heldView) {
        d += "<tr><td align=right>&nbsp;Current Value:</td><td>&nbsp;"
            + redWhen(isNegative(t.value), s.currentValue);
        d += "\n</td></tr><tr><td align=right>Change:</td><td>&nbsp;" + redWhen(t.dayChange < 0, s.change);
        d += "\n</td></tr><tr><td align=right>Gain:</td><td>&nbsp;" + redWhen(isNegative(gain), s.gain);
    } else {
        d += "<tr><td align=right>&nbsp;Net Proceeds:</td><td>&nbsp;" + s.netProceeds;
        d += "\n</td></tr><tr><td align=right>Gain:</td><td>&nbsp;" + redWhen(isNegative(gain), s.gain);
        // A rise after the sale is money left on the table.
        const bool rose = !t.valueLessSales.isZero() && !t.valueLessSales.negative;
        d += "\n</td></tr><tr><td align=right>Post-Sale Gain:</td><td>&nbsp;" + redWhen(rose, s.postSaleGain);
        if (t.dividends)
            d += std::string("\n</td></tr><tr><td align=right>") + kDividendsLabel + "</td><td>&nbsp;"
                + redWhen(t.dividends->netCents < 0, s.dividends);
    }
    // Ends the first summary block and opens a spacer and a further cell. The held view fills that
    // cell with two more blocks; the sold view leaves it empty, and the closing tags after the
    // branch fit both.
    d += "\n</td></tr></table></td><td width=30>&nbsp;<br></td><td>\n\n";
    if (in.heldView) {
        d += "<table cellspacing=0 cellpadding=0 border=0>\n";
        d += "<tr><td align=right>&nbsp;Equity:</td><td>&nbsp;" + s.equity;
        // The recorded dividends, when there are any, below the equity.
        if (t.dividends)
            d += std::string("\n</td></tr><tr><td align=right>") + kDividendsLabel + "</td><td>&nbsp;"
                + redWhen(t.dividends->netCents < 0, s.dividends);
        else
            d += "\n</td></tr><tr><td align=right> </td><td>&nbsp;";
        // A third row in either case, so this block is as tall as the three-row blocks on both
        // sides of it.
        d += "\n</td></tr><tr><td align=right> </td><td>&nbsp;";
        d += "\n</td></tr></table></td><td width=30>&nbsp;<br></td><td>\n\n";
        d += "<table cellspacing=0 cellpadding=0 border=0>\n";
        // Green needs collateral strictly above the debt; equal amounts stay uncoloured.
        const bool available = t.collateral.compare(t.marginDebt) > 0;
        d += "<tr><td align=right>&nbsp;Marginable Equity:</td><td>&nbsp;"
            + redWhen(isNegative(t.collateral), s.marginableEquity);
        d += "\n</td></tr><tr><td align=right>Margin Owed:</td><td>&nbsp;"
            + redWhen(!t.marginDebt.isZero(), s.marginOwed);
        d += "\n</td></tr><tr><td align=right>Margin Available:</td><td>&nbsp;"
            + (available ? "<font color=green>" + s.marginAvailable + "</font>" : s.marginAvailable);
        d += "\n</td></tr></table>";
    }
    d += "</td></tr></table></td></tr></table>";
    // Each note that is not empty gets a paragraph of its own below the tables, in this order.
    for (const std::string* note : { &s.tooLarge, &s.unpriced, &s.noRate, &s.dividendsNoRate, &s.currency }) {
        if (!note->empty())
            d += "\n<p>" + textEscape(*note) + "</p>";
    }
    d += "</center>\n</BODY></HTML>";
    return d;
}

BVDatabase::Result makeReport(BVDatabase& database, BVDatabaseConn* connection, ReportInput input,
    const CellContext& context, std::string& out)
{
    // Lives until the report is built. The input is a copy, so the pointer to this list set below
    // never reaches the caller.
    BVHoldingItemList holdings;
    // The two flags are opposites, so either the held or the sold positions are asked for, not
    // both.
    const BVDatabase::Result result
        = database.getHoldings(connection, input.portfolioId, input.heldView, !input.heldView, holdings);
    if (result != BVDatabase::Ok)
        return result;
    input.holdings = &holdings;
    // Failing totals do not stop the report: whatever was filled in is replaced by defaults, and
    // the rows are still printed.
    if (getPortfolioTotals(database, connection, input.portfolioId, input.heldView, nullptr, input.totals,
            context.currencies)
        != BVDatabase::Ok)
        input.totals = PortfolioTotals {};
    // Must follow the totals, because the reset to defaults above would discard the dividends
    // again.
    input.totals.dividends = input.dividends;
    out = buildReport(input, context);
    return BVDatabase::Ok;
}

std::string reportBytes(const std::string& document)
{
    // QString holds UTF-16, so a character above U+FFFF takes two units, which the loop has to
    // join.
    const QString text = QString::fromUtf8(document.data(), static_cast<qsizetype>(document.size()));
    std::string out;
    out.reserve(document.size());
    for (auto it = text.begin(); it != text.end(); ++it) {
        char32_t code = it->unicode();
        // The check for a next unit comes before it is read. U+1F600, stored as D83D DE00, becomes
        // one reference with the number 128512 instead of two for the halves.
        if (it->isHighSurrogate() && it + 1 != text.end() && (it + 1)->isLowSurrogate()) {
            code = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        // Codes up to 255 are the same in ISO-8859-1 and go out as one byte. The euro sign,
        // U+20AC, becomes a reference with the number 8364. As escaping is already done, the
        // ampersand written here stays intact.
        if (code < 0x100)
            out += static_cast<char>(code);
        else
            out += "&#" + std::to_string(static_cast<uint32_t>(code)) + ";";
    }
    return out;
}

// Takes the UTF-8 text from buildReport, not the result of reportBytes: converting twice would
// garble characters above 127.
bool writeReportFile(const std::string& path, const std::string& document)
{
    return saveFileSafely(path, reportBytes(document));
}

// The folder is put in front as it is, so it must end with its separator. Folder "out/", window 7,
// portfolio 12 and 5 March 2011 9:07:03 local time give "out/7_0012_20110305090703.htm".
std::string reportFileName(const std::string& folder, int64_t windowId, int32_t portfolioId, int64_t time)
{
    const std::tm tm = localTime(time);
    char buffer[96];
    // Four digits are a minimum width: portfolio 12345 is written in full. Months count from 0 and
    // years from 1900 in tm, hence the additions.
    std::snprintf(buffer, sizeof buffer, "%lld_%04d_%04d%02d%02d%02d%02d%02d.htm",
        static_cast<long long>(windowId), portfolioId, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
        tm.tm_hour, tm.tm_min, tm.tm_sec);
    return folder + buffer;
}
