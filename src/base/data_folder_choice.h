// Which folder holds the data: the one rule shared by the program and its tools.
#pragma once

#include <string>

// How the data folder was chosen.
enum class DataFolderRule {
    Named, // BOURSELLE_HOME names it
    ProgramFolder, // a build folder or a portable copy: the folder of the executable
    UserData, // an installed program: $XDG_DATA_HOME/bourselle (~/.local/share/bourselle)
};
struct DataFolderChoice {
    std::string path; // ends with "/"
    DataFolderRule rule;
};

// The marker file that makes a copy of the executables portable: with it beside them, the
// data stays beside them too.
inline constexpr const char* kPortableMarker = "Bourselle.portable";

// The rule, from its inputs (empty texts for unset variables): BOURSELLE_HOME when set;
// otherwise the executable's folder when `portable`; otherwise `xdgDataHome`/bourselle when it
// is an absolute path, else `userHome`/.local/share/bourselle.
DataFolderChoice chooseDataFolder(const std::string& bourselleHome, const std::string& executableFolder,
    bool portable, const std::string& xdgDataHome, const std::string& userHome);
// The rule applied to this process: its environment, and whether its executable lies in the
// build folder it was built in or has the portable marker beside it.
DataFolderChoice currentDataFolder();
// Makes `folder` when it is missing, with mode 0700 (the parents with the usual mode); an
// existing folder is left as it is. False with the reason on failure.
bool makePrivateFolder(const std::string& folder, std::string* error = nullptr);
