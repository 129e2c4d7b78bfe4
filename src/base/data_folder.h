// Where the program keeps its files. Made once at start and handed to whoever needs a path, so
// the environment is read in one place and every file name is written once.
#pragma once

#include <memory>
#include <string>

class DataFolder {
public:
    // The folder named by the environment variable BOURSELLE_HOME when it is set and not
    // empty, otherwise the folder of the running executable.
    static DataFolder fromEnvironment();

    // The given folder ("/" is appended when missing).
    explicit DataFolder(std::string folder);

    // The folder itself, ending with "/".
    const std::string& path() const { return folder_; }
    // The database "Bourselle.db".
    std::string databasePath() const;
    // The settings profile "Bourselle.ini", shared by the program and its tools.
    std::string profilePath() const;
    // The lock file "Bourselle.lock" (see InstanceLock).
    std::string lockPath() const;
    // The folder "backup/" that backup copies go to, ending with "/".
    std::string backupFolder() const;

    // A private folder for this run's passing files (chart pages, print files), made on first
    // use outside the data folder, readable by this user only, and removed with everything in
    // it when the last copy of this value goes. Empty on failure, with the reason in `error`.
    // Copies of a DataFolder share the one temporary folder.
    std::string temporaryFolder(std::string* error = nullptr) const;

private:
    struct RunFolder;
    std::string folder_;
    std::shared_ptr<RunFolder> run_;
};
