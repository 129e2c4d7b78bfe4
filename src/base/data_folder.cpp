/*
 * Builds every path from one folder text that ends with "/", so the file names are simply
 * appended. fromEnvironment also notes whether the folder belongs to an installed program, and
 * only then does prepare create it.
 */
#include "base/data_folder.h"
#include "base/data_folder_run.h"

#include "base/data_folder_choice.h"

#include <cstdlib>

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
    // The path methods rely on this slash: "/data" becomes "/data/", giving "/data/Bourselle.db".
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

std::string DataFolder::storePath() const
{
    return folder_ + "Bourselle.sqlite";
}

std::string DataFolder::backupFolder() const
{
    return folder_ + "backup/";
}
