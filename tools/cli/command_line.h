// What bourselle-cli and bourselle-cli-services share: the usage, the global options and the
// running of one command from a table.
#pragma once

#include "cli.h"

#include <map>
#include <string>

using Command = int (*)(Cli&, Args&);

struct CommandEntry {
    // Null for a command that the other program of the pair runs.
    Command run = nullptr;
    // Talks to the finance services, which need the Qt application and its event loop.
    bool usesServices = false;
};

using CommandTable = std::map<std::string, CommandEntry>;

// Called for a command whose entry has no run function, once the data folder is ready; it
// replaces the process with the program that runs the command and returns only on failure,
// throwing CommandError with the reason.
using HandOver = void (*)(const DataFolder& dataFolder, char** argv);

// Parses the global options, finds the command in `table` and runs it (or hands it over).
// Returns the exit code: 0 success, 1 failure, 2 usage.
int runCommandLine(int argc, char** argv, const CommandTable& table, HandOver handOver);
