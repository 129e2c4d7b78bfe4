#include "analysis/store_link.h"

#include <mutex>

StoreLink::StoreLink(BVDatabase& database, Store& store)
    : database_(database)
    , store_(store)
{
    database_.addListener(this);
    store_.setHoldingDirectory(this);
}

StoreLink::~StoreLink()
{
    store_.setHoldingDirectory(nullptr);
    database_.removeListener(this);
}

int32_t StoreLink::portfolioOf(int32_t holdingId) const
{
    std::lock_guard lock(database_.mutex());
    const BVHoldingItemList& holdings = database_.storedHoldings();
    const int index = holdings.find(holdingId);
    return index >= 0 ? holdings.holdingAt(index)->portfolioId : 0;
}

bool StoreLink::hasPortfolio(int32_t portfolioId) const
{
    std::lock_guard lock(database_.mutex());
    return database_.storedPortfolios().find(portfolioId) >= 0;
}

void StoreLink::report(const StoreStatus& status)
{
    if (!status.ok() && onFailure)
        onFailure(status);
}

bool StoreLink::isSaleRest(int32_t originalId, int32_t restId) const
{
    std::lock_guard lock(database_.mutex());
    const BVHoldingItemList& holdings = database_.storedHoldings();
    const int original = holdings.find(originalId);
    const int rest = holdings.find(restId);
    if (original < 0 || rest < 0)
        return false;
    const auto* sold = dynamic_cast<const BVStockHoldingItem*>(holdings.holdingAt(original));
    const auto* held = dynamic_cast<const BVStockHoldingItem*>(holdings.holdingAt(rest));
    return sold && held && sold->isSold() && !held->isSold() && sold->quoteId == held->quoteId
        && sold->purchaseDate == held->purchaseDate && sold->portfolioId == held->portfolioId;
}

void StoreLink::onDatabaseEvent(const BVDatabaseEvent& event)
{
    loaded_ = true;
    const int32_t changedBefore = changedHolding_;
    changedHolding_ = event.type == BVDatabaseEvent::HoldingChanged ? event.holdingId : 0;
    if (!store_.isWritable())
        return;
    switch (event.type) {
    case BVDatabaseEvent::PortfolioDeleted:
        report(store_.removePortfolio(event.portfolioId));
        break;
    case BVDatabaseEvent::HoldingRemoved: {
        // A move tells "removed" from the old portfolio, then "added" to the new one.
        const int32_t now = portfolioOf(event.holdingId);
        if (now == 0) {
            report(store_.removeHolding(event.holdingId));
        } else {
            movedHolding_ = event.holdingId;
            report(store_.moveHolding(event.holdingId, now));
        }
        break;
    }
    case BVDatabaseEvent::HoldingAdded: {
        if (event.holdingId == movedHolding_) {
            movedHolding_ = 0;
            break;
        }
        // A new holding (added, or the rest of a sale) is the newest one and the event names
        // it; a copy's event names the copied holding, and the copy is the newest one.
        const int32_t newest = database_.lastHoldingId();
        if (event.holdingId != newest && portfolioOf(newest) == event.portfolioId)
            report(store_.copyHolding(event.holdingId, newest, event.portfolioId));
        // A partial sale tells "changed" of the sold part, then "added" of the held rest: the
        // rest is the same purchase and takes its applied splits and settled dividends along.
        else if (event.holdingId == newest && changedBefore != 0 && isSaleRest(changedBefore, newest))
            report(store_.inheritSaleRest(changedBefore, newest, event.portfolioId));
        break;
    }
    default:
        break;
    }
}
