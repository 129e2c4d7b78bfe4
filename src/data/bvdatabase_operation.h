// The guard every database operation starts with; shared by the files of BVDatabase only.
#pragma once

#include "data/bvdatabase.h"

// Takes the lock and checks the connection (and, for a change, that no update is running).
class BVDatabase::Operation {
public:
    Operation(BVDatabase& db, const BVDatabaseConn* connection, bool modifying)
        : lock_(db.mutex_)
        , allowed_(db.isConnected(connection) && !(modifying && db.updating_))
    {
        db.lastError_.clear();
        db.saveFailed_ = false;
    }
    bool allowed() const { return allowed_; }
    void release()
    {
        if (lock_.owns_lock())
            lock_.unlock();
    }

private:
    std::unique_lock<std::recursive_mutex> lock_;
    bool allowed_;
};
