// bourselle-cli [--home DIR] [--now SECONDS] COMMAND [ARGS]
#include "cli.h"

#include "base/data_folder.h"
#include "base/files.h"
#include "base/messages.h"

#include <QCoreApplication>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>

namespace {

using Command = int (*)(Cli&, Args&);

struct CommandEntry {
    Command run;
    // Talks to the finance services, which need the Qt application and its event loop. The
    // other commands work on the data folder alone and start faster without them.
    bool usesServices = false;
};

// Built on the first call and kept until the program ends, so the iterator that main holds into it
// stays valid while the command runs.
const std::map<std::string, CommandEntry>& commands()
{
    static const std::map<std::string, CommandEntry> table = {
        { "portfolios", { cmdPortfolios } },
        { "holdings", { cmdHoldings } },
        { "summary", { cmdSummary } },
        { "dump", { cmdDump } },
        { "report", { cmdReport } },
        { "alerts", { cmdAlerts } },
        { "update", { cmdUpdate, true } },
        { "quote", { cmdQuote, true } },
        { "history", { cmdHistory, true } },
        { "lookup", { cmdLookup, true } },
        { "chart", { cmdChart, true } },
        { "add-portfolio", { cmdAddPortfolio } },
        { "add-position", { cmdAddPosition } },
        { "add-cash", { cmdAddCash } },
        { "add-margin", { cmdAddMargin } },
        { "sell", { cmdSell } },
        { "unsell", { cmdUnsell } },
        { "delete-holding", { cmdDeleteHolding } },
        { "delete-portfolio", { cmdDeletePortfolio } },
        { "export", { cmdExport } },
        { "backup", { cmdBackup } },
        { "services", { cmdServices } },
        { "set-source", { cmdSetSource } },
    };
    return table;
}

const std::set<std::string> kValueOptions = { "columns", "sort", "selected", "date", "commission",
    "buy-target", "sell-target", "stop-loss", "comment", "category", "interval", "portfolio" };

} // namespace

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    // Declared outside the try block so that the application, once made, outlives the Cli and Args
    // built inside. It stays empty for a command that does not use the services.
    std::optional<QCoreApplication> app;
    std::vector<std::string> words(argv + 1, argv + argc);
    try {
        // Options for the whole run count only before the command: the first word that is none of
        // them ends the loop with i on the command name. A --home or --now with no word after it
        // takes the same way out and is then reported as an unknown command.
        size_t i = 0;
        std::optional<int64_t> now;
        for (; i < words.size(); ++i) {
            if (words[i] == "--home" && i + 1 < words.size()) {
                ::setenv("BOURSELLE_HOME", words[++i].c_str(), 1);
            } else if (words[i] == "--now" && i + 1 < words.size()) {
                now = parseWholeNumber(words[++i], "--now");
            } else if (words[i] == "--help" || words[i] == "-h" || words[i] == "help") {
                std::cout << messageText(kMsgCliUsage);
                return 0;
            } else {
                break;
            }
        }
        if (i >= words.size())
            throw UsageError(messageText(kMsgCliNoCommand));
        const std::string name = words[i];
        auto it = commands().find(name);
        if (it == commands().end())
            throw UsageError(formatMessage(kMsgCliUnknownCommand, name));
        // QCoreApplication keeps a reference to argc, so it gets main's own, which lasts as long
        // as app does.
        if (it->second.usesServices)
            app.emplace(argc, argv);
        // Made once, after --home: every path of the run comes from it.
        const DataFolder dataFolder = DataFolder::fromEnvironment();
        // An installed program's first use may come from here (a scheduler, say).
        if (std::string error; !dataFolder.prepare(&error))
            throw CommandError(error);
        if (!directoryExists(dataFolder.path()))
            throw CommandError(formatMessage(kMsgCliDataFolderMissing, dataFolder.path()));
        // Only the words after the command go on: with "--now 5 sell A", i is 2 and Args gets just
        // "A".
        Args args(
            std::vector<std::string>(words.begin() + static_cast<long>(i) + 1, words.end()), kValueOptions);
        const bool json = args.flag("json");
        // The optional tells a missing --now from "--now 0", which is kept as the time of the run;
        // only a missing one falls back to the clock.
        Cli cli(std::cout, dataFolder, now.value_or(static_cast<int64_t>(std::time(nullptr))), json);
        return it->second.run(cli, args);
    } catch (const UsageError& e) {
        // A wrong command line ends with status 2 and the usage text, a command that could not do
        // its work with 1 and its message alone, so a script can tell the two apart.
        std::cerr << "bourselle-cli: " << e.what() << "\n\n" << messageText(kMsgCliUsage);
        return 2;
    } catch (const CommandError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
