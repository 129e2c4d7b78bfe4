// The guard every database operation starts with; shared by the files of BVDatabase only.
#pragma once

#include "data/bvdatabase.h"

#include <optional>

// Takes the lock and checks the connection (and, for a change, that no update is running).
class BVDatabase::Operation {
public:
    Operation(BVDatabase& db, const BVDatabaseConn* connection, bool modifying)
        : db_(db)
        , lock_(db.mutex_)
        , allowed_(db.isConnected(connection) && !(modifying && db.updating_))
    {
        db.lastError_.clear();
        db.saveFailed_ = false;
    }
    bool allowed() const { return allowed_; }
    // What every operation on one holding starts with: the holding `id` as a T and, when given,
    // the portfolio it goes to. Failed when the operation is not allowed or the holding is of
    // another kind, NotFound when there is no such holding or portfolio.
    template <typename T>
    Result holding(int32_t id, T*& out, std::optional<int32_t> portfolioId = std::nullopt) const
    {
        out = nullptr;
        if (!allowed_)
            return Failed;
        BVHoldingItem* found = db_.findHolding(id);
        if (!found)
            return NotFound;
        out = dynamic_cast<T*>(found);
        if (!out)
            return Failed;
        return portfolioId && !db_.findPortfolio(*portfolioId) ? NotFound : Ok;
    }
    void release()
    {
        if (lock_.owns_lock())
            lock_.unlock();
    }

private:
    BVDatabase& db_;
    std::unique_lock<std::recursive_mutex> lock_;
    bool allowed_;
};
