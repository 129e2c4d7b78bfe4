// bourselle-cli [--home DIR] [--now SECONDS] COMMAND [ARGS]
#include "command_line.h"

#include "help.h"

#include "base/data_folder.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/safe_save.h"

#include <QCoreApplication>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>

namespace {

// Names, without dashes, of the options that take a value; one set serves every command of the
// table. An option read with args.option or args.options, such as --tax or --column, is in it,
// while a flag such as --json or --dismiss is not.
const std::set<std::string> kValueOptions = { "columns", "sort", "selected", "date", "commission",
    "buy-target", "sell-target", "stop-loss", "comment", "category", "interval", "portfolio", "profile",
    "tax", "fee", "paid", "currency", "fx", "from", "to", "amount", "note", "delimiter", "encoding", "skip",
    "header", "column", "type-word", "date-order", "decimal", "multiplier", "base-currency", "save-profile" };

} // namespace

int runCommandLine(int argc, char** argv, const CommandTable& table, HandOver handOver)
{
    ignoreFileSizeSignal();
    // Empty until a command that uses the services is found. Declared outside the try block, it
    // outlives the Cli made inside it.
    std::optional<QCoreApplication> app;
    std::vector<std::string> words(argv + 1, argv + argc);
    try {
        size_t i = 0;
        std::optional<int64_t> now;
        // Global options count only before the command: the first other word ends the loop and i
        // stays on it. In "--now 5 sell --home x", --home is left to the command's own arguments.
        for (; i < words.size(); ++i) {
            if (words[i] == "--home" && i + 1 < words.size()) {
                ::setenv("BOURSELLE_HOME", words[++i].c_str(), 1);
            } else if (words[i] == "--now" && i + 1 < words.size()) {
                now = parseWholeNumber(words[++i], "--now");
            } else if (words[i] == "--version") {
                std::cout << versionText() << '\n';
                return 0;
            } else if (words[i] == "help" && i + 1 < words.size() && table.count(words[i + 1])) {
                // "help sell" shows the usage of sell; "help" followed by a word not in the table
                // falls through to the whole usage.
                std::cout << commandUsage(words[i + 1]);
                return 0;
            } else if (words[i] == "--help" || words[i] == "-h" || words[i] == "help") {
                std::cout << usageText();
                return 0;
            } else {
                break;
            }
        }
        if (i >= words.size())
            throw UsageError(messageText(kMsgCliNoCommand));
        const std::string name = words[i];
        auto it = table.find(name);
        if (it == table.end())
            throw UsageError(formatMessage(kMsgCliUnknownCommand, name));
        Args args(
            std::vector<std::string>(words.begin() + static_cast<long>(i) + 1, words.end()), kValueOptions);
        // Before anything is made: asking how a command is used never creates the data folder.
        if (args.flag("help")) {
            std::cout << commandUsage(name);
            return 0;
        }
        // A command without a run function gets no application here, since handOver replaces this
        // process.
        if (it->second.usesServices && it->second.run)
            app.emplace(argc, argv);
        // Made once, after --home: every path of the run comes from it.
        const DataFolder dataFolder = DataFolder::fromEnvironment();
        // An installed program's first use may come from here (a scheduler, say).
        if (std::string error; !dataFolder.prepare(&error))
            throw CommandError(error);
        if (!directoryExists(dataFolder.path()))
            throw CommandError(formatMessage(kMsgCliDataFolderMissing, dataFolder.path()));
        // On success handOver does not return and on failure it throws, so run is not null below
        // this line.
        if (!it->second.run)
            handOver(dataFolder, argv);
        const bool json = args.flag("json");
        // The clock is read once, and only matters when --now was not given, so the whole command
        // works with one time.
        Cli cli(std::cout, dataFolder, now.value_or(static_cast<int64_t>(std::time(nullptr))), json);
        const int code = it->second.run(cli, args);
        cli.leaveRecordsToExit();
        return code;
    } catch (const UsageError& e) {
        // The one line that says what is wrong; the whole usage would bury it.
        std::cerr << "bourselle-cli: " << e.what() << '\n' << messageText(kMsgCliTryHelp) << '\n';
        return 2;
    } catch (const CommandError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
