// The command line's help: the usage of all commands or of one, and the lists it refers to.
#pragma once

#include <string>

// The whole usage, with the chart intervals and the column ids (--help).
std::string usageText();
// One command's usage (COMMAND --help); "" for a name that is no command.
std::string commandUsage(const std::string& command);
// Every column id with its short name, wrapped to lines of at most `width` characters; a
// column that cannot be sorted is marked with "*".
std::string columnIdList(size_t width = 72);
// "bourselle-cli" and the version of the build.
std::string versionText();
