// bourselle-cli-local: the commands of bourselle-cli that work on the data folder alone;
// bourselle-cli starts it for them with the same command line. The commands that use the
// finance services run in bourselle-cli-services, which this program starts in its own place
// (exec), so that the local commands never load the network libraries.
#include "command_line.h"

#include "base/messages.h"
#include "base/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

void runServicesProgram(const DataFolder& dataFolder, char** argv)
{
    // The folder chosen here holds for the services program too, whatever its own place says.
    ::setenv("BOURSELLE_HOME", dataFolder.path().c_str(), 1);
    const std::string program = programBesideThisOne("bourselle-cli-services");
    std::vector<char*> args(argv, argv + 1);
    args[0] = const_cast<char*>(program.c_str());
    for (char** a = argv + 1; *a; ++a)
        args.push_back(*a);
    args.push_back(nullptr);
    ::execv(program.c_str(), args.data());
    throw CommandError(formatMessage(kMsgCliCannotStart, program, std::strerror(errno)));
}

} // namespace

int main(int argc, char** argv)
{
    const Command inServicesProgram = nullptr;
    static const CommandTable table = {
        { "portfolios", { cmdPortfolios } },
        { "holdings", { cmdHoldings } },
        { "summary", { cmdSummary } },
        { "dump", { cmdDump } },
        { "store", { cmdStore } },
        { "rates", { cmdRates } },
        { "report", { cmdReport } },
        { "alerts", { cmdAlerts } },
        { "update", { inServicesProgram, true } },
        { "quote", { inServicesProgram, true } },
        { "history", { inServicesProgram, true } },
        { "lookup", { inServicesProgram, true } },
        { "chart", { inServicesProgram, true } },
        { "load-history", { inServicesProgram, true } },
        { "events", { cmdEvents } },
        { "apply-split", { cmdApplySplit } },
        { "dividend", { cmdDividend } },
        { "performance", { cmdPerformance } },
        { "cash-flow", { cmdCashFlow } },
        { "cash-flows", { cmdCashFlows } },
        { "remove-cash-flow", { cmdRemoveCashFlow } },
        { "add-portfolio", { cmdAddPortfolio } },
        { "add-position", { cmdAddPosition } },
        { "add-cash", { cmdAddCash } },
        { "add-margin", { cmdAddMargin } },
        { "sell", { cmdSell } },
        { "unsell", { cmdUnsell } },
        { "delete-holding", { cmdDeleteHolding } },
        { "delete-portfolio", { cmdDeletePortfolio } },
        { "export", { cmdExport } },
        { "import", { cmdImport } },
        { "backup", { cmdBackup } },
        { "services", { cmdServices } },
        { "set-source", { cmdSetSource } },
    };
    return runCommandLine(argc, argv, table, runServicesProgram);
}
