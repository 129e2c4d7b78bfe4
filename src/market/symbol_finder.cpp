/*
 * Looks up symbols page by page, or reads the list of market indexes, and appends what it finds to
 * the caller's results. find() resets the state of a run and hands over to the base class's
 * fetch(). From then on the methods work through shared counters: buildUrl() asks for the page at
 * nextOffset_, parse() reads it and moves the counters, and hasMorePages() compares them to decide
 * whether to go on. Setting stop_ ends a run early.
 */
#include "market/symbol_finder.h"

#include "base/messages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

struct CategoryEntry {
    const char* pathWord;
    const char* letter;
};

// Indexed by the category number, so the order must follow the enum: Etf is 2 and gives
// "/lookup/etfs?t=E". Index has no entry and must be sorted out before the table is used.
const CategoryEntry kCategories[] = {
    { "stocks", "S" },
    { "funds", "M" },
    { "etfs", "E" },
    { "futures", "F" },
};

// Ignores whatever follows the digits. Text that does not begin with a number, apart from blanks,
// gives false.
bool readNumber(std::string text, int& value)
{
    if (text.size() > 31)
        text.resize(31);
    return std::sscanf(text.c_str(), "%d", &value) == 1;
}

// Does nothing without an application object, so a lookup does not depend on one here.
void dispatchPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

// An empty text ends a lookup at once, while the index list needs none. Events are dispatched
// during a run, so a handler must not call find() again on the same object: it would reset the
// counters and the results pointer under the running one.
void SymbolFinder::find(const std::string& text, int cat, bool ww, Results& results, ProgressSink progress)
{
    category = cat;
    if (category != Index && text.empty())
        return;
    searchText_ = text;
    trimText(searchText_);
    worldwide = ww;
    results_ = &results;
    progress_ = std::move(progress);
    // A cancel or stop left from an earlier run would otherwise end this one after its first page.
    cancelRequested = false;
    progressPercent = 0;
    nextOffset_ = 0;
    resultsShown_ = 0;
    totalResults_ = 0;
    retries_ = 0;
    pages_ = 0;
    stop_ = false;
    fetch();
    results_ = nullptr;
    progress_ = {};
}

void SymbolFinder::buildUrl(std::string& url)
{
    // Numbers outside the enum are treated like Index, here and in the other methods, which keeps
    // the table index within 0 to 3.
    if (category == Index || category < 0 || category > Index) {
        url = serviceBaseUrl(settings().siteHost) + "/bourselle/data/index.xml";
        return;
    }
    const CategoryEntry& c = kCategories[category];
    url = serviceBaseUrl(settings().quoteHost) + "/lookup/" + c.pathWord + "?t=" + c.letter
        + "&m=" + (worldwide ? "ALL" : "US") + "&s=" + encodeQueryValue(searchText_) + "&r=1";
    // The first page is asked for without an offset. After a page that showed up to 20, the next
    // request carries "&b=20".
    if (nextOffset_ > 0) {
        url += "&b=" + std::to_string(nextOffset_);
        if (pageDelayMs_ > 0) {
            // Waits in a local event loop instead of sleeping, so timers and windows keep working
            // during the pause.
            QEventLoop pause;
            QTimer::singleShot(pageDelayMs_, &pause, &QEventLoop::quit);
            pause.exec();
        }
    }
}

// The page count stands last in the condition, so it rises only when nothing else has ended the
// run; the 500th count ends it.
bool SymbolFinder::hasMorePages()
{
    if (category == Index || category < 0 || category > Index || stop_ || ++pages_ >= kMaxPages)
        return false;
    if (resultsShown_ == totalResults_ || totalResults_ <= 0)
        return false;
    // Multiplied as long long so that large counts cannot overflow: 20 of 45 gives 44.
    progressPercent = static_cast<int>(static_cast<long long>(resultsShown_) * 100 / totalResults_);
    if (progress_)
        progress_(progressPercent);
    // The sink and the pending events both run before the cancel flag is tested, so a cancel from
    // either takes effect before the next page.
    dispatchPendingEvents();
    return !cancelRequested;
}

