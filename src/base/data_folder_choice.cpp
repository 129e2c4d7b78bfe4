/*
 * Decides which folder holds the data and creates it when asked. chooseDataFolder is the bare rule
 * and works on its arguments alone; currentDataFolder collects those from the environment, the
 * executable's path and the marker file. makePrivateFolder is a separate step, so finding out the
 * folder creates nothing on disk.
 */
#include "base/data_folder_choice.h"

#include "base/messages.h"
#include "base/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool fail(std::string* error, const std::string& what)
{
    // The system's reason is added only when errno is set, so callers clear errno before the step
    // whose failure they report.
    if (error)
        *error = what + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
}

} // namespace

DataFolderChoice chooseDataFolder(const std::string& bourselleHome, const std::string& executableFolder,
    bool portable, const std::string& xdgDataHome, const std::string& userHome)
{
    if (!bourselleHome.empty())
        return { withSlash(bourselleHome), DataFolderRule::Named };
    if (portable)
        return { withSlash(executableFolder), DataFolderRule::ProgramFolder };
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules ask.
    if (!xdgDataHome.empty() && xdgDataHome.front() == '/')
        return { withSlash(joinPath(xdgDataHome, "bourselle")), DataFolderRule::UserData };
    return { withSlash(joinPath(userHome, ".local/share/bourselle")), DataFolderRule::UserData };
}

DataFolderChoice currentDataFolder()
{
    auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    const std::string exe = executablePath();
    const auto slash = exe.rfind('/');
    const std::string exeFolder = slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
    bool portable = fileExists(joinPath(exeFolder, kPortableMarker));
#ifdef BOURSELLE_BUILD_DIR
    // Everything built here (the program, its tools, the tests) keeps its data beside it.
    const std::string buildDir = withSlash(BOURSELLE_BUILD_DIR);
    // Both texts end with "/", so for the build folder "/b/out/" an executable in "/b/out/bin/"
    // matches and one in "/b/out2/" does not.
    portable = portable || exeFolder.compare(0, buildDir.size(), buildDir) == 0;
#endif
    std::string userHome = env("HOME");
    // Without HOME, the system's user database supplies the home folder.
    if (userHome.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            userHome = pw->pw_dir;
    return chooseDataFolder(env("BOURSELLE_HOME"), exeFolder, portable, env("XDG_DATA_HOME"), userHome);
}

bool makePrivateFolder(const std::string& folder, std::string* error)
{
    if (directoryExists(folder))
        return true;
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string parent = parentDirectory(path);
    errno = 0;
    if (!parent.empty() && createDirectoryTree(parent) == FolderCreation::Failed)
        return fail(error, formatMessage(kMsgFolderCreateFailed, parent));
    errno = 0;
    // EEXIST is let through because another process may have made the folder since the first
    // check; whether it really is a folder is tested next.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(error, formatMessage(kMsgDataFolderCreateFailed, folder));
    if (!directoryExists(folder)) {
        // Something else occupies the name, so there is no system error to add to the message.
        errno = 0;
        return fail(error, formatMessage(kMsgDataFolderBlocked, folder));
    }
    return true;
}
