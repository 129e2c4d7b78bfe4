// Path texts and the questions asked of the file system about them. Paths are UTF-8 texts;
// folders end with "/".
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The running program's executable, from /proc/self/exe; empty when it cannot be read.
std::string executablePath();
// The program `name` in the running program's folder (where the programs of a pair lie, in the
// build tree and once installed).
std::string programBesideThisOne(std::string_view name);

std::string joinPath(std::string_view folder, std::string_view name);
std::string parentDirectory(std::string_view path);
std::string fileExtension(std::string_view path);
bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
// True when `path` names a regular file, directly or through links.
bool isRegularFile(const std::string& path);

// What making a folder came to.
enum class FolderCreation { Created, Failed, AlreadyThere };
// Makes `path` and the parents it lacks (mode 0777 less the umask). On Failed, errno holds the
// system's reason.
FolderCreation createDirectoryTree(const std::string& path);
bool deleteFile(const std::string& path);
void listFiles(const std::string& folder, bool recurse, std::vector<std::string>& out);
void listSubdirectories(const std::string& folder, bool recurse, std::vector<std::string>& out);