void SymbolFinder::parse()
{
    if (isError()) {
        // A later page that could not be downloaded is tried again a bounded number of times.
        if (nextOffset_ > 0 && ++retries_ <= kMaxPageRetries)
            return;
        // Reached when the first page failed or the retries are used up. On the early return
        // above, nextOffset_ is unchanged, so the same page is asked for again.
        stop_ = true;
        return;
    }
    // Reset by each page that arrives, so the retry limit holds per page and not for the whole
    // run.
    retries_ = 0;
    setError(messageText(kMsgErrorParsing));
    if (category == Index || category < 0 || category > Index)
        parseIndexList();
    else
        parseLookupPage();
}

void SymbolFinder::parseLookupPage()
{
    if (isFailureAnswer(*this)) {
        // The service's failure (the live service's 503 with its reason) is no page of
        // results: read as one, it would say that nothing matched.
        stop_ = true;
        return;
    }
    clearErrorFlag();
    int added = 0;
    if (content_.find("<div class=\"error\"><h2>There are no ") != std::string::npos) {
        // No results: the counters keep their values and no further page is asked for.
        stop_ = true;
    } else {
        position_ = 0;
        while (skipPast("<tr class=\"yui-dt-")) {
            std::string row;
            // A failed read leaves the scan position where it was, and the loop goes on to the
            // next row start.
            if (!readUntil("</tr>", row))
                continue;
            // Each row gets a scanner of its own, so a row with missing cells cannot borrow text
            // from the one after it.
            TextScanner scan(row);
            std::string symbol;
            std::string name;
            std::string exchange;
            bool ok = scan.skipPast("<td><a href=") && scan.skipPast(">")
                && scan.readUntilNoCase("</a></td><td>", symbol) && scan.readUntilNoCase("</td>", name);
            if (ok)
                toPlainText(name);
            // Passes three more cells after the name; the exchange is in the next cell that opens
            // with a plain "<td>".
            ok = ok && scan.skipPast("<td") && scan.skipPast("<td") && scan.skipPast("<td")
                && scan.skipPast("<td>") && scan.readUntilNoCase("</td>", exchange);
            if (!ok)
                continue;
            auto info = std::make_unique<StockInfo>();
            info->symbol = symbol;
            info->name = name;
            info->exchange = exchange;
            if (results_)
                results_->push_back(std::move(info));
            ++added;
        }

        // Back to the start, since the row loop has moved on and the count may stand above the
        // rows. "Showing 1 - 20 of 45 | " gives 20 shown and 45 in total.
        position_ = 0;
        std::string first;
        std::string second;
        int shown = 0;
        int total = 0;
        bool counted = skipPast("<div id=\"pagination\">Showing") && skipPast(" - ")
            && readUntil(" of ", first) && readUntil(" | ", second) && readNumber(first, shown)
            && readNumber(second, total);
        // A page must move the run forward; anything else ends it after this page.
        if (counted && shown > nextOffset_ && total >= 0) {
            resultsShown_ = shown;
            totalResults_ = total;
            nextOffset_ = shown;
        } else {
            // Equal counters make hasMorePages() end the run.
            resultsShown_ = added;
            totalResults_ = added;
        }
    }
    clearError();
}

// Succeeds only when no further entry is found. A broken entry returns with the parsing error from
// parse() still set, and the entries before it stay in the results. The scan only moves forward,
// so the attributes must come in the order country, exch, symbol, name.
void SymbolFinder::parseIndexList()
{
    if (!skipPast("<indexes>"))
        return;
    while (true) {
        if (!skipPast("<index country=\"")) {
            clearError();
            return;
        }
        std::string country;
        std::string exch;
        std::string symbol;
        std::string name;
        if (!readUntil("\"", country) || !skipPastNoCase("exch=\"") || !readUntil("\"", exch)
            || !skipPastNoCase("symbol=\"") || !readUntil("\"", symbol) || !skipPastNoCase("name=\"")
            || !readUntil("\"", name))
            return;
        replaceAll(name, "&amp;", "&");
        auto info = std::make_unique<StockInfo>();
        info->symbol = symbol;
        info->name = name;
        // The country goes into the exchange field; the value of "exch" is read only to get past
        // it.
        info->exchange = country;
        if (results_)
            results_->push_back(std::move(info));
    }
}
