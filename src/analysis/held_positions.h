// The positions as the history figures read them: copies of a portfolio's positions (held and
// sold), the day each was sold, whether it was held over a day, and the key its owner knows it
// by. Shared by the loading of history, the valuation of a day, splits and dividends.
#pragma once

#include "base/local_day.h"
#include "data/bvdatabase.h"
#include "store/store.h"

#include <cstdint>
#include <vector>

// What a user knows a position by, beside its symbol: the day it was bought (0: no date) and
// its quantity as stored now.
struct PositionKey {
    int32_t holdingId = 0;
    int32_t boughtDay = 0;
    uint32_t quantity = 0;
    bool operator==(const PositionKey&) const = default;
};

PositionKey positionKeyOf(const BVStockHoldingItem& p);

// The security positions of the list (not owned: they stay in the list).
std::vector<const BVStockHoldingItem*> positionsOf(const BVHoldingItemList& list);

// Copies of the positions (held and sold) of the portfolio, or of every portfolio for 0.
bool readPositions(BVDatabase& db, BVDatabaseConn* conn, int32_t portfolioId, BVHoldingItemList& out);

// The day the position was sold: the largest day while it is held, the smallest for a sale
// without a date.
int32_t saleDayOf(const BVStockHoldingItem& p);

// Held over the split: bought before its day and not sold before it.
bool heldOverSplit(const BVStockHoldingItem& p, int32_t day);

// Whether a split of `day` was applied already.
bool hasApplied(const std::vector<AppliedSplit>& applied, int32_t day);

// Shares times a price in millionths, in cents.
int64_t valueCents(double shares, int64_t micros);
