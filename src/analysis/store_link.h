// Keeps the companion store in step with the database: the store's rows follow the holdings and
// portfolios they belong to when those are deleted, moved or copied, and the store reads the
// database's holdings through this link to tell rows of vanished holdings apart.
//
// It listens to the database's change events, so every caller of the database operations (the
// windows, the command line, later importers) is followed without calling the store itself, and
// the database knows nothing of the store.
#pragma once

#include "data/bvdatabase.h"
#include "store/store.h"

#include <cstdint>
#include <functional>

class StoreLink final : public IBVDatabaseListener, public HoldingDirectory {
public:
    // Both not owned; they must outlive the link. Listens to the database and is the store's
    // directory until destroyed.
    StoreLink(BVDatabase& database, Store& store);
    ~StoreLink() override;
    StoreLink(const StoreLink&) = delete;
    StoreLink& operator=(const StoreLink&) = delete;

    // Until the database has read its file it has no holdings to tell: until then the store
    // treats every row as current (nothing is ignored or cleaned). Set after the first
    // successful connection; any change event sets it too.
    void setDatabaseLoaded() { loaded_ = true; }

    // Told when the store could not follow a change (the change itself stands in the database).
    std::function<void(const StoreStatus&)> onFailure;

    void onDatabaseEvent(const BVDatabaseEvent& event) override;
    bool isComplete() const override { return loaded_; }
    int32_t portfolioOf(int32_t holdingId) const override;
    bool hasPortfolio(int32_t portfolioId) const override;

private:
    void report(const StoreStatus& status);
    bool isSaleRest(int32_t originalId, int32_t restId) const;

    BVDatabase& database_;
    Store& store_;
    bool loaded_ = false;
    int32_t movedHolding_ = 0; // the holding whose "removed" event began a move
    int32_t changedHolding_ = 0; // the holding of the last "changed" event (a sale begins so)
};
