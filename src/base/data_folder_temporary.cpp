// DataFolder::temporaryFolder, on its own: it is the only part of the data folder that needs Qt,
// and the command line's Qt-free listing program does without it.
#include "base/data_folder.h"
#include "base/data_folder_run.h"

#include "base/messages.h"

#include <QTemporaryDir>

std::string DataFolder::temporaryFolder(std::string* error) const
{
    std::lock_guard<std::mutex> guard(run_->mutex);
    if (!run_->dir) {
        // QTemporaryDir makes the folder with mode 0700 under the system's temporary folder.
        auto dir = std::make_shared<QTemporaryDir>();
        if (!dir->isValid()) {
            if (error)
                *error = formatMessage(kMsgTemporaryFolderFailed, dir->errorString().toStdString());
            return {};
        }
        run_->path = dir->path().toStdString() + "/";
        run_->dir = std::move(dir);
    }
    return run_->path;
}
