// bourselle-cli-services: the commands of bourselle-cli that use the finance services (and so
// the network libraries). bourselle-cli starts it for them with the same command line; run
// directly, it knows these commands alone.
#include "command_line.h"

#include <cstdlib>

namespace {

[[noreturn]] void nothingToHandOver(const DataFolder&, char**)
{
    // Every entry of the table below has its run function.
    std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    static const CommandTable table = {
        { "update", { cmdUpdate, true } },
        { "quote", { cmdQuote, true } },
        { "history", { cmdHistory, true } },
        { "lookup", { cmdLookup, true } },
        { "chart", { cmdChart, true } },
        { "load-history", { cmdLoadHistory, true } },
    };
    return runCommandLine(argc, argv, table, nothingToHandOver);
}
