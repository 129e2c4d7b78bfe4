/*
 * Builds the help texts that the command line prints, from message texts and the column catalogue.
 * The whole usage joins the general text, the chart intervals and the column ids; a single
 * command's usage is looked up by name and gets one of those lists only where its options refer to
 * it. The column list is generated from the catalogue at each call, so it follows changes there.
 * The functions only return text and leave the printing to their caller.
 */
#include "help.h"

#include "base/messages.h"
#include "view/columns.h"

#include <map>

// Fills each line with as many entries as fit, and starts a new one when the next would pass
// `width`.
std::string columnIdList(size_t width)
{
    std::string out;
    std::string line;
    for (int id = 0; id < ColumnCatalogue::kColumnCount; ++id) {
        std::string name = ColumnCatalogue::columnName(id);
        // "Trade " keeps a blank for the list's header; here it would only look like a typo.
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        std::string entry = std::to_string(id) + ' ' + name;
        // The mark goes on before the comma, so an entry reads like "7 Name*," and the last one
        // ends with a full stop.
        if (!ColumnCatalogue::isSortableColumn(id))
            entry += '*';
        entry += id + 1 < ColumnCatalogue::kColumnCount ? "," : ".";
        // The 1 is the blank between entries: at width 72, a line of 60 takes an entry of 11 but
        // not one of 12. An entry longer than the width gets a line to itself, since an empty line
        // is never broken.
        if (!line.empty() && line.size() + 1 + entry.size() > width) {
            out += line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + entry;
    }
    return out + line + '\n';
}

namespace {

std::string columnIds()
{
    return std::string(messageText(kMsgCliColumnIds)) + '\n' + columnIdList();
}

} // namespace

std::string usageText()
{
    return std::string(messageText(kMsgCliUsage)) + '\n' + messageText(kMsgCliIntervals) + '\n' + columnIds();
}

std::string commandUsage(const std::string& command)
{
    // A command missing here gets an empty usage, so a command added to a table needs an entry
    // too.
    static const std::map<std::string, int> usages = {
        { "portfolios", kMsgCliUsagePortfolios },
        { "holdings", kMsgCliUsageHoldings },
        { "summary", kMsgCliUsageSummary },
        { "dump", kMsgCliUsageDump },
        { "report", kMsgCliUsageReport },
        { "alerts", kMsgCliUsageAlerts },
        { "store", kMsgCliUsageStore },
        { "rates", kMsgCliUsageRates },
        { "update", kMsgCliUsageUpdate },
        { "quote", kMsgCliUsageQuote },
        { "history", kMsgCliUsageHistory },
        { "lookup", kMsgCliUsageLookup },
        { "chart", kMsgCliUsageChart },
        { "add-portfolio", kMsgCliUsageAddPortfolio },
        { "add-position", kMsgCliUsageAddPosition },
        { "add-cash", kMsgCliUsageAddCash },
        { "add-margin", kMsgCliUsageAddMargin },
        { "sell", kMsgCliUsageSell },
        { "unsell", kMsgCliUsageUnsell },
        { "delete-holding", kMsgCliUsageDeleteHolding },
        { "delete-portfolio", kMsgCliUsageDeletePortfolio },
        { "export", kMsgCliUsageExport },
        { "import", kMsgCliUsageImport },
        { "backup", kMsgCliUsageBackup },
        { "services", kMsgCliUsageServices },
        { "set-source", kMsgCliUsageSetSource },
        { "events", kMsgCliUsageEvents },
        { "apply-split", kMsgCliUsageApplySplit },
        { "dividend", kMsgCliUsageDividend },
        { "load-history", kMsgCliUsageLoadHistory },
        { "performance", kMsgCliUsagePerformance },
        { "cash-flow", kMsgCliUsageCashFlow },
        { "cash-flows", kMsgCliUsageCashFlows },
        { "remove-cash-flow", kMsgCliUsageRemoveCashFlow },
    };
    auto it = usages.find(command);
    if (it == usages.end())
        return {};
    std::string text = messageText(it->second);
    // The lists the command's options refer to.
    if (command == "holdings")
        text += '\n' + columnIds();
    else if (command == "chart")
        text += '\n' + std::string(messageText(kMsgCliIntervals));
    return text;
}

std::string versionText()
{
    return formatMessage(kMsgCliVersion, std::string(BOURSELLE_VERSION));
}
