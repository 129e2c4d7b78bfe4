// Where the program keeps its files. Made once at start and handed to whoever needs a path, so
// the environment is read in one place and every file name is written once.
#pragma once

#include <memory>
#include <string>

class DataFolder {
public:
    // The folder named by the environment variable BOURSELLE_HOME when it is set and not
    // empty; otherwise the folder of the running executable when it runs from its build
    // folder or as a portable copy; otherwise, installed, $XDG_DATA_HOME/bourselle
    // (see currentDataFolder in base/data_folder_choice.h).
    static DataFolder fromEnvironment();

    // The given folder ("/" is appended when missing).
    explicit DataFolder(std::string folder);

    // At start: makes the folder of an installed program when it is missing, with mode 0700
    // (the other rules name folders that the user or the build made). False with the reason.
    bool prepare(std::string* error = nullptr) const;

    // The folder itself, ending with "/".
    const std::string& path() const { return folder_; }
    // The database "Bourselle.db".
    std::string databasePath() const;
    // The settings profile "Bourselle.ini", shared by the program and its tools.
    std::string profilePath() const;
    // The lock file "Bourselle.lock" (see InstanceLock).
    std::string lockPath() const;
    // The alert state "Bourselle.alerts": which price-target alerts were already announced.
    std::string alertStatePath() const;
    // The companion store "Bourselle.sqlite" (see store/store.h).
    std::string storePath() const;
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
    bool userData_ = false; // the folder of an installed program, made on first start
    std::shared_ptr<RunFolder> run_;
};
