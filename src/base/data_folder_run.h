// What the copies of a DataFolder share: the run's temporary folder. The folder is made where
// it is first asked for (data_folder_temporary.cpp), and held here without its type, so that a
// program that never asks for one links nothing that makes it.
#pragma once

#include "base/data_folder.h"

#include <memory>
#include <mutex>
#include <string>

struct DataFolder::RunFolder {
    std::mutex mutex;
    std::shared_ptr<void> dir;
    std::string path;
};
