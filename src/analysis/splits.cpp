#include "analysis/splits.h"

#include "analysis/held_positions.h"
#include "base/local_day.h"
#include "base/messages.h"
#include "base/text.h"

#include <cmath>
#include <limits>
#include <utility>

bool splitPosition(BVStockHoldingItem& p, int32_t splitTo, int32_t splitFrom)
{
    if (splitTo <= 0 || splitFrom <= 0)
        return false;
    const uint64_t scaled = uint64_t { p.qty } * static_cast<uint64_t>(splitTo);
    if (scaled % static_cast<uint64_t>(splitFrom) != 0)
        return false;
    const uint64_t qty = scaled / static_cast<uint64_t>(splitFrom);
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    if (qty == 0 || qty > kMax)
        return false;
    // The amount paid for the shares stays as it was: the price is rounded down to a cent and
    // what that leaves over goes to the commission (and a sale's price up, its excess to the
    // sale commission), so Total Paid and the proceeds do not move by a cent.
    const uint64_t paid = uint64_t { p.qty } * p.buyPricePerShare;
    const uint64_t buyPrice = paid / qty;
    const uint64_t buyCommission = uint64_t { p.buyCommision } + (paid - buyPrice * qty);
    uint64_t salePrice = 0, saleCommission = p.saleCommision;
    if (p.isSold()) {
        const uint64_t proceeds = uint64_t { p.qty } * p.salePricePerShare;
        salePrice = (proceeds + qty - 1) / qty;
        saleCommission += salePrice * qty - proceeds;
    }
    if (buyCommission > kMax || saleCommission > kMax || (p.isSold() && salePrice == 0))
        return false;
    auto perShare = [&](uint32_t cents) {
        return static_cast<uint32_t>(
            std::llround(static_cast<double>(cents) * splitFrom / static_cast<double>(splitTo)));
    };
    p.qty = static_cast<uint32_t>(qty);
    p.buyPricePerShare = static_cast<uint32_t>(buyPrice);
    p.buyCommision = static_cast<uint32_t>(buyCommission);
    if (p.isSold()) {
        p.salePricePerShare = static_cast<uint32_t>(salePrice);
        p.saleCommision = static_cast<uint32_t>(saleCommission);
    }
    p.perShareBuyTarget = perShare(p.perShareBuyTarget);
    p.perShareSellTarget = perShare(p.perShareSellTarget);
    p.perShareStopLossTarget = perShare(p.perShareStopLossTarget);
    return true;
}

SplitApplyOutcome applySplit(BVDatabase& db, BVDatabaseConn* conn, Store& store, const std::string& symbol,
    int32_t day, int32_t splitTo, int32_t splitFrom, int32_t portfolioId, int64_t now)
{
    SplitApplyOutcome outcome;
    if (!store.isWritable()) {
        outcome.message = messageText(kMsgHistoryStoreNeeded);
        return outcome;
    }
    BVHoldingItemList list;
    if (!readPositions(db, conn, portfolioId, list)) {
        outcome.message = messageText(kMsgPositionGone);
        return outcome;
    }
    // Every position is checked before the first is changed: a split that cannot be applied to
    // one is applied to none.
    std::vector<std::pair<const BVStockHoldingItem*, BVStockHoldingItem>> work;
    for (const BVStockHoldingItem* p : positionsOf(list)) {
        if (asciiUpper(p->name) != asciiUpper(symbol) || !heldOverSplit(*p, day))
            continue;
        std::vector<AppliedSplit> applied;
        if (StoreStatus s = store.splitsApplied(p->id, applied); !s.ok()) {
            outcome.message = messageText(kMsgHistoryStoreNeeded);
            outcome.reason = s.reason;
            return outcome;
        }
        if (hasApplied(applied, day))
            continue; // never twice
        BVStockHoldingItem changed;
        p->copyStockTo(&changed);
        if (!splitPosition(changed, splitTo, splitFrom)) {
            outcome.message
                = formatMessage(kMsgSplitNotWhole, p->id, static_cast<int64_t>(p->qty), splitTo, splitFrom);
            return outcome;
        }
        work.emplace_back(p, std::move(changed));
    }
    if (work.empty()) {
        outcome.message = formatMessage(kMsgSplitNothingToApply, symbol, isoDayText(day));
        return outcome;
    }
    for (auto& [original, changed] : work) {
        if (db.modifyStockHolding(conn, original->id, std::string(), changed) != BVDatabase::Ok) {
            outcome.message = formatMessage(kMsgSplitApplyFailed, original->id);
            outcome.reason = db.lastErrorText();
            return outcome;
        }
        const StoreStatus recorded
            = store.recordSplitApplied(original->id, original->portfolioId, { day, splitFrom, splitTo, now });
        if (!recorded.ok()) {
            // Unrecorded, the split could be applied again: the position goes back as it was.
            (void)db.modifyStockHolding(conn, original->id, std::string(), *original);
            outcome.message = formatMessage(kMsgSplitApplyFailed, original->id);
            outcome.reason = recorded.reason;
            return outcome;
        }
        ++outcome.applied;
    }
    outcome.ok = true;
    return outcome;
}
