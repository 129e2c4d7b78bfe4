// The safe save: a file is replaced whole or not at all. Also the exclusive copy that backups
// use, and the clearing of what killed saves left behind.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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
