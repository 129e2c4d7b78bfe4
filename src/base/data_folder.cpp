#include "base/data_folder.h"

#include "base/files.h"
#include "base/messages.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <mutex>

struct DataFolder::RunFolder {
    std::mutex mutex;
    std::unique_ptr<QTemporaryDir> dir;
};

DataFolder DataFolder::fromEnvironment()
{
    const DataFolderChoice choice = currentDataFolder();
    DataFolder folder(choice.path);
    folder.userData_ = choice.rule == DataFolderRule::UserData;
    return folder;
}

bool DataFolder::prepare(std::string* error) const
{
    return !userData_ || makePrivateFolder(folder_, error);
}

DataFolder::DataFolder(std::string folder)
    : folder_(std::move(folder))
    , run_(std::make_shared<RunFolder>())
{
    if (folder_.empty() || folder_.back() != '/')
        folder_ += '/';
}

std::string DataFolder::databasePath() const
{
    return folder_ + "Bourselle.db";
}

std::string DataFolder::profilePath() const
{
    return folder_ + "Bourselle.ini";
}

std::string DataFolder::lockPath() const
{
    return folder_ + "Bourselle.lock";
}

std::string DataFolder::alertStatePath() const
{
    return folder_ + "Bourselle.alerts";
}

std::string DataFolder::backupFolder() const
{
    return folder_ + "backup/";
}

std::string DataFolder::temporaryFolder(std::string* error) const
{
    std::lock_guard<std::mutex> guard(run_->mutex);
    if (!run_->dir) {
        // QTemporaryDir makes the folder with mode 0700 under the system's temporary folder.
        auto dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid()) {
            if (error)
                *error = formatMessage(kMsgTemporaryFolderFailed, dir->errorString().toStdString());
            return {};
        }
        run_->dir = std::move(dir);
    }
    return run_->dir->path().toStdString() + "/";
}
