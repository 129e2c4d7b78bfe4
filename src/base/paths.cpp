/*
 * Answers questions about paths in two ways: some functions only cut and join text, the others ask
 * the system. The text functions agree on the slash: parentDirectory leaves one at the end and
 * joinPath adds one only where it is lacking, so their results can be chained. Both public
 * listings run through listEntries, which appends to the caller's vector without clearing it.
 * Failures come back as a return value, and a folder that cannot be opened simply adds nothing to
 * a list.
 */
#include "base/paths.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The entries of `folder` (through links), folders or files, recursing into every subfolder.
void listEntries(const std::string& folder, bool recurse, bool wantFolders, std::vector<std::string>& out)
{
    if (folder.empty())
        return;
    std::error_code error;
    std::vector<std::string> subfolders;
    // An error while stepping ends the loop, and the entries gathered so far stay in `out`.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        // status() follows links, so a link to a folder counts as a folder, and a link that leads
        // nowhere is skipped below.
        const fs::file_status status = it->status(statusError);
        if (statusError || !fs::exists(status))
            continue;
        const std::string full = joinPath(folder, it->path().filename().string());
        const bool isFolder = fs::is_directory(status);
        if (isFolder)
            subfolders.push_back(full);
        if (isFolder == wantFolders) {
            out.push_back(full);
            // A folder is listed before its own subfolders, which follow it directly.
            if (wantFolders && recurse)
                listEntries(full, true, true, out);
        }
    }
    // Files descend only after the loop, so a folder's own files come before those of its
    // subfolders.
    if (recurse && !wantFolders)
        for (const std::string& sub : subfolders)
            listEntries(sub, true, false, out);
}

} // namespace

std::string executablePath()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

std::string programBesideThisOne(std::string_view name)
{
    const std::string self = executablePath();
    const auto slash = self.rfind('/');
    // Without a known executable path the bare name is returned.
    return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + std::string(name);
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// One trailing slash is ignored first: "/a/b/" gives "/a/", "/a" gives "/", and both "a" and "/"
// give an empty text.
std::string parentDirectory(std::string_view path)
{
    std::string p(path);
    if (!p.empty() && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos)
        return {};
    return p.substr(0, slash + 1);
}

std::string fileExtension(std::string_view path)
{
    auto dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

bool fileExists(const std::string& path)
{
    struct stat st { };
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool directoryExists(const std::string& path)
{
    struct stat st { };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st { };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Recursion stops at the first parent that exists, or at "/" or an empty parent. With only "/a"
// there, "/a/b/c" makes "/a/b/" and then "/a/b/c". A file already bearing the name makes mkdir
// fail.
FolderCreation createDirectoryTree(const std::string& path)
{
    if (directoryExists(path))
        return FolderCreation::AlreadyThere;
    std::string parent = parentDirectory(path);
    if (!parent.empty() && parent != "/" && !directoryExists(parent)) {
        if (createDirectoryTree(parent) == FolderCreation::Failed)
            return FolderCreation::Failed;
    }
    // mkdir itself, not std::filesystem, so that errno keeps the system's reason for the caller.
    return ::mkdir(path.c_str(), 0777) == 0 ? FolderCreation::Created : FolderCreation::Failed;
}

// A file that is already absent counts as deleted.
bool deleteFile(const std::string& path)
{
    if (!fileExists(path))
        return true;
    return ::unlink(path.c_str()) == 0;
}

void listFiles(const std::string& folder, bool recurse, std::vector<std::string>& out)
{
    listEntries(folder, recurse, false, out);
}

void listSubdirectories(const std::string& folder, bool recurse, std::vector<std::string>& out)
{
    listEntries(folder, recurse, true, out);
}
