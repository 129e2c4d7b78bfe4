// File and path functions shared by start-up, backup, the database and the tools.
// Paths are UTF-8 texts; folders end with "/".
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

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
// 0 created, 1 failure, 2 already there.
int createDirectoryTree(const std::string& path);
bool deleteFile(const std::string& path);
void listFiles(const std::string& folder, bool recurse, std::vector<std::string>& out);
void listSubdirectories(const std::string& folder, bool recurse, std::vector<std::string>& out);

// An open file descriptor that closes itself.
class File {
public:
    File() = default;
    explicit File(int fd)
        : fd_(fd)
    {
    }
    File(File&& other) noexcept
        : fd_(other.release())
    {
    }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int release();
    void close();
    // Reads the whole file from its first byte; false on a read error.
    bool readAll(std::string& out) const;

private:
    int fd_ = -1;
};

enum class FileAccess { Read, ReadWrite };

// What opening or creating a file came to; the numbers are the ones callers have always stored.
enum class FileOpenResult : int { Ok = 0, Failed = 1, Exists = 2, Missing = 3, NotRegular = 4 };

// True when `path` names a regular file, directly or through links.
bool isRegularFile(const std::string& path);
// Ok, Failed, Missing or NotRegular. Only a regular file is opened: a pipe would block the
// reader for ever and a device (a link to /dev/zero) would never end, so anything else is
// refused before a byte is read.
FileOpenResult openExistingFile(const std::string& path, FileAccess access, File& out);
// Ok, Failed or Exists. The check and the creation are one step, so of two creators of the
// same file exactly one gets Ok.
FileOpenResult createNewFile(const std::string& path, File& out);
// The result's name, for logs and test output.
std::ostream& operator<<(std::ostream& out, FileOpenResult result);

// Copies a regular file; fails when the target exists. On failure no partial target is left.
bool copyFileExclusive(const std::string& source, const std::string& target, std::string* error = nullptr);

// Replaces (or creates) `path` with exactly `bytes` so that at every moment the file is
// either the old or the new content: temporary file in the same folder, write, fsync,
// rename over the target, fsync the folder. When `path` is a symbolic link, the file it leads
// to is the target (temporary file, rename and fsync happen in that file's folder), so the link
// stays a link and keeps sharing its file. The target's permissions are kept; a target we
// may not write (read-only, immutable) is refused. On any failure the previous file is
// untouched, the temporary file is removed and `error` says what failed and the system's
// reason ("No space left on device", "Read-only file system", ...).
//
// The temporary file is named "." + the target's name + ".saving-" + six letters or digits,
// and stays locked (flock) by its writer until it is renamed, so a leftover of a killed save
// can be told from a save in progress.
bool saveFileSafely(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Takes one piece of a file being written; false when it could not be written.
using ByteSink = std::function<bool(std::string_view piece)>;
// The same, the content made piece by piece while it is written, so a large file is never
// held whole: `produce` hands the pieces to the sink in order and returns true when the content
// is complete. When it returns false, or a piece could not be written, nothing is replaced.
bool saveFileSafely(const std::string& path, const std::function<bool(const ByteSink&)>& produce,
    std::string* error = nullptr);

// True for a name that saveFileSafely gives its temporary files.
bool isSafeSaveTemporaryName(std::string_view name);
// Deletes the temporary files that killed safe saves left in `folder`: only regular files of
// ours with the temporary name whose writer has ended. Returns how many were deleted.
int removeSafeSaveLeftovers(const std::string& folder);

// A write beyond the file-size limit (ulimit -f) kills the process with SIGXFSZ by default;
// ignored, the write fails with EFBIG and the save reports it like any other write error.
// Every executable calls this first.
void ignoreFileSizeSignal();

// Test seam: makes the named stage of the next safe saves fail with the system error
// `errorNumber`. Stages: "create", "write", "fsync", "rename", "dirsync", and "copy" for the
// write of copyFileExclusive. An empty text clears it.
void setSafeSaveFailureForTesting(std::string_view stage, int errorNumber = 5 /* EIO */);
// Test seam: makes every opening of an existing file for writing fail with EACCES, as a
// read-only or immutable file would for an ordinary user.
void setWriteOpenFailureForTesting(bool fail);
