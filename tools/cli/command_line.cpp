// bourselle-cli [--home DIR] [--now SECONDS] COMMAND [ARGS]
#include "command_line.h"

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

const char* const kUsage = R"(usage: bourselle-cli [--home DIR] [--now SECONDS] COMMAND [ARGS]

Reading (add --json for JSON):
  portfolios
  holdings PORTFOLIO [--sold] [--columns IDS|all] [--sort ID] [--descending]
  summary PORTFOLIO [--sold] [--selected ID,...]
  dump
  report PORTFOLIO [--sold] FILE
  alerts [PORTFOLIO]    held positions whose stop loss, sell or buy target is reached
Using the finance services:
  update
  quote SYMBOL
  history SYMBOL MONTH YEAR [--adjusted]
  lookup TEXT [--category 0..4] [--worldwide]
  chart SYMBOL... [--interval N] [--ma50] [--ma200] [--djia] [--nasdaq] [--sp500] FILE
Writing:
  add-portfolio NAME [--comment TEXT]
  add-position PORTFOLIO SYMBOL QTY PRICE [--date YYYY-MM-DD] [--commission C]
               [--buy-target C] [--sell-target C] [--stop-loss C] [--comment TEXT]
  add-cash PORTFOLIO AMOUNT DESCRIPTION
  add-margin PORTFOLIO AMOUNT DESCRIPTION
  sell HOLDING QTY PRICE [--date YYYY-MM-DD] [--commission C]
  unsell HOLDING
  delete-holding HOLDING
  delete-portfolio PORTFOLIO
  export FILE [--portfolio PORTFOLIO] [--no-cash] [--no-margin] [--no-indexes]
  backup
Market data settings:
  services              where prices come from (source=live|simulated) and the service hosts
  set-source live|simulated

PORTFOLIO is an id or a name (any case); HOLDING is a holding id (first column of holdings).
QTY is a whole number; PRICE, AMOUNT and C are amounts such as 12.50 (a point, no grouping).
Exit codes: 0 success, 1 failure, 2 usage.
)";

const std::set<std::string> kValueOptions = { "columns", "sort", "selected", "date", "commission",
    "buy-target", "sell-target", "stop-loss", "comment", "category", "interval", "portfolio" };

} // namespace

int runCommandLine(int argc, char** argv, const CommandTable& table, HandOver handOver)
{
    ignoreFileSizeSignal();
    std::optional<QCoreApplication> app;
    std::vector<std::string> words(argv + 1, argv + argc);
    try {
        size_t i = 0;
        std::optional<int64_t> now;
        for (; i < words.size(); ++i) {
            if (words[i] == "--home" && i + 1 < words.size()) {
                ::setenv("BOURSELLE_HOME", words[++i].c_str(), 1);
            } else if (words[i] == "--now" && i + 1 < words.size()) {
                now = parseWholeNumber(words[++i], "--now");
            } else if (words[i] == "--help" || words[i] == "-h" || words[i] == "help") {
                std::cout << kUsage;
                return 0;
            } else {
                break;
            }
        }
        if (i >= words.size())
            throw UsageError("no command given");
        const std::string name = words[i];
        auto it = table.find(name);
        if (it == table.end())
            throw UsageError("unknown command \"" + name + "\"");
        if (it->second.usesServices && it->second.run)
            app.emplace(argc, argv);
        // Made once, after --home: every path of the run comes from it.
        const DataFolder dataFolder = DataFolder::fromEnvironment();
        // An installed program's first use may come from here (a scheduler, say).
        if (std::string error; !dataFolder.prepare(&error))
            throw CommandError(error);
        if (!directoryExists(dataFolder.path()))
            throw CommandError(formatMessage(kMsgCliDataFolderMissing, dataFolder.path()));
        if (!it->second.run)
            handOver(dataFolder, argv);
        Args args(
            std::vector<std::string>(words.begin() + static_cast<long>(i) + 1, words.end()), kValueOptions);
        const bool json = args.flag("json");
        Cli cli(std::cout, dataFolder, now.value_or(static_cast<int64_t>(std::time(nullptr))), json);
        return it->second.run(cli, args);
    } catch (const UsageError& e) {
        std::cerr << "bourselle-cli: " << e.what() << "\n\n" << kUsage;
        return 2;
    } catch (const CommandError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
